/*
 * Supplies the small building blocks for mapping a ledger population: a blank summary, column and
 * heading lookups, a layout made from an alignment proof, sums and row-number sets, and the
 * collection of amount evidence. The functions share no state. Failures travel back as results or
 * empty optionals. Evidence is the one part with a fixed sequence: the basis is measured, each
 * kept row is measured and charged against a limit, and only when all of them fit is the evidence
 * list built.
 */
#include "ledvik/ledger_source/mapping/population_utilities.hpp"

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/row_labels.hpp"

namespace ledvik::ledger_source {

core::interchange::LedgerImportSummary empty_import_summary() {
  core::interchange::LedgerImportSummary summary;
  summary.interchange_version = "ledvik-gl-interchange-v1";
  summary.accounts = 0;
  summary.transactions = 0;
  summary.period_from.reset();
  summary.period_to.reset();
  // The totals start with two decimals here, and the two equal zeros make the summary balanced,
  // while reconciliation stays incomplete because no account has been proved.
  summary.debit_total = "0.00";
  summary.credit_total = "0.00";
  summary.balanced = true;
  summary.zero_amount_transactions = 0;
  summary.accounts_reconciled = 0;
  summary.accounts_diverged = 0;
  summary.accounts_without_running_balance = 0;
  summary.reconciliation_complete = false;
  summary.discarded.clear();
  summary.discarded_total = 0;
  summary.blocked = 0;
  summary.synthesised_account_codes = 0;
  return summary;
}

// Fails in two distinct ways: no column carries the role, or the assigned index lies beyond the
// header row. The size check must come before the header is indexed. The heading text is returned
// exactly as written, with any spaces around it.
Result<SelectedAmountColumn> selected_amount_column(const RowView& header, const std::vector<ColumnAssignment>& columns,
                                                    AssignmentRole role) {
  auto column = first_column_with(columns, role);
  if (!column) return fail(std::string("Select both explicitly qualified debit and credit columns"));
  if (*column >= header.size()) return fail(std::string("Selected amount column is outside the source header"));
  return SelectedAmountColumn{std::string(header[*column].text), *column};
}

// The leftmost match wins, and its column index is returned with the cell.
std::optional<HeadingCell> first_unit_or_currency_heading(const RowView& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (is_currency_or_unit_heading(row[c].text)) return HeadingCell{c, row[c]};
  }
  return std::nullopt;
}

// Cells come back from left to right, each with its own column index, since the headings skipped
// between them make the position in the list useless as a column number.
std::vector<HeadingCell> money_heading_cells(const RowView& header) {
  std::vector<HeadingCell> cells;
  for (std::size_t c = 0; c < header.size(); ++c) {
    if (is_money_heading(header[c].text)) cells.push_back(HeadingCell{c, header[c]});
  }
  return cells;
}

// The proof must hold three amount columns, read by position as debit, credit and cumulative.
// Columns 5, 6 and 7 therefore become those roles in that order.
LayoutMapping mapping_from_alignment_proof(const core::AlignmentProof& proof) {
  LayoutMapping mapping;
  mapping.sheet_name = "Legacy worksheet";
  // With several header rows the first one listed is used, so 4 and 5 give 4; with none the header
  // is taken to be row 1.
  mapping.header_row = proof.header_rows.empty() ? 1 : proof.header_rows.front();
  mapping.columns = {
      {proof.date_column, AssignmentRole::date},
      {proof.reference_column, AssignmentRole::reference},
      {proof.description_column, AssignmentRole::description},
      {proof.physical_amount_columns[0], AssignmentRole::debit},
      {proof.physical_amount_columns[1], AssignmentRole::credit},
      {proof.physical_amount_columns[2], AssignmentRole::cumulative},
  };
  mapping.kind = LayoutKind::sectionedByAccount;
  mapping.wraps = false;
  mapping.date_order = proof.day_first ? DateOrder::dayMonthYear : DateOrder::monthDayYear;
  mapping.amount_basis.reset();
  return mapping;
}

// Makes names comparable whatever their case and spacing: "  Trade  Debtors\t" becomes "trade
// debtors".
std::string normalise_account_name(std::string_view text) { return text::lower_case(join_words(text)); }

std::size_t ReadAccountHash::operator()(const ReadAccount& account) const noexcept {
  const std::size_t code = std::hash<std::string_view>{}(account.code);
  // The code's hash is shifted into the mix, so code and name play different parts and swapping
  // them generally gives another hash. Both fields go in exactly as they are, without normalising.
  return code ^ (std::hash<std::string_view>{}(account.name) + 0x9e3779b97f4a7c15ULL + (code << 6) + (code >> 2));
}

