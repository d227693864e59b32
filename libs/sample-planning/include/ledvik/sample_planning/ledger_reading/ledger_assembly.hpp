#pragma once
// One ledger confirmed from several imported sources: the sheets of one
// general ledger that continue one another, or the exports of consecutive
// periods.
//
//   LEDVIK_TRY(AssembledLedger ledger, assemble_ledger(imports, AppendMode::ConsecutivePeriods));
//   ledger.summary.balanced;         // debits equal credits
//   ledger.reconciliation[0];        // the first account's running-balance outcome
//   ledger.period_warnings;          // sources without dates, gaps between periods
//   LEDVIK_TRY(std::string reply, write_confirmed_ledger_json(ledger));
//
// The sources must share one sign convention, and consecutive periods must
// not overlap. The summary is the interchange summary; one interchange record
// is made per ready or review row, in source and row order. Decimal texts are
// read strictly (a text that does not read counts as zero) and sums are
// printed at the scale the arithmetic produced. A ledger whose rows carry
// typed source amount evidence is refused: it must keep its versioned tidy
// packet. A pure function of its inputs.
//
// JSON (the confirmation's reply, compact, written straight from the
// records): {summary, reconciliation: [{accountKey, outcome}], periodWarnings:
// [{warning: "source_has_no_dates", fileName, sheetName} | {warning: "gap",
// after, before}], sources: [{fileName, sheetName, workbookFingerprint, rows,
// periodFrom|null, periodTo|null}], records}.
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
#include "ledvik/core/records/record.hpp"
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

// ---- Schemas ------------------------------------------------------------------------

constexpr auto record_schema(records::For<AccountReconciliation>) {
  using A = AccountReconciliation;
  namespace r = records;
  return r::schema<A>("struct AccountReconciliation", r::Unknown::Ignore,
                      r::required("accountKey", &A::account_key, r::text),
                      r::required("outcome", &A::outcome, running_balance_outcome_codec));
}
constexpr auto record_schema(records::For<SourceHasNoDates>) {
  using S = SourceHasNoDates;
  namespace r = records;
  return r::schema<S>("struct SourceHasNoDates", r::Unknown::Ignore, r::required("fileName", &S::file_name, r::text),
                      r::required("sheetName", &S::sheet_name, r::text));
}
constexpr auto record_schema(records::For<PeriodGap>) {
  using G = PeriodGap;
  namespace r = records;
  return r::schema<G>("struct Gap", r::Unknown::Ignore, r::required("after", &G::after, r::text),
                      r::required("before", &G::before, r::text));
}
inline constexpr auto period_warning_codec = records::internally_tagged<PeriodWarning>(
    "internally tagged enum PeriodWarning", "warning", records::struct_variant<SourceHasNoDates>("source_has_no_dates"),
    records::struct_variant<PeriodGap>("gap"));
constexpr auto record_schema(records::For<SourceSummary>) {
  using S = SourceSummary;
  namespace r = records;
  return r::schema<S>("struct LedgerSourceSummary", r::Unknown::Ignore,
                      r::required("fileName", &S::file_name, r::text),
                      r::required("sheetName", &S::sheet_name, r::text),
                      r::required("workbookFingerprint", &S::workbook_fingerprint, r::text),
                      r::required("rows", &S::rows, r::u64),
                      r::optional("periodFrom", &S::period_from, r::text, r::Absent::WriteNull),
                      r::optional("periodTo", &S::period_to, r::text, r::Absent::WriteNull));
}

// The confirmed ledger as its compact JSON reply; fails only when a text is
// not well-formed UTF-8.
[[nodiscard]] Result<std::string> write_confirmed_ledger_json(const AssembledLedger& ledger);

}  // namespace ledvik::sample_planning::ledger_reading
