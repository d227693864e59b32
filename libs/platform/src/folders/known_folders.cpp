#include "ledvik/platform/folders/known_folders.hpp"

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "ledvik/platform/environment/environment.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::platform {

namespace {

namespace fs = std::filesystem;

// A Windows-style folder variable. An empty value counts as unset, as XDG
// treats empty variables; a value that is not UTF-8 names no folder at all.
struct FolderVariable {
  bool present = false;          // set and not empty
  std::optional<fs::path> path;  // absent when present but not valid UTF-8
};

FolderVariable folder_variable(std::string_view name) {
  if (!env_exists(name)) return {};
  const auto text = env_text(name);
  if (!text) return {true, std::nullopt};
  if (text->empty()) return {};
  return {true, fs::path(*text)};
}

// An XDG variable counts only with an absolute path; others are ignored.
std::optional<fs::path> xdg_variable(std::string_view name) {
  const auto text = env_text(name);
  if (!text || text->empty() || text->front() != '/') return std::nullopt;
  return fs::path(*text);
}

std::optional<fs::path> home_folder() {
  if (env_exists("HOME")) {
    const auto text = env_text("HOME");
    if (!text) return std::nullopt;
    if (!text->empty()) return fs::path(*text);
  }
  std::vector<char> buffer(16 * 1024);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return fs::path(found->pw_dir);
}

std::optional<fs::path> xdg_data_home() {
  if (auto configured = xdg_variable("XDG_DATA_HOME")) return configured;
  const auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / ".local" / "share";
}

// The value of one line `XDG_DOCUMENTS_DIR="$HOME/Documents"` of
// user-dirs.dirs: a quoted path that is absolute or starts with $HOME/.
std::optional<fs::path> parse_user_dirs(std::string_view text, const fs::path& home) {
  std::optional<fs::path> found;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    if (!line.starts_with(key)) continue;
    line.remove_prefix(key.size());
    if (line.empty() || line.front() != '"') continue;
    line.remove_prefix(1);
    std::string value;
    bool closed = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value.push_back(line[++i]);
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(line[i]);
      }
    }
    if (!closed || !is_valid_utf8(value)) continue;
    constexpr std::string_view home_prefix = "$HOME";
    if (value.starts_with(home_prefix) &&
        (value.size() == home_prefix.size() || value[home_prefix.size()] == '/')) {
      std::string rest = value.substr(home_prefix.size());
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      found = rest.empty() ? home : home / rest;
    } else if (!value.empty() && value.front() == '/') {
      found = fs::path(value);
    }
    // The last valid line wins, as in a shell that sources the file.
  }
  return found;
}

}  // namespace

std::optional<fs::path> local_app_data() {
  const auto variable = folder_variable("LOCALAPPDATA");
  if (variable.present) return variable.path;
  return xdg_data_home();
}

// APPDATA where set; else the local folder, so that one setting of
// LOCALAPPDATA moves every program's data together.
std::optional<fs::path> roaming_app_data() {
  const auto variable = folder_variable("APPDATA");
  if (variable.present) return variable.path;
  return local_app_data();
}

std::optional<fs::path> user_profile() {
  const auto variable = folder_variable("USERPROFILE");
  if (variable.present) return variable.path;
  return home_folder();
}

std::optional<fs::path> documents_folder() {
  const auto profile = folder_variable("USERPROFILE");
  if (profile.present) {
    if (!profile.path) return std::nullopt;
    return *profile.path / "Documents";
  }
  if (auto configured = xdg_variable("XDG_DOCUMENTS_DIR")) return configured;
  const auto home = home_folder();
  if (!home) return std::nullopt;
  const fs::path config = xdg_variable("XDG_CONFIG_HOME").value_or(*home / ".config");
  if (auto text = read_regular_file(config / "user-dirs.dirs", 64 * 1024)) {
    if (auto listed = parse_user_dirs(*text, *home)) return listed;
  }
  return *home / "Documents";
}

ledvik::Result<fs::path> current_exe_dir() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return ledvik::fail("Cannot find this program's folder: " + error.message());
  return exe.parent_path();
}

}  // namespace ledvik::platform
