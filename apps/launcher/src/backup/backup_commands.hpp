#pragma once
// The four backup and restore commands; each answers JSON text or the
// sentence the page shows.

#include <optional>
#include <string>

#include "ledvik/core/result.hpp"

namespace ledvik::launcher {

// The saved file's path, or null when the save dialog was cancelled.
[[nodiscard]] Result<std::string> backup_toolkit(const std::optional<std::string>& passphrase);
// The chosen file's path, or null.
[[nodiscard]] Result<std::string> restore_pick_backup();
// The backup's manifest.
[[nodiscard]] Result<std::string> restore_preview_command(const std::string& path,
                                                          const std::optional<std::string>& passphrase);
// Run as the launcher starts, before its window: finishes or rolls back a
// restore that was stopped part way, and keeps the page's sentence for it.
void settle_restore_at_start();
// That sentence as JSON text, or null when nothing was left to settle.
[[nodiscard]] std::string interrupted_restore_notice_json();
// The restore's outcome.
[[nodiscard]] Result<std::string> restore_apply_command(const std::string& path,
                                                        const std::optional<std::string>& passphrase);

}  // namespace ledvik::launcher
