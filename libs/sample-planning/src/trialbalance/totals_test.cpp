/*
 * Checks the total and footer rules, mostly by reading whole small sheets and comparing the
 * outcome with an expected message or expected account lines. A case with an empty message expects
 * success and the given lines; otherwise the full text of the refusal must match, row number
 * included. Helpers build the sheets with accounts from a fixed row, so adding a heading or an
 * account shifts the rows named in formulas and messages. The last test calls the footer's date
 * and rate parsers directly.
 */
#include "ledvik/sample_planning/trialbalance/totals.hpp"

#include <gtest/gtest.h>

#include "trialbalance/testing/reading_cases.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Cells;
using testing::ReadingCase;

// Rows 1 to 4 are the report's title and column headings; accounts follow
// from row 5 with the given amounts, then the rows given.
std::vector<Cells> single_column(const std::vector<std::string>& amounts, const std::vector<Cells>& after) {
  std::vector<Cells> rows = {{"Ledvik Traders (Pty) Ltd"},
                             {"Trial balance as at 28 February 2025"},
                             {""},
                             {"Code", "Account name", "Closing 28 Feb 2025"}};
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    // Codes go up in tens: the first three accounts are 1000, 1010 and 1020, in rows 5, 6 and 7.
    rows.push_back({std::to_string(1000 + 10 * i), "Account " + std::to_string(i + 1), amounts[i]});
  }
  rows.insert(rows.end(), after.begin(), after.end());
  return rows;
}

std::vector<std::string> lines_of(const std::vector<std::string>& amounts) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < amounts.size(); ++i) {
    // substr(1) drops the leading "#", so amounts passed here must have one: "#-95" is expected as
    // "-95". The last field is the prior figure, "-" where there is none.
    out.push_back(std::to_string(1000 + 10 * i) + "|Account " + std::to_string(i + 1) + "|" + amounts[i].substr(1) +
                  "|-");
  }
  return out;
}

// Seven accounts fill rows 5 to 11, which puts a total directly after them in row 12.
const std::vector<std::string> kSeven = {"#100", "#200", "#300", "#150", "#50", "#125", "#75"};  // 1000
// Five accounts end in row 9, so the total stands in row 10 and C5:C9 is the range that proves it.
const std::vector<std::string> kFive = {"#100", "#200", "#300", "#150", "#250"};               // rows 5-9: 1000

