#pragma once
// Small operations the mapped population reading shares: the empty summary,
// the header of a selected amount column, the layout a legacy alignment
// proof implies, account-name normalisation, sums over row ranges, the row
// sets of signed completeness, and the amount evidence of every kept posting
// under the 128-MiB retained-evidence budget.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/ledger_source/mapping/amount_evidence.hpp"
#include "ledvik/ledger_source/mapping/classified_row.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"

namespace ledvik::ledger_source {

inline constexpr std::uint64_t kEvidenceBudgetBytes = import::retained_evidence_limit;
inline constexpr std::string_view kEvidenceNotMeasured = "Typed evidence could not be measured";
inline constexpr std::string_view kEvidenceSizeOverflow = "Typed evidence size exceeds supported bounds";
inline constexpr std::string_view kEvidenceBudgetExceeded =
    "Typed amount evidence and per-row basis exceed the 128-MiB retained-evidence budget; no evidence is truncated.";

[[nodiscard]] core::interchange::LedgerImportSummary empty_import_summary();

struct SelectedAmountColumn {
  std::string header;  // raw, untrimmed
  std::uint32_t column = 0;
  friend bool operator==(const SelectedAmountColumn&, const SelectedAmountColumn&) = default;
};
[[nodiscard]] Result<SelectedAmountColumn> selected_amount_column(const RowView& header,
                                                                  const std::vector<ColumnAssignment>& columns,
                                                                  AssignmentRole role);

struct HeadingCell {
  std::size_t column = 0;
  CellView cell;
};
[[nodiscard]] std::optional<HeadingCell> first_unit_or_currency_heading(const RowView& row);
[[nodiscard]] std::vector<HeadingCell> money_heading_cells(const RowView& header);

[[nodiscard]] LayoutMapping mapping_from_alignment_proof(const core::AlignmentProof& proof);

[[nodiscard]] std::string normalise_account_name(std::string_view text);

// An account's code and name as a row reads them, for look-ups that copy
// neither (the texts stay where they are while the look-up lives).
struct ReadAccount {
  std::string_view code;
  std::string_view name;
  friend bool operator==(const ReadAccount&, const ReadAccount&) = default;
};
struct ReadAccountHash {
  [[nodiscard]] std::size_t operator()(const ReadAccount& account) const noexcept;
};

// Over the kept postings numbered first..last (whatever their sheet): the
// debit when the range's letters are those of the first debit column, else
// the credit; blank or unreadable sides add zero. No value on overflow.
[[nodiscard]] std::optional<Decimal> sum_over_row_range(std::span<const ClassifiedRow> kept, std::uint32_t first,
                                                        std::uint32_t last, std::string_view range_letters,
                                                        std::string_view debit_letters);

[[nodiscard]] std::set<std::uint32_t> kept_row_numbers(std::span<const ClassifiedRow> rows);
[[nodiscard]] std::set<std::uint32_t> signed_row_numbers(std::span<const core::SignedOccurrence> occurrences);

// The byte length of the basis's compact JSON form.
[[nodiscard]] Result<std::uint64_t> measure_basis_evidence(const core::interchange::AmountBasis& basis);

struct EvidenceContext {
  const OpenedSource& source;
  std::string_view sheet_name;
  std::span<const IncludedSheet> included_sheets;
  std::span<const EvidenceColumn> columns;
};

struct MeasuredEvidence {
  core::AmountEvidence evidence;
  std::uint64_t size = 0;
};
[[nodiscard]] Result<MeasuredEvidence> kept_row_evidence(const EvidenceContext& context, const ClassifiedRow& row);
[[nodiscard]] Result<std::vector<core::AmountEvidence>> collect_row_evidence(const EvidenceContext& context,
                                                                             std::span<const ClassifiedRow> rows);

// Measures every kept row against the budget, then collects the evidence;
// the first message ends it and no evidence is kept.
[[nodiscard]] Result<std::vector<core::AmountEvidence>> collect_budgeted_evidence(
    const EvidenceContext& context, const core::interchange::AmountBasis& basis, std::span<const ClassifiedRow> rows,
    std::uint64_t limit = kEvidenceBudgetBytes);

// Charges the basis size (`per_posting`) plus one row's size against the
// budget: the import foundation's retained-evidence budget.
using EvidenceCharge = import::EvidenceBudget;
[[nodiscard]] inline Result<void> charge_evidence_budget(EvidenceCharge& budget, std::uint64_t evidence_size) {
  return import::reserve_evidence_budget(budget, evidence_size);
}

}  // namespace ledvik::ledger_source
