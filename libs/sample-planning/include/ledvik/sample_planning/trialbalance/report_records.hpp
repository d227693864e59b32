#pragma once
// The trial-balance report and its account comparisons, as stored with a
// reconciliation and passed through the reconcile commands.
//
//   TrialBalanceReport  {version, basis?, accounts, trialBalanceTotal,
//                        ledgerMovementTotal, openingBalanceTotal?,
//                        expectedClosingTotal?, differenceTotal, reconciles}
//   AccountComparison   {accountCode, ledgerAccountCode?, accountName,
//                        trialBalance, priorBalance?, ledgerMovement,
//                        openingBlankReadAsNil?, expectedClosing?, difference,
//                        outcome}
//
// Keys in written order; "?" members are left out when absent (the basis when
// it is `movement`, the flag when false), the other optional texts are
// written as null. A missing basis reads as `movement` and a missing flag as
// false; null is refused for both. Unknown members are dropped. Both records
// are also read from arrays of their values in table order, the members that
// are left out when absent also from the end of such an array.
//
// Amounts are decimal texts kept byte for byte: "10.5" and "10.50" are
// different records. Reading checks the shape only; the reconciliation
// rebuilds a report and compares it with `trial_balance_report_equals`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::trialbalance {

// ---- Comparison basis ---------------------------------------------------------

enum class ComparisonBasis : std::uint8_t { Movement, OpeningPlusMovement };

inline constexpr auto comparison_basis_codec = records::enumeration<ComparisonBasis>(
    "enum ComparisonBasis", "movement", "opening_plus_movement");

// The basis whose word `text` is exactly, or the unknown-variant refusal.
[[nodiscard]] Result<ComparisonBasis> recon_basis_from_str(std::string_view text);
[[nodiscard]] std::string_view comparison_basis_word(ComparisonBasis basis) noexcept;

// ---- Account comparison -------------------------------------------------------

enum class ComparisonOutcome : std::uint8_t {
  Agrees,
  Differs,
  MissingFromLedger,
  MissingFromTrialBalance,
  AmbiguousAccount,
  InvalidLedgerAmount,
  NoPostingsNoMovement,
  OpeningNotStated,
  CurrentAmountNotStated,
};

inline constexpr auto comparison_outcome_codec = records::enumeration<ComparisonOutcome>(
    "enum ComparisonOutcome", "agrees", "differs", "missing_from_ledger",
    "missing_from_trial_balance", "ambiguous_account", "invalid_ledger_amount",
    "no_postings_no_movement", "opening_not_stated", "current_amount_not_stated");

[[nodiscard]] Result<ComparisonOutcome> comparison_outcome_from_str(std::string_view text);
[[nodiscard]] std::string_view comparison_outcome_word(ComparisonOutcome outcome) noexcept;

struct AccountComparison {
  std::string account_code;
  std::optional<std::string> ledger_account_code;
  std::optional<std::string> account_name;
  std::optional<std::string> trial_balance;    // decimal text
  std::optional<std::string> prior_balance;    // decimal text
  std::optional<std::string> ledger_movement;  // decimal text
  bool opening_blank_read_as_nil = false;
  std::optional<std::string> expected_closing;  // decimal text
  std::optional<std::string> difference;        // decimal text
  ComparisonOutcome outcome = ComparisonOutcome::Agrees;
  friend bool operator==(const AccountComparison&, const AccountComparison&) = default;
};

