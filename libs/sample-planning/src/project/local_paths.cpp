#include "ledvik/sample_planning/project/local_paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning::project {

namespace {

// The components between separators, empty ones and "." dropped.
std::vector<std::string_view> components_of(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

std::string_view final_component(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string system_text(int error_number) { return std::strerror(error_number); }

std::string ascii_lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

Result<std::string, CommandError> workbook_failure(std::string_view suffix, std::string_view message) {
  return fail(coded_error(std::string("AUDIT_WORKBOOK_") + std::string(suffix), message));
}

}  // namespace

std::string file_label_or_default(std::string_view path) {
  const std::string_view name = final_component(path);
  if (!text::is_valid_utf8(name)) return std::string(default_file_label);
  return std::string(name);
}

Result<void, CommandError> require_absolute_local_path(std::string_view path, std::string_view label) {
  const std::string prefix = "AUDIT_" + std::string(label);
  if (path.empty() || path.front() != '/') {
    return fail(coded_error(prefix + "_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local file path."));
  }
  for (std::string_view part : components_of(path)) {
    if (part == "..") {
      return fail(coded_error(prefix + "_PATH_TRAVERSAL_REJECTED",
                              "Local file paths must not contain traversal components."));
    }
  }
  return ok();
}

Result<std::string, CommandError> validate_workbook_path(std::string_view path) {
  if (auto absolute = require_absolute_local_path(path, "WORKBOOK"); !absolute) return fail(std::move(absolute).error());
  const std::vector<std::string_view> parts = components_of(path);
  if (parts.empty() || !text::is_valid_utf8(parts.back())) {
    return workbook_failure("FILE_NAME_INVALID", "The workbook requires a valid local filename.");
  }
  const std::string_view name = parts.back();
  const std::string lowered = ascii_lowered(name);
  if (lowered.size() < 5 || lowered.compare(lowered.size() - 5, 5, ".xlsx") != 0) {
    return workbook_failure("FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported.");
  }
  // An absolute path with a file name always has a parent; "/" itself stands
  // for the root.
  std::string parent = "/";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (parent.size() > 1) parent += '/';
    parent.append(parts[i]);
  }
  char* resolved = ::realpath(parent.c_str(), nullptr);
  if (resolved == nullptr) {
    return fail(audit_error("AUDIT_WORKBOOK_PARENT_UNAVAILABLE",
                            "The selected workbook folder is unavailable: " + system_text(errno)));
  }
  std::string candidate(resolved);
  std::free(resolved);
  if (candidate.empty() || candidate.back() != '/') candidate += '/';
  candidate.append(name);
  struct stat info {};
  if (::lstat(candidate.c_str(), &info) != 0) {
    return fail(audit_error("AUDIT_WORKBOOK_UNAVAILABLE", "The selected workbook is unavailable: " + system_text(errno)));
  }
  if (S_ISLNK(info.st_mode)) {
    return workbook_failure("SYMLINK_REJECTED", "The workbook cannot be accessed through a symbolic link.");
  }
  if (!S_ISREG(info.st_mode)) {
    return workbook_failure("NOT_REGULAR_FILE", "The selected workbook is not a regular file.");
  }
  return candidate;
}

Result<void, ErrorRecord> path_error(std::string_view path, std::string_view code_prefix) {
  const std::string label = file_label_or_default(path);
  const std::string prefix(code_prefix);
  struct stat info {};
  if (::lstat(std::string(path).c_str(), &info) != 0) {
    const int error_number = errno;
    if (error_number == ENOENT) return ok();
    return fail(error_record(prefix + "_METADATA_FAILED",
                             "Cannot inspect '" + label + "': " + system_text(error_number)));
  }
  if (S_ISLNK(info.st_mode)) {
    return fail(error_record(prefix + "_SYMLINK_REJECTED", "'" + label + "' cannot be accessed through a symbolic link."));
  }
  if (!S_ISREG(info.st_mode)) {
    return fail(error_record(prefix + "_NOT_REGULAR_FILE", "'" + label + "' is not a regular file."));
  }
  return ok();
}

}  // namespace ledvik::sample_planning::project
