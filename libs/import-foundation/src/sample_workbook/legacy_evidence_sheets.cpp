/*
 * Reads legacy source evidence back out of a sample workbook and compares it with a known
 * population. One sheet holds the evidence as JSON cut into text cells, and another shows the same
 * evidence in readable rows; the full verification requires both to agree with the population.
 * That verification also reads the original source, and it stops at the first disagreement. The
 * smaller cell helpers compare a single workbook cell with a JSON value.
 */
#include "ledvik/import/sample_workbook/legacy_evidence_sheets.hpp"

#include <array>
#include <cstdio>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sample_packets/legacy_sample_packet.hpp"
#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::import {

namespace {

constexpr std::string_view coverage_changed =
    "Readable legacy evidence lost complete source coverage or identity.";
constexpr std::string_view posting_changed =
    "Readable legacy evidence changed an original posting, absence or control.";

Failure<std::string> refuse_sheet(std::string_view message) { return fail(std::string(message)); }

// Counts the length in UTF-16 units, not bytes: a code point from 0x10000 up takes two units and
// anything else one. "A" followed by U+1F600 is five bytes but three units. A sequence that does
// not decode counts as one.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const text::Decoded decoded = text::decode_utf8_at(text, pos);
    units += decoded.code_point && *decoded.code_point >= 0x10000 ? std::size_t{2} : std::size_t{1};
    pos += decoded.length;
  }
  return units;
}

std::string joined_columns(const std::array<std::uint32_t, 3>& columns) {
  return column_letters(columns[0]) + " / " + column_letters(columns[1]) + " / " + column_letters(columns[2]);
}

// The order here is the column order of the readable sheet, and the 13 must agree with the column
// count tested in check_legacy_source_sheet. A missing debit or credit is spelled "(absent)",
// which keeps it apart from an empty text or a zero.
std::array<std::string, 13> posting_row_texts(const core::BlockProof& block, const core::PostingProof& posting) {
  return {std::to_string(posting.row),
          block.account_code,
          block.account_name,
          posting.date,
          posting.reference,
          posting.description,
          posting.debit.value_or("(absent)"),
          posting.credit.value_or("(absent)"),
          posting.displayed_running,
          std::to_string(int{block.displayed_running_orientation}),
          posting.unchanged_running_continuity ? "Yes" : "No",
          std::to_string(block.opening_row),
          std::to_string(block.closing_row)};
}

}  // namespace

// Takes a column number counted from zero. There is no zero digit in these letters, so one is
// subtracted before each division: 25 gives Z, and 26 starts as n = 27, yields A, leaves n = 1 and
// yields A again, making AA. The 64-bit n keeps the added one from wrapping at the largest column.
std::string column_letters(std::uint32_t column) {
  std::string letters;
  std::uint64_t n = std::uint64_t{column} + 1;
  while (n > 0) {
    const std::uint64_t digit = (n - 1) % 26;
    letters.insert(letters.begin(), static_cast<char>('A' + digit));
    n = (n - 1) / 26;
  }
  return letters;
}

// Text is returned without JSON quotes and other values in compact JSON. A value that cannot be
// written gives an empty string.
std::string expected_cell_text(const json::Value& value) {
  if (const std::string* text = value.as_text()) return *text;
  auto compact = json::to_compact_text(value);
  return compact ? std::move(compact).value() : std::string();
}

bool is_credit_side(std::string_view side) { return side.size() == 7 && text::equals_ignore_ascii_case(side, "credits"); }

std::optional<std::size_t> find_selection_header_row(const SheetRows& rows) {
  return rows.find_row("Selected item ID");
}

// Accepts the date as literal text or as a date cell. A date cell must be exactly midnight, since
// a time of day would be lost in the comparison.
bool date_cell_matches(const workbook::Cell& cell, const json::Value& value) {
  const std::string* expected = value.as_text();
  if (expected == nullptr) return false;
  if (cell.kind() == workbook::CellKind::text) return cell.stored_text() == *expected;
  if (cell.kind() != workbook::CellKind::date_time) return false;
  const auto moment = cell.date_time();
  // The year range keeps the printed form at four digits, so the ten characters of a date such as
  // 2024-03-01 fit the buffer below.
  if (!moment || moment->hour != 0 || moment->minute != 0 || moment->second != 0 || moment->millisecond != 0 ||
      moment->year < 0 || moment->year > 9999) {
    return false;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(moment->year), moment->month, moment->day);
  return *expected == text;
}

bool value_cell_matches(const workbook::Cell& cell, const json::Value& value, bool numeric) {
  if (cell.kind() != workbook::CellKind::number && cell.kind() != workbook::CellKind::text) return false;
  const std::string expected = expected_cell_text(value);
  const std::string shown = cell.display_text();
  // Numeric values are compared as decimals and not by spelling; if either side does not parse,
  // there is no match.
  if (numeric) {
    const auto a = Decimal::parse(shown);
    const auto b = Decimal::parse(expected);
    return a && b && *a == *b;
  }
  if (shown == expected) return true;
  // The writers' formula guard: an apostrophe before a text that begins,
  // after any white space, with +, -, = or @.
  const std::size_t first = expected.find_first_not_of(" \t\r\n");
  // For the text -120.50 the cell may show '-120.50. The apostrophe goes before any leading white
  // space, and a text without one of these signs gets no such allowance.
  return first != std::string::npos &&
         (expected[first] == '+' || expected[first] == '-' || expected[first] == '=' || expected[first] == '@') &&
         shown == "'" + expected;
}

