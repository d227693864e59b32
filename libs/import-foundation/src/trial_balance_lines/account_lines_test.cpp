/*
 * Checks the reading of sheet rows into account lines and the small predicates that support it.
 * Rows are built from plain texts by a helper, read under a plan, and compared both as lines and
 * as skipped row numbers, since a row that is reported and one that is passed over both leave no
 * line. The later tests call the predicates directly, covering total labels, split code cells,
 * amount pairs, page furniture and the cell cursor.
 */
#include "ledvik/import/trial_balance_lines/account_lines.hpp"

#include <gtest/gtest.h>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

// Dereferences the parsed value without a check, so the tests must pass text that Decimal can
// parse.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// Builds cells with the stored-value mark off. A test that needs the mark sets up its cells by
// hand.
SheetRow row(std::uint32_t number, std::vector<std::string> texts) {
  SheetRow r;
  r.number = number;
  for (auto& t : texts) r.cells.push_back({std::move(t), false});
  return r;
}

// Code, name, debit, credit, prior: the usual separate-columns plan.
ReadingPlan pair_plan() {
  ReadingPlan plan;
  plan.header_row = 1;
  plan.code_column = 0;
  plan.name_column = 1;
  plan.current_debit = 2;
  plan.current_credit = 3;
  plan.prior_signed = 4;
  return plan;
}

TEST(AccountLines, CombinedLayout) {
  ReadingPlan plan;
  plan.identity_layout = IdentityLayout::Combined;
  // Row 2 keeps "1000 Bank" whole as the code, because the combined layout does not split its
  // label. Row 3 has the name in a cell of its own. In row 7 "n/a" is taken as a name, which
  // leaves no amount.
  const auto read = read_account_lines(
      {
          row(2, {"1000 Bank", "5000.00"}),
          row(3, {"1000", "Bank", "5000.00"}),
          row(4, {"2000", "Debtors", "10", "20"}),
          row(5, {"Total", "15000.00"}),
          row(6, {"", "", ""}),
          row(7, {"3000 Stock", "n/a"}),
      },
      plan);
  ASSERT_EQ(read.lines.size(), 2U);
  EXPECT_EQ(read.lines[0], (AccountLine{"1000 Bank", std::nullopt, dec("5000.00"), std::nullopt, false}));
  EXPECT_EQ(read.lines[1], (AccountLine{"1000", "Bank", dec("5000.00"), std::nullopt, false}));
  // Two amounts, a total label and no amount are reported; the empty row is not.
  EXPECT_EQ(read.skipped_rows, (std::vector<std::uint32_t>{4, 5, 7}));
}

