// Cell texts come from clients' ledgers: the date and amount readers and the
// row classifier must take any text without crashing, an amount they accept
// must be an exact decimal, and every classified row's status must follow
// from its own issues.
//
// Input: the first byte picks the conventions, the rest is split at line
// breaks into cell texts laid out four to a row (date, details, debit, credit).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/sample_planning/import/advice/cell_values.hpp"
#include "ledvik/sample_planning/import/advice/convention_proof.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"

namespace sp = ledvik::sample_planning;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no convention byte, and returning here also keeps size - 1 from wrapping
  // round.
  if (size == 0) return 0;
  const std::uint8_t pick = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> texts;
  std::size_t start = 0;
  // The index runs one step past the last byte so that the text after the final line break is
  // taken too: "a\n\nb" gives "a", an empty text and "b". A one-byte input still gives one empty
  // text, so there is a data row to import in each run. The cap of 256 texts means at most 64 data
  // rows.
  for (std::size_t i = 0; i <= rest.size() && texts.size() < 256; ++i) {
    if (i == rest.size() || rest[i] == '\n') {
      texts.emplace_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  const bool comma = (pick & 1U) != 0;
  // Bit 0 picks the decimal separator and bit 1 adds the other mark as thousands separator. The
  // two can't be equal, which check_conventions would refuse before any row was classified.
  sp::DecimalConvention decimal{comma ? U',' : U'.', (pick & 2U) != 0 ? std::optional<char32_t>(comma ? U'.' : U',')
                                                                       : std::nullopt};
  const std::set<std::string> tokens = (pick & 4U) != 0 ? std::set<std::string>{"R", "ZAR"} : std::set<std::string>{};
  const auto convention = static_cast<sp::DateConvention>((pick >> 3U) % 4U);

  std::vector<sp::SheetCell> cells;
  for (const std::string& text : texts) {
    sp::SheetCell cell;
    // With bit 6 set, even a text that is no number is labelled as one, so the readers also meet
    // number cells with odd contents.
    cell.kind = text.empty() ? sp::SheetCellKind::empty : ((pick & 0x40U) != 0 ? sp::SheetCellKind::number : sp::SheetCellKind::text);
    cell.text = text;
    if (auto amount = sp::parse_amount_text(text, decimal.decimal_separator, decimal.thousands_separator, tokens)) {
      if (!ledvik::Decimal::parse(amount->to_text())) std::abort();
    }
    const sp::MappedField field{sp::MappedFieldKind::Amount, {}};
    auto reading = sp::parse_amount_cell(&cell, decimal, tokens, field);
    if (const auto* issue = std::get_if<sp::ImportIssue>(&reading)) {
      // A refused amount must block its row and name the very field that was asked for.
      if (issue->severity != sp::ImportIssueSeverity::Blocked || issue->field != field) std::abort();
    }
    if (auto date = sp::parse_date_cell(cell, convention)) {
      if (!ledvik::parse_iso(date->to_iso())) std::abort();
    }
    cells.push_back(std::move(cell));
  }
  (void)sp::prove_date_order(cells);

  // The texts as a ledger under a text header.
  std::vector<sp::SheetRow> rows;
  sp::SheetRow header;
  header.original_row_number = 1;
  for (const char* h : {"Date", "Details", "Debit", "Credit"}) {
    sp::SheetCell c;
    c.kind = sp::SheetCellKind::text;
    c.text = h;
    header.cells.push_back(c);
  }
  rows.push_back(header);
  // The last row may be short: six cells make one row of four and one of two. Row numbers follow
  // the header's 1, so the first data row is 2.
  for (std::size_t i = 0; i < cells.size(); i += 4) {
    sp::SheetRow row;
    row.original_row_number = static_cast<std::uint32_t>(rows.size() + 1);
    for (std::size_t j = i; j < i + 4 && j < cells.size(); ++j) row.cells.push_back(cells[j]);
    rows.push_back(std::move(row));
  }
  std::vector<std::string> notes;
  (void)sp::prove_decimal_convention(rows, 1, {2, 3}, tokens, notes);
  sp::ImportRunInput input;
  input.file_name = "fuzz.xlsx";
  input.workbook_fingerprint = std::string(64, '0');
  input.sheet_name = "GL";
  input.header_row = 1;
  input.sheet_width = 4;
  input.scanned_rows = rows;
  input.mapping.amount = sp::DebitCreditAmounts{2, 3, sp::PositiveSide::DebitPositive};
  input.mapping.transaction_date = 0;
  input.mapping.description = 1;
  // Bit 7 turns on section headings, with the details column as the continuation column. The
  // account code and name stay unmapped, as check_mapping demands with section headings.
  if ((pick & 0x80U) != 0) {
    input.mapping.account_assignment = sp::AccountSectionHeaders{};
    input.mapping.row_join = sp::ContinuationRows{1};
  }
  input.conventions.decimal = decimal;
  input.conventions.accepted_currency_tokens = tokens;
  input.conventions.dates.convention = convention;
  auto result = sp::run_ledger_import(input);
  // A refused import is a valid outcome, so only a finished one has its statuses checked.
  if (!result) return 0;
  for (const sp::ImportedRow& row : result->rows.get()) {
    if (sp::row_status(row.issues, row.user_exclusion_decision.has_value(),
                       row.structural_inclusion_override.has_value()) != row.classification) {
      std::abort();
    }
  }
  return 0;
}
