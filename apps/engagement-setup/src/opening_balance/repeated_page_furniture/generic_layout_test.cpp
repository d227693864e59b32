/*
 * Tests the generic layout check end to end, along with the wording test for totals and the search
 * for repeated page headers. Small helpers write rows and cells as text pieces, which the fixtures
 * turn into the SourceRow and SourceCell vectors the checks take. Most tests hold one selection
 * fixed and run a table of named cases through it, printing the name or label when an expectation
 * fails. Many failing cases differ from a passing one in a single detail, so a changed result
 * points at one rule. Row numbers, cell addresses and the selection's columns have to agree
 * throughout, or a case would fail for another reason.
 */
#include "opening_balance/repeated_page_furniture/generic_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "opening_balance/source/layout_fixtures.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace f = fixtures;

// Code in A, name in B, the signed balance in C, headed on row 4.
const std::string kSigned = R"({"role":"clientOpeningComparatives","provider":"client",
  "sheetName":"TB","balanceDate":"2024-02-28","reportDate":null,"headerRow":4,"firstDataRow":5,
  "codeColumn":1,"descriptionColumn":2,"combinedColumn":null,"signedBalanceColumn":3,
  "debitColumn":null,"creditColumn":null,"blankAsZero":false,"dashAsZero":false,"confirmed":true})";

// The addresses lie on row 4 because the selection names that as its header row. Only the heading
// over the amount column varies, since its wording decides which rules apply to the amounts.
std::vector<SourceCell> signed_header(const std::string& balance = "Balance") {
  return f::cells({f::text("A4", "Account"), f::text("B4", "Description"), f::text("C4", balance)});
}

// An accepted account row with its amount in column C.
std::string account(int n, const std::string& code, const std::string& name, const std::string& amount) {
  // The row number goes into each address as well as the row itself, so the two cannot drift
  // apart. The same amount text serves the cell and the row's accepted amount.
  const std::string r = std::to_string(n);
  return f::row(n, {f::text("A" + r, code), f::text("B" + r, name), f::number("C" + r, amount, amount)}, code,
                name, amount, "accepted");
}

// An excluded row labelled in column B with the given amount cell.
std::string excluded(int n, const std::string& label, const std::string& amount_cell,
                     const std::string& more = "") {
  const std::string r = std::to_string(n);
  std::vector<std::string> cells;
  // An empty label leaves out the cell in B altogether instead of adding an empty one, which is
  // how the unlabelled sum case gets its row.
  if (!label.empty()) cells.push_back(f::text("B" + r, label));
  cells.push_back(amount_cell);
  // A row excluded by hand carries the issue its last correction gave it.
  const std::string issues = more.empty() ? "[]" : R"(["MANUALLY_EXCLUDED"])";
  // Code and amount are passed as null, so the figure of an excluded row is found only in its
  // cell.
  return f::row(n, cells, "null", label, "null", "excluded", issues, more);
}

// Without the last argument the row carries no hand exclusion, so its amount has to be
// corroborated by the rows above it.
std::string total(int n, const std::string& label, const std::string& amount, const std::string& more = "") {
  return excluded(n, label, f::number("C" + std::to_string(n), amount, amount), more);
}

// The cached figure is spliced in unquoted and becomes a JSON number, so it must be a valid number
// literal. The formula goes between quotes without escaping, so one that contains a double quote
// would break the JSON.
std::string sum_total(int n, const std::string& label, const std::string& formula, const std::string& cached) {
  return excluded(n, label,
                  f::cell("C" + std::to_string(n), cached,
                          R"(,"raw":)" + cached + R"(,"cellType":"n","formula":")" + formula + "\""));
}

// The total word may be followed by other words, as in "Totaal bates", but it has to be a whole
// word near the start: "Totalling" and "Net total" fail. The formula flag changes the answer for
// "Report total" alone, and "Report total 2" fails even with it.
TEST(GenericLayout, TotalWording) {
  const struct {
    const char* label;
    bool with_formula;
    bool total;
  } cases[] = {{"Total", false, true},          {"TOTALS:", false, true},        {"Totaal bates", false, true},
               {"Sub-total", false, true},      {"Grand Total", false, true},    {"grand totals", false, true},
               {"Subtotaal", false, true},      {"Report total", true, true},    {"Report total", false, false},
               {"Report total 2", true, false}, {"Totalling", false, false},     {"Net total", false, false},
               {"", false, false}};
  for (const auto& c : cases) EXPECT_EQ(is_total_wording(c.label, c.with_formula), c.total) << c.label;
}

