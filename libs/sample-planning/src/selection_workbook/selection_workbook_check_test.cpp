/*
 * Checks that verify_selection_workbook accepts an exported workbook agreeing with the expected
 * run and refuses altered ones with an exact code and message. The single-run tests are tables of
 * cases: check_cases builds an ExpectedSide and its matching paper, lets a case alter either, then
 * writes the paper and verifies the bytes. The paper is built before the expectation is altered,
 * so a change to the expectation alone makes the two disagree. Unreadable bytes and paired DR and
 * CR workbooks are verified directly, and a last test pins the helpers that read cell texts and
 * counts and escape text.
 */
#include "ledvik/sample_planning/selection_workbook/selection_workbook_check.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "selection_workbook/selection_workbook_fixture.hpp"

namespace ledvik::sample_planning::selection_workbook {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;  // NOLINT: the fixture's cell builders

// One code can stand for several messages: this one goes with the sheet list, the heading and the
// row-four messages below, which is why the cases compare code and message alike.
constexpr std::string_view structure = "AUDIT_EXPORT_WORKBOOK_STRUCTURE_INVALID";
constexpr std::string_view manifest = "AUDIT_EXPORT_MANIFEST_MISMATCH";
constexpr std::string_view items = "AUDIT_EXPORT_SELECTED_ITEMS_MISMATCH";
constexpr std::string_view lines = "AUDIT_EXPORT_UNDERLYING_LINES_MISMATCH";
constexpr std::string_view testing_blank = "AUDIT_EXPORT_TESTING_COLUMNS_NOT_BLANK";
const std::string eight_sheets =
    "The workbook must contain exactly the eight required Sample Planner sheets in the approved order.";
// Row and column numbers in these tests count from zero. Headings stand in row 3, so unit-1 is the
// item in row 4 and unit-2 the one in row 5.
const std::string item_one = "Selected Items evidence for 'unit-1' does not match the latest immutable run.";
const std::string line_one = "Underlying source-line evidence 'line-1-1' does not match the latest immutable run.";
// The text names neither item nor column, so a value in Result of row 5 and one in Reviewer notes
// of row 4 give the same message.
const std::string testing_message =
    "The eleven auditor testing columns must be blank in a newly generated working paper.";

// One change to the expectation or to the paper the page built from it.
struct Case {
  std::string name;
  // Runs after the paper is built, so whatever it alters is something the paper does not yet show.
  // Left empty, the expectation stays as the fixture made it.
  std::function<void(ExpectedSide&)> expect;
  // Edits the model rather than the written bytes, so the altered paper still goes through
  // write_paper like the good one.
  std::function<void(PaperModel&)> change;
  std::string_view code;  // empty: the workbook passes
  // Compared in full, so a reworded refusal fails the case; not read when code is empty.
  std::string message;
};

// Runs the cases in order, each on a fresh side and paper, so no edit carries over from one case
// to the next.
void check_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two items with two source lines each: items fill rows 4 and 5 of their sheet, and lines fill
    // rows 4 to 7 of theirs, from line-1-1 in row 4 and line-1-2 in row 5 onwards.
    ExpectedSide side = side_fixture("run-1", 2, 2);
    // Must come before c.expect: a paper built from the altered side would agree with it again,
    // and cases such as the absent account would no longer be refused.
    const PaperModel built = paper_for(ExportExpectation{side});
    // An empty std::function converts to false, and calling one throws, so a case written with {}
    // has to be skipped here.
    if (c.expect) c.expect(side);
    PaperModel paper = built;
    if (c.change) c.change(paper);
    const auto checked = verify_selection_workbook(write_paper(paper), ExportExpectation{side});
    if (c.code.empty()) {
      EXPECT_TRUE(checked) << checked.error().code << ": " << checked.error().message;
      continue;
    }
    // A failed ASSERT returns from check_cases, so later cases of the same table do not run. It
    // has to stop here because the lines below read an error that a passing result does not hold.
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().code, c.code);
    EXPECT_EQ(checked.error().message, c.message);
    EXPECT_TRUE(checked.error().issues.empty());
  }
}

