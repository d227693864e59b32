/*
 * Checks the sheet reader on small grids of text, first its heading row, identity columns, pairs
 * and conflicts, and then the dating step that works on top of it with a given year end. The
 * helper grid turns rows of strings into positioned cells, so a column number expected in a test
 * is the position of the text in its row. Dating cases share one table and one loop. The last
 * tests compare dated with undated results and pass dated measures on to the selection helper.
 */
#include <gtest/gtest.h>

#include "ledvik/import/measures/measure_dating.hpp"
#include "ledvik/import/measures/sheet_measure_evidence.hpp"

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

// Cells from rows of texts: row numbers from `first_row`, columns from 1;
// empty texts are left out, as a sheet reader leaves out empty cells.
std::vector<ObservedCell> grid(std::vector<std::vector<std::string>> rows, std::uint32_t first_row = 1) {
  // The position is taken from the full row before empties are dropped: {"", "Code"} yields one
  // cell in column 2. No cell gets a native date, so these tests exercise dates written as text.
  std::vector<ObservedCell> out;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      if (rows[r][c].empty()) continue;
      out.push_back({static_cast<std::uint32_t>(first_row + r), static_cast<std::uint32_t>(c + 1), rows[r][c],
                     std::nullopt});
    }
  }
  return out;
}

// Lets a test compare the number, order and names of the measures in a single assertion.
std::vector<std::string> ids(const SheetMeasureEvidence& e) {
  std::vector<std::string> out;
  for (const auto& m : e.measures) out.push_back(m.id);
  return out;
}

TEST(SheetMeasureEvidence, HeadingRowAndIdentityColumns) {
  // No code heading: no heading row, no measures.
  auto e = build_sheet_measure_evidence("TB", grid({{"Name", "Balance"}, {"Bank", "10"}}));
  EXPECT_FALSE(e.header_row);
  EXPECT_TRUE(e.measures.empty());

  // Two rows of equal score: the upper one wins.
  e = build_sheet_measure_evidence("TB", grid({{"Code", "Balance"}, {"Code", "Balance"}}));
  EXPECT_EQ(e.header_row, 1U);

  struct Case {
    std::vector<std::string> headings;
    std::optional<std::uint32_t> code;
    std::optional<std::uint32_t> name;
    std::optional<std::string> layout;
  };
  // The cases cover "Account" in both roles, as the name beside "Code" and as the code beside
  // "Description". A combined heading counts only when it stands alone: with a separate "Account",
  // or with a second combined heading, neither column is set.
  const std::vector<Case> cases = {
      {{"Code", "Account", "Debit", "Credit"}, 1, 2, std::nullopt},
      {{"Account", "Description", "Balance"}, 1, 2, std::nullopt},
      {{"Account/Name", "Account", "Balance"}, std::nullopt, std::nullopt, std::nullopt},
      {{"Account/Name", "Balance"}, 1, std::nullopt, "combined"},
      {{"Code Name", "Code Description", "Balance"}, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headings.front() + " " + c.headings[1]);
    e = build_sheet_measure_evidence("TB", grid({c.headings}));
    EXPECT_EQ(e.header_row, 1U);
    EXPECT_EQ(e.code_column, c.code);
    EXPECT_EQ(e.name_column, c.name);
    EXPECT_EQ(e.identity_layout, c.layout);
  }
}

// The code stands in column 2, so column 3 is the candidate for names. "Bank" and "Debtors" are
// the two worded cells that the inference needs.
TEST(SheetMeasureEvidence, NameColumnInferredFromTheRowsBelow) {
  auto e = build_sheet_measure_evidence(
      "TB", grid({{"", "Code", "", "Balance"}, {"", "1000", "Bank", "10"}, {"", "2000", "Debtors", "20"}}));
  EXPECT_EQ(e.code_column, 2U);
  EXPECT_EQ(e.name_column, 3U);
  EXPECT_TRUE(e.name_column_inferred);

  // "1,000.00" has no letter, which leaves "Bank" as the only worded cell, one short of the two
  // required.
  e = build_sheet_measure_evidence("TB", grid({{"", "Code", "", "Balance"}, {"", "1000", "Bank", "10"},
                                               {"", "2000", "1,000.00", "20"}}));
  EXPECT_EQ(e.name_column, std::nullopt);
  EXPECT_FALSE(e.name_column_inferred);
}

