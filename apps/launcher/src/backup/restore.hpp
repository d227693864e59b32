#pragma once
// Restoring a suite backup: reading its manifest for the preview, then
// putting it back tool by tool after a plain safety copy of the current data.
//
//   LEDVIK_TRY(RestoreOutcome outcome, apply_backup_restore(path, passphrase, root, audit, snapshots));
//
// Nothing is deleted first. Each tool folder, and each audit item, is written
// whole under a staging name, flushed, and exchanged with the current one in
// one step; the current data then takes its "pre-restore" aside name. A tool
// whose backup is damaged or unsafe is refused alone and keeps its data.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_archive.hpp"
#include "backup/restore_journal.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"

namespace ledvik::launcher {

// A backup holds at most this many entries, and a manifest at most this many bytes.
inline constexpr std::size_t backup_entry_limit = 1'000'000;
inline constexpr std::uint64_t manifest_size_limit = 1u << 20;

struct ToolRestoreResult {
  std::string identifier;
  std::uint64_t files_restored = 0;
  std::optional<std::string> error;
  friend bool operator==(const ToolRestoreResult&, const ToolRestoreResult&) = default;
};
constexpr auto record_schema(ledvik::records::For<ToolRestoreResult>) {
  namespace r = ledvik::records;
  using T = ToolRestoreResult;
  return r::schema<T>("struct ToolRestoreResult", r::Unknown::Ignore, r::required("identifier", &T::identifier, r::text),
                      r::required("filesRestored", &T::files_restored, r::u64),
                      r::optional("error", &T::error, r::text, r::Absent::WriteNull));
}

// An entry of the backup that no tool's restore takes, named as stored
// (a NUL shown as "\0", broken bytes replaced) with why.
struct SkippedEntry {
  std::string entry;
  std::string reason;
  friend bool operator==(const SkippedEntry&, const SkippedEntry&) = default;
};
constexpr auto record_schema(ledvik::records::For<SkippedEntry>) {
  namespace r = ledvik::records;
  using T = SkippedEntry;
  return r::schema<T>("struct SkippedEntry", r::Unknown::Ignore, r::required("entry", &T::entry, r::text),
                      r::required("reason", &T::reason, r::text));
}

// A tool whose data on this computer the restore leaves as it is, with why.
struct LeftTool {
  std::string identifier;
  std::string reason;
  friend bool operator==(const LeftTool&, const LeftTool&) = default;
};
constexpr auto record_schema(ledvik::records::For<LeftTool>) {
  namespace r = ledvik::records;
  using T = LeftTool;
  return r::schema<T>("struct LeftTool", r::Unknown::Ignore, r::required("identifier", &T::identifier, r::text),
                      r::required("reason", &T::reason, r::text));
}

// A file on this computer that a restore sets aside because the backup does
// not hold it: the tool, and the file's path inside the tool's folder (inside
// the audit folder for the audit papers).
struct RemovedFile {
  std::string identifier;
  std::string path;
  friend bool operator==(const RemovedFile&, const RemovedFile&) = default;
};
constexpr auto record_schema(ledvik::records::For<RemovedFile>) {
  namespace r = ledvik::records;
  using T = RemovedFile;
  return r::schema<T>("struct RemovedFile", r::Unknown::Ignore, r::required("identifier", &T::identifier, r::text),
                      r::required("path", &T::path, r::text));
}

inline constexpr std::string_view not_in_backup_reason =
    "The backup holds no data for this tool, so its data on this computer stays as it is.";

// What a restore of the archive passes over: its entries no tool takes, and
// the tools holding data on this computer that the backup does not list.
struct RestoreNotes {
  std::vector<SkippedEntry> skipped;
  std::vector<LeftTool> left;
  std::vector<RemovedFile> removed;  // this computer's files the restore sets aside, not in the backup
};
[[nodiscard]] RestoreNotes restore_notes(const platform::ZipArchive& archive, const Manifest& manifest,
                                         const std::filesystem::path& root, const std::filesystem::path& audit_folder);

struct RestoreOutcome {
  std::vector<ToolRestoreResult> tools;
  std::optional<std::string> snapshot_path;
  std::vector<SkippedEntry> skipped{};
  std::vector<LeftTool> left{};
  // Files of a restored tool that the backup did not hold: set aside beside
  // the tool's folder (the audit folder's aside folder) and in the safety copy.
  std::vector<RemovedFile> removed{};
  friend bool operator==(const RestoreOutcome&, const RestoreOutcome&) = default;
};
constexpr auto record_schema(ledvik::records::For<RestoreOutcome>) {
  namespace r = ledvik::records;
  using T = RestoreOutcome;
  return r::schema<T>("struct RestoreOutcome", r::Unknown::Ignore,
                      r::required("tools", &T::tools, r::list(r::record<ToolRestoreResult>)),
                      r::optional("snapshotPath", &T::snapshot_path, r::text, r::Absent::WriteNull),
                      r::required("skipped", &T::skipped, r::list(r::record<SkippedEntry>)),
                      r::required("left", &T::left, r::list(r::record<LeftTool>)),
                      r::required("removed", &T::removed, r::list(r::record<RemovedFile>)));
}

// The preview as the page receives it: the manifest's members, then what
// the restore would pass over.
struct RestorePreview {
  std::string format;
  std::uint32_t version = 0;
  std::string created_at_utc;
  std::string machine;
  std::string launcher_version;
  std::vector<ManifestTool> tools;
  std::vector<SkippedEntry> skipped;
  std::vector<LeftTool> left;
  std::vector<RemovedFile> removed;
};
constexpr auto record_schema(ledvik::records::For<RestorePreview>) {
  namespace r = ledvik::records;
  using T = RestorePreview;
  return r::schema<T>("struct RestorePreview", r::Unknown::Ignore, r::required("format", &T::format, r::text),
                      r::required("version", &T::version, r::u32),
                      r::required("createdAtUtc", &T::created_at_utc, r::text),
                      r::required("machine", &T::machine, r::text),
                      r::required("launcherVersion", &T::launcher_version, r::text),
                      r::required("tools", &T::tools, r::list(r::record<ManifestTool>)),
                      r::required("skipped", &T::skipped, r::list(r::record<SkippedEntry>)),
                      r::required("left", &T::left, r::list(r::record<LeftTool>)),
                      r::required("removed", &T::removed, r::list(r::record<RemovedFile>)));
}

// An entry no restore may take, refused for the whole backup by its name
// before anything is touched: a name holding a NUL, or a symbolic link.
[[nodiscard]] Result<void> refuse_unrestorable_entries(const platform::ZipArchive& archive);

// The preview with what the restore would pass over on this computer.
[[nodiscard]] Result<RestorePreview> restore_preview_with_notes(const std::filesystem::path& path,
                                                                const std::optional<std::string>& passphrase,
                                                                const std::filesystem::path& root,
                                                                const std::filesystem::path& audit_folder);

// The checked manifest of an opened archive.
[[nodiscard]] Result<Manifest> read_backup_manifest(const platform::ZipArchive& archive);

// The preview: the manifest of the backup at `path`.
[[nodiscard]] Result<Manifest> restore_preview(const std::filesystem::path& path,
                                               const std::optional<std::string>& passphrase);

// "YYYY-MM-DD-HH-MM-SS" in UTC.
[[nodiscard]] std::string restore_stamp();
[[nodiscard]] std::filesystem::path unique_snapshot_path(const std::filesystem::path& folder, std::string_view stamp);

// Refuses while the fuel register or the loan book holds its lock file.
[[nodiscard]] Result<void> check_fuel_register_lock(const std::filesystem::path& root);
[[nodiscard]] Result<void> check_loan_book_lock(const std::filesystem::path& root);

// Replaces `target` with the archive's files for `identifier`; the count of
// files written (0: the archive holds none, nothing touched). With a run,
// the swap is recorded in it first.
[[nodiscard]] Result<std::uint64_t> restore_tool_folder(const platform::ZipArchive& archive,
                                                        std::string_view identifier,
                                                        const std::filesystem::path& target, std::string_view stamp,
                                                        RestoreRunJournal* run = nullptr);

// Puts each program's page store the archive holds into `folder` (the local
// data root's "Ledvik" folder), each written whole; the count written.
[[nodiscard]] Result<std::uint64_t> restore_page_stores(const platform::ZipArchive& archive,
                                                        const std::filesystem::path& folder);

// Puts the audit items of the archive into the audit folder, each swap
// recorded in the run first when there is one.
[[nodiscard]] Result<std::uint64_t> restore_audit_papers(const platform::ZipArchive& archive,
                                                         const std::filesystem::path& audit_folder,
                                                         std::string_view stamp, RestoreRunJournal* run = nullptr);

// Run as the launcher starts, before its window: under the store lock, what
// a restore stopped part way left is finished or rolled back (nothing when
// the lock is held elsewhere).
[[nodiscard]] InterruptedRestore settle_interrupted_restore(const std::filesystem::path& audit_folder);

// The whole restore, under the store lock.
[[nodiscard]] Result<RestoreOutcome> apply_backup_restore(const std::filesystem::path& path,
                                                          const std::optional<std::string>& passphrase,
                                                          const std::filesystem::path& root,
                                                          const std::filesystem::path& audit_folder,
                                                          const std::filesystem::path& snapshot_folder);

}  // namespace ledvik::launcher
