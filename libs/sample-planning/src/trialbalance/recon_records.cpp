/*
 * Connects the stored reconciliation to the shared record code: its length, its JSON value, its
 * readers and its fingerprint. The readers return two layers: a failed result for input that is
 * refused, and an empty optional inside a good result for JSON null.
 */
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

#include <utility>

#include "trialbalance/optional_record.hpp"

namespace ledvik::sample_planning::trialbalance {

Result<std::uint64_t> stored_trial_balance_recon_length(const StoredTrialBalanceRecon& recon) {
  return records::compact_length(recon);
}

json::Value stored_trial_balance_recon_to_value(const StoredTrialBalanceRecon& recon) {
  return records::record_to_value(recon);
}

Result<std::optional<StoredTrialBalanceRecon>> read_stored_trial_balance_recon_from_text(
    std::string_view text) {
  return detail::read_optional_from_text<StoredTrialBalanceRecon>(text);
}
Result<std::optional<StoredTrialBalanceRecon>> read_stored_trial_balance_recon_from_value(
    const json::Value& value) {
  return detail::read_optional_from_value<StoredTrialBalanceRecon>(value);
}
Result<std::optional<StoredTrialBalanceRecon>> read_stored_trial_balance_recon_from_ipc(
    const json::Value& argument) {
  return detail::read_optional_from_value<StoredTrialBalanceRecon>(argument);
}

// Hashes the compact text of a copy without its exception, so accepting, editing or removing an
// exception leaves the fingerprint unchanged. A write failure is returned before anything is
// hashed.
Result<std::string> reconciliation_fingerprint(const StoredTrialBalanceRecon& recon) {
  StoredTrialBalanceRecon copy = recon;
  copy.exception.reset();
  records::TextBuffer buffer;
  LEDVIK_TRY_VOID(write_stored_trial_balance_recon_compact(buffer, copy));
  return core::source_sha256_hex(buffer.bytes());
}

}  // namespace ledvik::sample_planning::trialbalance

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::trialbalance::StoredTrialBalanceRecon);