TEST(AccountLines, SeparateColumnsDebitCreditPair) {
  struct Case {
    std::vector<std::string> cells;
    bool blank_policy;
    std::optional<AccountLine> line;  // none: skipped or passed over
    // Tells the two kinds of missing line apart: true means that the row number must appear in the
    // skipped list.
    bool reported;
  };
  // The empty pairs show the policy at work. With no amounts at all the row is reported without
  // the policy and passed over with it. With a prior of 25 it is reported without the policy and
  // becomes a blank zero line with it.
  const std::vector<Case> cases = {
      {{"1000", "Bank", "100", "", ""}, false, AccountLine{"1000", "Bank", dec("100"), {}, false}, false},
      {{"1000", "Bank", "", "40", ""}, false, AccountLine{"1000", "Bank", dec("-40"), {}, false}, false},
      {{"1000", "Bank", "(1,000.50)", "", ""}, false, AccountLine{"1000", "Bank", dec("-1000.50"), {}, false}, false},
      {{"1000", "Bank", "", "", ""}, false, std::nullopt, true},
      {{"1000", "Bank", "", "", ""}, true, std::nullopt, false},
      {{"1000", "Bank", "", "", "25"}, true, AccountLine{"1000", "Bank", dec("0"), dec("25"), true}, false},
      {{"1000", "Bank", "", "", "25"}, false, std::nullopt, true},
      // An unreadable amount is reported, never read as zero, policy or not.
      {{"1000", "Bank", "12,34", "", ""}, false, std::nullopt, true},
      {{"1000", "Bank", "12,34", "", ""}, true, std::nullopt, true},
      {{"1000", "Bank", "100", "abc", ""}, false, std::nullopt, true},
      {{"1000", "Bank", "100", "", "n/a"}, false, std::nullopt, true},
      {{"1000", "Bank", "100", "", ""}, false, AccountLine{"1000", "Bank", dec("100"), {}, false}, false},
      {{"1000", "Bank", "100", "", "-5"}, false, AccountLine{"1000", "Bank", dec("100"), dec("-5"), false}, false},
      {{"1000", "", "100", "", ""}, false, AccountLine{"1000", std::nullopt, dec("100"), {}, false}, false},
      {{"1000", "250.00", "100", "", ""}, false, AccountLine{"1000", std::nullopt, dec("100"), {}, false}, false},
      {{"Total", "", "100", "", ""}, false, std::nullopt, false},
      {{"", "Bank", "100", "", ""}, false, std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cells[0] + "|" + c.cells[1] + "|" + c.cells[2] + "|" + c.cells[3] + "|" + c.cells[4] +
                 (c.blank_policy ? " with blank policy" : ""));
    ReadingPlan plan = pair_plan();
    plan.blank_balance_policy = c.blank_policy;
    // The header is passed in as row 1 and must leave no trace, so a reported case expects row 2
    // alone.
    const auto read = read_account_lines({row(1, {"Code", "Name", "Dr", "Cr", "Prior"}), row(2, c.cells)}, plan);
    if (c.line) {
      ASSERT_EQ(read.lines.size(), 1U);
      EXPECT_EQ(read.lines[0], *c.line);
    } else {
      EXPECT_TRUE(read.lines.empty());
    }
    EXPECT_EQ(read.skipped_rows, c.reported ? std::vector<std::uint32_t>{2} : std::vector<std::uint32_t>{});
  }
}

TEST(AccountLines, TotalCodeWithNameIsALineUntilBothAreTotals) {
  // Both rows survive the reading because a name stands beside "Total". drop_total_lines then
  // removes the second, where code and name are both total labels, and keeps the first.
  const auto read = read_account_lines({row(2, {"Total", "Revenue total", "100", "", ""}),
                                        row(3, {"Total", "Grand Total", "100", "", ""})},
                                       pair_plan());
  ASSERT_EQ(read.lines.size(), 2U);
  auto lines = read.lines;
  drop_total_lines(lines);
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_EQ(lines[0].name, "Revenue total");
}

TEST(AccountLines, OnlyRowsAfterTheHeaderAndOneSidedPriorPair) {
  ReadingPlan plan = pair_plan();
  plan.header_row = 3;
  // Row 2 looks like a good account but lies above header row 3, so only row 4 is read.
  auto read = read_account_lines({row(2, {"1000", "Bank", "1", "", ""}), row(4, {"2000", "Debtors", "2", "", ""})}, plan);
  ASSERT_EQ(read.lines.size(), 1U);
  EXPECT_EQ(read.lines[0].code, "2000");

  plan.prior_signed.reset();
  // Both current amounts are readable, yet both rows are reported, because a prior pair with one
  // side makes each prior unreadable.
  plan.prior_debit = 4;  // no credit side
  read = read_account_lines({row(4, {"2000", "Debtors", "2", "", ""}), row(5, {"3000", "Stock", "3", "", ""})}, plan);
  EXPECT_TRUE(read.lines.empty());
  EXPECT_EQ(read.skipped_rows, (std::vector<std::uint32_t>{4, 5}));
}

