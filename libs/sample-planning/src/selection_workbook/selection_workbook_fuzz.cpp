// Checks arbitrary bytes as a selection workbook, unpaired and paired, and
// as the carrier of a qualified amount basis. Nothing may crash; a workbook
// the check accepts must hold the sheets it was checked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/sample_planning/selection_workbook/selection_workbook_check.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace sw = ledvik::sample_planning::selection_workbook;

namespace {

// Builds one item with one line behind it, joined by the same two ids. The item's amount is
// "1234.50" and the line's "1234.5", the same value in different spelling.
sw::ExpectedSide side(const char* label) {
  sw::ExpectedSide s;
  s.label = label;
  s.manifest = {"project-1", "run-1", "snap", "record", "sel", "pop", "map", "book"};
  sw::ExpectedSelectedItem item;
  item.selected_item_id = "sel-1";
  item.population_item_id = "unit-1";
  item.amount = "1234.50";
  item.currency = "ZAR";
  // A text that starts with "=" would be taken for a formula in a spreadsheet, so it exercises the
  // handling of such descriptions.
  item.description = "=x";
  item.source_row = 10;
  item.source_row_id = "row-1";
  s.selected_items.push_back(item);
  sw::ExpectedUnderlyingLine line;
  line.selected_item_id = "sel-1";
  line.population_item_id = "unit-1";
  line.line_id = "line-1";
  line.amount = "1234.5";
  line.currency = "ZAR";
  line.source_row = 10;
  line.source_row_id = "row-1";
  line.continuation_rows = {11, 12};
  line.csv_records = ledvik::json::Array{ledvik::json::Object{{"line", 3u}}};
  s.underlying_lines.push_back(line);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const sw::ExportExpectation unpaired{side("")};
  // The two labels differ so that the sides do not ask for the same sheet names.
  const sw::ExportExpectation paired{std::vector<sw::ExpectedSide>{side("DR"), side("CR")}};
  for (const sw::ExportExpectation* expected : {&unpaired, &paired}) {
    // A refusal is an ordinary outcome for arbitrary bytes, so the next expectation is tried on
    // the same input.
    if (!sw::verify_selection_workbook(bytes, *expected)) continue;
    auto book = ledvik::import::workbook::read_workbook(bytes, ledvik::sample_planning::workbook::source_limits);
    // Bytes that passed the check must also open under source_limits and hold each core sheet. The
    // abort makes the fuzzer report the input when they do not.
    if (!book) std::abort();
    for (const std::string& name : sw::core_sheet_names(*expected)) {
      if (book->find_sheet(name) == nullptr) std::abort();
    }
  }
  // The row is the same on each run and only the bytes vary. The outcome of this check is dropped,
  // since either answer is acceptable.
  ledvik::sample_planning::ImportedRow row;
  ledvik::core::interchange::AmountBasis basis;
  basis.currency = "ZAR";
  row.normalized.source_amount_basis = basis;
  row.normalized.source_amount_evidence = ledvik::core::AmountEvidence{7, {{3, "Debit", "1 234,50"}}, std::nullopt, 0};
  const std::vector<ledvik::sample_planning::ImportedRow> rows = {row};
  (void)sw::verify_source_amount_basis_sheet(rows, bytes);
  return 0;
}
