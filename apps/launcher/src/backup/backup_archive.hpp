#pragma once
// The suite backup archive: every file of each source under
// "data/<identifier>/", in a fixed order and with fixed entry settings, and
// `manifest.json` last, saying what the archive holds.
//
//   LEDVIK_TRY(Manifest manifest, write_backup_archive(sources, destination, machine));
//
// A backup is all or nothing: the archive is built under a staging name
// beside the destination, flushed, and renamed onto it only when complete;
// every failure removes the staging file and leaves the destination as it was.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::launcher {

inline constexpr std::string_view manifest_format = "ledvik-toolkit-backup";
inline constexpr std::uint32_t manifest_version = 1;
inline constexpr std::string_view manifest_entry_name = "manifest.json";
inline constexpr std::string_view audit_papers_identifier = "ledvik.audit-papers";
// The pages' remembered choices (a disclaimer accepted, a layout, an
// import's remembered columns): each program keeps them in one file,
// "<package>/page-store.json", in the shared "Ledvik" folder of the local
// data root beside its browser profiles, not in its data folder.
inline constexpr std::string_view page_stores_identifier = "ledvik.page-stores";
inline constexpr std::string_view page_stores_folder_name = "Ledvik";
// The programs whose page stores a backup keeps, by package name. The
// launcher's own is not among them: it is in use while a restore runs.
inline constexpr std::array<std::string_view, 13> page_store_programs = {
    "ledvik-asset-ledger",     "ledvik-lease-schedules", "tax-return-builder",     "ledvik-vat-desk",
    "ledvik-fuel-register",    "ledvik-loan-book",       "ledvik-data-scrubber",   "ledvik-ledger-tidy",
    "ledvik-sample-planner",   "ledvik-engagement-setup", "ledvik-workpapers",     "ledvik-journal-picker",
    "ledvik-records-review"};
inline constexpr std::string_view leftover_publication_message =
    "An audit ledger export needs recovery. Open Ledger Tidy for that client and save the cleaned "
    "ledger again before backing up.";

struct BackupSource {
  std::string identifier;
  std::filesystem::path folder;
  friend bool operator==(const BackupSource&, const BackupSource&) = default;
};

struct ManifestTool {
  std::string identifier;
  std::uint64_t file_count = 0;
  std::uint64_t total_bytes = 0;
  friend bool operator==(const ManifestTool&, const ManifestTool&) = default;
};
constexpr auto record_schema(ledvik::records::For<ManifestTool>) {
  namespace r = ledvik::records;
  return r::positional_schema<ManifestTool>("struct ManifestTool", r::Unknown::Ignore,
                                            r::required("identifier", &ManifestTool::identifier, r::text),
                                            r::required("fileCount", &ManifestTool::file_count, r::u64),
                                            r::required("totalBytes", &ManifestTool::total_bytes, r::u64));
}

struct Manifest {
  std::string format{manifest_format};
  std::uint32_t version = manifest_version;
  std::string created_at_utc;
  std::string machine;
  std::string launcher_version;
  std::vector<ManifestTool> tools;
  friend bool operator==(const Manifest&, const Manifest&) = default;
};
constexpr auto record_schema(ledvik::records::For<Manifest>) {
  namespace r = ledvik::records;
  return r::schema<Manifest>("struct Manifest", r::Unknown::Ignore,
                             r::required("format", &Manifest::format, r::text),
                             r::required("version", &Manifest::version, r::u32),
                             r::required("createdAtUtc", &Manifest::created_at_utc, r::text),
                             r::required("machine", &Manifest::machine, r::text),
                             r::required("launcherVersion", &Manifest::launcher_version, r::text),
                             r::required("tools", &Manifest::tools, r::list(r::record<ManifestTool>)));
}

// The current UTC time as YYYY-MM-DDTHH:MM:SSZ (the fraction dropped); a
// time before 1970 gives 1970-01-01T00:00:00Z.
[[nodiscard]] std::string utc_timestamp_text();

// Whether a path relative to the audit folder is one the backup keeps:
// a preparer file at the top, or a file under `engagements` that is not in
// `.locks`, not a lock or temporary file and not inside a publication.
[[nodiscard]] bool is_audit_scope_path(const std::filesystem::path& relative);

// Whether a path relative to the page stores' folder is one the backup
// keeps: "<package>/page-store.json" for a program of page_store_programs.
[[nodiscard]] bool is_page_store_path(const std::filesystem::path& relative);

// Every file under `folder` (depth first); links, pipes, sockets and devices
// are skipped, neither followed nor stored.
[[nodiscard]] Result<std::vector<std::filesystem::path>> collect_source_files(
    const std::filesystem::path& folder);

// `path` with the extension of its file name replaced by (or, without one,
// given) `extension`; a leading dot does not start an extension.
[[nodiscard]] std::filesystem::path with_extension(const std::filesystem::path& path,
                                                   std::string_view extension);

// Writes the archive of `sources` to `destination` through its
// "ledvik-tmp-part" staging file.
[[nodiscard]] Result<Manifest> write_backup_archive(const std::vector<BackupSource>& sources,
                                                    const std::filesystem::path& destination,
                                                    std::string_view machine);

// Writes the archive into an open, empty file (the memory file of a sealed
// backup); the caller owns what happens to it.
[[nodiscard]] Result<Manifest> write_backup_archive_to(const std::vector<BackupSource>& sources, int fd,
                                                       std::string_view machine);

// The manifest's file text: pretty JSON, members in their order.
[[nodiscard]] Result<std::string> manifest_text(const Manifest& manifest);

// Flushes a file or folder to disk by path; false when it cannot.
bool flush_path(const std::filesystem::path& path);

}  // namespace ledvik::launcher