TEST(AccountLines, SplitCodeCellsAndNameIdentifiedAccounts) {
  ReadingPlan plan;
  plan.header_row = 1;
  plan.code_column = 0;
  plan.split_code_cell = true;
  plan.current_signed = 1;
  // Only the first row splits. "Bank" has no digit, and the bare "1000" is a numeric code without
  // a name. Neither counts as an account row, so neither is reported.
  auto read = read_account_lines({row(2, {"1000 Bank", "10"}), row(3, {"Bank", "10"}), row(4, {"1000", "10"})}, plan);
  ASSERT_EQ(read.lines.size(), 1U);
  EXPECT_EQ(read.lines[0], (AccountLine{"1000", "Bank", dec("10"), std::nullopt, false}));
  EXPECT_TRUE(read.skipped_rows.empty());

  // With the blank-balance policy, accounts without codes are keyed by their
  // names, and names differing only in punctuation stay apart.
  ReadingPlan named = pair_plan();
  named.blank_balance_policy = true;
  // The code cells are empty, so the names supply the codes. "Total sales" is total-like and gets
  // no code, which is why three lines come from four rows.
  read = read_account_lines({row(2, {"", "Sales", "", "100", ""}),
                             row(3, {"", "Sales - local", "", "5", ""}),
                             row(4, {"", "Sales/local", "", "6", ""}),
                             row(5, {"", "Total sales", "", "111", ""})},
                            named);
  ASSERT_EQ(read.lines.size(), 3U);
  EXPECT_EQ(read.lines[0].code, "SALES");
  EXPECT_EQ(read.lines[1].code, "SALES-LOCAL");
  EXPECT_EQ(read.lines[2].code.substr(0, 12), "SALES-LOCAL-");
  // The 12 characters of "SALES-LOCAL-" are followed by 16 more, which keep "Sales/local" apart
  // from "Sales - local".
  EXPECT_EQ(read.lines[2].code.size(), 28U);
}

TEST(AccountLines, TextForm) {
  const std::vector<AccountLine> lines = {
      {"4000", "Sales", dec("100.50"), dec("100.5"), false},
      {" 4000-A ", std::nullopt, dec("-0.00"), std::nullopt, true},
      {"5000", "Costs", dec("1.2300"), std::nullopt, false},
  };
  // The text form drops trailing zeros, so 100.50 and 100.5 both show as "100.5". The second line
  // has no prior, and its -0.00 shows as "0" and equals the zero that stands in for the prior. Its
  // code keeps the outer spaces.
  const auto text = account_lines_as_text(lines, {"5000"});
  ASSERT_EQ(text.size(), 2U);
  EXPECT_EQ(text[0], (AccountTextLine{"4000", "Sales", "100.5", "100.5", true}));
  EXPECT_EQ(text[1], (AccountTextLine{" 4000-A ", std::nullopt, "0", std::nullopt, true}));
  // Here " 4000-A " is left out, because its folded form is "4000-a"; 4000 and 5000 remain.
  EXPECT_TRUE(account_lines_as_text(lines, {"4000-a"}).size() == 2U);
}

TEST(AccountLinePredicates, TotalLabels) {
  // Case and outer spaces do not matter, but the label must match as a whole.
  for (const char* label : {"Total", " GRAND TOTALS ", "groot totaal", "Report total"}) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(is_total_row_label(label));
  }
  EXPECT_FALSE(is_total_row_label("Total sales"));
  EXPECT_TRUE(is_total_like_label("Total sales"));
  EXPECT_TRUE(is_total_like_label("  Nett profit for the year"));
  EXPECT_TRUE(is_total_like_label("Sub-total"));
  // Only the start of the label counts, so a total at the end is not seen.
  EXPECT_FALSE(is_total_like_label("Sales total"));
  EXPECT_TRUE(is_total_word("TOTALS"));
  // The Dutch word is a total row label but not a total word, so a row coded "Totaal" is read as a
  // line and is left to drop_total_lines.
  EXPECT_FALSE(is_total_word("Totaal"));
}

TEST(AccountLinePredicates, SplitCodeNameCell) {
  // The double space spoils "1000  Bank" but not "A-100  Sundry", because the strict spacing rule
  // holds only for codes made of digits and stops.
  const std::vector<std::pair<std::string, std::optional<CodeAndName>>> cases = {
      {"1000 Bank", CodeAndName{"1000", "Bank"}},
      {"  1000.01 Petty cash ", CodeAndName{"1000.01", "Petty cash"}},
      {"1000  Bank", std::nullopt},      // two white-space characters after a numeric code
      {"1000", std::nullopt},            // a numeric code needs a name
      {"A-100", CodeAndName{"A-100", std::nullopt}},
      {"A-100  Sundry", CodeAndName{"A-100", "Sundry"}},
      {"Bank 1000", std::nullopt},       // the code must hold a digit
      {"1000\tBank", CodeAndName{"1000", "Bank"}},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(split_code_name_cell(text), expected);
  }
}

