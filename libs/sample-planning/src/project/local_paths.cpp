/*
 * Checks a path as text first, then asks the system about its folder and file, and gives back
 * either a canonical path or a coded refusal. The text checks cover the leading slash, ".."
 * components and the file name. The parent folder then goes through realpath, so links among the
 * folders are followed, while the last component goes through lstat, so a link there is seen and
 * refused. Workbook and interchange files must already exist; a document and its ".bak" neighbour
 * may be missing.
 */
#include "ledvik/sample_planning/project/local_paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::sample_planning::project {

namespace {

// The components between separators, empty ones and "." dropped.
std::vector<std::string_view> components_of(std::string_view path) {
  // The views point into the caller's text, so that text must outlive the returned vector.
  // "/a//./b.xlsx" gives "a" and "b.xlsx"; "/" and "" give nothing.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // With <= a path that ends in a slash gets one last, empty part, which is dropped below. For
  // "/a/" start reaches 3, the size, and substr at the size is still valid; then start becomes 4
  // and the loop ends.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Unlike components_of, a trailing slash leaves an empty name here: "/a/" gives "", "/a/b.json"
// gives "b.json". Text without a slash is its own name.
std::string_view final_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string system_text(int error_number) { return std::strerror(error_number); }

bool holds_nul(std::string_view path) { return path.find('\0') != std::string_view::npos; }

// Changes the 26 ASCII capitals alone, whatever the locale, so the bytes of multi-byte UTF-8
// characters pass through unchanged.
std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The path as messages show it, any invalid UTF-8 replaced.
std::string shown_path(std::string_view path) { return platform::utf8_or_replacement(path); }

// Nothing for a missing path or a regular file; else <prefix>_METADATA_FAILED,
// _SYMLINK_REJECTED or _NOT_REGULAR_FILE, naming the file as `shown`. The last
// component is examined without following a link.
Result<void, ErrorRecord> inspect_without_following(std::string_view path, std::string_view code_prefix,
                                                    const std::string& shown) {
  const std::string prefix(code_prefix);
  struct stat info {};
  // lstat needs a terminated string and a view need not end in a NUL, hence the copy.
  if (::lstat(std::string(path).c_str(), &info) != 0) {
    // Kept at once, because building the message strings below may call functions that change
    // errno.
    const int error_number = errno;
    // ENOENT also covers a missing folder on the way. Other errors are refusals: a regular file
    // used as a folder gives ENOTDIR and so _METADATA_FAILED.
    if (error_number == ENOENT) return ok();
    return fail(error_record(prefix + "_METADATA_FAILED", "Cannot inspect '" + shown + "': " + system_text(error_number)));
  }
  if (S_ISLNK(info.st_mode)) {
    return fail(error_record(prefix + "_SYMLINK_REJECTED", "'" + shown + "' cannot be accessed through a symbolic link."));
  }
  if (!S_ISREG(info.st_mode)) {
    return fail(error_record(prefix + "_NOT_REGULAR_FILE", "'" + shown + "' is not a regular file."));
  }
  return ok();
}

Result<std::string, CommandError> workbook_failure(std::string_view suffix, std::string_view message) {
  return fail(coded_error(std::string("AUDIT_WORKBOOK_") + std::string(suffix), message));
}

}  // namespace

// The name alone is checked, so invalid bytes in a folder name do not bring in the default label.
// An empty name is valid UTF-8 and comes back as "".
std::string file_label_or_default(std::string_view path) {
  const std::string_view name = final_component(path);
  if (!text::is_valid_utf8(name)) return std::string(default_file_label);
  return std::string(name);
}

// Looks at the text alone and asks the system nothing. The label becomes part of the code:
// "EXPORT" gives AUDIT_EXPORT_PATH_MUST_BE_ABSOLUTE.
Result<void, CommandError> require_absolute_local_path(std::string_view path, std::string_view label) {
  const std::string prefix = "AUDIT_" + std::string(label);
  // The empty test must come first, since front() on an empty view is undefined.
  if (path.empty() || path.front() != '/') {
    return fail(coded_error(prefix + "_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local file path."));
  }
  for (std::string_view part : components_of(path)) {
    // A whole component is compared, so "/a/..b.xlsx" passes while "/a/b/.." is refused.
    if (part == "..") {
      return fail(coded_error(prefix + "_PATH_TRAVERSAL_REJECTED",
                              "Local file paths must not contain traversal components."));
    }
  }
  return ok();
}

namespace {

// What the shared part of a local file check calls its file and folder.
struct LocalFileTexts {
  std::string_view code_prefix;     // "AUDIT_WORKBOOK"
  std::string_view folder_missing;  // "The selected workbook folder is unavailable: "
  std::string_view file_missing;    // "The selected workbook is unavailable: "
  // These last two texts are complete messages, while the two "missing" texts above end in a colon
  // and a space because the system's reason is appended to them.
  std::string_view link;
  std::string_view not_regular;
};

constexpr LocalFileTexts workbook_texts{"AUDIT_WORKBOOK", "The selected workbook folder is unavailable: ",
                                        "The selected workbook is unavailable: ",
                                        "The workbook cannot be accessed through a symbolic link.",
                                        "The selected workbook is not a regular file."};
constexpr LocalFileTexts interchange_texts{"AUDIT_INTERCHANGE", "The selected interchange folder is unavailable: ",
                                           "The selected interchange file is unavailable: ",
                                           "The interchange file cannot be accessed through a symbolic link.",
                                           "The selected interchange file is not a regular file."};

// The parent folder made canonical, joined with the file name as given; the
// file itself must be a regular file, examined without following a link.
Result<std::string, CommandError> resolve_local_file(const std::vector<std::string_view>& parts,
                                                     const LocalFileTexts& texts) {
  // The caller must have made sure that parts is not empty, since parts.back() is read below, and
  // that no part holds a NUL, since the C calls would stop there.
  const std::string prefix(texts.code_prefix);
  // An absolute path with a file name always has a parent; "/" itself stands
  // for the root.
  std::string parent = "/";
  // Writing i + 1 < size() instead of i < size() - 1 avoids unsigned wrap-around on an empty list.
  // Parts "a", "b", "c.xlsx" give "/a/b"; a single part leaves "/".
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parent.size() > 1) parent += '/';
    parent.append(parts[i]);
  }
  // Given a null buffer, realpath allocates the result itself, so it has to be released with free
  // once it is copied.
  char* resolved = ::realpath(parent.c_str(), nullptr);
  if (resolved == nullptr) {
    return fail(audit_error(prefix + "_PARENT_UNAVAILABLE", std::string(texts.folder_missing) + system_text(errno)));
  }
  std::string candidate(resolved);
  std::free(resolved);
  // realpath ends its result in a slash for the root alone; the test keeps "/" and "b.xlsx" from
  // becoming "//b.xlsx".
  if (candidate.empty() || candidate.back() != '/') candidate += '/';
  candidate.append(parts.back());
  struct stat info {};
  if (::lstat(candidate.c_str(), &info) != 0) {
    return fail(audit_error(prefix + "_UNAVAILABLE", std::string(texts.file_missing) + system_text(errno)));
  }
  if (S_ISLNK(info.st_mode)) return fail(coded_error(prefix + "_SYMLINK_REJECTED", texts.link));
  if (!S_ISREG(info.st_mode)) return fail(coded_error(prefix + "_NOT_REGULAR_FILE", texts.not_regular));
  return candidate;
}

}  // namespace

