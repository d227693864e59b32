/*
 * Pins how sheet rows holding totalling formulas are told apart from ordinary postings, along with
 * the text and arithmetic helpers behind that. Fixture sheets are built from plain strings, in
 * which a cell such as "=SUM(E2:E40)|10" carries a formula and, after the bar, its value. A row
 * goes with a layout into the recogniser, which answers with the formula text and a scope, or with
 * nothing. The later tests cover column letters, cell references, money text, sums over classified
 * rows and the header of a totals sheet.
 */
#include "ledvik/ledger_source/mapping/control_formula.hpp"

#include <gtest/gtest.h>

#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace ledvik::ledger_source {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::layout;
using testing::sheet_of;
using R = AssignmentRole;

// Debit in E (4), credit in F (5).
LayoutMapping amounts_layout() {
  // Columns count from zero while the header row counts from one. Columns 0 to 3 hold the roles
  // whose presence stops a row from being a control.
  return layout("GL", 1, LayoutKind::flat,
                {{0, R::date}, {1, R::accountCode}, {2, R::accountName}, {3, R::reference}, {4, R::debit}, {5, R::credit}});
}

// Leaves columns 0 to 3 blank, so a row built here carries nothing but its two amounts. The
// positions must stay in step with amounts_layout.
std::vector<std::string> amounts(std::string debit, std::string credit) { return {"", "", "", "", debit, credit}; }

TEST(ControlFormula, RecognisesTotalsOverTheirOwnColumn) {
  struct Case {
    std::string name;
    std::vector<std::string> row;
    std::optional<RecognisedControl> expected;
  };
  // The expected text is the formula as typed after its "=", so " sum($E$2 : $E$40)" keeps its
  // space, case and dollar signs although it is recognised as a plain column total. Function
  // numbers 9 and 109 give different scopes, and 1 gives none. When both sides hold formulas their
  // scopes must agree, and the two texts are joined with " | ".
  const std::vector<Case> table = {
      {"SUM over the debit column", amounts("=SUM(E2:E40)|10", ""), RecognisedControl{"SUM(E2:E40)", "full population"}},
      {"absolute references", amounts("= sum($E$2 : $E$40)|10", ""),
       RecognisedControl{" sum($E$2 : $E$40)", "full population"}},
      {"SUM of another column", amounts("", "=SUM(E2:E40)|10"), std::nullopt},
      {"SUBTOTAL 9", amounts("=SUBTOTAL(9,E2:E40)|1", ""), RecognisedControl{"SUBTOTAL(9,E2:E40)", "subtotal"}},
      {"SUBTOTAL 109", amounts("=SUBTOTAL(109,E2:E40)|1", ""), RecognisedControl{"SUBTOTAL(109,E2:E40)", "visible only"}},
      {"SUBTOTAL 1", amounts("=SUBTOTAL(1,E2:E40)|1", ""), std::nullopt},
      {"another sheet", amounts("=SUM(Data!E2:E40)|1", ""), std::nullopt},
      {"another workbook", amounts("=SUM([b.xlsx]GL!E2:E40)|1", ""), std::nullopt},
      {"both sides, one scope", amounts("=SUM(E2:E40)|1", "=SUM(F2:F40)|2"),
       RecognisedControl{"SUM(E2:E40) | SUM(F2:F40)", "full population"}},
      {"both sides, two scopes", amounts("=SUM(E2:E40)|1", "=SUBTOTAL(9,F2:F40)|2"), std::nullopt},
      {"literal beside a SUM", amounts("=SUM(E2:E40)|1", "5.00"), std::nullopt},
      {"a second range", amounts("=SUM(E2:E40,E42)|1", ""), std::nullopt},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // The heading row comes first, so the row under test is at index 1.
    const SourceSheet sheet = sheet_of("GL", {amounts("Debit", "Credit"), c.row});
    EXPECT_EQ(recognise_control_row(sheet, sheet.row(1), amounts_layout()), c.expected);
  }
}

TEST(ControlFormula, RowsWithDateAccountOrReferenceAreNeverControls) {
  // One identifying column is filled at a time, next to a debit formula of a kind the first table
  // accepts. The refusal therefore comes from that one cell.
  for (std::size_t column : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(column);
    std::vector<std::string> row = amounts("=SUM(E2:E40)|10", "");
    row[column] = column == 0 ? "2024-01-31" : "X1";
    const SourceSheet sheet = sheet_of("GL", {amounts("Debit", "Credit"), row});
    EXPECT_FALSE(is_control_row(sheet, sheet.row(1), amounts_layout()));
  }
}

TEST(ControlFormula, DifferenceDirectlyBelowAControl) {
  struct Case {
    std::string name;
    std::vector<std::string> row;
    std::optional<RecognisedControl> expected;
  };
  // The control above sits in physical row 40, so only formulas naming E40 and F40 count, in
  // either order. E39-F39 has the right shape but points one row too high.
  const std::vector<Case> table = {
      {"E40-F40", amounts("=E40-F40|0", ""), RecognisedControl{"E40-F40", "difference"}},
      {"F40-E40 on the credit side", amounts("", "=F40-E40|0"), RecognisedControl{"F40-E40", "difference"}},
      {"both sides", amounts("=E40-F40|0", "=F40-E40|0"), RecognisedControl{"E40-F40 | F40-E40", "difference"}},
      {"a sum", amounts("=E40+F40|0", ""), std::nullopt},
      {"the wrong row", amounts("=E39-F39|0", ""), std::nullopt},
      {"a literal beside it", amounts("=E40-F40|0", "0.00"), std::nullopt},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // The last argument is the physical number of the first row. Row numbers then run from 39
    // while full.row still takes an index from zero, so index 2 is row 41.
    SourceSheet full = sheet_of("GL", {amounts("Debit", "Credit"), amounts("=SUM(E2:E39)|5", "=SUM(F2:F39)|5"), c.row}, 39);
    // Rows 39 (header), 40 (the control) and 41.
    EXPECT_EQ(recognise_control_row(full, full.row(2), amounts_layout()), c.expected);
  }
  // No row directly above.
  const SourceSheet gap = sheet_of("GL", {amounts("=E40-F40|0", "")}, 41);
  // This is the formula accepted in the table above, again in row 41. The absence of row 40 is
  // what makes the recogniser refuse it.
  EXPECT_FALSE(recognise_control_row(gap, gap.row(0), amounts_layout()));
}

