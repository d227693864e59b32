/*
 * Tests the checks on a column mapping and the recognition of sheets with totals per account.
 * Mappings and sheets come from the shared fixtures, and the exact messages are compared, so
 * wording and order are both part of what is fixed. The cases mostly start from a sound mapping or
 * sheet and spoil it in one respect, so that a failure points to one rule. The last test covers
 * the picking of cells under a column shift.
 */
#include "ledvik/ledger_source/mapping/layout_checks.hpp"

#include <gtest/gtest.h>

#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::layout;
using testing::sheet_of;
using R = AssignmentRole;
using Messages = std::vector<std::string>;

TEST(LayoutChecks, RoleUniquenessAndStillNeeded) {
  struct Case {
    std::string name;
    LayoutMapping mapping;
    Messages expected;
  };
  // The complete layout expects no messages, so the fixture must supply a valid year end itself.
  // Column index 3 is reported as 4, and giving it the ignore role the second time still counts as
  // a clash. The empty mapping shows the order: date, amount, account.
  const std::vector<Case> table = {
      {"complete flat layout", layout("GL", 1, LayoutKind::flat, {{0, R::date}, {1, R::accountCode}, {2, R::debit}}), {}},
      {"one column twice",
       layout("GL", 1, LayoutKind::flat, {{0, R::date}, {1, R::accountCode}, {3, R::debit}, {3, R::ignore}}),
       {"Choose one role for physical column 4"}},
      {"two credit columns",
       layout("GL", 1, LayoutKind::flat, {{0, R::date}, {1, R::accountName}, {2, R::credit}, {3, R::credit}}),
       {"Choose one Credit column"}},
      {"two date columns", layout("GL", 1, LayoutKind::flat, {{0, R::date}, {1, R::date}, {2, R::accountCode}, {3, R::debit}}),
       {"Choose one date column; document and posting dates have different meanings"}},
      {"flat without an account", layout("GL", 1, LayoutKind::flat, {{0, R::date}, {2, R::signedAmount}}),
       {"Account code or Account name"}},
      {"sectioned without an account", layout("GL", 1, LayoutKind::sectionedByAccount, {{0, R::date}, {2, R::debit}}), {}},
      {"nothing at all", layout("GL", 1, LayoutKind::flat, {}), {"Date", "Debit or Credit", "Account code or Account name"}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(list_still_needed_roles(c.mapping), c.expected);
  }
  // A year end is still needed until it is a day of the calendar.
  for (auto [year_end, needed] : std::vector<std::pair<std::string, bool>>{
           {"  ", true}, {"2026-06-31", true}, {"2025-02-29", true}, {"2026-13-01", true}, {"30/06/2026", true},
           {"2026-6-30", true}, {"2024-02-29", false}, {"2026-06-30", false}}) {
    SCOPED_TRACE(year_end);
    // The mapping is otherwise complete, so the year end alone decides the outcome. 2024-02-29
    // passes as a leap day while 2025-02-29 does not, and "2026-6-30" fails for want of two-digit
    // months.
    LayoutMapping m = layout("GL", 1, LayoutKind::flat, {{0, R::date}, {1, R::accountCode}, {2, R::debit}});
    m.year_end = year_end;
    EXPECT_EQ(list_still_needed_roles(m), needed ? Messages{"Year end"} : Messages{});
  }
}

TEST(LayoutChecks, HeaderRowAndPhysicalWidth) {
  // Row 1 exists but holds only white space, and row 2 has seven cells, which makes the width 7
  // and the last usable index 6.
  const SourceSheet sheet = sheet_of("GL", {{"", " ", ""}, {"Date", "Account", "Debit", "Credit", "Memo", "x", "y"}});
  struct Case {
    std::string name;
    std::uint32_t header_row;
    ColumnAssignment extra;
    Messages expected;
  };
  // Index 6 is the last column and 7 the first one beyond it. A blank header row and a row that
  // does not exist get the same message, and an ignored column may lie outside the sheet.
  const std::vector<Case> table = {
      {"sound", 2, {6, R::description}, {}},
      {"blank header row", 1, {6, R::description}, {"Choose an existing nonempty physical header row"}},
      {"missing header row", 9, {6, R::description}, {"Choose an existing nonempty physical header row"}},
      {"beyond the width", 2, {7, R::description}, {"Selected role columns must exist in the source sheet's physical width"}},
      {"ignored beyond the width", 2, {7, R::ignore}, {}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // The date column is valid in each case, so only the header row and the extra assignment can
    // cause a message.
    LayoutMapping mapping = layout("GL", c.header_row, LayoutKind::flat, {{0, R::date}, c.extra});
    EXPECT_EQ(check_header_and_width(sheet, mapping), c.expected);
  }
}

TEST(LayoutChecks, SummaryAccountTotals) {
  const std::vector<std::string> header = {"Account Code", "Account Name", "Reporting Period", "Debit Total",
                                           "Credit Total"};
  // The title is row 1 and the header row 2. The blank row 4 must be skipped without ending the
  // table, and row 5 has a name but no code and a credit in brackets.
  const SourceSheet summary = sheet_of("S", {{"Trial summary", "", "", "", ""},
                                             header,
                                             {"1000", "Bank", "2024-02", "100.00", "0.00"},
                                             {"", "", "", "", ""},
                                             {"", "Sales", "2024-02", "0", "(250.00)"}});
  auto recognised = recognise_summary_totals(summary);
  ASSERT_TRUE(recognised);
  EXPECT_EQ(recognised->header_row, 2u);
  // These are physical row numbers, so the blank row shows as the gap between 3 and 5.
  EXPECT_EQ(recognised->summary_rows, (std::vector<std::uint32_t>{3, 5}));

  // The caption stands below the header and differs in case from the listed "Posting Date", yet
  // still rejects the sheet. That scan runs before any data row is examined.
  const SourceSheet with_dates = sheet_of("S", {header, {"1000", "Bank", "2024-02", "100.00", "0.00"},
                                                {"Posting date", "", "", "", ""}});
  EXPECT_FALSE(recognise_summary_totals(with_dates));
  // The formula's value, 2, would read as money, so the refusal is due to the cell being a
  // formula.
  const SourceSheet formula = sheet_of("S", {header, {"1000", "Bank", "2024-02", "=1+1|2", "0.00"}});
  EXPECT_FALSE(recognise_summary_totals(formula));
  // The sixth cell lies outside the five recognised columns. Without it the row would be accepted.
  const SourceSheet outside = sheet_of("S", {header, {"1000", "Bank", "2024-02", "1", "0", "memo"}});
  EXPECT_FALSE(recognise_summary_totals(outside));
  // A header with no data row beneath it is not a totals sheet.
  const SourceSheet header_only = sheet_of("S", {header});
  EXPECT_FALSE(recognise_summary_totals(header_only));
}

TEST(LayoutChecks, SelectMappedCellsSkipsColumnsBeyondTheRow) {
  const SourceSheet sheet = sheet_of("GL", {{"a", "b", "c", "d"}});
  // With a shift of 1, column 3 becomes 4 and falls outside the four cells, 0 becomes 1 ("b") and
  // 2 becomes 3 ("d"). The dropped column came first in the list, so the results close up from
  // index 0.
  auto cells = select_mapped_cells(sheet.row(0), {3, 0, 2}, 1);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].text, "b");
  EXPECT_EQ(cells[1].text, "d");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
