#pragma once
// One ledger confirmed from several imported sources: the sheets of one
// general ledger that continue one another, or the exports of consecutive
// periods.
//
//   LEDVIK_TRY(AssembledLedger ledger, assemble_ledger(imports, AppendMode::ConsecutivePeriods));
//   ledger.summary.balanced;         // debits equal credits
//   ledger.reconciliation[0];        // the first account's running-balance outcome
//   ledger.period_warnings;          // sources without dates, gaps between periods
//
// The sources must share one sign convention, and consecutive periods must
// not overlap. The summary is the interchange summary; one interchange record
// is made per ready or review row, in source and row order. Decimal texts are
// read strictly (a text that does not read counts as zero) and sums are
// printed at the scale the arithmetic produced. A ledger whose rows carry
// typed source amount evidence is refused: it must keep its versioned tidy
// packet. A pure function of its inputs.
//
// Refusals: AUDIT_LEDGER_ASSEMBLY_FAILED (no source, mixed conventions,
// overlapping periods, totals beyond the decimal range) and
// AMOUNT_BASIS_REQUIRED.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/import/trust/running_balance.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace ledvik::sample_planning::ledger_reading {

inline constexpr std::string_view ledger_assembly_failed_code = "AUDIT_LEDGER_ASSEMBLY_FAILED";
inline constexpr std::string_view amount_basis_required_code = "AMOUNT_BASIS_REQUIRED";

enum class AppendMode : std::uint8_t { ContinuationSheets, ConsecutivePeriods };

struct AccountReconciliation {
  std::string account_key;  // the account code, else the account name, else empty
  RunningBalanceOutcome outcome;
  friend bool operator==(const AccountReconciliation&, const AccountReconciliation&) = default;
};

struct SourceHasNoDates {
  std::string file_name;
  std::string sheet_name;
  friend bool operator==(const SourceHasNoDates&, const SourceHasNoDates&) = default;
};
struct PeriodGap {
  std::string after;   // the last date of the earlier source
  std::string before;  // the first date of the later source
  friend bool operator==(const PeriodGap&, const PeriodGap&) = default;
};
using PeriodWarning = std::variant<SourceHasNoDates, PeriodGap>;

struct SourceSummary {
  std::string file_name;
  std::string sheet_name;
  std::string workbook_fingerprint;
  std::uint64_t rows = 0;  // of every classification
  std::optional<std::string> period_from;
  std::optional<std::string> period_to;
  friend bool operator==(const SourceSummary&, const SourceSummary&) = default;
};

struct AssembledLedger {
  core::interchange::LedgerImportSummary summary;
  std::vector<AccountReconciliation> reconciliation;
  std::vector<PeriodWarning> period_warnings;
  std::vector<SourceSummary> sources;
  std::vector<core::interchange::GeneralLedgerRecord> records;
  friend bool operator==(const AssembledLedger&, const AssembledLedger&) = default;
};

[[nodiscard]] Result<AssembledLedger, ProjectError> assemble_ledger(std::span<const ImportResult> sources,
                                                                    AppendMode mode);

}  // namespace ledvik::sample_planning::ledger_reading