// Totals without a formula must match to the cent: 100.00 + 50.25 is 150.25, so 150.24 fails. In
// the two-section case the second subtotal covers only its own rows, 5.00 - 1.50 = 3.50, while the
// grand total covers all four accounts, 33.50. A subtotal with no account since the last one fails
// even at 0.00, the sum of nothing. The amount 10.005 has a third decimal and cannot be counted in
// hundredths.
TEST(GenericLayout, ReportAndSectionTotals) {
  // This record of a hand exclusion is what lets the total that is one cent off pass. It repeats
  // the label of its row, so the Memo case builds its own.
  const auto manual = f::excluded_by_hand("null", "Total", "null", "excluded");
  const struct {
    const char* name;
    std::vector<std::string> rows;
    bool passes;
  } cases[] = {
      {"grand total equal to the rows above",
       {account(5, "1000", "Bank", "100.00"), account(6, "2000", "Debtors", "50.25"), total(7, "Total", "150.25")},
       true},
      {"grand total one cent off",
       {account(5, "1000", "Bank", "100.00"), account(6, "2000", "Debtors", "50.25"), total(7, "Total", "150.24")},
       false},
      {"grand total one cent off, excluded by hand",
       {account(5, "1000", "Bank", "100.00"), account(6, "2000", "Debtors", "50.25"),
        total(7, "Total", "150.24", manual)},
       true},
      {"two sections with their subtotals",
       {account(5, "1000", "Bank", "10.00"), account(6, "1100", "Cash", "20.00"), total(7, "Subtotal", "30.00"),
        account(8, "2000", "Debtors", "5.00"), account(9, "2100", "Loans", "-1.50"),
        total(10, "Sub total", "3.50"), total(11, "Grand total", "33.50")},
       true},
      {"a subtotal straight after another",
       {account(5, "1000", "Bank", "10.00"), total(6, "Subtotal", "10.00"), account(7, "2000", "Debtors", "20.00"),
        total(8, "Subtotal", "20.00"), total(9, "Subtotal", "0.00")},
       false},
      {"an unworded excluded amount",
       {account(5, "1000", "Bank", "10.00"), total(6, "Memo", "3.00")},
       false},
      {"an unworded excluded amount, excluded by hand",
       {account(5, "1000", "Bank", "10.00"), total(6, "Memo", "3.00", f::excluded_by_hand("null", "Memo", "null", "excluded"))},
       true},
      {"an excluded row without an amount",
       {account(5, "1000", "Bank", "10.00"), excluded(6, "Notes", f::text("B6", "Notes"))},
       true},
      {"an accepted row whose amount does not read",
       {account(5, "1000", "Bank", "10.005")},
       false},
  };
  const ImportSelection selection = f::selection(kSigned);
  for (const auto& c : cases) {
    EXPECT_EQ(check_generic_layout(selection, signed_header(), f::rows(c.rows)), c.passes) << c.name;
  }
}

// Under the headings Prelim and Rep an unworded amount is tolerated, but only above the report
// total. The same Memo row under a plain Balance heading fails in the test before this one.
TEST(GenericLayout, WorkingTrialBalancePassesOverUnwordedRowsUntilTheReportTotal) {
  const ImportSelection selection = f::selection(kSigned);
  const auto header = f::cells({f::text("A4", "Account"), f::text("B4", "Prelim"), f::text("C4", "Rep")});
  EXPECT_TRUE(check_generic_layout(
      selection, header,
      f::rows({account(5, "1000", "Bank", "10.00"), total(6, "Memo", "3.00"), total(7, "Total", "10.00")})));
  // The total still equals the account above it, so the refusal comes from the Memo amount that
  // now follows the total.
  EXPECT_FALSE(check_generic_layout(
      selection, header,
      f::rows({account(5, "1000", "Bank", "10.00"), total(6, "Total", "10.00"), total(7, "Memo", "3.00")})));
}

