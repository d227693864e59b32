/*
 * Tests the source amount basis check, and how a failed legacy check surfaces from the full
 * workbook check. A table of cases builds small workbooks in memory with the fixture's builders,
 * runs the check on the written bytes and compares the exact code and message. Two further tests
 * cover control flow: bytes stay unopened when no row has a qualified basis, and the legacy check
 * reports under its own code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/sample_planning/selection_workbook/selection_workbook_check.hpp"
#include "selection_workbook/selection_workbook_fixture.hpp"

namespace ledvik::sample_planning::selection_workbook {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;  // NOLINT: the fixture's cell builders

constexpr std::string_view missing = "AUDIT_QUALIFIED_BASIS_SHEET_MISSING";
// Shared by the cases where either required phrase is absent, since the check gives one message
// for both.
const std::string phrases =
    "The Source amount basis sheet must state that the selected amounts are as shown and do not declare "
    "functional currency.";

// Evidence is set even when the cell list is empty. Such a row asks for no raw cells, but its
// currency must still be named on the sheet.
ImportedRow qualified_row(std::string currency, std::uint32_t source_row, std::vector<core::AmountCell> cells) {
  ImportedRow row;
  core::interchange::AmountBasis basis;
  basis.currency = std::move(currency);
  row.normalized.source_amount_basis = basis;
  row.normalized.source_amount_evidence = core::AmountEvidence{source_row, std::move(cells), std::nullopt, 0};
  return row;
}

// Stacks the cells downwards in column index 1, one per row from row index 0. An empty list gives
// a sheet that exists but has no cells, which gets past the missing-sheet test and fails on the
// phrases.
SheetModel basis_sheet(std::vector<CellSpec> cells, std::string name = "Source amount basis") {
  SheetModel sheet{std::move(name), {}};
  std::uint32_t row = 0;
  for (CellSpec& cell : cells) sheet.set(row++, 1, std::move(cell));
  return sheet;
}

const CellSpec subtitle =
    text("Selected ZAR amounts as shown. They do not declare functional currency. No conversion was applied.");

struct Case {
  std::string name;
  std::vector<ImportedRow> rows;
  std::vector<SheetModel> sheets;
  std::string_view code;  // empty: passes
  std::string message;
};

// Refusals come in a fixed order: missing sheet, phrases, qualifier, raw cells. A case meant for a
// later step must therefore satisfy the earlier ones, which is why the raw cell cases keep the
// subtitle.
TEST(SourceAmountBasisSheet, NamesTheBasisTheQualifierAndEveryRawCell) {
  // The Credit cell has empty text, so the sheet need not show it or its header. Only Debit with 1
  // 234,50 is demanded.
  const std::vector<ImportedRow> one = {
      qualified_row("ZAR", 7, {{3, "Debit", "1 234,50"}, {4, "Credit", ""}}),
  };
  // The smallest passing sheet for that row: the subtitle supplies ZAR and both phrases, and the
  // other two cells supply the header and the raw text.
  const std::vector<CellSpec> complete = {subtitle, text("Debit"), text("1 234,50")};
  const std::vector<Case> cases = {
      {"the page's sheet", one, {basis_sheet(complete)}, "", ""},
      {"no sheet", one, {basis_sheet({text("x")}, "Selection Memo")}, missing,
       "The workbook must include a Source amount basis sheet. The selected qualifier and raw source cells will "
       "not be dropped."},
      {"the name in lower case", one, {basis_sheet(complete, "source amount basis")}, missing,
       "The workbook must include a Source amount basis sheet. The selected qualifier and raw source cells will "
       "not be dropped."},
      {"an empty sheet", one, {basis_sheet({})}, missing, phrases},
      {"without functional currency", one, {basis_sheet({text("ZAR as shown"), text("Debit"), text("1 234,50")})},
       missing, phrases},
      {"the phrases in capitals",
       one,
       {basis_sheet({text("ZAR AS SHOWN; NO Functional CURRENCY"), text("Debit"), text("1 234,50")})},
       "", ""},
      {"the qualifier only in lower case",
       one,
       {basis_sheet({text("zar amounts as shown, no functional currency"), text("Debit"), text("1 234,50")})},
       missing, "The Source amount basis sheet does not name the selected qualifier ZAR."},
      {"a raw cell missing",
       one,
       {basis_sheet({subtitle, text("Debit"), text("1234,50")})},
       missing, "The Source amount basis sheet is missing the raw source cell Debit on row 7 (1 234,50)."},
      {"a raw cell's header missing",
       one,
       {basis_sheet({subtitle, text("Dr"), text("1 234,50")})},
       missing, "The Source amount basis sheet is missing the raw source cell Debit on row 7 (1 234,50)."},
      {"a raw text inside a longer cell", one, {basis_sheet({subtitle, text("Debit: 1 234,50 (row 7)")})}, "", ""},
      {"a raw text only as a date cell",
       {qualified_row("LCY", 9, {{2, "Posted", "2025-02-28"}})},
       {basis_sheet({text("LCY amounts as shown; no functional currency."), text("Posted"), DateCell{2025, 2, 28}})},
       missing, "The Source amount basis sheet is missing the raw source cell Posted on row 9 (2025-02-28)."},
      {"a number cell reads in its shortest form",
       {qualified_row("LCY", 9, {{2, "Amount", "12.5"}})},
       {basis_sheet({text("LCY amounts as shown; no functional currency."), text("Amount"), number(12.50)})},
       "", ""},
      {"a row without evidence is not looked for",
       {qualified_row("USD", 9, {}), qualified_row("ZAR", 7, {{3, "Debit", "1 234,50"}})},
       {basis_sheet(complete)},
       missing, "The Source amount basis sheet does not name the selected qualifier USD."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = verify_source_amount_basis_sheet(c.rows, write_paper(PaperModel{c.sheets}));
    if (c.code.empty()) {
      // The streamed message is evaluated only when the expectation fails, so the error is not
      // read from a successful result.
      EXPECT_TRUE(checked) << checked.error().message;
      continue;
    }
    // ASSERT leaves the whole test on an unexpected pass, because the lines below would read an
    // error that is not there. Later cases are then not run.
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().code, c.code);
    EXPECT_EQ(checked.error().message, c.message);
  }
}

// The same one-byte input is used twice. Two plain rows pass because the bytes are not parsed,
// while one qualified row makes the reader refuse them, which shows that the first pass came from
// the early return.
TEST(SourceAmountBasisSheet, LeavesTheBytesUnopenedWithoutAQualifiedBasis) {
  const std::vector<std::uint8_t> not_a_workbook = {'x'};
  EXPECT_TRUE(verify_source_amount_basis_sheet(std::vector<ImportedRow>(2), not_a_workbook));
  const std::vector<ImportedRow> qualified = {qualified_row("ZAR", 1, {})};
  const auto opened = verify_source_amount_basis_sheet(qualified, not_a_workbook);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, "AUDIT_EXPORT_XLSX_INVALID");
}

// The paper is built from the same expectation it is checked against, so the default legacy
// population is what triggers the refusal. It comes first because the legacy check runs before the
// sheet order is compared.
TEST(SelectionWorkbookLegacy, ReportsTheLegacySheetCheckUnderItsOwnCode) {
  ExpectedSide side = side_fixture("run-1", 1, 1);
  side.legacy_population = core::LegacyPopulation{};
  const auto checked = verify_selection_workbook(write_paper(paper_for(ExportExpectation{side})), ExportExpectation{side});
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, "LEGACY_SOURCE_INVALID");
  // The legacy check refuses a population without its source location before reading any sheet.
  EXPECT_EQ(checked.error().message, "Legacy evidence needs its absolute original source location.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::selection_workbook