TEST(ControlFormula, LettersReferencesAndMoneyText) {
  // The lettering has no zero digit, so each change of length is an edge: 25 is Z and 26 is AA,
  // then 701 (26 * 26 + 25) is ZZ and 702 starts the three-letter names.
  const std::vector<std::pair<std::uint32_t, std::string>> letters = {
      {0, "A"}, {25, "Z"}, {26, "AA"}, {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [index, text] : letters) EXPECT_EQ(column_letters(index), text);
  // Leading equals signs, spaces and dollar signs go and letters become capitals, but an equals
  // sign inside the formula stays.
  EXPECT_EQ(normalise_formula(" == sum($E$2 : $E$40)=x"), "SUM(E2:E40)=X");
  // A reference needs both letters and a row number, and a row number too large to hold is refused
  // instead of being wrapped or cut.
  EXPECT_FALSE(parse_cell_reference("E"));
  EXPECT_FALSE(parse_cell_reference("12"));
  EXPECT_FALSE(parse_cell_reference("E99999999999"));
  // A plus sign before the row digits is accepted and has no effect on the number.
  EXPECT_EQ(parse_cell_reference("E+7")->row, 7u);
  // Index 4 is column E, and both ends of the range must lie in it.
  EXPECT_TRUE(is_column_range("E2:E40", 4));
  EXPECT_FALSE(is_column_range("E2:F40", 4));
  // Money text shows at least two decimals. Trailing zeros past the second go, but a nonzero digit
  // is kept, so 12.3450 becomes 12.345 and is not rounded.
  EXPECT_EQ(money_text(Decimal()), "0.00");
  EXPECT_EQ(money_text(*Decimal::parse("12.5")), "12.50");
  EXPECT_EQ(money_text(*Decimal::parse("12.3450")), "12.345");
  EXPECT_EQ(money_text(Decimal(7)), "7.00");
}

TEST(ControlFormula, ArithmeticOverClassifiedRows) {
  // Identity and account are the same for each row here, so the results can differ only through
  // fate and amounts.
  auto row = [](RowFate fate, std::string debit, std::string credit) {
    ClassifiedRow r = new_classified_row(make_source_identity("f", "GL", 1), fate, "1000", "Bank", false);
    r.debit = std::move(debit);
    r.credit = std::move(credit);
    return r;
  };
  const std::vector<ClassifiedRow> rows = {row(RowFate::keep, "100.00", ""), row(RowFate::discardOpeningBalance, "5", ""),
                                           row(RowFate::keep, "", "(30.5)"), row(RowFate::keep, "n/a", "20")};
  const std::vector<std::size_t> kept = kept_rows(rows);
  // The result holds indices into rows, not copies, and index 1 is left out because its fate is an
  // opening balance.
  EXPECT_EQ(kept, (std::vector<std::size_t>{0, 2, 3}));
  // Net is debit less credit: 100.00, then 0 - (-30.5) = 30.5, then 0 - 20, which makes 110.50.
  // The unreadable "n/a" adds nothing and does not fail the sum.
  EXPECT_EQ(net_of_rows(rows, kept)->to_text(), "110.50");
  EXPECT_EQ(sum_of_debits(rows, kept)->to_text(), "100.00");
  // Brackets mean a negative amount, so the credits are -30.5 + 20 = -10.5.
  EXPECT_EQ(sum_of_credits(rows, kept)->to_text(), "-10.5");
  const std::vector<std::size_t> all = {0, 1, 2, 3};
  // The iterator walks the given indices and yields those of opening rows, here index 1 alone,
  // then gives nullopt once they run out.
  FateIterator openings = next_opening(rows, all);
  EXPECT_EQ(openings.next(), 1u);
  EXPECT_EQ(openings.next(), std::nullopt);
}

TEST(ControlFormula, SummaryTotalsHeader) {
  const std::vector<std::string> five = {"Account Code", "Account Name", "Reporting Period", "Debit Total", "Credit Total"};
  const SourceSheet good = sheet_of("S", {five});
  auto header = find_summary_totals_header(good.row(0));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->credit_total, 4u);
  std::vector<std::string> six = five;
  // All five captions are still present, so the extra sixth column alone causes the refusal.
  six.push_back("Notes");
  EXPECT_FALSE(find_summary_totals_header(sheet_of("S", {six}).row(0)));
  std::vector<std::string> twice = five;
  // This repeats the first caption in another case and also removes the reporting period, leaving
  // five columns but only four different captions.
  twice[2] = "account code";
  EXPECT_FALSE(find_summary_totals_header(sheet_of("S", {twice}).row(0)));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_source
