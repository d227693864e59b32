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
  const auto since = duration_cast<nanoseconds>(now.time_since_epoch());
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
  out.replace_extension("json.recovery-" + recovery_stamp(now));
  return out;
}

Result<SavedBalancePaper> restore_balance_paper_backup(const fs::path& paper_path, std::string_view kind,
                                                       std::string_view client, std::string_view year_end,
                                                       const std::optional<std::string>& current_token,
                                                       std::string_view backup_token,
                                                       std::chrono::system_clock::time_point now) {
  LEDVIK_TRY(platform::FileLock lock, papers::acquire_document_lock(paper_path, platform::LockMode::Exclusive));
  LEDVIK_TRY(json::Value inspected, read_balance_paper_backup(paper_path, kind, client, year_end));
  const json::Value* now_current = inspected.find("currentToken");
  const json::Value* now_backup = inspected.find("backupToken");
  const bool current_same = current_token ? (now_current != nullptr && now_current->as_text() != nullptr &&
                                             *now_current->as_text() == *current_token)
                                          : (now_current == nullptr || now_current->is_null());
  const bool backup_same =
      now_backup != nullptr && now_backup->as_text() != nullptr && *now_backup->as_text() == backup_token;
  if (!current_same || !backup_same) return fail(std::string(recovery_changed_message));

  if (current_token) {
    const fs::path keep = recovery_file_path(paper_path, now);
    std::error_code ec;
    if (fs::exists(keep, ec) || ec) return fail(std::string(recovery_path_exists_message));
    LEDVIK_TRY(std::string current, read_file_capped(paper_path, saved_paper_read_limit));
    // The bytes kept are the bytes the user saw, not some later write's.
    if (core::source_sha256_hex(current).value_or(std::string()) != *current_token) {
      return fail(std::string(recovery_changed_message));
    }
    LEDVIK_TRY_VOID(files::write_file_atomic(keep, current));
  }
  LEDVIK_TRY(std::string backup, read_file_capped(balance_paper_backup_path(paper_path), saved_paper_read_limit));
  if (core::source_sha256_hex(backup).value_or(std::string()) != backup_token) {
    return fail(std::string(recovery_changed_message));
  }
  LEDVIK_TRY_VOID(files::write_file_atomic(paper_path, backup));
  LEDVIK_TRY(std::optional<SavedBalancePaper> restored, verify_saved_paper(paper_path, kind, client, year_end));
  if (!restored) return fail(std::string(recovery_read_back_message));
  return std::move(restored).value();
}

}  // namespace ledvik::workpapers