// These return references into the paper, so a case edits it in place. They look up the unprefixed
// names of a single run; a paired paper has names such as "CR — Underlying Lines" instead.
SheetModel& items_sheet(PaperModel& paper) { return paper.sheet("Selected Items"); }
SheetModel& lines_sheet(PaperModel& paper) { return paper.sheet("Underlying Lines"); }
SheetModel& memo_sheet(PaperModel& paper) { return paper.sheet("Selection Memo"); }
// The manifest rows are 4 to 11, with Project ID in row 4, Run ID in row 5 and Workbook hash in
// row 11. Column 1 holds the label and column 2 the value.
constexpr std::uint32_t count_row = 12;  // below the eight manifest rows

// Makes a one-cell sheet, enough for cases that turn on a sheet's name and position.
SheetModel named(const std::string& name) {
  SheetModel sheet{name, {}};
  sheet.set(0, 0, text(name));
  return sheet;
}

// Besides the eight sheets, two optional groups are admitted, each in one place: Start Here then
// Population Completeness in front, and Source amount basis at the end. Any other name, order or
// position tried here gets the same sheet-list message.
TEST(SelectionWorkbook, AdmitsOnlyTheApprovedSheetsInTheApprovedOrder) {
  check_cases({
      {"the page's paper", {}, {}, "", ""},
      {"eight sheets reordered", {}, [](PaperModel& p) { std::swap(p.sheets[2], p.sheets[3]); }, structure, eight_sheets},
      {"an extra signed-source sheet", {}, [](PaperModel& p) { p.sheets.push_back(named("_ledvik_signed_source")); },
       structure, eight_sheets},
      {"a sheet missing", {}, [](PaperModel& p) { p.sheets.pop_back(); }, structure, eight_sheets},
      {"start sheets, the eight and the basis sheet",
       {},
       [](PaperModel& p) {
         // Gives eleven sheets in all, 2 + 8 + 1, and still passes, although the refusal message
         // speaks of exactly eight.
         p.sheets.insert(p.sheets.begin(), {named("Start Here"), named("Population Completeness")});
         p.sheets.push_back(named("Source amount basis"));
       },
       "", ""},
      {"the basis sheet alone after the eight", {}, [](PaperModel& p) { p.sheets.push_back(named("Source amount basis")); },
       "", ""},
      {"the basis sheet before the eight",
       {},
       [](PaperModel& p) { p.sheets.insert(p.sheets.begin(), named("Source amount basis")); },
       structure, eight_sheets},
      {"the start sheets in the other order",
       {},
       [](PaperModel& p) { p.sheets.insert(p.sheets.begin(), {named("Population Completeness"), named("Start Here")}); },
       structure, eight_sheets},
      {"a formula on Start Here",
       {},
       [](PaperModel& p) {
         SheetModel start = named("Start Here");
         // The ban on formulas reaches the optional sheets too: without this cell, the same two
         // start sheets are admitted.
         start.set(5, 3, Formula{"=1+1"});
         p.sheets.insert(p.sheets.begin(), {start, named("Population Completeness")});
       },
       "AUDIT_EXPORT_FORMULA_REJECTED",
       "Worksheet 'Start Here' contains a formula; generated Sample Planner evidence must be formula-free."},
      {"a formula in a testing column",
       {},
       [](PaperModel& p) { items_sheet(p).set(4, item_column("Result"), Formula{"=\"ok\""}); },
       "AUDIT_EXPORT_FORMULA_REJECTED",
       "Worksheet 'Selected Items' contains a formula; generated Sample Planner evidence must be formula-free."},
  });
}