constexpr auto record_schema(records::For<AccountComparison>) {
  namespace r = records;
  using A = AccountComparison;
  using r::Absent;
  return r::positional_schema<A>(
      "struct AccountComparison", r::Unknown::Ignore,
      r::required("accountCode", &A::account_code, r::text),
      r::optional("ledgerAccountCode", &A::ledger_account_code, r::text, Absent::Omit),
      r::optional("accountName", &A::account_name, r::text, Absent::WriteNull),
      r::optional("trialBalance", &A::trial_balance, r::text, Absent::WriteNull),
      r::optional("priorBalance", &A::prior_balance, r::text, Absent::Omit),
      r::optional("ledgerMovement", &A::ledger_movement, r::text, Absent::WriteNull),
      r::defaulted("openingBlankReadAsNil", &A::opening_blank_read_as_nil, r::boolean, false),
      r::optional("expectedClosing", &A::expected_closing, r::text, Absent::Omit),
      r::optional("difference", &A::difference, r::text, Absent::WriteNull),
      r::required("outcome", &A::outcome, comparison_outcome_codec));
}

inline constexpr auto account_comparisons_codec =
    records::list(records::record<AccountComparison>);

// ---- Trial-balance report ------------------------------------------------------

inline constexpr std::string_view kTrialBalanceReportVersion = "audit-trial-balance-v1";

struct TrialBalanceReport {
  std::string version{kTrialBalanceReportVersion};
  ComparisonBasis basis = ComparisonBasis::Movement;
  std::vector<AccountComparison> accounts;
  std::string trial_balance_total;    // decimal text
  std::string ledger_movement_total;  // decimal text
  std::optional<std::string> opening_balance_total;   // opening_plus_movement only
  std::optional<std::string> expected_closing_total;  // opening_plus_movement only
  std::string difference_total;  // decimal text
  bool reconciles = false;
  friend bool operator==(const TrialBalanceReport&, const TrialBalanceReport&) = default;
};

constexpr auto record_schema(records::For<TrialBalanceReport>) {
  namespace r = records;
  using R = TrialBalanceReport;
  using r::Absent;
  return r::positional_schema<R>(
      "struct TrialBalanceReport", r::Unknown::Ignore, r::required("version", &R::version, r::text),
      r::defaulted("basis", &R::basis, comparison_basis_codec, ComparisonBasis::Movement),
      r::required("accounts", &R::accounts, account_comparisons_codec),
      r::required("trialBalanceTotal", &R::trial_balance_total, r::text),
      r::required("ledgerMovementTotal", &R::ledger_movement_total, r::text),
      r::optional("openingBalanceTotal", &R::opening_balance_total, r::text, Absent::Omit),
      r::optional("expectedClosingTotal", &R::expected_closing_total, r::text, Absent::Omit),
      r::required("differenceTotal", &R::difference_total, r::text),
      r::required("reconciles", &R::reconciles, r::boolean));
}

// Every member equal, texts byte for byte ("10.5" and "10.50" differ).
[[nodiscard]] bool trial_balance_report_equals(const TrialBalanceReport& a,
                                               const TrialBalanceReport& b) noexcept;

// ---- Reading ------------------------------------------------------------------------
// From stored JSON text (positions, repeated keys refused), from a parsed
// value, and from a command's arguments; one rule set.

[[nodiscard]] Result<TrialBalanceReport> read_trial_balance_report_from_text(std::string_view text);
[[nodiscard]] Result<TrialBalanceReport> read_trial_balance_report_from_value(
    const json::Value& value);
[[nodiscard]] Result<TrialBalanceReport> read_trial_balance_report_from_ipc(
    const json::Value& argument);

[[nodiscard]] Result<std::vector<AccountComparison>> read_account_comparisons_from_text(
    std::string_view text);
[[nodiscard]] Result<std::vector<AccountComparison>> read_account_comparisons_from_value(
    const json::Value& value);
[[nodiscard]] Result<std::vector<AccountComparison>> read_account_comparisons_from_ipc(
    const json::Value& argument);

[[nodiscard]] Result<ComparisonBasis> read_comparison_basis_from_text(std::string_view text);
[[nodiscard]] Result<ComparisonBasis> read_comparison_basis_from_value(const json::Value& value);
[[nodiscard]] Result<ComparisonBasis> read_comparison_basis_from_ipc(const json::Value& argument);

}  // namespace ledvik::sample_planning::trialbalance
