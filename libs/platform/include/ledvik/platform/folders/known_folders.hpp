#pragma once
// The user's known folders, in the suite's Windows terms.
//
// `LOCALAPPDATA`, `APPDATA` and `USERPROFILE` are used where set (tests isolate a
// program by setting them); where they are unset (or empty) the XDG
// equivalents are used:
//
//   local_app_data()    LOCALAPPDATA, else $XDG_DATA_HOME, else ~/.local/share
//   roaming_app_data()  APPDATA, else local_app_data() (so LOCALAPPDATA too)
//   user_profile()      USERPROFILE, else $HOME (else the password database)
//   documents_folder()  USERPROFILE/Documents, else the XDG documents folder
//                       ($XDG_DOCUMENTS_DIR, then user-dirs.dirs), else ~/Documents
//
// A folder that cannot be named (a variable that is set but not valid UTF-8,
// or no home folder at all) is nullopt. Nothing is created or checked on disk.

#include <filesystem>
#include <optional>

#include "ledvik/core/result.hpp"

namespace ledvik::platform {

[[nodiscard]] std::optional<std::filesystem::path> local_app_data();
[[nodiscard]] std::optional<std::filesystem::path> roaming_app_data();
[[nodiscard]] std::optional<std::filesystem::path> documents_folder();
[[nodiscard]] std::optional<std::filesystem::path> user_profile();

// The folder that holds this program's executable (the programs of the suite
// are installed side by side there).
ledvik::Result<std::filesystem::path> current_exe_dir();

}  // namespace ledvik::platform
