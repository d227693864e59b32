#include "storage/files.hpp"

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "ledvik/core/files/atomic_write.hpp"

namespace ledvik::lease {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view not_absolute_text =
    "Refused to write: the path must be an absolute path inside your user folder.";
constexpr std::string_view parent_segment_text = "Refused to write: the path may not contain \"..\" segments.";
constexpr std::string_view no_parent_text = "Refused to write: the path has no parent directory.";
constexpr std::string_view no_folder_text =
    "Refused to write: the destination folder does not exist or is not accessible.";
constexpr std::string_view outside_text =
    "Refused to write: the destination is outside your user and temporary folders.";

// The most links followed from one name, as the system itself allows.
constexpr int link_limit = 40;

Failure<std::string> refuse(std::string_view text) { return fail(std::string(text)); }

// The folder a path resolves to, links followed; nothing when it does not
// exist, cannot be reached or is not a folder.
std::optional<fs::path> resolved_folder(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error || !fs::is_directory(resolved, error) || error) return std::nullopt;
  return resolved;
}

std::optional<fs::path> resolved_env_folder(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::error_code error;
  fs::path resolved = fs::canonical(value, error);
  if (error) return std::nullopt;
  return resolved;
}

// The user folder first, then the temporary folder; a folder that cannot be
// resolved is left out.
std::vector<fs::path> allowed_folders() {
  std::vector<fs::path> allowed;
  const char* profile = std::getenv("USERPROFILE");
  // A USERPROFILE that is set decides alone, even when it does not resolve.
  const char* user = profile != nullptr && *profile != '\0' ? "USERPROFILE" : "HOME";
  if (auto folder = resolved_env_folder(user)) allowed.push_back(std::move(*folder));
  std::error_code error;
  const fs::path temporary = fs::temp_directory_path(error);
  if (!error) {
    fs::path resolved = fs::canonical(temporary, error);
    if (!error) allowed.push_back(std::move(resolved));
  }
  return allowed;
}

// Whether `folder` is `base` or lies below it, component by component.
bool lies_within(const fs::path& folder, const fs::path& base) {
  auto inside = folder.begin();
  for (const fs::path& part : base) {
    if (part.empty()) continue;  // the empty last part of a path ending in "/"
    if (inside == folder.end() || *inside != part) return false;
    ++inside;
  }
  return true;
}

// Where a name that may be a symbolic link leads: the first name along its
// links that is no link, or nothing when the links go round.
Result<fs::path> follow_links(fs::path name) {
  for (int followed = 0;; ++followed) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(name, error);
    if (error || !fs::is_symlink(status)) return name;
    if (followed == link_limit) return fail(std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
    fs::path target = fs::read_symlink(name, error);
    if (error) return fail(error.message());
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
}

// The guard; on success, the name to write in the folder it checked.
Result<fs::path> checked_destination(std::string_view path) {
  if (path.empty() || path.front() != '/') return refuse(not_absolute_text);
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") return refuse(parent_segment_text);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (parts.empty()) return refuse(no_parent_text);
  fs::path parent = "/";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent /= fs::path(std::string(parts[i]));
  std::optional<fs::path> folder = resolved_folder(parent);
  if (!folder) return refuse(no_folder_text);
  fs::path destination = *folder / std::string(parts.back());

  // A link at the last name is judged by the folder of the file it names.
  for (int followed = 0;; ++followed) {
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(destination, error)) || error) break;
    if (followed == link_limit) return refuse(no_folder_text);
    fs::path target = fs::read_symlink(destination, error);
    if (error || target.empty()) return refuse(no_folder_text);
    if (!target.is_absolute()) target = destination.parent_path() / target;
    const fs::path name = target.filename();
    if (name.empty() || name == "." || name == "..") {
      // A link to a folder: the write meets that folder and fails there.
      std::optional<fs::path> named = resolved_folder(target);
      if (!named) return refuse(no_folder_text);
      folder = named->parent_path();
      destination = *named;
      break;
    }
    folder = resolved_folder(target.parent_path());
    if (!folder) return refuse(no_folder_text);
    destination = *folder / name;
  }

  for (const fs::path& allowed : allowed_folders()) {
    if (lies_within(*folder, allowed)) return destination;
  }
  return refuse(outside_text);
}

// The atomic writer's failure in this write's words.
std::string write_failure(const std::string& error) {
  constexpr std::string_view kept = "Cannot create directory: ";
  if (error.starts_with(kept)) return error;
  for (std::string_view prefix : {std::string_view("Cannot write temp file: "),
                                  std::string_view("Cannot flush temp file to disk: "),
                                  std::string_view("Cannot replace file: ")}) {
    if (error.starts_with(prefix)) return "Cannot write file: " + error.substr(prefix.size());
  }
  return "Cannot write file: " + error;
}

// Puts `bytes` at exactly this name, whatever stands there now.
Result<void> replace_file(const fs::path& destination, std::string_view bytes) {
  auto written = files::write_file_atomic(destination, bytes);
  if (!written) return fail(write_failure(written.error()));
  return ok();
}

}  // namespace

Result<void> check_write_path(std::string_view path) {
  auto checked = checked_destination(path);
  if (!checked) return fail(std::move(checked).error());
  return ok();
}

Result<void> write_file_bytes(const fs::path& path, std::string_view bytes) {
  const fs::path parent = path.parent_path();
  if (!parent.empty()) {
    std::error_code error;
    fs::create_directories(parent, error);
    if (error) return fail("Cannot create directory: " + error.message());
  }
  auto destination = follow_links(path);
  if (!destination) return fail("Cannot write file: " + destination.error());
  return replace_file(*destination, bytes);
}

Result<void> write_guarded_file(std::string_view path, std::string_view bytes) {
  LEDVIK_TRY(fs::path destination, checked_destination(path));
  return replace_file(destination, bytes);
}

}  // namespace ledvik::lease
