/*
 * Turns account residuals and saved reconciliation exceptions from JSON text or values into
 * records, and decides whether a saved exception still describes the present state. Residuals go
 * through one shared codec, while exceptions go through the optional readers, where a bare null
 * succeeds with no record. The staleness check compares a stored exception with a freshly built
 * state and returns one sentence for each rule that fails, so an empty list means it is still
 * current.
 */
#include "ledvik/sample_planning/trialbalance/exception_records.hpp"

#include <utility>

#include "trialbalance/optional_record.hpp"

namespace ledvik::sample_planning::trialbalance {

// Order and spelling both count: the same residuals in another order, or 0.50 in place of 0.5, are
// unequal.
bool account_residuals_equal(const std::vector<AccountResidual>& a,
                             const std::vector<AccountResidual>& b) noexcept {
  return a == b;
}

Result<std::vector<AccountResidual>> read_account_residuals_from_text(std::string_view text) {
  return records::read_from_text(account_residuals_codec, text);
}
Result<std::vector<AccountResidual>> read_account_residuals_from_value(const json::Value& value) {
  return records::read_from_value(account_residuals_codec, value);
}
Result<std::vector<AccountResidual>> read_account_residuals_from_ipc(const json::Value& argument) {
  return records::read_from_value(account_residuals_codec, argument);
}

Result<std::optional<ReconciliationException>> read_reconciliation_exception_from_text(
    std::string_view text) {
  return detail::read_optional_from_text<ReconciliationException>(text);
}
Result<std::optional<ReconciliationException>> read_reconciliation_exception_from_value(
    const json::Value& value) {
  return detail::read_optional_from_value<ReconciliationException>(value);
}
Result<std::optional<ReconciliationException>> read_reconciliation_exception_from_ipc(
    const json::Value& argument) {
  return detail::read_optional_from_value<ReconciliationException>(argument);
}

std::string_view sign_convention_sentence(ComparisonBasis basis) noexcept {
  if (basis == ComparisonBasis::OpeningPlusMovement) {
    return "Difference = trial-balance closing balance less (opening balance plus ledger "
           "movement).";
  }
  return "Difference = trial balance less ledger movement (the reconciliation's own convention).";
}

// Absent evidence gives no text, not an empty one. A closing column might read "closing to
// 2025-02-28 (sheet TB, measure v1:TB:1:3)".
std::optional<std::string> trial_balance_measure_text(
    const std::optional<core::SelectedEvidence>& evidence) {
  if (!evidence) return std::nullopt;
  const core::Selection& s = evidence->selection;
  return s.current_role + " to " + s.current_date + " (sheet " + s.sheet_name + ", measure " +
         s.current_measure_id + ")";
}

namespace {

// Equal as decimal numbers; a text that does not read never matches.
bool same_amount(std::string_view stored, const Decimal& now) {
  const auto value = parse_decimal_text(stored);
  return value.has_value() && *value == now;
}

}  // namespace

// The rules are independent and none returns early, so several reasons can come back together, in
// the order they are tested here.
std::vector<std::string> exception_currency_reasons(const ReconciliationException& exception,
                                                    const ExceptionCurrentState& now) {
  std::vector<std::string> reasons;
  if (exception.policy_version != kExceptionPolicyVersion) {
    reasons.emplace_back("It was accepted under a different policy version.");
  }
  // Must be settled before the comparison below, which dereferences the optional codes only once
  // has_scope is true. An empty selection counts as no scope, so two empty lists do not match.
  const bool has_scope = now.scope_account_codes && !now.scope_account_codes->empty();
  if (exception.recon_fingerprint != now.recon_fingerprint ||
      exception.accepted_import_fingerprint != now.accepted_import_fingerprint.value_or("") ||
      !has_scope || exception.scope_account_codes != *now.scope_account_codes) {
    reasons.emplace_back("The reconciliation, ledger or selected accounts changed after it was accepted.");
  }
  if (!same_amount(exception.clearly_trivial, now.clearly_trivial)) {
    // The stored threshold is quoted as it was written and the current one is formatted: stored
    // 10.50 against 12.000 now reads "from 10.50 to 12".
    reasons.push_back("The clearly-trivial threshold changed from " + exception.clearly_trivial +
                      " to " + decimal_text(now.clearly_trivial) + " after it was accepted.");
  }
  // Totals compare as numbers but residuals as text, so a respelled total passes where a respelled
  // residual does not.
  if (!same_amount(exception.absolute_guard, now.absolute_total) ||
      !same_amount(exception.net_residual, now.net_total) ||
      !account_residuals_equal(exception.residuals, now.residuals)) {
    reasons.emplace_back("The account differences changed after it was accepted.");
  }
  if (exception.period_end != now.financial_year_end) {
    reasons.emplace_back("The engagement year end changed after it was accepted.");
  }
  return reasons;
}

}  // namespace ledvik::sample_planning::trialbalance
