/*
 * Tests whether a stored population follows from the CSV bytes it is bound to. After the stored
 * rows pass their own checks, the bytes must be within the size limit and match the fingerprint
 * and digest of the basis. The header record is then located and compared, and each later record
 * is turned into an occurrence again. The rebuilt rows are finally matched with the stored ones by
 * the export retention check. Under the D/C convention, a further heading that could carry an
 * amount, side or currency leads to a refusal.
 */
#include "ledvik/import/signed_evidence/signed_source.hpp"

#include <string>
#include <variant>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/amount_basis/amount_basis.hpp"
#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/signed_evidence/signed_evidence.hpp"
#include "ledvik/import/sniff/source_limits.hpp"

namespace ledvik::import {

namespace {

constexpr std::string_view over_budget = "Signed source bytes exceed the existing CSV resource budget.";
constexpr std::string_view identity_differs =
    "Source bytes disagree with the bound native fingerprint or SHA-256 digest.";
constexpr std::string_view sheet_owner = "Signed CSV evidence changes the native virtual-sheet owner.";
constexpr std::string_view no_header_record = "Signed source lacks the selected physical header record.";
constexpr std::string_view header_changed =
    "Signed source changes the exact original physical column/header.";
constexpr std::string_view short_record = "Signed source lacks an original amount or denomination cell.";
constexpr std::string_view side_columns =
    "Amount/side source lacks its exact distinct Amount, D/C and Currency columns.";

Failure<std::string> refuse_source(std::string_view message) { return fail(std::string(message)); }

// The convention's columns in their order: amount, indicator (magnitude
// convention only), currency.
std::vector<const core::AmountColumn*> convention_columns(const core::SignedAmountBasis& basis) {
  std::vector<const core::AmountColumn*> columns{&basis.amount};
  if (const auto* magnitude = std::get_if<core::MagnitudeDebitCreditIndicator>(&basis.convention)) {
    columns.push_back(&magnitude->indicator);
  }
  columns.push_back(&basis.denomination);
  return columns;
}

// Works on two reduced forms of the heading: lower keeps spaces and punctuation and is searched
// for words, while key keeps only letters and digits and is matched by prefix or as a whole.
bool is_competing_field(std::string_view field) {
  const std::string_view trimmed = text::trim_white_space(field);
  const std::string lower = text::ascii_lower(trimmed);
  std::string key;
  for (const char c : lower) {
    if (text::is_ascii_alphanumeric(c)) key.push_back(c);
  }
  if (amount_heading_role(trimmed).has_value() || is_amount_metadata_heading(trimmed)) return true;
  // A prefix is enough here, so Debit (ZAR), with the key debitzar, competes.
  if ((key.size() >= 5 && key.starts_with("debit")) || (key.size() >= 6 && key.starts_with("credit"))) {
    return true;
  }
  for (const std::string_view word : {"amount", "currency", "unit", "rate"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  // These must equal the whole key: Dr/Cr competes as drcr, but Design does not compete merely
  // because it contains sign.
  for (const std::string_view side_key :
       {"dc", "drcr", "crdr", "sign", "side", "dcflag", "drcrflag", "indicator", "direction",
        "dcindicator", "sideindicator", "drcrindicator", "debitcreditindicator"}) {
    if (key == side_key) return true;
  }
  return false;
}

}  // namespace

// Column numbers are zero-based indexes into header_fields. The three chosen columns are verified
// first, and only then are the remaining headings searched for competitors.
Result<void> check_amount_side_columns(std::span<const std::string_view> header_fields,
                                       const core::AmountColumn& amount,
                                       const core::AmountColumn& indicator,
                                       const core::AmountColumn& currency) {
  const std::pair<const core::AmountColumn*, std::string_view> wanted[] = {
      {&amount, "Amount"}, {&indicator, "D/C"}, {&currency, "Currency"}};
  for (const auto& [column, name] : wanted) {
    // The trimmed header has to be the expected name, while the field must equal the header
    // exactly, so Amount with spaces around it passes only if the file has the same spaces. The
    // size test must stay ahead of the indexing that follows it.
    if (text::trim_white_space(column->header) != name || column->column > 511 ||
        column->column >= header_fields.size() || header_fields[column->column] != column->header) {
      return refuse_source(side_columns);
    }
  }
  if (amount.column == indicator.column || amount.column == currency.column ||
      indicator.column == currency.column) {
    return refuse_source(side_columns);
  }
  for (std::size_t i = 0; i < header_fields.size(); ++i) {
    // The chosen columns are skipped because their own headings would count as competing.
    if (i == amount.column || i == indicator.column || i == currency.column) continue;
    if (is_competing_field(header_fields[i])) {
      return fail("Amount/side source has a competing sign, amount or denomination column " +
                  std::to_string(i + 1) + ". Nothing is inferred.");
    }
  }
  return ok();
}

Result<void> verify_signed_population_source(const core::SignedAmountBasis& basis,
                                             std::span<const core::SignedOccurrence> occurrences,
                                             std::span<const std::uint8_t> bytes) {
  // Refuses malformed stored rows before the bytes are examined.
  LEDVIK_TRY_VOID(check_signed_population(basis, occurrences));
  const SourceLimits limits{};
  // Comes before hashing and parsing, so the limit bounds the cost of both.
  if (bytes.size() > limits.max_source_bytes) return refuse_source(over_budget);

  core::SourceIdentity identity;
  identity.native_fingerprint = basis.source_fingerprint;
  identity.source_digest = basis.source_digest;
  LEDVIK_TRY_VOID(check_source_identity_form(identity));
  LEDVIK_TRY(const std::string digest, core::source_sha256_hex(bytes));
  // Both values must match; agreement of the fingerprint alone is not enough.
  if (core::native_source_fingerprint(bytes).hex != basis.source_fingerprint.hex ||
      digest != basis.source_digest.hex) {
    return refuse_source(identity_differs);
  }
  if (basis.source_sheet != signed_csv_sheet_name) return refuse_source(sheet_owner);

  auto table = read_literal_csv(bytes, limits);
  if (!table) return fail(csv_error_message(table.error()));

  const std::vector<const core::AmountColumn*> columns = convention_columns(basis);
  // record_count() is one past the last index and stands for not found.
  std::size_t header_index = table->record_count();
  for (std::size_t i = 0; i < table->record_count(); ++i) {
    // The header is found by record number, not by line number; the two differ once a quoted field
    // in an earlier record spans lines.
    if (table->record(i).span.record_number == basis.header_row) {
      header_index = i;
      break;
    }
  }
  if (header_index == table->record_count()) return refuse_source(no_header_record);
  const CsvRecordView header = table->record(header_index);
  for (const core::AmountColumn* column : columns) {
    // The comparison is exact, so the header copied into the rebuilt cells below is also the text
    // in the file.
    if (column->column >= header.field_count() || header.field(column->column) != column->header) {
      return refuse_source(header_changed);
    }
  }
  if (const auto* magnitude = std::get_if<core::MagnitudeDebitCreditIndicator>(&basis.convention)) {
    std::vector<std::string_view> fields;
    fields.reserve(header.field_count());
    for (std::size_t i = 0; i < header.field_count(); ++i) fields.push_back(header.field(i));
    LEDVIK_TRY_VOID(check_amount_side_columns(fields, basis.amount, magnitude->indicator,
                                              basis.denomination));
  }

  std::vector<core::SignedOccurrence> rebuilt;
  for (std::size_t i = 0; i < table->record_count(); ++i) {
    const CsvRecordView record = table->record(i);
    // Records up to and including the header are skipped. The records after it all have to be
    // accounted for, so a totals line that was not stored causes a refusal.
    if (record.span.record_number <= basis.header_row) continue;
    core::SignedOccurrence occurrence;
    core::SignedSourceOccurrence& source = occurrence.source;
    for (const core::AmountColumn* column : columns) {
      // A short record is refused and not skipped, so a blank line after the postings fails the
      // check.
      if (column->column >= record.field_count()) return refuse_source(short_record);
      source.amount_evidence.cells.push_back(
          core::AmountCell{column->column, column->header, std::string(record.field(column->column))});
    }
    source.source_fingerprint = basis.source_fingerprint;
    source.source_digest = basis.source_digest;
    source.source_sheet = basis.source_sheet;
    source.source_row = record.span.record_number;
    source.csv_record = core::CsvRecordSource{record.span.record_number, record.span.start_line,
                                              record.span.end_line, record.span.start_byte,
                                              record.span.end_byte};
    source.amount_evidence.source_sheet = std::string(signed_csv_sheet_name);
    source.amount_evidence.source_row = record.span.record_number;
    source.amount_evidence.column_shift = 0;
    // Needs the source fields set above, since the derivation tests ownership again before it
    // reads the cells.
    LEDVIK_TRY(occurrence.projected, derive_signed_occurrence(basis, source));
    rebuilt.push_back(std::move(occurrence));
  }
  // The rebuilt rows act as the original and the stored ones as the export. The comparison is
  // exact, so a stored 80.00 that passed the first check is refused against a rebuilt 80.
  return check_signed_export_retention(basis, rebuilt, occurrences);
}

}  // namespace ledvik::import