// Memo values are found by their label in column 1, not by a fixed row, so these cases move,
// repeat or remove labels as well as change values.
TEST(SelectionWorkbook, ProvesTheManifestAndTheSelectedItemCount) {
  const auto field = [](const char* label) {
    return "Selection Memo field '" + std::string(label) + "' does not match the latest immutable run.";
  };
  const std::string count = "Selection Memo selected-item count does not match the latest immutable run.";
  check_cases({
      {"another run ID", {}, [](PaperModel& p) { memo_sheet(p).set(5, 2, text("run-2")); }, manifest, field("Run ID")},
      {"an empty workbook hash value", {}, [](PaperModel& p) { memo_sheet(p).clear(11, 2); }, manifest,
       field("Workbook hash")},
      {"a later Project ID row wins",
       {},
       [](PaperModel& p) {
         // A label in row 0 is ignored, so it neither counts as a Project ID nor disturbs the
         // result.
         memo_sheet(p).set(0, 1, text("Project ID"));  // above the data rows: not read
         memo_sheet(p).set(4, 2, text("project-9"));
         // Row 4 now says project-9 and row 20 says project-1. The last row with the label
         // decides, so the paper passes; the next case swaps good and bad and is refused.
         memo_sheet(p).set(20, 1, text("Project ID"));
         memo_sheet(p).set(20, 2, text("project-1"));
       },
       "", ""},
      {"an earlier good Project ID is overridden",
       {},
       [](PaperModel& p) {
         // Row 4 keeps the right value, but this later row replaces it with project-9. A reader
         // that stopped at the first match would wrongly pass this paper.
         memo_sheet(p).set(20, 1, text("Project ID"));
         memo_sheet(p).set(20, 2, text("project-9"));
       },
       manifest, field("Project ID")},
      {"the count as the text +2", {}, [](PaperModel& p) { memo_sheet(p).set(count_row, 2, text(" +2 ")); }, "", ""},
      {"the count as 2.0", {}, [](PaperModel& p) { memo_sheet(p).set(count_row, 2, number(2.0)); }, "", ""},
      {"the count as the text 2.5", {}, [](PaperModel& p) { memo_sheet(p).set(count_row, 2, text("2.5")); }, manifest,
       count},
      {"the count as the text -2", {}, [](PaperModel& p) { memo_sheet(p).set(count_row, 2, text("-2")); }, manifest,
       count},
      {"another count", {}, [](PaperModel& p) { memo_sheet(p).set(count_row, 2, number(3)); }, manifest, count},
      {"no count row", {}, [](PaperModel& p) { memo_sheet(p).clear(count_row, 1); }, manifest, count},
  });
}