TEST(SheetMeasureEvidence, DebitCreditPairs) {
  // A parent heading written only above the debit column applies to the pair.
  auto e = build_sheet_measure_evidence(
      "TB", grid({{"", "", "Closing balance", ""}, {"Code", "Name", "Debit", "Credit"}, {"1000", "Bank", "100", ""}}));
  ASSERT_EQ(e.measures.size(), 1U);
  const Measure& pair = e.measures[0];
  // The heading row is 2 because the parent heading takes row 1; the columns are those of Debit
  // and Credit.
  EXPECT_EQ(pair.id, "v1:TB:2:3,4");
  EXPECT_EQ(pair.columns, (std::vector<std::uint32_t>{3, 4}));
  EXPECT_EQ(pair.representation, "debitCredit");
  EXPECT_EQ(pair.role, "closing");
  // Only the debit stack has a cell above the heading row, and that difference sets the flag.
  EXPECT_TRUE(pair.inferred_parent_scope);
  EXPECT_TRUE(pair.conflicts.empty());

  // Signed figures under Debit and Credit: the pair and its two readings.
  e = build_sheet_measure_evidence(
      "TB", grid({{"Code", "Name", "Debit", "Credit"}, {"1000", "Bank", "-100", "100"}}));
  // The order matters to the assertions below: the pair in conflict comes first, then the reading
  // with both sides, then the debit column alone.
  EXPECT_EQ(ids(e), (std::vector<std::string>{"v1:TB:1:3,4", "v1:TB:1:3,4:originalSides", "v1:TB:1:3,4:signedDebit"}));
  EXPECT_EQ(e.measures[0].conflicts, (std::vector<std::string>{"SIGNED_DEBIT_AND_CREDIT"}));
  // The copies lose the conflict that the first entry keeps.
  EXPECT_TRUE(e.measures[1].conflicts.empty());
  EXPECT_EQ(e.measures[1].interpretation, "originalSides");
  EXPECT_EQ(e.measures[2].interpretation, "signedDebit");
  EXPECT_EQ(e.measures[2].columns, (std::vector<std::uint32_t>{3}));
  // The credit column is no longer among the measure's columns but remains known as the echo.
  EXPECT_EQ(e.measures[2].echo_column, 4U);
  EXPECT_EQ(e.measures[2].representation, "signed");

  // A debit heading whose right neighbour is no credit heading stands alone.
  e = build_sheet_measure_evidence("TB", grid({{"Code", "Debit", "Balance"}}));
  // Stops the test here if the count is wrong, so the index below cannot run past the end.
  ASSERT_EQ(e.measures.size(), 2U);
  EXPECT_EQ(e.measures[0].conflicts, (std::vector<std::string>{"UNPAIRED_SIDE"}));

  // Sides of different years are not one pair.
  e = build_sheet_measure_evidence("TB", grid({{"", "2024", "2023"}, {"Code", "Debit", "Credit"}}));
  ASSERT_EQ(e.measures.size(), 2U);
  // With years 2024 and 2023 above them, each side becomes a measure of its own.
  EXPECT_EQ(e.measures[0].representation, "signed");
}

// Neither side carries a date or a closing word, so both the role and the date come from the
// sentence in row 1. It is the only "as at" date on the sheet, which is the condition for using
// it.
TEST(SheetMeasureEvidence, AsAtDateDatesAnUndatedPair) {
  auto e = build_sheet_measure_evidence(
      "TB", grid({{"Balances as at 29 February 2024", "", ""}, {"Code", "Debit", "Credit"}}));
  ASSERT_EQ(e.measures.size(), 1U);
  EXPECT_EQ(e.measures[0].role, "closing");
  EXPECT_EQ(e.measures[0].as_of, "2024-02-29");
}

// The same headings would be found higher up; here they start in row 61, one past the last row
// searched.
TEST(SheetMeasureEvidence, HeadingRowBeyondRowSixtyIsNeverFound) {
  auto e = build_sheet_measure_evidence("TB", grid({{"Code", "Name", "Balance"}}, 61));
  EXPECT_FALSE(e.header_row);
}

// The vectors as_of and roles run in parallel, one entry per expected measure, and must have equal
// length because the loop indexes both by the same counter. An unset first_basis means the basis
// is not checked, not that it must be empty.
struct DatingCase {
  std::string name;
  std::vector<std::vector<std::string>> rows;
  std::string sheet;
  std::vector<std::optional<std::string>> as_of;  // per measure
  std::vector<std::string> roles;
  std::optional<std::string> first_basis = std::nullopt;
};