TEST(GenericLayout, CachedSumsCorroborateOnlyTheirOwnRange) {
  const std::vector<std::string> accounts = {account(5, "1000", "Bank", "100.00"),
                                             account(6, "2000", "Debtors", "50.25")};
  // The raw string in the last case needs the delimiter j, since the formula's closing bracket and
  // quote would otherwise end the literal early.
  const struct {
    const char* name;
    std::string total_row;
    bool passes;
  } cases[] = {
      {"cached and matching", sum_total(7, "Total", "=SUM($C$5:$C$6)", "150.25"), true},
      {"cached within float noise", sum_total(7, "Total", "SUM(C5:C6)", "150.25000000001"), true},
      {"unlabelled sum", sum_total(7, "", "=sum(C5:C6)", "150.25"), true},
      {"cached but another value", sum_total(7, "Total", "=SUM($C$5:$C$6)", "150.20"), false},
      {"reaching its own row", sum_total(7, "Total", "=SUM($C$5:$C$7)", "150.25"), false},
      {"starting above the first data row", sum_total(7, "Total", "=SUM($C$4:$C$6)", "150.25"), false},
      {"in another column", sum_total(7, "Total", "=SUM($D$5:$D$6)", "150.25"), false},
      {"not a range", sum_total(7, "Total", "=C5+C6", "150.25"), false},
      {"without a cached value",
       excluded(7, "Total", f::cell("C7", "", R"j(,"formula":"=SUM(C5:C6)")j")), false},
  };
  const ImportSelection selection = f::selection(kSigned);
  for (const auto& c : cases) {
    // Each case starts from a fresh copy of the two accounts, so a total row never carries over
    // into the next case.
    std::vector<std::string> rows = accounts;
    rows.push_back(c.total_row);
    EXPECT_EQ(check_generic_layout(selection, signed_header(), f::rows(rows)), c.passes) << c.name;
  }
  // A range over an unresolved row corroborates nothing.
  const std::vector<std::string> with_unresolved = {
      account(5, "1000", "Bank", "100.00"),
      f::row(6, {f::text("A6", "2000"), f::number("C6", "7", "7.00")}, "2000", "", "7.00", "unresolved"),
      account(7, "3000", "Loans", "50.25"), sum_total(8, "Total", "=SUM(C5:C7)", "157.25")};
  // The arithmetic holds, 100.00 + 7.00 + 50.25 = 157.25, so the refusal rests on the unresolved
  // row inside the range and not on the value.
  EXPECT_FALSE(check_generic_layout(selection, signed_header(), f::rows(with_unresolved)));
}

TEST(GenericLayout, FooterNotesAndHeadingDates) {
  const ImportSelection selection = f::selection(kSigned);
  // The row and its footer issue stay the same; only the extra cell moves between the code column
  // and the amount column.
  const auto footer = [](const std::string& amount_cell) {
    return f::row(7, {f::text("B7", "Printed by the system"), amount_cell}, "null", "Printed by the system",
                  "null", "excluded", R"(["REPORT_FOOTER_NOTE"])");
  };
  EXPECT_TRUE(check_generic_layout(
      selection, signed_header(),
      f::rows({account(5, "1000", "Bank", "10.00"), total(6, "Total", "10.00"), footer(f::text("A7", "x"))})));
  // Any content in the amount column spoils a footer note, even text such as "Page 1" that is no
  // number.
  EXPECT_FALSE(check_generic_layout(
      selection, signed_header(),
      f::rows({account(5, "1000", "Bank", "10.00"), total(6, "Total", "10.00"), footer(f::text("C7", "Page 1"))})));

  ImportSelection dated = selection;
  // The evidence is filled in by position, so a change in the order of its fields has to be
  // followed here.
  dated.measure_evidence = MeasureSelectionEvidence{
      1, "v1:TB:4:3", std::string(64, 'a'), {3}, "closing", "2024-02-28", "sourceHeadings",
      {{"C3", "Balance 28 Feb 2023", std::nullopt, std::nullopt}, {"C4", "Balance", std::nullopt, std::nullopt}}};
  const auto rows = f::rows({account(5, "1000", "Bank", "10.00")});
  EXPECT_FALSE(check_generic_layout(dated, signed_header(), rows));
  // Only the year in the heading of C3 changes, from 2023 to 2024. That brings it into line with
  // the balance date 2024-02-28 and turns the refusal into a pass.
  dated.measure_evidence->headings[0].text = "Balance 28 Feb 2024";
  EXPECT_TRUE(check_generic_layout(dated, signed_header(), rows));

  // A selected column that is empty everywhere is not in use.
  ImportSelection unused = selection;
  // Column 7 is G, and neither the header nor the row has a cell there, so the check refuses the
  // selection.
  unused.signed_balance_column = 7;
  EXPECT_FALSE(check_generic_layout(unused, signed_header(), rows));
}

