/*
 * Carries one account's postings into a balance check and its verdict out to JSON. The check takes
 * the postings with a sign convention and returns a variant that holds one of three outcomes. Each
 * outcome has its own schema, and the codec joins them into one tagged object. Amounts go in as
 * decimals and come out as text.
 */
#pragma once
// One account's postings proved against the running balance it prints.
//
//   {"outcome":"reconciled","agreedRows":2,"polarity":"debit_positive","opening":"0.00","closing":"125.00"}
//   {"outcome":"diverged","firstDivergentRow":15,"expected":"125.00","stated":"126.00"}
//   {"outcome":"no_running_balance","debitTotal":"150.00","creditTotal":"30.00"}
//
// Sums are checked: a balance that would leave the decimal range is reported
// as a divergence at that row, with the last balance computed as expected.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning {

// One posting of an account as the ledger assembly builds it.
struct AccountPosting {
  std::string account_key;
  Decimal debit;
  Decimal credit;
  // Empty means the row states no balance, which is different from a stated balance of zero.
  std::optional<Decimal> stated_balance;
  std::uint32_t row_number = 0;
};

struct BalanceReconciled {
  std::uint32_t agreed_rows = 0;
  SignConvention polarity = SignConvention::DebitPositive;
  // Kept as text, so equality compares spelling: "0.0" and "0.00" are different outcomes.
  std::string opening;
  std::string closing;
  friend bool operator==(const BalanceReconciled&, const BalanceReconciled&) = default;
};
struct BalanceDiverged {
  std::uint32_t first_divergent_row = 0;
  std::string expected;
  std::string stated;
  friend bool operator==(const BalanceDiverged&, const BalanceDiverged&) = default;
};
// The two totals stay apart instead of being netted: 150.00 and 30.00 are both reported, not
// 120.00.
struct NoRunningBalance {
  std::string debit_total;
  std::string credit_total;
  friend bool operator==(const NoRunningBalance&, const NoRunningBalance&) = default;
};
using RunningBalanceOutcome = std::variant<BalanceReconciled, BalanceDiverged, NoRunningBalance>;

constexpr auto record_schema(records::For<BalanceReconciled>) {
  using R = BalanceReconciled;
  namespace r = records;
  // The member names here are the JSON contract, so a C++ field can be renamed without changing
  // the output.
  return r::schema<R>("struct Reconciled", r::Unknown::Ignore, r::required("agreedRows", &R::agreed_rows, r::u32),
                      r::required("polarity", &R::polarity, positive_side_codec),
                      r::required("opening", &R::opening, r::text), r::required("closing", &R::closing, r::text));
}
constexpr auto record_schema(records::For<BalanceDiverged>) {
  using D = BalanceDiverged;
  namespace r = records;
  return r::schema<D>("struct Diverged", r::Unknown::Ignore,
                      r::required("firstDivergentRow", &D::first_divergent_row, r::u32),
                      r::required("expected", &D::expected, r::text), r::required("stated", &D::stated, r::text));
}
constexpr auto record_schema(records::For<NoRunningBalance>) {
  using N = NoRunningBalance;
  namespace r = records;
  return r::schema<N>("struct NoRunningBalance", r::Unknown::Ignore,
                      r::required("debitTotal", &N::debit_total, r::text),
                      r::required("creditTotal", &N::credit_total, r::text));
}
// The tag sits beside the outcome's own members, so no outcome may have a member called "outcome".
inline constexpr auto running_balance_outcome_codec = records::internally_tagged<RunningBalanceOutcome>(
    "internally tagged enum RunningBalanceOutcome", "outcome",
    records::struct_variant<BalanceReconciled>("reconciled"), records::struct_variant<BalanceDiverged>("diverged"),
    records::struct_variant<NoRunningBalance>("no_running_balance"));

// Pass a single account's postings in ledger order, because a running balance depends on the
// sequence. A divergence is an ordinary return value, not an error, so callers must look at which
// alternative came back.
[[nodiscard]] RunningBalanceOutcome prove_account_running_balance(const std::vector<AccountPosting>& postings,
                                                                  SignConvention polarity);

}  // namespace ledvik::sample_planning
