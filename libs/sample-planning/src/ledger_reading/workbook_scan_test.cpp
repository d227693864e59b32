/*
 * Checks the workbook scan against small generated xlsx files, covering the warnings, the header
 * ranking and the preview. Most tests hand TestSheet rows to the local scan helper, which builds
 * the bytes, opens them and scans; the path overload is tried with a temporary folder. Warnings
 * are compared as compact JSON in their order, with the filter warning expected first. The size
 * and heading cases sit close to the limits, so moving a limit in the scan shows up here.
 */
#include "ledvik/sample_planning/ledger_reading/workbook_scan.hpp"

#include <gtest/gtest.h>

#include "ledger_reading/testing/workbook_fixtures.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::ledger_reading {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::TestSheet;
using testing::xlsx_workbook;

// An opening failure comes back as this helper's own error, so a test that asserts success can
// print why the built workbook was refused.
Result<WorkbookScan, SourceWorkbookError> scan(const std::vector<TestSheet>& sheets) {
  const auto bytes = xlsx_workbook(sheets);
  auto opened = workbook::open_source_workbook_bytes("ledger.xlsx", bytes);
  if (!opened) return fail(opened.error());
  return scan_opened_workbook(*opened);
}

// Each warning as "code sheet: message", the sheet "-" for the workbook.
std::vector<std::string> warnings_of(const WorkbookScan& s) {
  std::vector<std::string> out;
  for (const ScanWarning& w : s.warnings) {
    // The whole record is turned into JSON, so code, sheet name and message are compared in one
    // string; a record that cannot be written becomes "?".
    auto code = records::to_compact_text(w);
    out.push_back(code ? *code : "?");
  }
  return out;
}

// Written out by hand rather than through the serialiser, so this text also pins the JSON field
// names and the null sheet name.
const std::string filter_warning =
    R"({"code":"filtered_rows_not_exposed","sheetName":null,"message":"The approved workbook reader does not expose )"
    R"(row filter state; filtered-out rows cannot be inferred safely."})";

std::string warning(std::string_view code, std::optional<std::string> sheet, std::string message) {
  // Goes through the same serialiser as the scanned warnings, so the cases need to state just
  // code, sheet and message. A code other than the two tested here gives the merged-cells warning,
  // so a new kind needs its own branch.
  auto text = records::to_compact_text(ScanWarning{
      code == "hidden_sheet" ? ScanWarningCode::HiddenSheet
      : code == "very_large_sheet" ? ScanWarningCode::VeryLargeSheet
                                   : ScanWarningCode::MergedCellsNotExposed,
      std::move(sheet), std::move(message)});
  return text ? *text : "?";
}

TEST(WorkbookScan, APlainWorkbookCarriesOnlyTheFilterWarning) {
  const platform::testing::TempFolder folder;
  const auto bytes = xlsx_workbook({{"GL", "", {{"Date", "Debit", "Credit"}, {"d:45383", "n:10.5", ""}}, {}}});
  // The path overload needs a real file; its folder must not appear in the scan's file name.
  platform::testing::write_text(folder / "plain.xlsx", std::string(bytes.begin(), bytes.end()));
  auto s = scan_audit_workbook(folder / "plain.xlsx");
  ASSERT_TRUE(s) << s.error().text();
  EXPECT_EQ(s->file_name, "plain.xlsx");
  auto expected_fingerprint = core::source_sha256_hex(bytes);
  ASSERT_TRUE(expected_fingerprint);
  EXPECT_EQ(s->file_fingerprint, *expected_fingerprint);
  EXPECT_EQ(s->capabilities, (ReaderCapabilities{true, false, false}));
  EXPECT_EQ(warnings_of(*s), std::vector<std::string>{filter_warning});
  ASSERT_EQ(s->sheets.size(), 1u);
  EXPECT_EQ(s->sheets[0].row_count, 2u);
  EXPECT_EQ(s->sheets[0].column_count, 3u);
  auto json = records::to_compact_text(s->sheets[0]);
  ASSERT_TRUE(json);
  // The score of 315 is three fields at 100 plus three filled cells at 5. The fields are in
  // alphabetical order, not column order, and the empty credit cell still holds its place as "" in
  // the preview.
  EXPECT_EQ(*json,
            R"({"name":"GL","visibility":"visible","rowCount":2,"columnCount":3,"likelyHeaders":[{"rowNumber":1,)"
            R"("score":315,"recognizedFields":["credit","date","debit"],"nonEmptyCells":3}],"preview":[)"
            R"({"originalRowNumber":1,"values":["Date","Debit","Credit"]},)"
            R"({"originalRowNumber":2,"values":["2024-04-01","10.5",""]}]})");
}