// Amounts are compared by value, texts after escaping and dates by day. Testing columns must be
// empty and have their own code, and a column outside the evidence, such as Stratum, may differ
// freely.
TEST(SelectionWorkbook, ProvesEverySelectedItemAndItsBlankTestingColumns) {
  check_cases({
      {"1234.5 equals 1234.50", {}, [](PaperModel& p) { items_sheet(p).set(4, item_column("Amount"), number(1234.5)); },
       "", ""},
      {"an amount as text with an exponent",
       {},
       [](PaperModel& p) { items_sheet(p).set(4, item_column("Amount"), text(" 1.2345e3 ")); },
       "", ""},
      {"another amount", {}, [](PaperModel& p) { items_sheet(p).set(4, item_column("Amount"), number(1234.51)); },
       items, item_one},
      {"an amount that does not read", {}, [](PaperModel& p) { items_sheet(p).set(4, item_column("Amount"), text("R1234.50")); },
       items, item_one},
      {"another population item ID",
       {},
       [](PaperModel& p) { items_sheet(p).set(5, item_column("Population item ID"), text("unit-9")); },
       items, "Selected Items evidence for 'unit-2' does not match the latest immutable run."},
      {"a description beginning with = needs its apostrophe",
       [](ExpectedSide& s) { s.selected_items[0].description = "=x"; },
       [](PaperModel& p) { items_sheet(p).set(4, item_column("Description"), text("'=x")); },
       "", ""},
      {"a description beginning with = written bare",
       [](ExpectedSide& s) { s.selected_items[0].description = "=x"; },
       [](PaperModel& p) { items_sheet(p).set(4, item_column("Description"), text("=x")); },
       items, item_one},
      {"white space before @ is kept behind the apostrophe",
       [](ExpectedSide& s) { s.selected_items[0].reference = "\u00a0@ref"; },
       [](PaperModel& p) { items_sheet(p).set(4, item_column("Reference"), text("'\u00a0@ref")); },
       "", ""},
      {"an absent account needs an empty cell",
       [](ExpectedSide& s) { s.selected_items[0].account.reset(); },
       {},
       items, item_one},
      {"a date written as text", {}, [](PaperModel& p) { items_sheet(p).set(4, item_column("Transaction date"), text("2025-02-01")); },
       "", ""},
      {"a date with a time of day",
       {},
       [](PaperModel& p) { items_sheet(p).set(4, item_column("Transaction date"), DateCell{2025, 2, 1, 12, 0}); },
       items, item_one},
      {"another date",
       {},
       [](PaperModel& p) { items_sheet(p).set(4, item_column("Transaction date"), DateCell{2025, 2, 2}); },
       items, item_one},
      {"a source row as the text +10", {}, [](PaperModel& p) { items_sheet(p).set(4, item_column("Source row"), text("+10")); },
       "", ""},
      {"another source row", {}, [](PaperModel& p) { items_sheet(p).set(4, item_column("Source row"), number(11)); },
       items, item_one},
      {"a row too many", {}, [](PaperModel& p) { items_sheet(p).set(9, item_column("Selected item ID"), text("extra")); },
       items, "Selected Items row count does not match the latest immutable run."},
      {"an empty row between items is skipped",
       {},
       [](PaperModel& p) {
         SheetModel& sheet = items_sheet(p);
         std::map<std::pair<std::uint32_t, std::uint16_t>, CellSpec> moved;
         // Map keys cannot be changed in place, so the cells are copied under new keys. Row 4
         // stays and row 5 becomes row 7, leaving rows 5 and 6 empty between the two items, which
         // does not alter their order or number.
         for (auto& [at, cell] : sheet.cells) moved[{at.first >= 5 ? at.first + 2 : at.first, at.second}] = cell;
         sheet.cells = std::move(moved);
       },
       "", ""},
      {"a value in Result", {}, [](PaperModel& p) { items_sheet(p).set(5, item_column("Result"), text("Pass")); },
       testing_blank, testing_message},
      {"a value in Reviewer notes",
       {},
       [](PaperModel& p) { items_sheet(p).set(4, item_column("Reviewer notes"), number(0)); },
       testing_blank, testing_message},
      {"an unchecked column may differ",
       {},
       [](PaperModel& p) { items_sheet(p).set(4, item_column("Stratum"), text("top")); },
       "", ""},
  });
}

// The columns may stand in the current or the earlier order. The layout is recognised from the
// heading row, and the cell checks then follow the columns of that layout.
TEST(SelectionWorkbook, AcceptsOnlyTheTwoSelectedItemLayouts) {
  // Rearranges a current paper into the earlier layout: headings and values move together, so the
  // evidence is the same and just its columns differ.
  const auto earlier = [](PaperModel& p) {
    SheetModel& sheet = items_sheet(p);
    std::map<std::pair<std::uint32_t, std::uint16_t>, CellSpec> moved;
    for (auto& [at, cell] : sheet.cells) {
      // Rows above the headings are not laid out by column, so they keep their place. From row 3
      // down, the column number is used as an index into item_headings and must lie within it.
      if (at.first < 3) {
        moved[at] = cell;
        continue;
      }
      // Goes from column number to heading text and then to that heading's column in the earlier
      // order.
      const std::uint16_t to = column_in(earlier_item_headings, item_headings[at.second]);
      moved[{at.first, to}] = cell;
    }
    sheet.cells = std::move(moved);
  };
  const std::string headings = "Worksheet 'Selected Items' headings do not match the Sample Planner export contract.";
  check_cases({
      {"the earlier column order", {}, earlier, "", ""},
      {"a value in Result of the earlier order",
       {},
       [&](PaperModel& p) {
         earlier(p);
         // Result is looked up in the earlier headings, because its current column number would
         // hit another field here. The refusal shows that the blank check follows the layout
         // found.
         items_sheet(p).set(4, column_in(earlier_item_headings, "Result"), text("Pass"));
       },
       testing_blank, testing_message},
      {"a renamed heading", {}, [](PaperModel& p) { items_sheet(p).set(3, 5, text("Amount (ZAR)")); }, structure, headings},
      {"a heading right of the last", {}, [](PaperModel& p) { items_sheet(p).set(3, 31, text("Notes")); }, structure,
       headings},
      {"fewer than four rows",
       {},
       [](PaperModel& p) {
         SheetModel& sheet = items_sheet(p);
         // Leaves a single cell in row 0, so there is no row 3 to read headings from. That gets
         // its own message instead of the heading mismatch.
         sheet.cells.clear();
         sheet.set(0, 0, text("Selected items"));
       },
       structure, "Worksheet 'Selected Items' has no row-four heading contract."},
  });
}

