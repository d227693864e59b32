/*
 * Binds the balance paper's size limit, messages and checks into one set of rules and leaves the
 * write itself to write_paper_with_backup.
 */
#include "balance/paper_write.hpp"

#include "shared_files/paper_file.hpp"

namespace ledvik::workpapers {

Result<SavedBalancePaper> write_paper_file(const std::filesystem::path& path, const json::Value& paper,
                                           const std::optional<std::string>& expected_token, std::string_view kind,
                                           std::string_view client, std::string_view year_end) {
  // Both callbacks use the same kind, client and year end, for the value and for the file on disk.
  // They capture the parameters by reference, so the rules must not outlive this call.
  const PaperFileRules rules{
      .size_limit = balance_paper_size_limit,
      .encode_failed = paper_encode_failed_message,
      .too_large = paper_too_large_message,
      .changed = saved_paper_changed_message,
      .read_back_missing = paper_read_back_missing_message,
      .check = [&](const json::Value& value) { return check_balance_paper(value, kind, client, year_end); },
      .read = [&](const std::filesystem::path& at) { return verify_saved_paper(at, kind, client, year_end); },
  };
  return write_paper_with_backup(path, paper, expected_token, rules);
}

}  // namespace ledvik::workpapers
