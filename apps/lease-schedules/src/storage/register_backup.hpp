#pragma once
// The automatic register backup every start makes: `lease_register.json`
// copied into the data folder's `backups` as
// "register_backup_YYYYMMDD_HHMMSS.json" (local time; a second start in the
// same second replaces that second's copy), keeping the register's
// last-write time, and the 30 latest by that time kept.
//
//   auto made = create_automatic_register_backup(std::chrono::system_clock::now());
//   if (made && *made) ...;   // the new backup's file name
//
// A register that cannot be read (cut, too large, not a register) is not
// copied: its copy would be no backup, and would push readable backups out.
//
// Only the backups' own names count and are ever deleted: other files,
// folders and names differing in letter case stay. Pruning sorts by
// last-write time, oldest first (a time that cannot be read counts as
// 1970), stable over the names in order, so equal times go by their stamps.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view register_backups_folder_name = "backups";
inline constexpr std::size_t register_backups_kept = 30;

// "register_backup_" + the local time as "%Y%m%d_%H%M%S" + ".json".
[[nodiscard]] std::string register_backup_name(std::chrono::system_clock::time_point now);

// The new backup's file name, or nothing when there is no register (then no
// backups folder is made). "Cannot create backups directory: {e}", "Cannot
// create register backup: {e}", "Cannot read backups directory: {e}",
// "Cannot delete old register backup '{path}': {e}" (backups deleted before
// it stay deleted, the new one stays), or the data folder's texts.
[[nodiscard]] Result<std::optional<std::string>> create_automatic_register_backup(
    std::chrono::system_clock::time_point now);

// Nothing while the register reads (or there is none). For a register that
// cannot be read: the words for the page, naming the file and the reader's
// text, saying the file is kept as it is, and naming the latest backup that
// does read (by last-write time), or saying none does.
[[nodiscard]] std::optional<std::string> unreadable_register_notice();

}  // namespace ledvik::lease
