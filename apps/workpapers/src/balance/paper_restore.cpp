/*
 * Names a recovery file from a UTC instant and hands the restore of a balance paper's backup to
 * the shared restore_paper_backup. What is specific to balance papers is supplied here: the
 * recovery path, the read limit and the check that a file is a paper of the given kind, client and
 * year end.
 */
#include "balance/paper_restore.hpp"

#include <cinttypes>
#include <cstdio>
#include <system_error>
#include <utility>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace fs = std::filesystem;

std::string recovery_stamp(std::chrono::system_clock::time_point now) {
  using namespace std::chrono;
  // Fixed to nanoseconds whatever the system clock's own tick, so the fraction fills nine digits.
  const auto since = duration_cast<nanoseconds>(now.time_since_epoch());
  // floor goes to the earlier day even for instants before 1970, so the time within the day is
  // never negative.
  const sys_days day = floor<days>(sys_time<nanoseconds>(since));
  const year_month_day date(day);
  const nanoseconds within = since - duration_cast<nanoseconds>(day.time_since_epoch());
  const hh_mm_ss<nanoseconds> clock(within);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02d.%09" PRId64, static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()), static_cast<std::int64_t>(clock.subseconds().count()));
  return stamp;
}

fs::path recovery_file_path(const fs::path& paper_path, std::chrono::system_clock::time_point now) {
  fs::path out = paper_path;
  // Only the last extension is replaced and the dot is added, so "a.json" becomes
  // "a.json.recovery-20250301T081530.123456789". The same paper and instant always give the same
  // name.
  out.replace_extension("json.recovery-" + recovery_stamp(now));
  return out;
}

Result<SavedBalancePaper> restore_balance_paper_backup(const fs::path& paper_path, std::string_view kind,
                                                       std::string_view client, std::string_view year_end,
                                                       const std::optional<std::string>& current_token,
                                                       std::string_view backup_token,
                                                       std::chrono::system_clock::time_point now) {
  // The recovery file is named for the inspection's moment; a backup that reads is a paper of this kind.
  return restore_paper_backup<SavedBalancePaper>(
      paper_path, current_token, backup_token, recovery_file_path(paper_path, now), saved_paper_read_limit,
      [&](const fs::path& at) { return verify_saved_paper(at, kind, client, year_end); });
}

}  // namespace ledvik::workpapers