TEST(SheetDating, YearEndAndPriorYearEnd) {
  // All cases use the year end 2024-02-29, with 2023-02-28 expected as the prior one, so the last
  // day of February moves with the leap year. "Feb 2023" thus becomes the comparative while "Mar
  // 2023" fits neither date. A range from 01/03/2023 to 29/02/2024 spans twelve months and gives a
  // date; one starting on 01/04/2023 spans eleven and does not. A title can date a single undated
  // column, but not two.
  const std::vector<DatingCase> cases = {
      {"years in headings", {{"Code", "Closing 2024", "2023"}}, "TB", {"2024-02-29", "2023-02-28"},
       {"closing", "comparative"}, "heading \"Closing 2024\""},
      {"month of the prior year end", {{"Code", "Feb 2023", "Mar 2023"}}, "TB", {"2023-02-28", std::nullopt},
       {"comparative", "unknown"}},
      {"a year matching neither", {{"Code", "2022"}}, "TB", {std::nullopt}, {"unknown"}},
      {"two years in one stack", {{"", "2023"}, {"Code", "2024"}}, "TB", {std::nullopt}, {"unknown"}},
      {"ambiguous date", {{"Code", "Balance 31/03/24"}}, "TB", {std::nullopt}, {"unknown"}},
      {"opening never dated from its years", {{"Code", "Opening 2023"}}, "TB", {std::nullopt}, {"opening"}},
      {"own twelve-month range", {{"Code", "Balance 01/03/2023..29/02/2024"}}, "TB", {"2024-02-29"}, {"closing"},
       "balance for the twelve months ending 2024-02-29 (Balance 01/03/2023..29/02/2024)"},
      {"title names the year end", {{"Year ended 29 February 2024"}, {"Code", "Amount"}}, "TB", {"2024-02-29"},
       {"closing"}, "report period \"Year ended 29 February 2024\""},
      {"title with two undated columns", {{"Year ended 29 February 2024"}, {"Code", "Amount", "Bedrag"}}, "TB",
       {std::nullopt, std::nullopt}, {"unknown", "unknown"}},
      {"title names another date", {{"Year ended 28 February 2023"}, {"Code", "Amount"}}, "TB", {std::nullopt},
       {"unknown"}},
      {"sheet named for the year", {{"Code", "Amount"}}, "2024", {"2024-02-29"}, {"closing"},
       "report period sheet named 2024"},
      {"sheet named for another year", {{"Year ended 29 February 2024"}, {"Code", "Amount"}}, "2023", {std::nullopt},
       {"unknown"}},
      {"period title", {{"For the period 01/03/2023 to 29/02/2024"}, {"Code", "Amount"}}, "TB", {"2024-02-29"},
       {"closing"}},
      {"period title not twelve months", {{"For the period 01/04/2023 to 29/02/2024"}, {"Code", "Amount"}}, "TB",
       {std::nullopt}, {"unknown"}},
  };
  for (const auto& c : cases) {
    // Puts the case name into each failure message, as all cases run through the same assertions.
    SCOPED_TRACE(c.name);
    const auto cells = grid(c.rows);
    const auto e = read_measure_headings(cells, c.sheet, std::string("2024-02-29"));
    // A wrong count ends the whole test, including the cases still to come, because the loop below
    // would otherwise index past the shorter list.
    ASSERT_EQ(e.measures.size(), c.as_of.size());
    for (std::size_t i = 0; i < c.as_of.size(); ++i) {
      EXPECT_EQ(e.measures[i].as_of, c.as_of[i]) << i;
      EXPECT_EQ(e.measures[i].role, c.roles[i]) << i;
    }
    if (c.first_basis) {
      EXPECT_EQ(e.measures[0].as_of_basis, c.first_basis);
    }
  }
}

// Without a year end the result equals the plain reading, so even "Closing 2024" gets nothing
// added. "29/02/2024" behaves the same way: a year end not written as year-month-day is treated as
// none.
TEST(SheetDating, NoYearEndLeavesMeasuresAsBuilt) {
  const auto cells = grid({{"Code", "Closing 2024"}});
  EXPECT_EQ(read_measure_headings(cells, "TB", std::nullopt), build_sheet_measure_evidence("TB", cells));
  EXPECT_EQ(read_measure_headings(cells, "TB", std::string("29/02/2024")), build_sheet_measure_evidence("TB", cells));
}

// The title names the year end, which dates the "Prelim" and "Reported" columns but not "Adj". The
// preliminary column keeps its role when it receives the date.
TEST(SheetDating, PreliminaryColumnsAndSuggestion) {
  const auto cells = grid({{"Year ended 29 February 2024"}, {"Code", "Prelim", "Reported", "Adj"}});
  const auto e = read_measure_headings(cells, "TB", std::string("2024-02-29"));
  ASSERT_EQ(e.measures.size(), 3U);
  EXPECT_EQ(e.measures[0].as_of, "2024-02-29");
  EXPECT_EQ(e.measures[0].role, "preliminary");
  EXPECT_EQ(e.measures[1].as_of, "2024-02-29");
  EXPECT_EQ(e.measures[2].as_of, std::nullopt);

  // The suggestion offers the first measure as the closing figure although its own role is
  // "preliminary". No measure is dated 2023-02-28, so there is no prior one, and the scope is left
  // for someone to confirm.
  auto suggestion = suggest_preliminary_selection("2024-02-29", "2023-02-28", std::string(64, 'a'), "TB", e.measures);
  ASSERT_TRUE(suggestion);
  EXPECT_EQ(suggestion->current_measure_id, e.measures[0].id);
  EXPECT_EQ(suggestion->current_role, "closing");
  EXPECT_FALSE(suggestion->prior_measure_id);
  EXPECT_FALSE(suggestion->scope_confirmed);

  // One measure dated 2022-02-28, neither the current nor the prior date, is enough to withhold
  // the suggestion; so is an empty list.
  auto stray = e.measures;
  stray[1].as_of = "2022-02-28";
  EXPECT_FALSE(suggest_preliminary_selection("2024-02-29", "2023-02-28", std::string(64, 'a'), "TB", stray));
  EXPECT_FALSE(suggest_preliminary_selection("2024-02-29", "2023-02-28", std::string(64, 'a'), "TB", {}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