TEST(AccountLinePredicates, AmountPairs) {
  const std::vector<SheetCell> cells = {{"100", false}, {"", false}, {"x", false}, {"40", false}};
  EXPECT_EQ(read_amount_pair(cells, 1, 1).state, AmountPairState::Absent);
  // The debit of 100 is readable, but the "x" on the credit side makes the pair unreadable, and no
  // half balance is given.
  EXPECT_EQ(read_amount_pair(cells, 0, 2).state, AmountPairState::Unreadable);
  const auto pair = read_amount_pair(cells, 0, 3);
  EXPECT_EQ(pair.state, AmountPairState::Present);
  EXPECT_EQ(pair.balance, dec("60"));
  // A cell beyond the row is empty.
  EXPECT_EQ(read_amount_pair(cells, 0, 9).balance, dec("100"));

  // Positions that are not set are left out, and the rest keep the plan's order of current before
  // prior.
  ReadingPlan plan;
  plan.current_signed = 3;
  plan.prior_debit = 5;
  plan.prior_credit = 6;
  EXPECT_EQ(present_amount_columns(plan), (std::vector<std::size_t>{3, 5, 6}));
}

TEST(PageFurniture, Predicates) {
  EXPECT_TRUE(is_print_timestamp("03/07/2019 14:05:09"));
  EXPECT_FALSE(is_print_timestamp("03-07-2019 14:05:09"));
  EXPECT_FALSE(is_print_timestamp("03/07/2019T14:05:09"));
  for (const char* n : {"1", "10"}) EXPECT_TRUE(is_page_number(n)) << n;
  // The empty text must be refused before its first character is looked at.
  for (const char* n : {"0", "01", "", "1a"}) EXPECT_FALSE(is_page_number(n)) << n;
  EXPECT_TRUE(is_page_footer("Page 2 of 10"));
  EXPECT_FALSE(is_page_footer("Page 02 of 10"));
  EXPECT_FALSE(is_page_footer("Pages 2 of 10"));
  // The cut falls at " of ", and both spaces go with it.
  EXPECT_EQ(split_at_of("Page 1 of 2"), std::make_pair(std::string("Page 1"), std::string("2")));
  EXPECT_FALSE(split_at_of("Page 1/2"));
  EXPECT_TRUE(has_letter("Ünit"));
  EXPECT_FALSE(has_letter("12/03"));

  // Both texts are empty, but the second cell holds a stored value, so the row is not blank.
  SheetRow stored;
  stored.number = 3;
  stored.cells = {{"", false}, {"", true}};
  EXPECT_FALSE(rows_are_blank({stored}));
  EXPECT_TRUE(rows_are_blank({row(1, {"", "  "})}));

  // The cell at index 2 is kept for its stored value although its text is empty. The indexes stay
  // 0 and 2 and are not renumbered.
  const auto a = non_empty_cells({{" Ledvik Ltd ", false}, {"", false}, {"", true}});
  ASSERT_EQ(a.size(), 2U);
  EXPECT_EQ(a[0].first, 0U);
  EXPECT_EQ(a[1].first, 2U);
  const auto b = non_empty_cells({{"Ledvik Ltd", false}, {"", false}, {"", true}});
  EXPECT_TRUE(repeated_rows_equal(a, b));
  // The text is the same but sits one column to the right, so the rows count as different.
  const auto shifted = non_empty_cells({{"", false}, {"Ledvik Ltd", false}, {"", true}});
  EXPECT_FALSE(repeated_rows_equal(a, shifted));
}

TEST(PageFurniture, CursorSkipsEmptyCells) {
  // Row 2 has no cells and must not stop the cursor. Row numbers come from the sheet and columns
  // count from 1, so " Title " at index 1 is given trimmed, as column 2.
  const std::vector<SheetRow> rows = {row(1, {"", " Title "}), row(2, {}), row(4, {"A", " ", "B"})};
  SheetCellCursor cursor(rows);
  EXPECT_EQ(cursor.next_sheet_cell(), (SheetCellAt{1, 2, "Title"}));
  EXPECT_EQ(cursor.next_sheet_cell(), (SheetCellAt{4, 1, "A"}));
  EXPECT_EQ(cursor.next_sheet_cell(), (SheetCellAt{4, 3, "B"}));
  EXPECT_EQ(cursor.next_sheet_cell(), std::nullopt);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
