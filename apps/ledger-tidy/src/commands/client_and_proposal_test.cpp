/*
 * Checks the client watch, the proposed workbook layout, and the row windows, preview copies and
 * review pages that are cut from a source sheet. Sheets are built in memory with known row
 * numbers, so each expected number can be worked out from the loop or list that filled the sheet.
 * The proposal tests replace two of the source services with small lambdas, which leaves the
 * choice between sheets as the thing tested. Only the watch test uses the disk, and it also sets
 * the process-wide launch client.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "client_folder/client_folder.hpp"
#include "commands/source_commands.hpp"
#include "commands/layout_commands.hpp"
#include "commands/workbook_proposal.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

namespace fs = std::filesystem;

// The steps share one watch and one file, so their order matters: each answer depends on the
// baseline client and on what was announced before. Acme is the baseline at first, and Beta
// becomes it once adopted.
TEST(LauncherClientWatch, AnnouncesEachNewClientOnce) {
  const fs::path root = fs::path(::testing::TempDir()) / "ledger-tidy-watch";
  fs::create_directories(root);
  const fs::path file = root / "current-client.json";
  fs::remove(file);
  core::set_launch_override({"Acme", "2025-02-28"});
  LauncherClientWatch watch([&]() -> std::optional<fs::path> { return root; });
  auto record = [&](const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the file's time is moved on.
    std::ofstream(file, std::ios::trunc) << text;
    // A new size or time each step, so the watch reads the file again.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(1));
  };
  const ClientPair beta{"Beta", "2025-06-30"};
  EXPECT_EQ(watch.changed(), std::nullopt);  // no file yet
  record(R"({"clientName":"Beta","yearEnd":"2025-06-30","extra":1})");
  EXPECT_EQ(watch.changed(), beta);
  EXPECT_EQ(watch.changed(), std::nullopt);  // unchanged stamp
  // The added space changes the file but not the client, which shows that announcements are
  // tracked by client and not only by file stamp.
  record(R"({"clientName":"Beta","yearEnd":"2025-06-30"} )");
  EXPECT_EQ(watch.changed(), std::nullopt);  // announced already
  record(R"({"clientName":"","yearEnd":""})");
  EXPECT_EQ(watch.changed(), std::nullopt);
  record(R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_EQ(watch.changed(), std::nullopt);  // the baseline clears the announcement
  // Beta can be announced a second time because the return to Acme in the step before cleared the
  // first announcement.
  record(R"({"clientName":"Beta","yearEnd":"2025-06-30"})");
  EXPECT_EQ(watch.changed(), beta);
  // The same member name twice makes the record unreadable, even though both values agree.
  record(R"({"clientName":"Beta","clientName":"Beta","yearEnd":"2025-06-30"})");
  EXPECT_EQ(watch.changed(), std::nullopt);  // unreadable
  // The spaces around the name are trimmed on adoption, so the launch client reads back as "Beta".
  adopt_launcher_client(watch, "  Beta ", "2025-06-30");
  EXPECT_EQ(core::launch_engagement_client(), "Beta");
  record(R"({"clientName":"beta","yearEnd":"2025-06-30"})");
  EXPECT_EQ(watch.changed(), (ClientPair{"beta", "2025-06-30"}));  // letter case counts
  fs::remove(file);
  EXPECT_EQ(watch.changed(), std::nullopt);
  fs::remove_all(root);
}

// Numbers the rows without gaps from first_number, so with the default the row at index 0 is row
// 1. Tests that need gaps build their sheet by hand.
SourceSheet sheet_of(const std::string& name, const std::vector<std::vector<std::string>>& rows,
                     std::uint32_t first_number = 1) {
  SourceSheet sheet(name, SourceSheetVisibility::visible);
  std::uint32_t number = first_number;
  for (const auto& cells : rows) {
    sheet.begin_row(number++);
    for (const std::string& text : cells) sheet.add_cell(text);
  }
  return sheet;
}

// The shift says how many cells at the start of a row count as leading. With shift 2 the value at
// index 1 is among them; with shift 0 nothing is, so the same ten rows give false.
TEST(WorkbookProposal, LeadingAccountNeedsLongRunsOfOneValue) {
  struct Case {
    std::vector<std::string> leading;
    std::uint32_t shift;
    bool expected;
  };
  const std::vector<std::string> runs = {"1000", "1000", "1000", "1000", "1000", "2000", "2000", "2000", "2000", "2000"};
  const std::vector<std::string> every = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
  const Case cases[] = {
      {runs, 2, true},                                           // 10 rows, 2 changes
      {runs, 0, false},                                          // no leading cells
      {every, 2, false},                                         // a change on every row
      {{"1000", "1000", "1000", "1000", "1000", "1000", "1000"}, 2, false},  // only 7 rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leading.size());
    std::vector<std::vector<std::string>> rows;
    for (const std::string& v : c.leading) rows.push_back({"", v, "2025-01-01", "1.00"});
    // Inserting at position 3 needs at least three rows before it; the shortest case has seven.
    rows.insert(rows.begin() + 3, {"", " ", ""});  // blank rows are not counted
    EXPECT_EQ(leading_is_account(sheet_of("More", rows), c.shift), c.expected);
  }
}

TEST(WorkbookProposal, ChoosesOneQualifyingSheetAndFallsBackForCsv) {
  SourceServices services = program_source_services();
  // Only sheets whose name starts with "Ledger" get columns here and so qualify as the main sheet.
  // "General Ledger" does not, so the roles found in the CSV cases below come from the fallback.
  services.suggest_layout = [](const OpenedSource&, const SourceSheet& sheet, const std::optional<std::string>&) {
    LayoutMapping m = empty_layout(sheet.name());
    if (sheet.name().starts_with("Ledger")) m.columns = {{0, AssignmentRole::date}, {1, AssignmentRole::debit}};
    return m;
  };
  // Without a shift a sheet cannot be joined to the main one; a shift of 2 is what turns up in the
  // included sheet below.
  services.continuation_column_shift = [](const SourceSheet&, const LayoutMapping&,
                                          const SourceSheet& other) -> std::optional<std::uint32_t> {
    if (other.name() == "Refused") return std::nullopt;
    return 2;
  };
  OpenedSource book;
  book.file_name = "book.xlsx";
  book.sheets.push_back(SourceSheet("Cover", SourceSheetVisibility::hidden));
  book.sheets.push_back(sheet_of("Ledger", {{"Date", "Debit"}, {"2025-01-01", "1"}}));
  book.sheets.push_back(sheet_of("More", {{"x", "y", "2025-01-02", "2"}}));
  LayoutMapping proposal = propose_workbook_layout(services, book, std::nullopt);
  EXPECT_EQ(proposal.sheet_name, "Ledger");
  ASSERT_EQ(proposal.included_sheets.size(), 1u);
  EXPECT_EQ(proposal.included_sheets[0], (IncludedSheet{"More", 2, false}));

  // One sheet with rows that cannot be joined empties the whole proposal, instead of being left
  // out of it.
  book.sheets.push_back(sheet_of("Refused", {{"z"}}));
  EXPECT_EQ(propose_workbook_layout(services, book, std::nullopt), empty_layout(""));
  // Two sheets now qualify, and the proposal is empty rather than a pick of the first.
  book.sheets.back() = sheet_of("Ledger two", {{"Date", "Debit"}});
  EXPECT_EQ(propose_workbook_layout(services, book, std::nullopt), empty_layout(""));

  struct Csv {
    std::vector<std::string> header;
    std::vector<AssignmentRole> roles;  // empty: no fallback
  };
  // Headers match whatever their letter case and outer spaces. A heading that occurs twice is
  // ambiguous, so the last two cases expect no columns.
  const Csv csvs[] = {
      {{"Date", "NET AMOUNT (DEBIT POSITIVE)"}, {AssignmentRole::date, AssignmentRole::signedAmount}},
      {{" Amount ", "D/C"}, {AssignmentRole::amountMagnitude, AssignmentRole::sideIndicator}},
      {{"Amount", "Amount", "D/C"}, {}},
      {{"Net Amount (debit positive)", "Net Amount (debit positive)"}, {}},
  };
  for (const Csv& c : csvs) {
    SCOPED_TRACE(c.header.front());
    OpenedSource csv;
    csv.file_name = "gl.CSV";
    csv.sheets.push_back(sheet_of("General Ledger", {c.header}));
    LayoutMapping m = propose_workbook_layout(services, csv, std::nullopt);
    std::vector<AssignmentRole> roles;
    for (const ColumnAssignment& a : m.columns) roles.push_back(a.role);
    EXPECT_EQ(roles, c.roles);
    csv.file_name = "gl.xlsx";  // a workbook gets no fallback
    EXPECT_TRUE(propose_workbook_layout(services, csv, std::nullopt).columns.empty());
  }
}

// The window is measured in row numbers. For the odd rows with anchor 30 it runs from 21 to 39 and
// holds (39 - 21) / 2 + 1 = 10 rows, while the unbroken sheet gives 5 to 24, which is 20 rows.
TEST(SourceWindow, CountsRowNumbersNotHeldRows) {
  struct Case {
    std::vector<std::uint32_t> numbers;
    std::uint32_t anchor;
    std::uint32_t first, last;
    std::size_t count;
  };
  std::vector<std::uint32_t> odd, from_five, ten;
  for (std::uint32_t n = 1; n <= 39; n += 2) odd.push_back(n);
  for (std::uint32_t n = 5; n <= 60; ++n) from_five.push_back(n);
  for (std::uint32_t n = 1; n <= 10; ++n) ten.push_back(n);
  const Case cases[] = {
      {odd, 30, 21, 39, 10}, {from_five, 1, 5, 24, 20}, {ten, 7, 1, 10, 10}, {ten, 0, 1, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor);
    SourceSheet sheet("S", SourceSheetVisibility::visible);
    for (std::uint32_t n : c.numbers) {
      sheet.begin_row(n);
      sheet.add_cell("x");
      // Only the last row has 1 + 6 = 7 cells. In the sheet from 5 to 60 that row lies outside the
      // window, so the expected 7 columns are those of the whole sheet.
      if (n == c.numbers.back()) sheet.add_empty_cells(6);
    }
    std::optional<SheetPreview> window = source_window({sheet}, "S", c.anchor);
    ASSERT_TRUE(window);
    ASSERT_EQ(window->rows.size(), c.count);
    EXPECT_EQ(window->rows.front().number, c.first);
    EXPECT_EQ(window->rows.back().number, c.last);
    EXPECT_EQ(window->column_count, 7u);
  }
  std::optional<SheetPreview> empty = source_window({SourceSheet("E", SourceSheetVisibility::visible)}, "E", 3);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->rows.empty());
  EXPECT_EQ(empty->column_count, 0u);
  // An empty sheet gives a window without rows, but an unknown name gives none at all, and "e"
  // does not match "E".
  EXPECT_FALSE(source_window({SourceSheet("E", SourceSheetVisibility::visible)}, "e", 3));
}

TEST(PreviewCopy, KeepsTheFirst80RowsAndTheWidenedHeaderRow) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 500; ++i) rows.push_back({std::to_string(i)});
  // Index 300 is row 301, which the copy leaves out. Its width of five survives only because the
  // header row is widened to it.
  rows[300] = {"a", "b", "c", "d", "e"};  // the widest row
  OpenedSource book;
  book.sheets.push_back(sheet_of("Other", {{"x"}}));
  book.sheets.push_back(sheet_of("GL", rows));
  for (std::uint32_t header : {200u, 30u}) {
    SCOPED_TRACE(header);
    LayoutMapping mapping = empty_layout("GL");
    mapping.header_row = header;
    OpenedSource copy = preview_copy(book, mapping);
    // Sheets other than the mapped one keep their place but lose their rows, so sheet indexes stay
    // the same in the copy.
    EXPECT_TRUE(copy.sheets[0].empty());
    const SourceSheet& gl = copy.sheets[1];
    ASSERT_EQ(gl.row_count(), 80u);
    // Header 200 lies past the limit and takes the last place, after rows 1 to 79. Header 30 is
    // already among rows 1 to 80 and stays at index 29.
    const std::size_t header_index = header == 200 ? 79 : header - 1;
    EXPECT_EQ(gl.row(header_index).number(), header);
    EXPECT_EQ(gl.row(header_index).size(), 5u);
    EXPECT_EQ(gl.row(78).number(), 79u);
  }
}

TEST(ReviewPage, WalksOwningRowsAndTheirContinuations) {
  std::vector<std::vector<std::string>> cells;
  for (int i = 1; i <= 100; ++i) cells.push_back({"r" + std::to_string(i)});
  const SourceSheet sheet = sheet_of("GL", cells);
  std::vector<ClassifiedRow> rows;
  auto add = [&](std::uint32_t number, RowFate fate, std::vector<std::uint32_t> continuation = {}) {
    ClassifiedRow row = new_classified_row(make_source_identity("f", "GL", number), fate, "1", "A", false);
    row.identity.continuation_rows = std::move(continuation);
    // A filled debit makes it visible that the page blanks it for continuation rows.
    row.debit = "5";
    rows.push_back(std::move(row));
  };
  add(2, RowFate::blocked);
  add(3, RowFate::keep);
  add(5, RowFate::blocked, {6, 7});
  add(9, RowFate::discardTitle);
  add(10, RowFate::blocked);
  // Rows 2, 5 and 10 are blocked and row 5 brings 6 and 7 along, so the total is 5. Row 3 is kept
  // and belongs to neither kind.
  SourceRowPage page = review_page(&sheet, rows, ReviewKind::blocked, 0);
  EXPECT_EQ(page.total, 5u);
  std::vector<std::uint32_t> numbers;
  for (const SourceRowEntry& e : page.rows) numbers.push_back(e.source_row.number);
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{2, 5, 6, 7, 10}));
  // Index 2 is sheet row 6. It carries the identity of its owner, row 5, and the owner's count of
  // 2, but neither the continuation list nor the amount.
  EXPECT_EQ(page.rows[2].row.identity.original_row_number, 5u);
  EXPECT_EQ(page.rows[2].continuation_count, 2u);
  EXPECT_TRUE(page.rows[2].row.identity.continuation_rows.empty());
  EXPECT_EQ(page.rows[2].row.debit, "");

  // The offset counts entries, continuations included: skipping 2, 5 and 6 starts this page at row
  // 7, in the middle of a group.
  page = review_page(&sheet, rows, ReviewKind::blocked, 3);
  EXPECT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[0].source_row.number, 7u);
  // Row 9 is the only excluded row, so an offset of 500 is brought down to the total of 1 and the
  // page is empty.
  page = review_page(&sheet, rows, ReviewKind::excluded, 500);
  EXPECT_EQ(page.offset, 1u);
  EXPECT_EQ(page.total, 1u);
  EXPECT_TRUE(page.rows.empty());

  rows.clear();
  for (std::uint32_t n = 1; n <= 95; ++n) add(n, RowFate::blocked);
  // A page holds at most 40 entries: offset 40 gives rows 41 to 80, and offset 90 leaves 95 - 90 =
  // 5.
  page = review_page(&sheet, rows, ReviewKind::blocked, 40);
  ASSERT_EQ(page.rows.size(), 40u);
  EXPECT_EQ(page.rows.front().source_row.number, 41u);
  EXPECT_EQ(page.rows.back().source_row.number, 80u);
  EXPECT_EQ(review_page(&sheet, rows, ReviewKind::blocked, 90).rows.size(), 5u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