// Adds one side of the rows numbered first to last, both ends included. The fate is not looked at,
// so the caller must pass kept rows only. An amount that cannot be parsed adds nothing, no match
// gives zero, and an empty result means the sum overflowed.
std::optional<Decimal> sum_over_row_range(std::span<const ClassifiedRow> kept, std::uint32_t first, std::uint32_t last,
                                          std::string_view range_letters, std::string_view debit_letters) {
  // Any letters other than the debit column's select the credit side, so the caller must already
  // know that the range lies in one of the two.
  const bool debit_side = range_letters == debit_letters;
  Decimal total;
  for (const ClassifiedRow& row : kept) {
    const std::uint32_t number = row.identity.original_row_number;
    if (number < first || number > last) continue;
    auto value = import::parse_money(debit_side ? row.debit : row.credit);
    if (!value) continue;
    auto next = total.checked_add(*value);
    if (!next) return std::nullopt;
    total = *next;
  }
  return total;
}

// The numbers carry no sheet name, so equal row numbers on two sheets merge into one entry.
std::set<std::uint32_t> kept_row_numbers(std::span<const ClassifiedRow> rows) {
  std::set<std::uint32_t> numbers;
  for (const ClassifiedRow& row : rows) {
    if (row.fate == RowFate::keep) numbers.insert(row.identity.original_row_number);
  }
  return numbers;
}

// Returns the same set type as kept_row_numbers, so the two can be compared directly whatever
// order the occurrences come in.
std::set<std::uint32_t> signed_row_numbers(std::span<const core::SignedOccurrence> occurrences) {
  std::set<std::uint32_t> numbers;
  for (const core::SignedOccurrence& occurrence : occurrences) numbers.insert(occurrence.source.source_row);
  return numbers;
}

// The JSON is written into a counter instead of a string, so the size is known without holding the
// text.
Result<std::uint64_t> measure_basis_evidence(const core::interchange::AmountBasis& basis) {
  EvidenceByteCounter counter;
  if (!write_amount_basis_json(basis, counter.sink())) return fail(std::string(kEvidenceNotMeasured));
  return counter.count();
}

// Returns the evidence with the length its JSON would have, so the caller can charge for it
// without writing it out.
Result<MeasuredEvidence> kept_row_evidence(const EvidenceContext& context, const ClassifiedRow& row) {
  auto evidence = build_amount_evidence(context.source, context.sheet_name, context.included_sheets, context.columns, row);
  if (!evidence) return fail(evidence.error());
  EvidenceByteCounter counter;
  if (!write_amount_evidence_json(*evidence, counter.sink())) return fail(std::string(kEvidenceNotMeasured));
  return MeasuredEvidence{std::move(*evidence), counter.count()};
}

Result<std::vector<core::AmountEvidence>> collect_row_evidence(const EvidenceContext& context,
                                                               std::span<const ClassifiedRow> rows) {
  std::vector<core::AmountEvidence> all;
  PostingEvidenceSteps steps(context.source, context.sheet_name, context.included_sheets, context.columns, rows);
  // Two layers are unwrapped here: an empty optional means the steps are finished, while a present
  // but failed result ends the collection with its error and drops what was gathered.
  while (auto next = steps.next_posting_evidence()) {
    if (!*next) return fail(next->error());
    all.push_back(std::move(**next));
  }
  return all;
}

Result<std::vector<core::AmountEvidence>> collect_budgeted_evidence(const EvidenceContext& context,
                                                                    const core::interchange::AmountBasis& basis,
                                                                    std::span<const ClassifiedRow> rows,
                                                                    std::uint64_t limit) {
  auto basis_size = measure_basis_evidence(basis);
  if (!basis_size) return fail(basis_size.error());
  // The basis size is charged again with each kept row. Two rows therefore cost twice the basis
  // plus the two row sizes, and a set without kept rows costs nothing.
  EvidenceCharge budget{0, *basis_size, limit};
  for (const ClassifiedRow& row : rows) {
    if (row.fate != RowFate::keep) continue;
    // The measured evidence is dropped after each turn and built again at the end. That costs a
    // second pass, but a population over the limit is refused while no more than one row's
    // evidence is held.
    auto measured = kept_row_evidence(context, row);
    if (!measured) return fail(measured.error());
    LEDVIK_TRY_VOID(charge_evidence_budget(budget, measured->size));
  }
  return collect_row_evidence(context, rows);
}

}  // namespace ledvik::ledger_source