// With separate debit and credit columns each side of the total is matched on its own. Debits of
// 100 and credits of 40 pass, while 41 on the credit side fails although the debit side still
// agrees.
TEST(GenericLayout, DebitAndCreditTotals) {
  ImportSelection selection = f::selection(kSigned);
  // The signed column is cleared before the two others are set, so the amounts are read from one
  // layout only.
  selection.signed_balance_column.reset();
  selection.debit_column = 3;
  selection.credit_column = 4;
  const auto header = f::cells({f::text("A4", "Account"), f::text("B4", "Description"), f::text("C4", "Debit"),
                                f::text("D4", "Credit")});
  // The signed amount is passed separately and not worked out, so callers must keep it equal to
  // debit minus credit, as with 0 - 40 = -40.00.
  const auto line = [](int n, const std::string& code, const std::string& amount, const std::string& debit,
                       const std::string& credit) {
    const std::string r = std::to_string(n);
    return f::row(n, {f::text("A" + r, code), f::text("B" + r, "Line"), f::number("C" + r, debit, debit),
                      f::number("D" + r, credit, credit)},
                  code, "Line", amount, "accepted");
  };
  const auto total_line = [](const std::string& debit, const std::string& credit) {
    return f::row(7, {f::text("B7", "Total"), f::number("C7", debit, debit), f::number("D7", credit, credit)},
                  "null", "Total", "null", "excluded");
  };
  EXPECT_TRUE(check_generic_layout(
      selection, header, f::rows({line(5, "1000", "100.00", "100", "0"), line(6, "2000", "-40.00", "0", "40"),
                                  total_line("100", "40")})));
  EXPECT_FALSE(check_generic_layout(
      selection, header, f::rows({line(5, "1000", "100.00", "100", "0"), line(6, "2000", "-40.00", "0", "40"),
                                  total_line("100", "41")})));
}

// The Credit heading stands in E, a column the selection does not name, so the check has to find
// it among the header cells.
TEST(GenericLayout, SignedColumnSides) {
  const ImportSelection selection = f::selection(kSigned);
  const auto header = [](const std::string& balance) {
    return f::cells({f::text("A4", "Account"), f::text("B4", "Description"), f::text("C4", balance),
                     f::text("E4", "Credit")});
  };
  const auto line = [](int n, const std::string& code, const std::string& balance, const std::string& credit) {
    const std::string r = std::to_string(n);
    std::vector<std::string> cells = {f::text("A" + r, code), f::text("B" + r, "Line"),
                                      f::number("C" + r, balance, balance)};
    // An empty credit means no cell in E at all, which is how the case without any credit is made.
    if (!credit.empty()) cells.push_back(f::number("E" + r, credit, credit));
    // The accepted amount gets two decimals added, so balances here must be whole numbers: "-40"
    // becomes "-40.00".
    return f::row(n, cells, code, "Line", balance + ".00", "accepted");
  };
  // A balance of -40 beside a credit of 40 is the one accepted Debit layout. With -30 the credit
  // is not negated, and without any credit nothing shows that the column holds both sides. In the
  // last Debit case 40 is the exact negation of -40, but a negative credit is refused all the
  // same.
  const struct {
    const char* name;
    std::string heading;
    std::vector<std::string> rows;
    bool passes;
  } cases[] = {
      {"headed Credit", "Credit", {line(5, "1000", "100", "")}, false},
      {"Debit beside Credit holding the negated credits",
       "Debit", {line(5, "1000", "100", ""), line(6, "2000", "-40", "40")}, true},
      {"Debit beside Credit with a credit not negated",
       "Debit", {line(5, "1000", "100", ""), line(6, "2000", "-30", "40")}, false},
      {"Debit beside Credit without any credit", "Debit", {line(5, "1000", "100", "")}, false},
      {"Debit beside a negative credit", "Debit", {line(5, "1000", "40", "-40")}, false},
      {"no side word", "Balance", {line(5, "1000", "100", "")}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(check_generic_layout(selection, header(c.heading), f::rows(c.rows)), c.passes) << c.name;
  }
  // Debit with nothing headed Credit to its right.
  EXPECT_FALSE(check_generic_layout(selection, signed_header("Debit"), f::rows({line(5, "1000", "100", "")})));
}

// Combined account text in A, a type in B and the balance in C; printed
// pages repeat a title and time stamp, "Trial Balance" and the page, and the
// column headings.
const std::string kCombined = R"({"role":"clientOpeningComparatives","provider":"client",
  "sheetName":"TB","balanceDate":"2024-02-28","reportDate":null,"headerRow":4,"firstDataRow":5,
  "codeColumn":null,"descriptionColumn":null,"combinedColumn":1,"signedBalanceColumn":3,
  "debitColumn":null,"creditColumn":null,"blankAsZero":false,"dashAsZero":false,"confirmed":true})";

