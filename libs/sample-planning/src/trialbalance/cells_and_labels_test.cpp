/*
 * Checks the shared cell and label readers, partly on sheets built from short words whose prefix
 * chooses the cell kind, such as # for a number, = for a formula with its result after the bar, !
 * for a boolean or error and @ for a date. The tables pair inputs with exact results and mark
 * refusals with nullopt. The import helpers for total labels and for splitting a code from a name
 * are tested here too.
 */
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"

#include <gtest/gtest.h>

#include "ledvik/import/trial_balance_lines/account_lines.hpp"
#include "ledvik/sample_planning/trialbalance/totals.hpp"
#include "trialbalance/testing/sheet_fixture.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::make_cell;
using testing::make_sheet;

TEST(TrialBalanceLabels, TotalReportControlAndNetResultWords) {
  struct Case {
    std::string text;
    bool total_label;
    bool exact_total;
    bool report_control;
    bool net_result;
  };
  // The label tests do not nest: "GROOT TOTAAL" is a total label but not a total-like one, "Total
  // assets" is the other way round, and of these texts only the bare "Totals" is an exact total
  // word. "Netting off" begins with net yet matches no listed start.
  const std::vector<Case> cases = {
      {"Grand Totals ", true, false, true, false},
      {"GROOT TOTAAL", true, false, false, false},
      {"Totals", true, true, true, false},
      {"Total assets", false, false, true, false},
      {"Sub-Total: fixed assets", false, false, true, false},
      {"Subsidiary", false, false, false, false},
      {"Net profit for the year", false, false, true, true},
      {"NETT LOSS", false, false, true, true},
      {"Profit for the period", false, false, true, true},
      {"Netting off", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(import::is_total_row_label(c.text), c.total_label);
    EXPECT_EQ(import::is_total_word(c.text), c.exact_total);
    EXPECT_EQ(import::is_total_like_label(c.text), c.report_control);
    EXPECT_EQ(is_net_result_label(c.text), c.net_result);
  }
}

TEST(TrialBalanceCells, AmountOfACell) {
  struct Case {
    std::string word;
    std::optional<std::string> amount;  // none: unreadable
  };
  // A formula with result text 0 is worth 0, but with nothing after the bar it is unreadable,
  // unlike an empty cell, which is 0.
  const std::vector<Case> cases = {
      {"#125.50", "125.5"}, {"  -42 ", "-42"},     {"", "0"},        {"=SUM(C1:C2)|0", "0"},
      {"=SUM(C1:C2)|", std::nullopt},             {"!#N/A", std::nullopt}, {"#N/A", std::nullopt},
      {"!TRUE", std::nullopt}, {"@2025-02-28", std::nullopt}, {"Cash", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    SheetRow row;
    row.cells = {make_cell(c.word)};
    const auto amount = read_cell_amount(row, 0);
    ASSERT_EQ(amount.has_value(), c.amount.has_value());
    if (amount) {
      EXPECT_EQ(decimal_text(*amount), *c.amount);
    }
  }
  SheetRow short_row;
  EXPECT_EQ(read_cell_amount(short_row, 3), Decimal(0));  // beyond the row

  // The first three add up to 1.25 + 0 - 0.25 = 1; 1.25 together with the largest value leaves the
  // range.
  const auto sheet = make_sheet({{"#1.25"}, {""}, {"#-0.25"}, {"#79228162514264337593543950335"}});
  const RowList first_three = {&sheet.rows[0], &sheet.rows[1], &sheet.rows[2]};
  EXPECT_EQ(sum_column(first_three, 0), Decimal::parse("1").value());
  const RowList overflowing = {&sheet.rows[0], &sheet.rows[3]};
  EXPECT_FALSE(sum_column(overflowing, 0));
}

TEST(TrialBalanceCells, CodeAndNameFromOneCell) {
  struct Case {
    std::string text;
    std::optional<import::CodeAndName> expected;
  };
  // One space, plain or no-break, parts code and name; two spaces are refused. A100 is a code by
  // itself with no name, whereas 1000 and Cash alone give nothing.
  const std::vector<Case> cases = {
      {"1000 Cash at bank", import::CodeAndName{"1000", "Cash at bank"}},
      {"1000.01 Petty cash", import::CodeAndName{"1000.01", "Petty cash"}},
      {"1000  Cash", std::nullopt},
      {"1000", std::nullopt},
      {"A100", import::CodeAndName{"A100", std::nullopt}},
      {"Cash", std::nullopt},
      {"10 20", import::CodeAndName{"10", "20"}},
      {"1000\xC2\xA0" "Bank", import::CodeAndName{"1000", "Bank"}},  // no-break space splits
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(import::split_code_name_cell(c.text), c.expected);
  }
}

TEST(TrialBalanceCells, CellReferencesOfASumRange) {
  struct Case {
    std::string text;
    std::optional<CellReference> expected;
  };
  // AA is 27 counted from 1, so index 26. Lower case, a space or a minus sign after the letter,
  // and row 0 are refused; 4294967296 is one more than 32 bits hold, and the run of Zs exceeds the
  // column limit at its seventh letter.
  const std::vector<Case> cases = {
      {"C0", std::nullopt},          {"0", std::nullopt},           {"5C", std::nullopt},
      {"C-5", std::nullopt},         {"C 5", std::nullopt},         {"c5", std::nullopt},
      {"AA12", CellReference{26, 12}}, {" C+7 ", CellReference{2, 7}}, {"A1", CellReference{0, 1}},
      {"C4294967296", std::nullopt}, {"ZZZZZZZZ1", std::nullopt},   {"C", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_cell_reference(c.text), c.expected);
  }
}

TEST(TrialBalanceCells, RepeatedPrintedPageHeading) {
  struct Case {
    std::string page;
    std::string print_time;
    std::string repeated_heading;
    std::optional<RepeatedPageHeading> expected;
  };
  const std::vector<Case> cases = {
      {"Page 2 of 3", "27/12/2026 10:15:00", "Amount", RepeatedPageHeading{2, 3}},
      {"Page 3 of 3", "27/12/2026 10:15:00", "Amount", RepeatedPageHeading{3, 3}},
      {"Page 1 of 3", "27/12/2026 10:15:00", "Amount", std::nullopt},   // the first page is not a repeat
      {"Page 02 of 3", "27/12/2026 10:15:00", "Amount", std::nullopt},  // a number begins with 0
      {"Page 4 of 3", "27/12/2026 10:15:00", "Amount", std::nullopt},
      {"Page 2 of 4294967296", "27/12/2026 10:15:00", "Amount", std::nullopt},
      {"Page 2 of 3", "27/12/2026 10:15", "Amount", std::nullopt},      // not a print time
      {"Page 2 of 3", "27/12/2026 10:15:00", "Balance", std::nullopt},  // not the header again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page + " / " + c.print_time + " / " + c.repeated_heading);
    // The title, page line and repeated header sit at indexes 2 to 4, so the check starts at 2.
    // The empty middle cells are not marked cells, which leaves the two per row that the check
    // wants.
    const auto sheet = make_sheet({{"Code", "Name", "Amount"},
                                   {"1000", "Bank", "#5"},
                                   {"Ledvik Traders (Pty) Ltd", "", c.print_time},
                                   {"Trial Balance", "", c.page},
                                   {"Code", "Name", c.repeated_heading},
                                   {"2000", "Creditors", "#-5"}});
    EXPECT_EQ(repeated_page_heading(sheet.rows, 2, sheet.rows[0], 0), c.expected);
  }
}

TEST(TrialBalanceCells, OnlyCodeRowsAndObservedCells) {
  const auto sheet = make_sheet({{"Title", "", ""},
                                 {"Code", "@2025-02-28", ""},
                                 {"28 Feb 2025", "", ""},
                                 {"28 Feb 2025", "", "#0"},
                                 {"28 Feb 2025", "=A1|x", ""},
                                 {"", "", ""}});
  // The text "28 Feb 2025" is no native date, so the row passes.
  EXPECT_TRUE(row_holds_only_code(sheet.rows[2], 0));
  EXPECT_FALSE(row_holds_only_code(sheet.rows[3], 0));  // a number elsewhere
  EXPECT_FALSE(row_holds_only_code(sheet.rows[4], 0));  // a formula elsewhere
  EXPECT_FALSE(row_holds_only_code(sheet.rows[1], 0));  // a date elsewhere

  const auto header = header_area_cells(sheet.rows, 2);
  ASSERT_EQ(header.size(), 6U);  // blank cells too
  // Two rows of three cells lie end to end, so index 4 is row 2, column 2, both counted from 1.
  EXPECT_EQ(header[4], (ObservedCell{2, 2, "2025-02-28", "2025-02-28"}));

  // Row 60 is the last one read: index 59 is row 60 and is kept, index 60 is row 61 and is
  // dropped. The blank rows between add nothing.
  std::vector<testing::Cells> tall(62, testing::Cells{""});
  tall[0] = {"Trial balance"};
  tall[59] = {"Row 60"};
  tall[60] = {"Row 61"};
  const auto top = top_of_sheet_cells(make_sheet(tall).rows);
  ASSERT_EQ(top.size(), 2U);
  EXPECT_EQ(top[1].row, 60U);

  // Trimming and case folding leave one entry, and the missing code adds none.
  EXPECT_EQ(engagement_code_set({std::string(" 4000-A "), std::nullopt, std::string("4000-a")}),
            (std::set<std::string>{"4000-a"}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
