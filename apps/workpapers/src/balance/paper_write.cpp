#include "balance/paper_write.hpp"

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

Result<SavedBalancePaper> write_paper_file(const std::filesystem::path& path, const json::Value& paper,
                                           const std::optional<std::string>& expected_token, std::string_view kind,
                                           std::string_view client, std::string_view year_end) {
  LEDVIK_TRY_VOID(check_balance_paper(paper, kind, client, year_end));
  auto encoded = write_json_indented(paper);
  if (!encoded) return fail(std::string(paper_encode_failed_message));
  if (encoded->size() > balance_paper_size_limit) return fail(std::string(paper_too_large_message));

  LEDVIK_TRY(platform::FileLock lock, papers::acquire_document_lock(path, platform::LockMode::Exclusive));
  LEDVIK_TRY(std::optional<SavedBalancePaper> saved, verify_saved_paper(path, kind, client, year_end));
  if (saved.has_value() != expected_token.has_value() || (saved && saved->token != *expected_token)) {
    return fail(std::string(saved_paper_changed_message));
  }
  if (saved) {
    LEDVIK_TRY(std::string previous, read_file_capped(path, saved_paper_read_limit));
    LEDVIK_TRY_VOID(files::write_file_atomic(balance_paper_backup_path(path), previous));
  }
  LEDVIK_TRY_VOID(files::write_file_atomic(path, *encoded));
  LEDVIK_TRY(std::optional<SavedBalancePaper> written, verify_saved_paper(path, kind, client, year_end));
  if (!written) return fail(std::string(paper_read_back_missing_message));
  return std::move(written).value();
}

}  // namespace ledvik::workpapers