TEST(TrialBalanceTotals, LabelledAndFormulaTotalsAreProvedCentForCent) {
  // A formula cell is written as the formula, a bar and the figure it shows. In the refused range
  // cases that figure is the right 1000, so the message has no amounts to quote and the range
  // alone is at fault. The two cases with a blank row 7 differ just in the label: the labelled
  // total covers 4 of the 5 rows in C5:C9 and is refused, while the unlabelled one may count row 7
  // as neutral and passes.
  const std::vector<ReadingCase> cases = {
      {"total equal to the accounts", single_column(kSeven, {{"Total", "", "#1000"}}), "", lines_of(kSeven)},
      {"one cent off", single_column(kSeven, {{"Total", "", "1000.01"}}),
       "Row 12 is labelled \"Total\". It shows 1000.01, and the accounts above add up to 1000. The totals do not "
       "match, so nothing was imported. Fix row 12, or remove that total row and import the accounts only."},
      {"blank total of accounts adding to zero", single_column({"#100", "#-100"}, {{"Total", "", ""}}), "",
       lines_of({"#100", "#-100"})},
      {"blank total of accounts adding to five", single_column({"#100", "#-95"}, {{"Grand total", "", ""}}),
       "Row 7 is labelled \"Grand total\". It shows a blank, and the accounts above add up to 5. The totals do "
       "not match, so nothing was imported. Fix row 7, or remove that total row and import the accounts only."},
      {"report-control name without a code", single_column(kSeven, {{"", "Total for the year", "#999"}}),
       "Row 12 is labelled \"Total for the year\". It shows 999, and the accounts above add up to 1000. The "
       "totals do not match, so nothing was imported. Fix row 12, or remove that total row and import the "
       "accounts only."},
      {"SUM formula over account rows", single_column(kFive, {{"Total", "", "=SUM(C5:C9)|1000"}}), "",
       lines_of(kFive)},
      {"sum formula in small letters and anchored", single_column(kFive, {{"Total", "", "=sum($c$5:$c$9)|1000"}}),
       "", lines_of(kFive)},
      {"range in another column", single_column(kFive, {{"Total", "", "=SUM(D5:D9)|1000"}}),
       "Row 10 is labelled \"Total\". That row is not a proved total of the accounts above, so nothing was "
       "imported. Fix row 10, or remove that total row and import the accounts only."},
      {"range reaching the total row", single_column(kFive, {{"Total", "", "=SUM(C5:C10)|1000"}}),
       "Row 10 is labelled \"Total\". That row is not a proved total of the accounts above, so nothing was "
       "imported. Fix row 10, or remove that total row and import the accounts only."},
      {"blank row inside the range of a labelled total",
       single_column({"#100", "#200"}, {{""}, {"1030", "Account 4", "#300"}, {"1040", "Account 5", "#400"},
                                        {"Total", "", "=SUM(C5:C9)|1000"}}),
       "Row 10 is labelled \"Total\". That row is not a proved total of the accounts above, so nothing was "
       "imported. Fix row 10, or remove that total row and import the accounts only."},
      {"blank row inside the range of an unlabelled formula total",
       single_column({"#100", "#200"}, {{""}, {"1030", "Account 4", "#300"}, {"1040", "Account 5", "#400"},
                                        {"", "", "=SUM(C5:C9)|1000"}}),
       "", {"1000|Account 1|100|-", "1010|Account 2|200|-", "1030|Account 4|300|-", "1040|Account 5|400|-"}},
      {"unlabelled total without a formula", single_column(kFive, {{"", "", "#1000"}}),
       "Row 10, column 3 has selected amount evidence but no account code or name. Resolve the source row; no "
       "partial trial balance was accepted."},
  };
  testing::check_reading_cases(cases);
}

TEST(TrialBalanceTotals, FormulaColumnsMustShareOneRange) {
  // Two heading rows put the four accounts in rows 3 to 6 and the total in row 7.
  std::vector<Cells> rows = {{"Trial balance as at 28 February 2025"},
                             {"Code", "Account name", "Closing 28 Feb 2025", "Closing 29 Feb 2024"}};
  for (int i = 0; i < 4; ++i) rows.push_back({std::to_string(1000 + i), "Account", "#10", "#5"});
  // The case takes its own copy of rows, so the total appended to it does not reach the second
  // case built from the same accounts.
  ReadingCase same{"same range", rows, "", {}, testing::with_prior(3, 4)};
  // Four accounts of 10 and 5 give 40 and 20, and both formulas cover rows 3 to 6.
  same.rows.push_back({"Total", "", "=SUM(C3:C6)|40", "=SUM(D3:D6)|20"});
  for (int i = 0; i < 4; ++i) same.lines.push_back(std::to_string(1000 + i) + "|Account|10|5");
  ReadingCase different{"different ranges", rows,
                        "Row 7 is labelled \"Total\". That row is not a proved total of the accounts above, so "
                        "nothing was imported. Fix row 7, or remove that total row and import the accounts only.",
                        {}, testing::with_prior(3, 4)};
  // Here the second formula starts at row 4. The figures 40 and 20 are still the true sums, so the
  // refusal comes from the differing ranges and quotes no amounts.
  different.rows.push_back({"Total", "", "=SUM(C3:C6)|40", "=SUM(D4:D6)|20"});
  testing::check_reading_cases({same, different});
}

