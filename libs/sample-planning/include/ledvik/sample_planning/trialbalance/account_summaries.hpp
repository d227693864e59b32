#pragma once
// The accepted ledger condensed to one summary per account code, in the
// order each code is first met: rows counted, debits, credits, the net
// movement the trial-balance comparison uses, and the absolute value.
//
//   auto summaries = ordered_account_movements(import.rows);
//   (*summaries)[0].net_movement;   // "1250.5"
//
// Excluded rows (structural or by the user) and rows without an account code
// do not count; ready, review and blocked rows all do. Codes are trimmed but
// not folded. An amount text that does not read adds nothing.
//
// An operation that checks one ledger several times sums it once:
//
//   SharedRowMovements once(project.accepted_import->import.rows);
//   ... every ordered_account_movements of those rows on this thread, until
//   `once` goes, gives the first one's result

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning::trialbalance {

struct LedgerAccountSummary {
  std::string account_code;
  std::optional<std::string> account_name;
  std::uint64_t row_count = 0;
  std::string debit_total;    // normalised decimal text
  std::string credit_total;
  std::string net_movement;
  std::string absolute_monetary_value;
  friend bool operator==(const LedgerAccountSummary&, const LedgerAccountSummary&) = default;
};

// The refusal when a sum leaves the exact decimal range.
inline constexpr std::string_view kAmountsOutOfRange =
    "Amounts exceed the supported decimal range; nothing was compared.";

[[nodiscard]] Result<std::vector<LedgerAccountSummary>> ordered_account_movements(
    const std::vector<ImportedRow>& rows);

// While one lives on this thread, the movements of its rows are summed once:
// shared rows never change, and it holds them, so no other rows can take
// their place. Calls on any other rows sum as always. Scopes nest, and end
// in the reverse order of their making (they live on the stack).
class SharedRowMovements {
 public:
  explicit SharedRowMovements(SharedRows rows);
  ~SharedRowMovements();
  SharedRowMovements(const SharedRowMovements&) = delete;
  SharedRowMovements& operator=(const SharedRowMovements&) = delete;

 private:
  friend Result<std::vector<LedgerAccountSummary>> ordered_account_movements(const std::vector<ImportedRow>& rows);
  SharedRows rows_;
  std::optional<Result<std::vector<LedgerAccountSummary>>> movements_;
  SharedRowMovements* outer_;
};

}  // namespace ledvik::sample_planning::trialbalance