// Lines are proved in order, one row each. The last two headings may both be absent, and the CSV
// span column is needed when the expectation holds CSV records.
TEST(SelectionWorkbook, ProvesEveryUnderlyingLine) {
  const std::string short_headings_csv =
      "Worksheet 'Underlying Lines' headings do not match the Sample Planner export contract.";
  const auto drop_last_two = [](PaperModel& p) {
    SheetModel& sheet = lines_sheet(p);
    // Starts at the heading row, since the headings decide whether the columns are there, and runs
    // past the last line in row 7.
    for (std::uint32_t row = 3; row < 10; ++row) {
      sheet.clear(row, line_column("Original workbook fingerprint"));
      sheet.clear(row, line_column("Continuation rows"));
    }
  };
  check_cases({
      {"another line ID", {}, [](PaperModel& p) { lines_sheet(p).set(4, line_column("Line ID"), text("line-x")); },
       lines, line_one},
      {"another amount", {}, [](PaperModel& p) { lines_sheet(p).set(4, line_column("Amount"), number(1)); }, lines,
       line_one},
      {"a line missing", {}, [](PaperModel& p) { lines_sheet(p).cells.erase(lines_sheet(p).cells.lower_bound({7, 0}), lines_sheet(p).cells.end()); },
       lines, "Underlying Lines row count does not match every source line behind the latest immutable selection."},
      {"another original workbook fingerprint",
       {},
       [](PaperModel& p) { lines_sheet(p).set(4, line_column("Original workbook fingerprint"), text("book-2")); },
       lines, line_one},
      {"continuation rows joined by comma and space",
       [](ExpectedSide& s) { s.underlying_lines[0].continuation_rows = {11, 12}; },
       [](PaperModel& p) { lines_sheet(p).set(4, line_column("Continuation rows"), text("11, 12")); },
       "", ""},
      {"continuation rows joined otherwise",
       [](ExpectedSide& s) { s.underlying_lines[0].continuation_rows = {11, 12}; },
       [](PaperModel& p) { lines_sheet(p).set(4, line_column("Continuation rows"), text("11,12")); },
       lines, line_one},
      {"one continuation row as a number",
       [](ExpectedSide& s) { s.underlying_lines[0].continuation_rows = {11}; },
       [](PaperModel& p) { lines_sheet(p).set(4, line_column("Continuation rows"), number(11)); },
       "", ""},
      {"without the last two headings", {}, drop_last_two, "", ""},
      {"without the last two headings, their values are not read",
       [](ExpectedSide& s) { s.underlying_lines[0].original_workbook_fingerprint = "book-9"; },
       drop_last_two, "", ""},
      {"CSV records in another member order",
       [](ExpectedSide& s) {
         s.underlying_lines[0].csv_records = json::Array{json::Object{{"line", 3u}, {"start", 10u}, {"end", 42u}}};
       },
       [](PaperModel& p) {
         // The fixture paper has no CSV column, so the case adds the heading before the value;
         // without it the headings would be refused.
         lines_sheet(p).set(3, line_column("CSV record line/byte spans"), text("CSV record line/byte spans"));
         // The cell is parsed as JSON and compared as a value, so the order of members within an
         // object does not matter.
         lines_sheet(p).set(4, line_column("CSV record line/byte spans"), text("[{\"end\":42,\"start\":10,\"line\":3}]"));
       },
       "", ""},
      {"CSV records with a float for an integer",
       [](ExpectedSide& s) { s.underlying_lines[0].csv_records = json::Array{json::Object{{"line", 3u}}}; },
       [](PaperModel& p) {
         lines_sheet(p).set(3, line_column("CSV record line/byte spans"), text("CSV record line/byte spans"));
         // Number kinds are kept apart: 3.0 does not match the integer 3, though the two are equal
         // in amount.
         lines_sheet(p).set(4, line_column("CSV record line/byte spans"), text("[{\"line\":3.0}]"));
       },
       lines, line_one},
      {"CSV records need their column",
       [](ExpectedSide& s) { s.underlying_lines[0].csv_records = json::Array{json::Object{{"line", 3u}}}; },
       {},
       structure, short_headings_csv},
      {"a line without CSV records under the CSV column must be blank",
       [](ExpectedSide& s) { s.underlying_lines[0].csv_records = json::Array{}; },
       [](PaperModel& p) {
         lines_sheet(p).set(3, line_column("CSV record line/byte spans"), text("CSV record line/byte spans"));
         lines_sheet(p).set(4, line_column("CSV record line/byte spans"), text("[]"));
         lines_sheet(p).set(5, line_column("CSV record line/byte spans"), text("[]"));
       },
       lines, "Underlying source-line evidence 'line-1-2' does not match the latest immutable run."},
  });
}

