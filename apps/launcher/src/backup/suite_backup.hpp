#pragma once
// The suite backup: which folders it covers on this computer, and the backup
// itself, under the papers root's store lock.
//
// Six tools keep their data in a folder named by their identifier in the
// local data root (the asset ledger's may be moved by its `app_config.json`);
// the audit papers are the papers root's `engagements` folder and preparer
// files. A backup or restore holds the store lock beside the papers root
// exclusively for its whole run, so no engagement is saved while it reads or
// replaces the papers, and no two of them run at once.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/backup_archive.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/files/file_lock.hpp"

namespace ledvik::launcher {

inline constexpr std::array<std::string_view, 6> backup_tool_identifiers = {
    "com.ledvik.assetledger", "com.ledvik.leaseschedules", "com.ledvik.taxreturnbuilder",
    "com.ledvik.vatdesk",     "com.ledvik.fuelregister",   "com.ledvik.loanbook"};
inline constexpr std::string_view launcher_identifier = "com.ledvik.tools";
inline constexpr std::string_view nothing_to_back_up_message =
    "No Ledvik tool data was found on this machine to back up.";
inline constexpr std::string_view save_inside_sources_message =
    "Choose a save location outside the Ledvik tool data folders.";

// The folder that holds every tool's data folder.
[[nodiscard]] Result<std::filesystem::path> local_data_root();
// The launcher's own data folder, `com.ledvik.tools` in the local data root.
[[nodiscard]] Result<std::filesystem::path> launcher_data_folder();
// The papers root, as every audit program finds it.
[[nodiscard]] Result<std::filesystem::path> resolve_audit_folder();
// COMPUTERNAME, else HOSTNAME, else "unknown".
[[nodiscard]] std::string machine_name();

// A tool's data folder when it exists as a folder.
[[nodiscard]] std::optional<BackupSource> tool_data_folder(const std::filesystem::path& app_data_root,
                                                           std::string_view identifier);
// The six tools' folders that exist, then the programs' page stores and the
// audit papers when there are any.
[[nodiscard]] std::vector<BackupSource> list_backup_sources(const std::filesystem::path& root,
                                                            const std::filesystem::path& audit_folder);

// The store lock of the papers root, taken exclusively without waiting.
[[nodiscard]] Result<platform::FileLock> lock_audit_folder(const std::filesystem::path& audit_folder);

// Whether `destination`'s folder lies in one of the sources' folders, as
// written or once links are resolved.
[[nodiscard]] bool saves_inside_sources(const std::filesystem::path& destination,
                                        const std::vector<BackupSource>& sources);

// The whole backup into `destination`, sealed when a passphrase is given:
// the plain archive of a sealed backup lives only in a memory file.
[[nodiscard]] Result<Manifest> write_suite_backup(const std::filesystem::path& root,
                                                  const std::filesystem::path& audit_folder,
                                                  const std::filesystem::path& destination,
                                                  const std::optional<std::string>& passphrase,
                                                  std::string_view machine);

// The save dialog's proposed name for today: "Ledvik Backup <date>.zip" or
// ".ledvikbackup".
[[nodiscard]] std::string proposed_backup_name(bool sealed);

}  // namespace ledvik::launcher