TEST(TrialBalanceTotals, NetResultLineAndBalancedGrandTotal) {
  // The accounts add up to 700 in debit and 800 in credit, which leaves a net profit of 100 to be
  // shown on the debit side. The accounts fill rows 3 to 5, so the first row added by a case is
  // row 6.
  const std::vector<Cells> head = {{"Trial balance as at 28 February 2025"},
                                   {"Code", "Account name", "Closing debit 28 Feb 2025",
                                    "Closing credit 28 Feb 2025"},
                                   {"1000", "Bank", "#500", ""},
                                   {"4000", "Sales", "", "#800"},
                                   {"5000", "Costs", "#200", ""}};
  // Builds on a copy of head, so the cases do not see one another's rows.
  const auto with = [&](std::vector<Cells> tail) {
    std::vector<Cells> rows = head;
    rows.insert(rows.end(), tail.begin(), tail.end());
    return rows;
  };
  // A credit is expected as a negative amount: Sales of 800 becomes -800.
  const std::vector<std::string> accounts = {"1000|Bank|500|-", "4000|Sales|-800|-", "5000|Costs|200|-"};
  // With the net profit line both sides reach 800 and the grand total passes; without it the row
  // shows 700 against 800 and is refused. A net profit of 90 is not the difference of 100, so the
  // row is then judged as a column total and compared with 700 and 800.
  const std::vector<ReadingCase> cases = {
      {"net profit closes the accounts, the grand total includes it",
       with({{"", "Net profit for the year", "#100", ""}, {"", "", "#800", "#800"}}), "", accounts},
      {"grand total without the net profit line",
       with({{"", "", "#700", "#800"}}),
       "Row 6, column 3 has selected amount evidence but no account code or name. Resolve the source row; no "
       "partial trial balance was accepted."},
      // Only the first detail is capitalised.
      {"net profit of the wrong amount is an ordinary total",
       with({{"", "Net profit for the year", "#90", ""}}),
       "Row 6 is labelled \"Net profit for the year\". It shows 90, and the accounts above add up to 700. it "
       "shows a blank, and the accounts above add up to 800. The totals do not match, so nothing was imported. "
       "Fix row 6, or remove that total row and import the accounts only."},
  };
  testing::check_reading_cases(cases);

  // A grand total is of the current figures only: a prior amount on it refuses.
  const auto with_prior_column = [](Cells tail) {
    // The accounts' prior amounts are 400 and -400, so they add up to zero, as a grand total needs
    // of its own prior cell. The row under test is row 5.
    std::vector<Cells> rows = {{"Trial balance as at 28 February 2025"},
                               {"Code", "Account name", "Closing debit 28 Feb 2025", "Closing credit 28 Feb 2025",
                                "Closing 29 Feb 2024"},
                               {"1000", "Bank", "#500", "", "#400"},
                               {"4000", "Sales", "", "#500", "#-400"}};
    rows.push_back(std::move(tail));
    return rows;
  };
  // The two cases differ only in the prior cell: a blank reads as zero and is accepted, 5 is not.
  testing::check_reading_cases({
      {"grand total with a blank prior", with_prior_column({"", "", "#500", "#500", ""}), "",
       {"1000|Bank|500|400", "4000|Sales|-500|-400"}, testing::with_prior(3, 5)},
      {"grand total with a prior amount", with_prior_column({"", "", "#500", "#500", "#5"}),
       "Row 5, column 3 has selected amount evidence but no account code or name. Resolve the source row; no "
       "partial trial balance was accepted.",
       {}, testing::with_prior(3, 5)},
  });
}