// The bytes fail before any sheet is looked at. Just the start of the message is pinned, as the
// rest gives the reader's own reason.
TEST(SelectionWorkbook, RefusesBytesThatAreNotAnXlsxWorkbook) {
  const std::vector<std::uint8_t> bytes = {'n', 'o', 't', ' ', 'a', ' ', 'b', 'o', 'o', 'k'};
  const auto checked = verify_selection_workbook(bytes, ExportExpectation{side_fixture("run-1", 1, 1)});
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().code, "AUDIT_EXPORT_XLSX_INVALID");
  EXPECT_TRUE(checked.error().message.starts_with("The supplied bytes are not a readable XLSX workbook: "))
      << checked.error().message;
}

// A paired workbook opens with an overview sheet, then holds five sheets per side under that
// side's label and three shared ones, 1 + 5 + 5 + 3 = 14 in all.
TEST(SelectionWorkbook, ChecksEachPairedSideUnderItsPrefix) {
  ExpectedSide dr = side_fixture("run-dr", 2, 1);
  dr.label = "DR";
  ExpectedSide cr = side_fixture("run-cr", 1, 2);
  cr.label = "CR";
  const ExportExpectation paired{std::vector<ExpectedSide>{dr, cr}};
  const PaperModel paper = paper_for(paired);
  EXPECT_EQ(paper.sheets[1].name, "DR \u2014 Selection Memo");
  const auto good = verify_selection_workbook(write_paper(paper), paired);
  EXPECT_TRUE(good) << good.error().message;

  PaperModel changed = paper;
  // Row 5 is the second line of the single CR item. The second side is proved as well as the
  // first, and the message names the line without the side's label.
  changed.sheet("CR \u2014 Underlying Lines").set(5, line_column("Line ID"), text("line-x"));
  const auto bad_line = verify_selection_workbook(write_paper(changed), paired);
  ASSERT_FALSE(bad_line);
  EXPECT_EQ(bad_line.error().message,
            "Underlying source-line evidence 'line-1-2' does not match the latest immutable run.");

  // A well-formed paper for DR alone is refused against a paired expectation: the number of sides
  // expected decides which sheet list applies, not what the workbook looks like.
  PaperModel unpaired_sheets = paper_for(ExportExpectation{dr});
  const auto wrong_list = verify_selection_workbook(write_paper(unpaired_sheets), paired);
  ASSERT_FALSE(wrong_list);
  EXPECT_EQ(wrong_list.error().code, structure);
  EXPECT_EQ(wrong_list.error().message,
            "The paired-run workbook must contain exactly these sheets in the approved order: Paired Run Overview, "
            "DR \u2014 Selection Memo, DR \u2014 Population Summary, DR \u2014 Selected Items, DR \u2014 "
            "Underlying Lines, DR \u2014 Risk Rules and Matches, CR \u2014 Selection Memo, CR \u2014 Population "
            "Summary, CR \u2014 Selected Items, CR \u2014 Underlying Lines, CR \u2014 Risk Rules and Matches, "
            "Mapping and Import Issues, Exclusions and Blocked Rows, Selection Run Audit Trail.");

  // The paper is the good one, so the refusal comes from the expectation itself: without a side
  // there is nothing to prove it against.
  const auto none = verify_selection_workbook(write_paper(paper), ExportExpectation{std::vector<ExpectedSide>{}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), CommandError("LEGACY_SOURCE_INVALID", "An export needs at least one frozen side."));

  ExpectedSide legacy_cr = cr;
  // Now CR has a legacy population and DR has none. Both sides must agree on this, and the whole
  // pair is refused even though the paper has not changed.
  legacy_cr.legacy_population = core::LegacyPopulation{};
  const auto differs = verify_selection_workbook(write_paper(paper), ExportExpectation{std::vector<ExpectedSide>{dr, legacy_cr}});
  ASSERT_FALSE(differs);
  EXPECT_EQ(differs.error(), CommandError("LEGACY_SOURCE_INVALID", "Paired native source evidence differs."));
}

