#pragma once
// The data scrubber's file access: reads of any path, writes only inside a
// project folder (".ledvik-scrubber") or an output folder
// ("sanitized-output") and never of a project's own pair (saved only by
// save_project_files), atomic replacement, and inside a project folder the
// last valid version of each file kept as "<file>.bak", from which the
// recoverable read restores a missing or damaged file.
//
// Every failure is one plain text, the reason of the system or library after
// a fixed beginning ("Could not read file: No such file or directory").
// Nothing here keeps state between calls; each call blocks until done.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/desktop/open_with_desktop.hpp"

namespace ledvik::data_scrubber {

inline constexpr std::string_view project_folder_name = ".ledvik-scrubber";
inline constexpr std::string_view output_folder_name = "sanitized-output";
inline constexpr std::string_view project_file_name = "project.json";
inline constexpr std::string_view vault_file_name = "vault.enc.json";
inline constexpr std::string_view outside_folders_message =
    "Refusing to write a file outside the project/sanitized-output folders.";
inline constexpr std::string_view project_pair_write_message =
    "Nothing was written: a project's project.json and vault.enc.json are written only by saving the project, "
    "which checks that no other window saved it since.";
inline constexpr std::string_view temporary_prefix = ".ledvik-tmp-";
// A temporary file this old (seconds) is left from a write that never ended.
inline constexpr std::int64_t stale_temporary_age = 3600;
// The most a read takes into memory: a workbook (25 MB; the page unpacks
// it to at most 64 MB, and a larger one would not fit the window), a text
// file such as the project state (512 MiB: the sealed vault of a 600,000-cell
// client workbook of distinct names and numbers is about 270 MB), and an
// earlier version kept as a write's backup.
inline constexpr std::uint64_t workbook_read_limit = 26'214'400;
inline constexpr std::uint64_t text_read_limit = std::uint64_t{512} << 20U;
inline constexpr std::uint64_t read_limit = std::uint64_t{1} << 30U;

// One entry of a folder listing; `is_dir` is false for a link to a folder.
struct DirEntryInfo {
  std::string name;
  bool is_dir = false;
  friend bool operator==(const DirEntryInfo&, const DirEntryInfo&) = default;
};
constexpr auto record_schema(records::For<DirEntryInfo>) {
  namespace r = records;
  return r::schema<DirEntryInfo>("struct DirEntryInfo", r::Unknown::Ignore,
                                 r::required("name", &DirEntryInfo::name, r::text),
                                 r::required("is_dir", &DirEntryInfo::is_dir, r::boolean));
}

// A project file as read, and whether it came from its backup (then with
// the notice the screens show).
struct RecoveredText {
  std::string contents;
  bool recovered_from_backup = false;
  std::optional<std::string> notice;
};
constexpr auto record_schema(records::For<RecoveredText>) {
  namespace r = records;
  return r::schema<RecoveredText>(
      "struct RecoveredText", r::Unknown::Ignore, r::required("contents", &RecoveredText::contents, r::text),
      r::required("recoveredFromBackup", &RecoveredText::recovered_from_backup, r::boolean),
      r::optional("notice", &RecoveredText::notice, r::text, r::Absent::WriteNull));
}

// ---- The rules ---------------------------------------------------------------------

// True when a plain component of the path is one of the two folder names
// (exactly, letter case counting) and no component is "..": a ".." could
// leave the folder the name stands for.
[[nodiscard]] bool is_allowed_write_target(const std::filesystem::path& path);
// Refused (outside_folders_message, naming the link) when the folder named
// ".ledvik-scrubber" or "sanitized-output" in the path, or a folder below
// it on the way to the file, is a link: the names alone would let a link
// there lead the write outside the two folders.
[[nodiscard]] Result<void> check_no_link_below_allowed_folder(const std::filesystem::path& path);
// True when a plain component is ".ledvik-scrubber".
[[nodiscard]] bool is_inside_project_folder(const std::filesystem::path& path);
// True for a project's own pair, "project.json" and "vault.enc.json" inside
// a project folder: written only by save_project_files, under the lock and
// revision check of the save guard, never by the plain writes.
[[nodiscard]] bool is_project_pair_file(const std::filesystem::path& path);
[[nodiscard]] std::filesystem::path backup_path_of(const std::filesystem::path& path);
// One complete JSON value with only white space around it (a repeated
// member name makes it invalid).
[[nodiscard]] bool is_valid_json_text(std::string_view text);
// Why the text is not a project file (an object with a `projectId` and a
// `projectName`, a list of `sourceFiles` and a whole `revision` where
// given); none when it is one.
[[nodiscard]] std::optional<std::string> project_file_fault(std::string_view text);
// Why the text is not a sealed vault file; none when it is one.
[[nodiscard]] std::optional<std::string> sealed_vault_fault(std::string_view text);
// Why `bytes` do not read as the file at `path`: a project's project file
// and sealed vault by their own rules, JSON for another ".json", a zip for
// ".xlsx", anything non-empty otherwise; none when they read.
[[nodiscard]] std::optional<std::string> own_file_fault(const std::filesystem::path& path, std::string_view bytes);
// Whether `bytes`, the current content of `path`, are worth keeping as its
// backup: when they read as that file (own_file_fault).
[[nodiscard]] bool is_valid_previous_version(const std::filesystem::path& path, std::string_view bytes);

// Deletes the regular files of `folder` whose names start with ".ledvik-tmp-"
// and whose last write is an hour or more before `now` (seconds
// since the epoch); a time in the future is kept. Failures are ignored.
void sweep_stale_temporaries(const std::filesystem::path& folder, std::int64_t now);

// ---- The steps ---------------------------------------------------------------------

// The atomic replacement through a ".ledvik-tmp-XXXXXX" sibling.
[[nodiscard]] Result<void> write_atomically(const std::filesystem::path& path, std::string_view bytes);
// Existing-file check, folder, sweep, backup (when asked) and the atomic
// replacement, with their texts but without "Could not write file: ".
[[nodiscard]] Result<void> write_preserving_backup(const std::filesystem::path& path, std::string_view bytes,
                                                   bool overwrite, bool keep_backup);

// ---- The commands ------------------------------------------------------------------

[[nodiscard]] Result<std::vector<DirEntryInfo>> list_dir(const std::filesystem::path& path);
[[nodiscard]] bool path_exists(const std::filesystem::path& path);
[[nodiscard]] Result<std::string> read_text_file(const std::filesystem::path& path);
// A workbook's bytes, raw; one past workbook_read_limit is refused from its
// size, unread, in words naming it and the limit.
[[nodiscard]] Result<std::string> read_file_b64(const std::filesystem::path& path);
[[nodiscard]] Result<void> write_text_file(const std::filesystem::path& path, std::string_view contents,
                                           bool overwrite);
// A file's bytes as the page sent them, raw, through the same guarded write.
[[nodiscard]] Result<void> write_file_b64(const std::filesystem::path& path, std::string_view bytes,
                                          bool overwrite);
[[nodiscard]] Result<void> create_dir_all(const std::filesystem::path& path);
[[nodiscard]] Result<RecoveredText> read_text_file_recoverable(const std::filesystem::path& path);
[[nodiscard]] Result<RecoveredText> restore_text_file_from_backup(const std::filesystem::path& path);
// Opens an existing folder with the desktop's handler (tests name a stand-in),
// answering once the handler has started.
[[nodiscard]] Result<void> show_in_folder(const std::filesystem::path& path,
                                          const platform::DesktopHandler& handler = {});

}  // namespace ledvik::data_scrubber
