/*
 * Checks what a single heading text yields: full dates, looser period mentions, flags for text
 * that cannot be read cleanly, measure kinds and cell categories. Many of the tests are tables of
 * text and expected result, looped under SCOPED_TRACE so that a failure prints the text concerned.
 * The first table pins the full reading, and the period test after it relies on the same reading
 * to decide whether a heading speaks of a period. Later tests cover the word and cell filters that
 * pick out headings, titles, and code or name columns. The tests share no state and can run in any
 * order.
 */
#include "ledvik/import/measures/heading_reading.hpp"

#include <gtest/gtest.h>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

// A year without a month is expected with has_month false and month 0, so both helpers fill all
// three fields.
PeriodMention year(int y) { return {y, false, 0}; }
PeriodMention month(int y, unsigned m) { return {y, true, m}; }

// Rows are filled by position, so a row that needs a later flag must spell out the earlier ones:
// "March" lists false, true, true to reach undated_month.
struct HeadingCase {
  std::string text;
  std::vector<std::string> dates;
  std::vector<PeriodMention> periods;
  bool invalid = false;
  bool ambiguous = false;
  bool undated_month = false;
};

TEST(HeadingPeriods, ReadsDatesYearsMonthsAndFlags) {
  // A full date goes into dates and leaves no period mention, while "Mar 2024" gives only a month
  // mention. Slashed dates are read day first: 03/04/2024 is 3 April, and 03/31/2024 is flagged
  // invalid instead of being swapped. A short year is enough in 3/24, yet 31/03/24 is only
  // ambiguous.
  const std::vector<HeadingCase> cases = {
      {"Closing balance 2024", {}, {year(2024)}},
      {"31 March 2024", {"2024-03-31"}, {}},
      {"Mar 2024", {}, {month(2024, 3)}},
      {"March 31, 2024", {"2024-03-31"}, {}},
      {"31 March: 2024", {"2024-03-31"}, {}},
      {"March (2024)", {}, {month(2024, 3)}},
      {"31 March [2024]", {"2024-03-31"}, {}},
      {"FY2024", {}, {year(2024)}},
      {"FY24", {}, {}},
      {"03/2024", {}, {month(2024, 3)}},
      {"3/24", {}, {month(2024, 3)}},
      {"13/2024", {}, {}, true},
      {"31/03/2024", {"2024-03-31"}, {}},
      {"03/31/2024", {}, {}, true},
      {"31/03/24", {}, {}, false, true},
      {"03/04/2024", {"2024-04-03"}, {}},
      {"2024/31/03", {}, {}, true},
      {"2023..2024", {}, {}, false, true},
      {"March", {}, {}, false, true, true},
      {"2024 March", {}, {year(2024)}, false, true, true},
      {"03-2024", {}, {}},
      {"2024/25", {}, {}},
      {"2024-25", {}, {}},
      {"Sept.", {}, {}, false, true, true},
      {"Mar-24", {}, {}, false, true, true},
      {"Balance (may include accruals)", {}, {}},
      {"Balance (may 2024)", {}, {month(2024, 5)}},
      {"31/03/2024 / 2024-03-31", {"2024-03-31"}, {}},
      {"Feb 2024 (prelim)", {}, {month(2024, 2)}},
      {"Balance 28/02/2025", {"2025-02-28"}, {}},
      {"2024-03-31 to 2023-03-31", {"2024-03-31", "2023-03-31"}, {}},
      {"31 February 2024", {}, {}, true, true, true},
      {"31/12/1850", {}, {}, true},
      {"", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const HeadingReading r = read_heading_periods(c.text);
    // The vector comparison is order-sensitive: "2024-03-31 to 2023-03-31" must keep the order of
    // the text, because heading_interval later takes the first date as the start.
    EXPECT_EQ(r.dates, c.dates);
    EXPECT_EQ(r.periods, c.periods);
    EXPECT_EQ(r.invalid_date, c.invalid);
    EXPECT_EQ(r.ambiguous, c.ambiguous);
    EXPECT_EQ(r.undated_month, c.undated_month);
  }
}

// A flag alone is enough to count as a period mention: the table above expects no periods for
// "31/03/24" and "13/2024", yet both are true here.
TEST(HeadingPeriods, PeriodBearingHeadings) {
  EXPECT_TRUE(has_period_mention(read_heading_periods("2024")));
  EXPECT_TRUE(has_period_mention(read_heading_periods("31/03/24")));
  EXPECT_TRUE(has_period_mention(read_heading_periods("13/2024")));
  EXPECT_FALSE(has_period_mention(read_heading_periods("Closing balance")));
  // A full date alone is a date, not a period mention.
  EXPECT_FALSE(has_period_mention(read_heading_periods("31 March 2024")));

  const std::vector<ObservedCell> cells = {{1, 3, "Closing 2024", {}}, {2, 3, "Mar 2023", {}}};
  // Mentions come back in cell order, not by year: 2024 from row 1 stands before March 2023 from
  // row 2.
  EXPECT_EQ(heading_period_mentions(cells), (std::vector<PeriodMention>{year(2024), month(2023, 3)}));
}

TEST(HeadingDates, SixFormsInOrderAndNoDayMonthGuess) {
  // The whole text has to be one date, so a trailing space already gives no result. 04/13/2024
  // fails because 13 would be the month, and 1899 and 2100 lie just outside the accepted years.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"2024-03-31", "2024-03-31"},
      {"03/04/2024", "2024-04-03"},
      {"04/13/2024", std::nullopt},
      {"31 March 2024", "2024-03-31"},
      {"31 mar 2024", "2024-03-31"},
      {"MARCH 31 2024", "2024-03-31"},
      {"Mar 31 2024", "2024-03-31"},
      {"1899-12-31", std::nullopt},
      {"2100-01-01", std::nullopt},
      {"2024-02-30", std::nullopt},
      {"31 March 2024 ", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(normalise_heading_date(text), expected);
  }
}

TEST(HeadingWords, MonthsAndYears) {
  EXPECT_EQ(month_number("Sept"), 9U);
  EXPECT_EQ(month_number("MAY"), 5U);
  EXPECT_EQ(month_number("December"), 12U);
  // Short forms and full names count, but a cut-off name such as "Marc" does not.
  EXPECT_EQ(month_number("Marc"), std::nullopt);
  EXPECT_EQ(heading_year("2024"), 2024);
  EXPECT_EQ(heading_year("1899"), std::nullopt);
  // Four characters are not enough; a sign in place of a digit is refused.
  EXPECT_EQ(heading_year("+024"), std::nullopt);
  EXPECT_EQ(heading_year("20245"), std::nullopt);
}

TEST(HeadingWords, MeasureKinds) {
  // Kinds match whole words: "prelims" and "lastyear" give nothing, while the apostrophe in
  // "Adj's" ends the word "adj". The expected value is a set, so the order of words in the heading
  // does not matter.
  const std::vector<std::pair<std::string, std::set<std::string>>> cases = {
      {"Closing balance 2024", {"closing"}},
      {"PY", {"comparative"}},
      {"Vorige jaar", {}},
      {"Last year", {"comparative"}},
      {"lastyear", {}},
      {"Previous year", {"comparative"}},
      {"YTD movement", {"movement"}},
      {"Adj's", {"adjustment"}},
      {"prelims", {}},
      {"Rep. budget vs prior", {"budget", "comparative", "reported"}},
      {"Saldo vergelykend", {"comparative"}},
  };
  for (const auto& [text, kinds] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(measure_kinds_of_heading(text), kinds);
  }
}

TEST(HeadingCells, HeadingAndTitleFilters) {
  EXPECT_TRUE(is_heading_cell({1, 1, "Debits", {}}));
  EXPECT_TRUE(is_heading_cell({1, 1, "Feb 2024", {}}));
  EXPECT_TRUE(is_heading_cell({1, 1, "31/03/24", {}}));
  // The fourth field is the workbook date, given here with a text that names no period or amount
  // itself.
  EXPECT_TRUE(is_heading_cell({1, 1, "Anything", std::string("2024-02-29")}));
  EXPECT_TRUE(is_heading_cell({1, 1, "Figures for last year", {}}));
  EXPECT_FALSE(is_heading_cell({1, 1, "Description", {}}));
  EXPECT_TRUE(is_title_line("Trial Balance as at 29 Feb 2024"));
  EXPECT_TRUE(is_title_line("Year End: 2024"));
  EXPECT_FALSE(is_title_line("Balance"));

  const std::vector<ObservedCell> cells = {
      {1, 3, "Trial balance 2024", {}}, {2, 3, "Closing", {}}, {3, 3, "Balance", {}},
      {3, 4, "Balance", {}},            {4, 3, "Notes", {}},   {5, 3, "Balance", {}},
  };
  // The expected result leaves out the title in row 1, the cell in column 4, the "Notes" cell and
  // the row 5 cell that is passed in as the heading.
  const auto column = heading_cells_of_column(cells, {5, 3, "Balance", {}}, 1, 5);
  // ASSERT stops the test here on a wrong size, so the indexing below cannot run past the end.
  ASSERT_EQ(column.size(), 2U);
  EXPECT_EQ(column[0].row, 2U);
  EXPECT_EQ(column[1].row, 3U);
}

TEST(HeadingCells, AccountIdentityHeadings) {
  EXPECT_TRUE(is_code_heading("  Account No. "));
  EXPECT_TRUE(is_code_heading("GL Code"));
  EXPECT_FALSE(is_code_heading("Account Name"));
  // The flag moves a bare "Account" between the two groups: with false it is a code heading, with
  // true a name heading.
  EXPECT_TRUE(is_code_heading_not_account("Account", false));
  EXPECT_FALSE(is_code_heading_not_account("Account", true));
  EXPECT_TRUE(is_name_heading("Beskrywing"));
  EXPECT_TRUE(is_name_heading_or_account("account", true));
  EXPECT_FALSE(is_name_heading_or_account("account", false));
  // The two spaces in "Account  Name" are deliberate test data: with one space the same words are
  // expected to be refused in the next loop.
  for (const char* combined : {"Code Name", "Code Description", "Account  Name", "Account/Name", "Code & Name"}) {
    SCOPED_TRACE(combined);
    EXPECT_TRUE(is_code_name_heading(combined));
  }
  for (const char* other : {"Account Name", "Account", "Code Name Extra", "Name Code"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(is_code_name_heading(other));
  }
}

TEST(HeadingText, YearRunsAndAmountHeadings) {
  // A run must be exactly four digits and in range, so 12345 yields nothing, but letters may touch
  // it, as in FY2023.
  EXPECT_EQ(year_runs("FY2023/2024 and 12345, 1899, 2100"), (std::vector<std::string>{"2023", "2024"}));
  EXPECT_EQ(normalise_amount_heading("  Debit\t AMOUNT  ZAR "), "debit amount zar");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