TEST(WorkbookScan, OpeningFailuresAreTheSourceWorkbookErrors) {
  // The reader refuses a package without sheets itself; a workbook model
  // without sheets still fails the scan.
  auto empty = scan_opened_workbook(workbook::OpenedWorkbook{"ledger.xlsx", std::string(64, 'a'), {}});
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text(), "Cannot inspect workbook: the file contains no worksheets");
  const platform::testing::TempFolder folder;
  // No file is created, so the failure comes from opening and must pass through the scan with its
  // kind unchanged.
  auto missing = scan_audit_workbook(folder / "missing.xlsx");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, SourceWorkbookError::Kind::CannotRead);
}

TEST(WorkbookScan, HiddenAndLargeSheetWarnings) {
  struct Case {
    std::string name;
    std::vector<TestSheet> sheets;
    std::vector<std::string> warnings;  // after the filter warning
  };
  // Two values in the first row, so no merged heading is suspected.
  const std::vector<std::vector<std::string>> one = {{"x", "y"}};
  // The far corner sets the size without writing the cells between. 99,999 rows of 50 columns make
  // 4,999,950 cells, just under both limits; 120,000 by 40 is long yet has 4,800,000 cells, so
  // with the other sheet's 400,000 the workbook still reaches 5,200,000 and gets its own warning.
  const Case cases[] = {
      {"hidden and very hidden",
       {{"Shown", "", one, {}}, {"Old", "hidden", one, {}}, {"Codes", "veryHidden", one, {}}},
       {warning("hidden_sheet", "Old", "Sheet 'Old' is Hidden."),
        warning("hidden_sheet", "Codes", "Sheet 'Codes' is VeryHidden.")}},
      {"100,000 rows of 2 columns",
       {{"Long", "", one, std::pair{100'000u, 2u}}},
       {warning("very_large_sheet", "Long",
                "Sheet 'Long' has 100000 rows and 2 columns; process it as a long-running operation.")}},
      {"99,999 rows of 50 columns", {{"Wide", "", one, std::pair{99'999u, 50u}}}, {}},
      {"5,000,000 cells", {{"Big", "", one, std::pair{50'000u, 100u}}},
       {warning("very_large_sheet", "Big",
                "Sheet 'Big' has 50000 rows and 100 columns; process it as a long-running operation.")}},
      {"two sheets of 3,000,000 cells",
       {{"A", "", one, std::pair{60'000u, 50u}}, {"B", "", one, std::pair{60'000u, 50u}}},
       {warning("very_large_sheet", std::nullopt,
                "This workbook holds 6000000 cells across 2 sheets. Scanning reads only the top of each sheet, but "
                "importing reads the chosen sheet in full, so treat the import as a long-running operation.")}},
      {"one of them at 5,000,000 cells",
       {{"A", "", one, std::pair{60'000u, 50u}}, {"B", "", one, std::pair{50'000u, 100u}}},
       {warning("very_large_sheet", "B",
                "Sheet 'B' has 50000 rows and 100 columns; process it as a long-running operation.")}},
      {"a long sheet under 5,000,000 cells does not suppress the workbook warning",
       {{"A", "", one, std::pair{120'000u, 40u}}, {"B", "", one, std::pair{10'000u, 40u}}},
       {warning("very_large_sheet", "A",
                "Sheet 'A' has 120000 rows and 40 columns; process it as a long-running operation."),
        warning("very_large_sheet", std::nullopt,
                "This workbook holds 5200000 cells across 2 sheets. Scanning reads only the top of each sheet, but "
                "importing reads the chosen sheet in full, so treat the import as a long-running operation.")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = scan(c.sheets);
    ASSERT_TRUE(s) << s.error().text();
    std::vector<std::string> expected = {filter_warning};
    expected.insert(expected.end(), c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(warnings_of(*s), expected);
  }
  // The first case is scanned again to check that the sheets themselves carry their visibility,
  // not just the warnings.
  auto hidden = scan(cases[0].sheets);
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->sheets[2].visibility, SheetVisibility::veryHidden);
  EXPECT_EQ(hidden->sheets[1].visibility, SheetVisibility::hidden);
}

TEST(WorkbookScan, MergedHeadingWarning) {
  struct Case {
    std::string name;
    std::vector<std::vector<std::string>> rows;
    std::optional<std::uint32_t> row;
  };
  // Eight full rows push the lone title to row nine, one past the rows the heading check looks at.
  std::vector<std::vector<std::string>> ninth(8, {"a", "b", "c"});
  ninth.push_back({"Title", "", ""});
  std::vector<std::vector<std::string>> twice = {{"a", "b", "c"}, {"First", "", ""}, {"Second", "", ""}};
  // The title row is written with a single cell; its width comes from the widest row of the sheet,
  // which is why ten columns warn and two do not.
  const Case cases[] = {
      {"title across ten columns", {{"Ledger 2024"}, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}}, 1},
      {"the same title two columns wide", {{"Ledger 2024"}, {"a", "b"}}, std::nullopt},
      {"a lone value in the ninth row", ninth, std::nullopt},
      {"only the first matching row", twice, 2},
      {"a blank text does not count as a value", {{"Title", "   ", ""}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = scan({{"GL", "", c.rows, {}}});
    ASSERT_TRUE(s) << s.error().text();
    std::vector<std::string> expected = {filter_warning};
    if (c.row) {
      expected.push_back(warning(
          "merged_cells_not_exposed", "GL",
          "Row " + std::to_string(*c.row) +
              " of 'GL' holds a single value across an otherwise empty row, which is how a merged heading reads "
              "here. The approved workbook reader cannot see merges; verify that heading in the preview."));
    }
    EXPECT_EQ(warnings_of(*s), expected);
  }
}

TEST(WorkbookScan, LikelyHeadersRankedAndCut) {
  // Seven rows qualify for five places, and six of them tie at 110, so both the tie order and the
  // cut are tested.
  std::vector<std::vector<std::string>> rows = {
      {"Debit", "x"},                                     // 1 field, 2 cells: 110
      {"Date", "Account", "Description", "Debit"},        // 4 fields: 420
      {"Credit"},                                         // fewer than two cells
      {"Balance", "y"},                                   // 110, after row 1
      {"Lot", "z"},                                       // 110
      {"Amount", "w"},                                    // 110
      {"Reference", "v"},                                 // 110
      {"plain", "text"},                                  // nothing recognised
      {"Type", "u"},                                      // 110, the seventh candidate
  };
  auto s = scan({{"GL", "", rows, {}}});
  ASSERT_TRUE(s);
  const auto& headers = s->sheets[0].likely_headers;
  ASSERT_EQ(headers.size(), 5u);
  EXPECT_EQ(headers[0], (HeaderCandidate{2, 420, {"account_code", "date", "debit", "description"}, 4}));
  std::vector<std::uint32_t> order;
  for (const auto& h : headers) order.push_back(h.row_number);
  // The rows that tie at 110 keep sheet order after row 2, and rows 7 and 9 fall off the end.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 1, 4, 5, 6}));
  EXPECT_EQ(headers[1].score, 110u);

  // Non-empty cells count up to twenty.
  std::vector<std::string> wide(30, "x");
  // One field gives 100 and the cap gives 20 times 5, so 200; counting the full thirty cells would
  // give 250.
  wide[0] = "Date";
  EXPECT_EQ(likely_header_rows({[&] {
              workbook::SheetRow r;
              r.original_row_number = 7;
              for (const auto& t : wide) r.cells.push_back({t, std::nullopt, nullptr, workbook::SheetCellKind::text});
              return r;
            }()})[0]
                .score,
            200u);
}

TEST(WorkbookScan, PreviewShowsTheFirstTwentyRows) {
  std::vector<std::vector<std::string>> rows;
  // Serial 45383 is 2024-04-01, so the first row has that date and later rows follow day by day;
  // "1.50" is expected back as "1.5", without its trailing zero.
  for (int i = 1; i <= 25; ++i) rows.push_back({"d:" + std::to_string(45382 + i), "n:" + std::to_string(i) + ".50"});
  auto s = scan({{"GL", "", rows, {}}});
  ASSERT_TRUE(s);
  const auto& preview = s->sheets[0].preview;
  ASSERT_EQ(preview.size(), 20u);
  // The row count covers the sheet's 25 rows, not the 20 previewed.
  EXPECT_EQ(s->sheets[0].row_count, 25u);
  EXPECT_EQ(preview[0], (PreviewRow{1, {"2024-04-01", "1.5"}}));
  EXPECT_EQ(preview[19].original_row_number, 20u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::ledger_reading