// The result is the canonical folder plus the name in its original letter case, so the path handed
// back may differ from the one given.
Result<std::string, CommandError> validate_workbook_path(std::string_view path) {
  if (auto absolute = require_absolute_local_path(path, "WORKBOOK"); !absolute) return fail(std::move(absolute).error());
  const std::vector<std::string_view> parts = components_of(path);
  // A NUL would end the name the system's calls see before the text does.
  if (parts.empty() || !text::is_valid_utf8(parts.back()) || holds_nul(path)) {
    return workbook_failure("FILE_NAME_INVALID", "The workbook requires a valid local filename.");
  }
  const std::string lowered = ascii_lowered(parts.back());
  // The size test keeps size() - 5 from wrapping below zero. A file named just ".xlsx" has exactly
  // 5 characters and passes, and "TB.XLSX" passes because the lowered copy is compared.
  if (lowered.size() < 5 || lowered.compare(lowered.size() - 5, 5, ".xlsx") != 0) {
    return workbook_failure("FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported.");
  }
  return resolve_local_file(parts, workbook_texts);
}

Result<std::string, CommandError> validate_ledger_source_path(std::string_view path) {
  // A path with a NUL skips the interchange test and goes to the workbook check, which refuses it:
  // as not absolute, for its "..", or for its name.
  if (holds_nul(path) || !interchange_import::is_interchange_path(std::filesystem::path(std::string(path)))) {
    return validate_workbook_path(path);
  }
  if (auto absolute = require_absolute_local_path(path, "INTERCHANGE"); !absolute) {
    return fail(std::move(absolute).error());
  }
  // The name ends in ".json", so there is a last component.
  return resolve_local_file(components_of(path), interchange_texts);
}