// The cells are written and read back through a real workbook, so the helpers are tried on what
// the reader returns, not on hand-made values.
TEST(SelectionWorkbookCells, ReadTextsAndCountsByKind) {
  PaperModel paper;
  SheetModel sheet{"Cells", {}};
  sheet.set(0, 0, number(12.0));
  sheet.set(0, 1, number(0.1));
  sheet.set(0, 2, number(-1234.5));
  sheet.set(0, 3, text("+12"));
  sheet.set(0, 4, text("12.5"));
  sheet.set(0, 5, DateCell{2025, 2, 28});
  // Large enough that common number formatting would switch to an exponent; the text must show all
  // 22 digits.
  sheet.set(0, 6, number(1e21));
  // This is 2 to the power of 64, one more than an unsigned 64-bit integer can hold. It must give
  // no count rather than wrap round to 0.
  sheet.set(0, 7, text("18446744073709551616"));
  paper.sheets.push_back(sheet);
  const auto bytes = write_paper(paper);
  auto book = import::workbook::read_workbook(bytes, sample_planning::workbook::source_limits);
  ASSERT_TRUE(book) << book.error().description;
  const auto& s = book->sheets()[0];
  const auto at = [&](std::uint16_t column) { return s.find(0, column); };
  EXPECT_EQ(cell_text(at(0)), "12");
  EXPECT_EQ(cell_text(at(1)), "0.1");
  EXPECT_EQ(cell_text(at(2)), "-1234.5");
  EXPECT_EQ(cell_text(at(3)), "+12");
  // A date has no text of its own here, the same answer as for an absent cell, so callers must
  // treat dates separately.
  EXPECT_EQ(cell_text(at(5)), std::nullopt);
  EXPECT_EQ(cell_text(at(6)), "1000000000000000000000");
  EXPECT_EQ(cell_text(std::nullopt), std::nullopt);
  EXPECT_EQ(cell_count(at(0)), 12u);
  EXPECT_EQ(cell_count(at(3)), 12u);
  EXPECT_EQ(cell_count(at(4)), std::nullopt);
  // A negative number with a fraction is no count; it is neither rounded nor stripped of its sign.
  EXPECT_EQ(cell_count(at(2)), std::nullopt);
  EXPECT_EQ(cell_count(at(5)), std::nullopt);
  EXPECT_EQ(cell_count(at(7)), std::nullopt);

  EXPECT_EQ(escaped_cell_text("=x"), "'=x");
  // Leading white space is looked through to find the minus sign, but the apostrophe goes before
  // the tab and nothing is removed.
  EXPECT_EQ(escaped_cell_text("\t-5"), "'\t-5");
  // The byte order mark is skipped like a space when looking for the first telling character, so
  // the plus sign behind it is still escaped.
  EXPECT_EQ(escaped_cell_text("\xEF\xBB\xBF+5"), "'\xEF\xBB\xBF+5");
  // Only the first character after leading spaces counts, so an equals sign further in leaves the
  // text as it is.
  EXPECT_EQ(escaped_cell_text("a=b"), "a=b");
  EXPECT_EQ(escaped_cell_text("\xC2\x85=x"), "\xC2\x85=x");  // NEL is not among the spaces
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::selection_workbook
