/*
 * Connects the trial-balance records to their codecs, and holds no parsing or writing rules of its
 * own. Whole reports are read through the record type, while the account list and the basis, which
 * are not read as records here, go through a named codec. JSON text and already parsed values take
 * separate paths, and an IPC argument follows the value path.
 */
#include "ledvik/sample_planning/trialbalance/report_records.hpp"

#include <utility>

namespace ledvik::sample_planning::trialbalance {

// Takes the bare word, not JSON, and matches its case exactly: `movement` is found, `Movement` is
// refused.
Result<ComparisonBasis> recon_basis_from_str(std::string_view text) {
  return comparison_basis_codec.match(text, {});
}

std::string_view comparison_basis_word(ComparisonBasis basis) noexcept {
  return comparison_basis_codec.word(basis);
}

Result<ComparisonOutcome> comparison_outcome_from_str(std::string_view text) {
  return comparison_outcome_codec.match(text, {});
}

std::string_view comparison_outcome_word(ComparisonOutcome outcome) noexcept {
  return comparison_outcome_codec.word(outcome);
}

// Amounts are compared as the text they hold, so "50.5" and "50.50" make two reports unequal.
bool trial_balance_report_equals(const TrialBalanceReport& a,
                                 const TrialBalanceReport& b) noexcept {
  return a == b;
}

Result<TrialBalanceReport> read_trial_balance_report_from_text(std::string_view text) {
  return records::read_record_from_text<TrialBalanceReport>(text);
}
Result<TrialBalanceReport> read_trial_balance_report_from_value(const json::Value& value) {
  return records::read_record_from_value<TrialBalanceReport>(value);
}
Result<TrialBalanceReport> read_trial_balance_report_from_ipc(const json::Value& argument) {
  return records::read_record_from_value<TrialBalanceReport>(argument);
}

Result<std::vector<AccountComparison>> read_account_comparisons_from_text(std::string_view text) {
  return records::read_from_text(account_comparisons_codec, text);
}
Result<std::vector<AccountComparison>> read_account_comparisons_from_value(
    const json::Value& value) {
  return records::read_from_value(account_comparisons_codec, value);
}
Result<std::vector<AccountComparison>> read_account_comparisons_from_ipc(
    const json::Value& argument) {
  return records::read_from_value(account_comparisons_codec, argument);
}

// Takes JSON, so the word stands in quotes or as the key of a map such as {"movement":null}.
Result<ComparisonBasis> read_comparison_basis_from_text(std::string_view text) {
  return records::read_from_text(comparison_basis_codec, text);
}
Result<ComparisonBasis> read_comparison_basis_from_value(const json::Value& value) {
  return records::read_from_value(comparison_basis_codec, value);
}
Result<ComparisonBasis> read_comparison_basis_from_ipc(const json::Value& argument) {
  return records::read_from_value(comparison_basis_codec, argument);
}

}  // namespace ledvik::sample_planning::trialbalance