// The label holds the last component alone, so these messages do not show the folder.
Result<void, ErrorRecord> path_error(std::string_view path, std::string_view code_prefix) {
  return inspect_without_following(path, code_prefix, file_label_or_default(path));
}

// Unlike the workbook check, this accepts a document that does not exist yet, provided its folder
// does. It also inspects the backup name, so an unsuitable ".bak" refuses a path whose document is
// fine.
Result<std::string, CommandError> validate_local_document_path(std::string_view path, const DocumentKind& kind) {
  const std::string prefix(kind.code_prefix);
  const std::string name(kind.display_name);
  const auto refuse = [&prefix](std::string_view suffix, std::string message) -> Result<std::string, CommandError> {
    return fail(CommandError(prefix + std::string(suffix), std::move(message)));
  };
  if (path.empty() || path.front() != '/') {
    return refuse("_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local Sample Planner " + name + " path.");
  }
  const std::vector<std::string_view> parts = components_of(path);
  for (std::string_view part : parts) {
    if (part == "..") return refuse("_PATH_TRAVERSAL_REJECTED", name + " paths must not contain traversal components.");
  }
  if (parts.empty() || !text::is_valid_utf8(parts.back()) || holds_nul(path)) {
    return refuse("_FILE_NAME_INVALID", "The " + name + " file requires a valid local filename.");
  }
  const std::string_view file_name = parts.back();
  const std::string lowered = ascii_lowered(file_name);
  if (lowered.size() < 5 || lowered.compare(lowered.size() - 5, 5, ".json") != 0) {
    return refuse("_FILE_EXTENSION_INVALID", "Sample Planner " + name + "s must use the .json extension.");
  }
  // An absolute path with a file name always has a parent: "/" at least.
  std::string parent = "/";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parent.size() > 1) parent += '/';
    parent.append(parts[i]);
  }
  char* resolved = ::realpath(parent.c_str(), nullptr);
  if (resolved == nullptr) {
    return refuse("_PARENT_UNAVAILABLE", "The selected " + name + " folder is unavailable: " + system_text(errno));
  }
  std::string folder(resolved);
  std::free(resolved);
  struct stat folder_info {};
  // realpath succeeds on a regular file too. For "/c/target.json/x.json" the parent resolves to
  // the file target.json, and this test names that problem before any lstat below would report it
  // as a metadata failure.
  if (::stat(folder.c_str(), &folder_info) != 0 || !S_ISDIR(folder_info.st_mode)) {
    return refuse("_PARENT_NOT_DIRECTORY", "The selected " + name + " parent is not a directory.");
  }
  if (folder.back() != '/') folder += '/';
  std::string document = folder + std::string(file_name);
  const std::string backup = document + ".bak";
  // The pairs hold references, so both strings must stay alive through the loop. The suffix tells
  // the two apart in the code: with the prefix AUDIT_ENGAGEMENT a link gives
  // AUDIT_ENGAGEMENT_PATH_SYMLINK_REJECTED for the document and
  // AUDIT_ENGAGEMENT_BACKUP_SYMLINK_REJECTED for the backup.
  for (const auto& [checked, suffix] : {std::pair<const std::string&, std::string_view>{document, "_PATH"},
                                        std::pair<const std::string&, std::string_view>{backup, "_BACKUP"}}) {
    auto inspected = inspect_without_following(checked, prefix + std::string(suffix), shown_path(checked));
    if (!inspected) return fail(CommandError(std::move(inspected).error()));
  }
  return document;
}

}  // namespace ledvik::sample_planning::project
