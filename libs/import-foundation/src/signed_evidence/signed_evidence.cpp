/*
 * Checks signed amounts taken from CSV rows against a basis that names the columns and the sign
 * convention, and derives debit, credit and signed value from the raw cell text. For one
 * occurrence, control runs from the basis check to record ownership, then cell lookup, then
 * projection, and the first failure is returned as a message. A population check repeats that
 * derivation for each occurrence and compares it with the stored projection. The export check runs
 * this on both populations before matching them row by row. No state is kept between calls.
 */
#include "ledvik/import/signed_evidence/signed_evidence.hpp"

#include <map>
#include <set>
#include <string>
#include <variant>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/import/csv_provenance/csv_provenance.hpp"

namespace ledvik::import {

namespace {

constexpr std::string_view unsupported_basis =
    "Signed source basis lacks the supported literal CSV convention, ZAR denomination or physical "
    "columns.";
constexpr std::string_view literal_amount_form =
    "A literal signed amount must be a nonblank exact decimal, without formula, date, error or "
    "currency tokens.";
constexpr std::string_view literal_amount_range = "A literal signed amount is not a supported exact decimal.";
constexpr std::string_view occurrence_owner =
    "Signed evidence changes or lacks its exact literal CSV occurrence owner.";
constexpr std::string_view cell_assignment =
    "Signed source evidence is missing, duplicated or assigned to another physical column/header.";
constexpr std::string_view zar_cell =
    "Every signed occurrence needs its original ZAR Currency cell; nothing is inferred.";
constexpr std::string_view negative_magnitude =
    "A magnitude with D/C cannot carry a negative sign, including negative zero; the original "
    "convention remains unresolved.";
constexpr std::string_view side_cell =
    "Every magnitude occurrence needs its original D/C cell reading D or C; no side is inferred.";
constexpr std::string_view unbounded_population =
    "Signed evidence needs a bounded, nonempty occurrence population.";
constexpr std::string_view repeated_occurrence = "Signed evidence repeats a physical source occurrence.";
constexpr std::string_view projection_disagrees =
    "Signed derived values disagree with this occurrence's original amount and convention.";
constexpr std::string_view byte_budget = "Signed evidence exceeds its byte budget.";

Failure<std::string> refuse_evidence(std::string_view message) { return fail(std::string(message)); }

// Doubles as the test for the convention: callers take null to mean debit-positive, where the sign
// is in the amount itself, and non-null to mean a magnitude whose side sits in a separate D/C
// column.
const core::AmountColumn* indicator_of(const core::SignedAmountBasis& basis) {
  if (const auto* magnitude = std::get_if<core::MagnitudeDebitCreditIndicator>(&basis.convention)) {
    return &magnitude->indicator;
  }
  return nullptr;
}

// The two conventions compare the amount header differently. With D/C, surrounding white space is
// ignored but letter case counts; debit-positive ignores ASCII case but not spaces, so a leading
// space is refused.
bool basis_supported(const core::SignedAmountBasis& basis) {
  const core::AmountColumn& amount = basis.amount;
  const core::AmountColumn& currency = basis.denomination;
  if (const core::AmountColumn* indicator = indicator_of(basis)) {
    if (basis.version != amount_side_basis_version ||
        basis.selection_reason != amount_side_selection_reason ||
        text::trim_white_space(amount.header) != "Amount" ||
        text::trim_white_space(indicator->header) != "D/C" ||
        indicator->column > max_signed_column || indicator->column == amount.column ||
        indicator->column == currency.column) {
      return false;
    }
  } else {
    if (basis.version != debit_positive_basis_version ||
        basis.selection_reason != debit_positive_selection_reason ||
        amount.header.size() != debit_positive_amount_header.size() ||
        !text::equals_ignore_ascii_case(amount.header, debit_positive_amount_header)) {
      return false;
    }
  }
  // These rules hold for both conventions. The amount and currency columns must differ, because
  // one physical cell cannot serve as both, and rows are numbered from 1, so header row 0 is
  // refused.
  return basis.currency == "ZAR" && text::trim_white_space(currency.header) == "Currency" &&
         amount.column <= max_signed_column && currency.column <= max_signed_column &&
         amount.column != currency.column && !text::is_blank(basis.source_sheet) &&
         basis.source_sheet.size() <= max_signed_sheet_bytes && basis.header_row >= 1 &&
         basis.header_row <= max_signed_source_row;
}

// The one cell of the column, carrying the column's own header.
const core::AmountCell* find_cell(const core::AmountEvidence& evidence,
                                  const core::AmountColumn& column) {
  const core::AmountCell* found = nullptr;
  for (const core::AmountCell& cell : evidence.cells) {
    if (cell.column != column.column) continue;
    // A second cell for the same column gives null just like a missing one, so the caller refuses
    // the evidence instead of picking either.
    if (found != nullptr) return nullptr;
    found = &cell;
  }
  // The header is compared exactly, spaces and case included, even where basis_supported is more
  // lenient.
  if (found == nullptr || found->header != column.header) return nullptr;
  return found;
}

// Ties an occurrence to its basis and to one CSV record: identity, sheet and row must agree
// between them. The cell count must be exact, so an extra cell is refused here, while a doubled
// cell that keeps the count is left to find_cell.
bool owned_by_record(const core::SignedAmountBasis& basis,
                     const core::SignedSourceOccurrence& occurrence) {
  const core::AmountEvidence& evidence = occurrence.amount_evidence;
  const core::CsvRecordSource& record = occurrence.csv_record;
  const std::size_t needed = indicator_of(basis) != nullptr ? 3 : 2;
  return occurrence.source_fingerprint.hex == basis.source_fingerprint.hex &&
         occurrence.source_digest == basis.source_digest &&
         occurrence.source_sheet == basis.source_sheet &&
         occurrence.source_row <= max_signed_source_row && occurrence.source_row > basis.header_row &&
         evidence.source_row == occurrence.source_row && evidence.column_shift == 0 &&
         (!evidence.source_sheet || *evidence.source_sheet == basis.source_sheet) &&
         record.record_number == occurrence.source_row && record.start_line >= occurrence.source_row &&
         record.end_line >= record.start_line && record.end_byte > record.start_byte &&
         evidence.cells.size() == needed;
}

// Works through the occurrences in order and stops at the first refusal, so the order of the tests
// decides which message a caller sees when several things are wrong.
Result<void> check_population(const core::SignedAmountBasis& basis,
                              std::span<const core::SignedOccurrence> occurrences) {
  LEDVIK_TRY_VOID(check_signed_amount_basis(basis));
  // Bounding the count before the loop limits the work spent on an oversized population.
  if (occurrences.empty() || occurrences.size() > max_signed_occurrences) {
    return refuse_evidence(unbounded_population);
  }
  std::set<std::uint32_t> rows;
  std::uint64_t cell_bytes = 0;
  for (const core::SignedOccurrence& occurrence : occurrences) {
    // insert reports false for a row already seen, so in a population that passes, a row number
    // identifies a single occurrence. The export check relies on this.
    if (!rows.insert(occurrence.source.source_row).second) return refuse_evidence(repeated_occurrence);
    LEDVIK_TRY(const core::SignedProjection derived, derive_signed_occurrence(basis, occurrence.source));
    const std::pair<const std::string*, const std::string*> pairs[] = {
        {&occurrence.projected.debit, &derived.debit},
        {&occurrence.projected.credit, &derived.credit},
        {&occurrence.projected.signed_value, &derived.signed_value}};
    for (const auto& [stored_text, derived_text] : pairs) {
      // Both texts are parsed and compared as numbers, so a stored 80.00 agrees with a derived 80.
      // Stored text that is not a plain decimal is refused by the parser.
      LEDVIK_TRY(const Decimal stored, parse_literal_signed_amount(*stored_text));
      LEDVIK_TRY(const Decimal expected, parse_literal_signed_amount(*derived_text));
      if (stored != expected) return refuse_evidence(projection_disagrees);
    }
    for (const core::AmountCell& cell : occurrence.source.amount_evidence.cells) {
      cell_bytes += cell.header.size() + cell.text.size();
    }
    // Tested after each occurrence, so the loop ends with the one that takes the sum past the
    // limit.
    if (cell_bytes > max_signed_cell_bytes) return refuse_evidence(byte_budget);
  }
  // Rules between records, such as overlapping bytes, cannot be seen one occurrence at a time, so
  // they are checked last over the whole span.
  return check_csv_provenance(occurrences);
}

}  // namespace

// Checks the form of the fingerprint and digest first, then the convention. It has no source bytes
// to look at, so success does not show that the basis matches a file.
Result<void> check_signed_amount_basis(const core::SignedAmountBasis& basis) {
  core::SourceIdentity identity;
  identity.native_fingerprint = basis.source_fingerprint;
  identity.source_digest = basis.source_digest;
  LEDVIK_TRY_VOID(check_source_identity_form(identity));
  if (!basis_supported(basis)) return refuse_evidence(unsupported_basis);
  return ok();
}

Result<Decimal> parse_literal_signed_amount(std::string_view text) {
  const std::string_view trimmed = text::trim_white_space(text);
  if (trimmed.size() > max_literal_amount_bytes) return refuse_evidence(literal_amount_form);
  std::string_view body = trimmed;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  // Catches blank text as well as a lone sign, since at most one sign was removed.
  if (body.empty()) return refuse_evidence(literal_amount_form);
  for (const char c : body) {
    // Only the first character may be a sign: 2024-03-01 fails at its first hyphen, and 1e3 at the
    // e.
    if (!text::is_ascii_digit(c) && c != '.') return refuse_evidence(literal_amount_form);
  }
  // The character test lets 1.2.3 through; the decimal parser refuses it, with a different
  // message. It is given trimmed, not body, so the sign is kept.
  auto value = Decimal::parse(trimmed);
  if (!value) return refuse_evidence(literal_amount_range);
  return *value;
}

// Reads side only under the magnitude convention; there a null means that the cell was not found,
// and it is refused.
Result<core::SignedProjection> project_signed_cells(const core::SignedAmountBasis& basis, std::string_view amount,
                                                   std::string_view currency, const std::string* side) {
  if (text::trim_white_space(currency) != "ZAR") return refuse_evidence(zar_cell);
  LEDVIK_TRY(const Decimal literal, parse_literal_signed_amount(amount));
  Decimal value = literal;
  if (indicator_of(basis) != nullptr) {
    // The text is tested as well as the value, because -0 carries a sign that a value equal to
    // zero need not report. front() has a character to read, since the parser has already refused
    // blank text.
    if (text::trim_white_space(amount).front() == '-' || literal.is_negative()) return refuse_evidence(negative_magnitude);
    if (side == nullptr) return refuse_evidence(cell_assignment);
    const std::string_view dc = text::trim_white_space(*side);
    if (dc == "C") {
      value = literal.negated();
    } else if (dc != "D") {
      return refuse_evidence(side_cell);
    }
  }
  const Decimal zero(0);
  core::SignedProjection projection;
  // At most one of debit and credit is nonzero, and neither carries a minus sign. A value of
  // -12.50 gives debit 0, credit 12.5 and signed value -12.5; zero gives 0 in all three.
  projection.debit = (value.is_positive() ? value : zero).to_normalized_text();
  projection.credit = (value.is_negative() ? value.negated() : zero).to_normalized_text();
  projection.signed_value = value.to_normalized_text();
  return projection;
}

Result<core::SignedProjection> derive_signed_occurrence(const core::SignedAmountBasis& basis,
                                                        const core::SignedSourceOccurrence& occurrence) {
  LEDVIK_TRY_VOID(check_signed_amount_basis(basis));
  // Ownership is settled before a cell is looked up, so a wrong number of cells is reported as an
  // owner failure and not as a cell assignment failure.
  if (!owned_by_record(basis, occurrence)) return refuse_evidence(occurrence_owner);

  const core::AmountCell* amount = find_cell(occurrence.amount_evidence, basis.amount);
  if (amount == nullptr) return refuse_evidence(cell_assignment);
  const core::AmountCell* currency = find_cell(occurrence.amount_evidence, basis.denomination);
  if (currency == nullptr) return refuse_evidence(cell_assignment);
  const core::AmountColumn* indicator_column = indicator_of(basis);
  const core::AmountCell* indicator =
      indicator_column != nullptr ? find_cell(occurrence.amount_evidence, *indicator_column) : nullptr;
  // A null indicator is expected for debit-positive; under the magnitude convention
  // project_signed_cells turns it into a refusal.
  return project_signed_cells(basis, amount->text, currency->text, indicator != nullptr ? &indicator->text : nullptr);
}

Result<void> check_signed_population(const core::SignedAmountBasis& basis,
                                     std::span<const core::SignedOccurrence> occurrences) {
  return check_population(basis, occurrences);
}

// Matches by source row, so the order of the export does not count. The population checks accept
// 80.00 for 80, but the comparison here covers the whole occurrence, text included, and refuses
// such a change.
Result<void> check_signed_export_retention(const core::SignedAmountBasis& basis,
                                           std::span<const core::SignedOccurrence> original,
                                           std::span<const core::SignedOccurrence> exported) {
  LEDVIK_TRY_VOID(check_population(basis, original));
  LEDVIK_TRY_VOID(check_population(basis, exported));
  // Both populations are free of repeated rows, so a row names one occurrence.
  std::map<std::uint32_t, const core::SignedOccurrence*> by_row;
  for (const core::SignedOccurrence& occurrence : original) {
    by_row.emplace(occurrence.source.source_row, &occurrence);
  }
  // With unique rows on both sides, equal sizes and a match for each exported row together mean
  // that no original row is left out.
  if (exported.size() != by_row.size()) return refuse_evidence(signed_export_not_retained_message);
  for (const core::SignedOccurrence& occurrence : exported) {
    const auto it = by_row.find(occurrence.source.source_row);
    if (it == by_row.end() || !(*it->second == occurrence)) {
      return refuse_evidence(signed_export_not_retained_message);
    }
  }
  return ok();
}

}  // namespace ledvik::import