Result<json::Value> read_legacy_evidence_sheet(const workbook::Workbook& book) {
  return read_legacy_evidence_sheet(book, legacy_evidence_sheet_name, legacy_sample_schema);
}

// The first row holds the schema and the rows below it hold pieces of one JSON text, joined in row
// order with nothing between them.
Result<json::Value> read_legacy_evidence_sheet(const workbook::Workbook& book, std::string_view sheet_name,
                                               std::string_view schema) {
  const workbook::Sheet* sheet = book.find_sheet(sheet_name);
  if (sheet == nullptr) return refuse_sheet("Legacy Excel evidence sheet is missing.");
  const SheetRows rows(*sheet);
  if (rows.row_count() == 0) return refuse_sheet("Legacy Excel evidence is empty.");
  if (rows.column_count() != 1 || rows.text(0, 0) != schema) {
    return refuse_sheet("Legacy Excel evidence has an unsupported schema.");
  }
  std::string joined;
  for (std::size_t row = 1; row < rows.row_count(); ++row) {
    const auto cell = rows.cell(row, 0);
    if (!cell || cell->kind() != workbook::CellKind::text) {
      return refuse_sheet("Legacy Excel evidence must retain literal text.");
    }
    const std::string_view piece = cell->stored_text();
    // The cell limit counts UTF-16 units and the total counts bytes. Both are tested before the
    // piece is appended, so the joined text stays within its limit.
    if (utf16_units(piece) > max_legacy_evidence_cell_units ||
        joined.size() + piece.size() > max_legacy_evidence_text_bytes) {
      return refuse_sheet("Legacy Excel evidence exceeds its bounded text budget.");
    }
    joined += piece;
  }
  // A formula's stored result can look like ordinary text in the cells, so formulas are refused
  // for the sheet as a whole.
  if (rows.has_formula()) return refuse_sheet("Legacy Excel evidence cannot use formula caches.");
  return json::read_strict_json_value(joined);
}

Result<void> check_legacy_source_sheet(const workbook::Workbook& book, const core::LegacyPopulation& population) {
  const workbook::Sheet* sheet = book.find_sheet(legacy_readable_sheet_name);
  if (sheet == nullptr) return refuse_sheet("Readable legacy source evidence is missing.");
  const SheetRows rows(*sheet);
  std::size_t postings = 0;
  for (const core::BlockProof& block : population.proof.blocks) postings += block.postings.size();
  // Six rows come before the postings, so a population with two postings needs eight rows, and a
  // dropped or added row is caught before any posting is compared.
  if (rows.row_count() != 6 + postings || rows.text(1, 1) != population.source_path ||
      rows.text(2, 1) != population.source_identity.source_digest.hex) {
    return refuse_sheet(coverage_changed);
  }
  if (rows.text(3, 1) != joined_columns(population.proof.printed_amount_columns) ||
      rows.text(4, 1) != joined_columns(population.proof.physical_amount_columns)) {
    return refuse_sheet("Readable legacy evidence changed physical column roles.");
  }
  if (rows.column_count() != 13) return refuse_sheet(posting_changed);
  // Advances once per posting across all blocks, so the sheet must list blocks and postings in the
  // population's order.
  std::size_t row = 6;
  for (const core::BlockProof& block : population.proof.blocks) {
    for (const core::PostingProof& posting : block.postings) {
      const auto expected = posting_row_texts(block, posting);
      for (std::size_t column = 0; column < expected.size(); ++column) {
        if (rows.text(row, column) != expected[column]) return refuse_sheet(posting_changed);
      }
      ++row;
    }
  }
  if (rows.has_formula()) return refuse_sheet("Readable legacy evidence cannot use formula caches.");
  return ok();
}

// The container is sniffed under the limits before the workbook is parsed, and the original source
// is read before the sheets are compared. The JSON sheet is checked first and the readable one
// last.
Result<void> verify_legacy_sample_workbook(std::span<const std::uint8_t> bytes,
                                           const core::LegacyPopulation& population) {
  const SourceLimits limits{};
  LimitReached reached;
  if (auto sniffed = sniff_workbook_container(bytes, limits, &reached); !sniffed) {
    return fail(workbook_refusal_message(sniffed.error(), reached));
  }
  LEDVIK_TRY_VOID(read_legacy_original_source(population));
  auto book = workbook::read_workbook(bytes, limits);
  if (!book || book->format() != workbook::WorkbookFormat::xlsx) {
    return refuse_sheet("Legacy sample workbook is unreadable.");
  }
  LEDVIK_TRY(const json::Value stored, read_legacy_evidence_sheet(*book));
  // The JSON is compared as values, so how the text was cut into cells does not matter.
  if (!records::same_json(stored, core::legacy_population_to_value(population))) {
    return refuse_sheet("Legacy Excel differs from its immutable native source proof.");
  }
  return check_legacy_source_sheet(*book, population);
}

}  // namespace ledvik::import