TEST(TrialBalanceTotals, ForeignCurrencyFooterAfterAProvedTotal) {
  const std::string sentence = fx_footer_sentence();
  // The length is checked apart from the text below, because that text is built from the same
  // provider constant as the function: a change to the constant's length shows up here alone.
  EXPECT_EQ(sentence.size(), 132U);
  EXPECT_EQ(sentence,
            "[FX] Exchange rates used to convert foreign currency into ZAR are shown below. Rates are provided by " +
                std::string(kFxRateProviderSiteName) + " unless otherwise stated.");
  const std::vector<std::string> two = {"#600", "#400"};
  // Two accounts in rows 5 and 6 come first. With the total in row 7, the sentence is row 8, the
  // date row 9 and the first rate row 10, which gives the row numbers in the messages.
  const auto footer = [&](std::vector<Cells> tail) { return single_column(two, tail); };
  const Cells total = {"Total", "", "#1000"};
  // The repeated date is written once in full and once in short form, to show that the dates are
  // compared and not their texts. "Prepared by the bookkeeper" does not open a footer, so
  // advance_fx_footer returns false for it and the refusal has another wording. In the last case
  // the sentence and date stand before the total, and the reading still gives the two accounts.
  const std::vector<ReadingCase> cases = {
      {"complete footer", footer({total, {sentence}, {"28 Feb 2025"}, {"18.2345 USD (United States Dollar)"},
                                  {"20.1 EUR (Euro)"}}),
       "", lines_of(two)},
      {"cut after its sentence", footer({total, {sentence}}),
       "The FX footer needs its source date and at least one explicit currency rate."},
      {"a date that is no measure date", footer({total, {sentence}, {"27 Feb 2025"}}),
       "Row 9 interrupts the evidenced FX footer; review its account or footer identity."},
      {"the date repeated after a rate",
       footer({total, {sentence}, {"28 February 2025"}, {"18.2345 USD (United States Dollar)"}, {"28 Feb 2025"}}),
       "Row 11 interrupts the evidenced FX footer; review its account or footer identity."},
      {"an account after the footer",
       footer({total, {sentence}, {"28 Feb 2025"}, {"18.2345 USD (United States Dollar)"}, {"1100", "Cash", "#1"}}),
       "Row 11 interrupts the evidenced FX footer; review its account or footer identity."},
      {"other text after the total", footer({total, {"Prepared by the bookkeeper"}}),
       "Row 8 has an ambiguous blank account or footer; supply its account name or explicit amount."},
      {"footer rows before any total are no footer", footer({{sentence}, {"28 Feb 2025"}, total}), "",
       lines_of(two)},
  };
  testing::check_reading_cases(cases);
}

TEST(TrialBalanceTotals, FooterDatesAndRateLines) {
  struct Case {
    std::string text;
    bool rate;
  };
  // Each refused line breaks one rule of the form: a zero or negative rate, a code in small
  // letters or of four letters, a doubled space that leaves the code empty, missing or empty
  // brackets, a sign that is no letter. "1.2.3" has only digits and stops and fails when it is
  // read as a number. The bytes \xC3\xBC are one letter, ü, in UTF-8.
  const std::vector<Case> cases = {
      {"18.2345 USD (United States Dollar)", true}, {"1 GBP (Pound sterling)", true},
      {"0 USD (Dollar)", false},                     {"18.2345 usd (Dollar)", false},
      {"18.2345 USDX (Dollar)", false},              {"18.2345  USD (Dollar)", false},
      {"18.2345 USD Dollar", false},                 {"18.2345 USD (US$)", false},
      {"18.2345 USD ()", false},                     {"-1 USD (Dollar)", false},
      {"1.2.3 USD (Dollar)", false},                 {"18.2345 CHF (Schweizer Franken \xC3\xBC)", true},
  };
  for (const auto& c : cases) {
    // Puts the line's text into a failure message, since the expectation below names only the
    // variables.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_fx_rate_line(c.text), c.rate);
  }
  EXPECT_EQ(parse_footer_date("28 Feb 2025"), Date::from_ymd(2025, 2, 28));
  // The month name is accepted in small letters and in full.
  EXPECT_EQ(parse_footer_date("28 february 2025"), Date::from_ymd(2025, 2, 28));
  EXPECT_FALSE(parse_footer_date("2025-02-28"));
  // The form is right, but February has no 30th, so no date results.
  EXPECT_FALSE(parse_footer_date("30 Feb 2025"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
