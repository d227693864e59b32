#pragma once
// Putting a balance paper's backup back in place, bound to the versions the
// user inspected. The caller holds the engagement locks; this takes the
// paper's own lock, inspects the backup again, compares both tokens, keeps
// the current bytes (damaged or not) in a time-stamped recovery file beside
// the paper, then writes the backup's bytes over the paper and reads it back.
//
//   LEDVIK_TRY(SavedPaper restored, restore_balance_paper_backup(path, kind, client, year_end,
//                                                                current_token, backup_token, now));
//
// Every failure is the sentence the restore command passes on. A failure
// before the paper is replaced leaves it untouched; the backup is never
// changed and no recovery file is ever removed.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "balance/balance_paper.hpp"
#include "ledvik/core/result.hpp"
#include "shared_files/paper_file.hpp"

namespace ledvik::workpapers {

// The UTC instant as "20250301T081530.123456789": date, T, time, nine fraction digits.
[[nodiscard]] std::string recovery_stamp(std::chrono::system_clock::time_point now);

// `<paper>.json.recovery-<stamp>` beside the paper.
[[nodiscard]] std::filesystem::path recovery_file_path(const std::filesystem::path& paper_path,
                                                       std::chrono::system_clock::time_point now);

// `current_token` none: the paper file was absent at inspection (and must still be).
[[nodiscard]] Result<SavedBalancePaper> restore_balance_paper_backup(
    const std::filesystem::path& paper_path, std::string_view kind, std::string_view client,
    std::string_view year_end, const std::optional<std::string>& current_token, std::string_view backup_token,
    std::chrono::system_clock::time_point now);

}  // namespace ledvik::workpapers
