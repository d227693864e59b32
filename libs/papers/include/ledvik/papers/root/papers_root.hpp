#pragma once
// The papers root: the one folder under which every audit program keeps its
// client engagements (`engagements/<client>-<year end>`), the current-client
// record and the preparer record.
//
// Every audit program finds it the same way, first match wins:
//   1. a test-session root R gives R/papers;
//   2. LEDVIK_PAPERS_ROOT (then the program's legacy home names), trimmed;
//   3. the setting `papers-root.json` in the shared settings folder;
//   4. `Ledvik` inside the caller's default parent folder.
//
//   LEDVIK_TRY(auto root, ledvik::papers::resolve_papers_root(
//                             ledvik::papers::default_papers_parent(), {}));
//
// The engagement set-up program chooses and saves the folder; a save keeps
// the previous setting as `papers-root.json.bak` and moves a damaged one aside
// as `papers-root.json.corrupt`. A read that finds the setting damaged or
// missing repairs it from the backup.
//
// All of it is blocking file-system work; every failure is the sentence the
// user reads.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::papers {

// ---- Names -----------------------------------------------------------------

inline constexpr std::string_view papers_root_variable = "LEDVIK_PAPERS_ROOT";

// Every name a folder-choice command consults with first_set_env, in order.
inline constexpr std::string_view legacy_home_variables[] = {
    "LEDVIK_PAPERS_ROOT", "LEDVIK_RR_HOME", "LEDVIK_JP_HOME", "LEDVIK_WORKPAPERS_HOME",
    "LEDVIK_LT_HOME"};

inline constexpr std::string_view papers_root_settings_name = "papers-root.json";
inline constexpr std::string_view papers_root_backup_name = "papers-root.json.bak";
inline constexpr std::string_view papers_root_corrupt_name = "papers-root.json.corrupt";
inline constexpr std::string_view engagements_folder_name = "engagements";
inline constexpr std::string_view folder_probe_name = ".folder-check";

// The code a stale root sent back by the user interface gets.
inline constexpr std::string_view setup_root_changed_code = "SETUP_ROOT_CHANGED";

// ---- The setting record ------------------------------------------------------

// The content of `papers-root.json`.
struct PapersRootPreference {
  std::string path;  // stored untrimmed
  friend bool operator==(const PapersRootPreference&, const PapersRootPreference&) = default;
};

// Reads the record from a file's bytes: an object whose `path` is a text
// (other members ignored), or an array of exactly one text. The message is for
// diagnostics only; callers treat any failure as a damaged setting.
[[nodiscard]] Result<PapersRootPreference> read_papers_root_preference(std::string_view bytes);

// The file's bytes: `{`, `  "path": "<path>"`, `}` on three lines, no final
// line break.
[[nodiscard]] Result<std::string> papers_root_preference_text(const PapersRootPreference& record);

// ---- Folders -------------------------------------------------------------------

// A path as text; bytes that are not valid UTF-8 become U+FFFD.
[[nodiscard]] std::string path_text(const std::filesystem::path& path);

// `Documents` inside the user profile (USERPROFILE, else the home folder),
// or the relative folder `Documents` when there is no profile. Never fails.
[[nodiscard]] std::filesystem::path default_papers_parent();

// `Ledvik/Shared` in the local application-data folder (R/localappdata/
// Ledvik/Shared in a test session), or "LOCALAPPDATA is not set".
[[nodiscard]] Result<std::filesystem::path> shared_settings_dir();

// `papers-root.json` inside shared_settings_dir().
[[nodiscard]] Result<std::filesystem::path> papers_root_settings_file();

// The trimmed value of the first variable in `names` that is set, valid
// UTF-8 and not blank.
[[nodiscard]] std::optional<std::string> first_set_env(std::span<const std::string_view> names);

// ---- Reading -----------------------------------------------------------------

// The saved papers root (trimmed), nullopt when nothing is saved, or a
// message. A damaged or missing setting with a backup is repaired from it.
[[nodiscard]] Result<std::optional<std::filesystem::path>> read_saved_papers_root();

// Repairs `setting_file` from `backup_file`: a damaged setting is copied aside
// as `papers-root.json.corrupt`, the setting is rewritten with the backup's
// path as stored, and the backup's path is returned trimmed.
[[nodiscard]] Result<std::filesystem::path> recover_papers_root_setting(
    const std::filesystem::path& backup_file, const std::filesystem::path& setting_file);

// The papers root the program works in: test root, LEDVIK_PAPERS_ROOT then
// `extra_names`, the saved setting, or `default_parent`/Ledvik. Writes
// nothing and checks nothing on disk.
[[nodiscard]] Result<std::filesystem::path> resolve_papers_root(
    const std::filesystem::path& default_parent, std::span<const std::string_view> extra_names);

// The engagement set-up program's resolution: as resolve_papers_root without
// extra names, but a saved folder must pass validate_papers_folder, and with
// nothing configured the default folder is checked, probed (which creates
// its `engagements` folder) and saved.
[[nodiscard]] Result<std::filesystem::path> ensure_papers_root(
    const std::filesystem::path& default_parent);

// ---- Choosing ------------------------------------------------------------------

// Accepts a folder that can be a papers root by its form: an absolute path
// that is not `/` alone, with room for its store lock's name beside it and
// for its engagements below it (name_too_long_message otherwise). Its
// existence is not checked.
[[nodiscard]] Result<void> validate_papers_folder(const std::filesystem::path& folder);

// Creates `engagements` in the folder and writes and deletes a probe file in
// it, proving that clients can be stored there.
[[nodiscard]] Result<void> probe_folder_writable(const std::filesystem::path& folder);

// Saves the folder as the setting, backing up a valid previous setting as
// `.bak` and moving a damaged one aside as `.corrupt`.
[[nodiscard]] Result<void> save_papers_root_preference(const std::filesystem::path& folder);

// During a test session with root R only R/papers may be chosen (compared
// component by component, ignoring letter case); gives R/papers.
[[nodiscard]] Result<std::filesystem::path> require_test_papers_root(
    const std::filesystem::path& test_root, const std::filesystem::path& folder);

// The given root in its canonical form when it is still the papers root now
// resolved (both must exist); otherwise SETUP_ROOT_CHANGED.
[[nodiscard]] Result<std::filesystem::path> confirm_papers_root_unchanged(
    const std::filesystem::path& given_root);

}  // namespace ledvik::papers