// A block fills three consecutive rows, n to n + 2, and its last row repeats the column headings
// of row 4. Callers have to leave room for all three.
std::vector<std::string> page_block(int n, const std::string& page) {
  const std::string a = std::to_string(n);
  const std::string b = std::to_string(n + 1);
  const std::string c = std::to_string(n + 2);
  // The issue only claims that a row is page furniture. The cases below with zero furniture rows
  // carry it too and still fail, so the check must find the repetition itself.
  const std::string issue = R"(["REPEATED_TB_PAGE_FURNITURE"])";
  return {
      f::row(n, {f::text("A" + a, "Acme Trading"), f::text("C" + a, "05/04/2024 10:15:00")}, "null", "", "null",
             "excluded", issue),
      f::row(n + 1, {f::text("A" + b, "Trial Balance"), f::text("C" + b, page)}, "null", "", "null", "excluded",
             issue),
      f::row(n + 2, {f::text("A" + c, "Account"), f::text("B" + c, "Type"), f::text("C" + c, "Balance")}, "null",
             "", "null", "excluded", issue)};
}

// The label must be a four-character code, one separator and the name, so "1000 Bank" splits into
// "1000" and "Bank". A label shorter than five characters would make the second substr throw.
std::string combined_account(int n, const std::string& label, const std::string& amount) {
  const std::string r = std::to_string(n);
  return f::row(n, {f::text("A" + r, label), f::number("C" + r, amount, amount)}, label.substr(0, 4),
                label.substr(5), amount, "accepted");
}

TEST(GenericLayout, RepeatedPageHeaders) {
  const ImportSelection selection = f::selection(kCombined);
  const auto header = f::cells({f::text("A4", "Account"), f::text("B4", "Type"), f::text("C4", "Balance")});
  // Accounts stand on rows 5, 9 and 13, with the blocks on rows 6 to 8 and 10 to 12. Leaving out
  // the second block keeps the last account on row 13, so the numbering then has a gap.
  const auto snapshot = [](const std::string& first_page, const std::string& second_page, bool second) {
    std::vector<std::string> rows = {combined_account(5, "1000 Bank", "10.00")};
    for (auto& r : page_block(6, first_page)) rows.push_back(r);
    rows.push_back(combined_account(9, "2000 Debtors", "5.00"));
    if (second) {
      for (auto& r : page_block(10, second_page)) rows.push_back(r);
    }
    rows.push_back(combined_account(13, "3000 Loans", "-2.00"));
    return f::rows(rows);
  };
  // The count is all or nothing here: two matching blocks of three rows give 6, and one faulty
  // page text drops both blocks to 0, because a single block left over is not a repeat. "Page 1 of
  // 3" is refused even though its number is distinct.
  const struct {
    const char* name;
    std::vector<SourceRow> rows;
    std::size_t furniture;
    bool passes;
  } cases[] = {
      {"two pages alike", snapshot("Page 2 of 3", "Page 3 of 3", true), 6, true},
      {"a single repeated page", snapshot("Page 2 of 3", "", false), 0, false},
      {"both marked page 2", snapshot("Page 2 of 3", "Page 2 of 3", true), 0, false},
      {"a page number with a leading zero", snapshot("Page 02 of 3", "Page 3 of 3", true), 0, false},
      {"another page count", snapshot("Page 2 of 3", "Page 3 of 4", true), 0, false},
      {"page one", snapshot("Page 1 of 3", "Page 3 of 3", true), 0, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find_page_furniture(selection, header, c.rows).size(), c.furniture) << c.name;
    EXPECT_EQ(check_generic_layout(selection, header, c.rows), c.passes) << c.name;
  }
  // Furniture may carry no code.
  auto coded = snapshot("Page 2 of 3", "Page 3 of 3", true);
  // Index 1 is row 6, the title row of the first block, because the account on row 5 comes first.
  coded[1].account_code = "1000";
  EXPECT_FALSE(check_generic_layout(selection, header, coded));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
