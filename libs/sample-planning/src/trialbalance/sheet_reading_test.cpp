/*
 * Checks how a small trial balance sheet is read end to end, both the exact refusal texts and the
 * account lines that come out. Builders put a title and a heading row above the accounts given,
 * and two tables pair such sheets with a choice of measures. check_reading_cases turns each entry
 * into a sheet, selects its measures and reads it. A last test calls the reader directly to look
 * at the dates and evidence that the tables do not compare.
 */
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"

#include <gtest/gtest.h>

#include "ledvik/sample_planning/trialbalance/totals.hpp"
#include "trialbalance/testing/reading_cases.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Cells;
using testing::ReadingCase;

// A sheet without the blank-balance policy (its title is dated) and one with
// it (titled "Trial balance" alone).
std::vector<Cells> plain(std::vector<Cells> accounts) {
  // Title and headings take rows 1 and 2, so the first account given stands at row 3 and the
  // second at row 4. The row numbers in the refusals below count on this.
  std::vector<Cells> rows = {{"Trial balance as at 28 February 2025"}, {"Code", "Account name", "Closing 28 Feb 2025"}};
  rows.insert(rows.end(), accounts.begin(), accounts.end());
  return rows;
}
std::vector<Cells> final_tb(std::vector<Cells> accounts) {
  // Only the title differs from plain(), so the same accounts put through both builders show the
  // effect of the policy alone.
  std::vector<Cells> rows = {{"Trial balance"}, {"Code", "Account name", "Closing 28 Feb 2025"}};
  rows.insert(rows.end(), accounts.begin(), accounts.end());
  return rows;
}
std::vector<Cells> debit_credit(std::vector<Cells> accounts) {
  // The debit stands in column 3 and the credit in column 4. The default Choice still fits, as the
  // selection looks at a measure's first column.
  std::vector<Cells> rows = {{"Trial balance as at 28 February 2025"},
                             {"Code", "Account name", "Closing debit 28 Feb 2025", "Closing credit 28 Feb 2025"}};
  rows.insert(rows.end(), accounts.begin(), accounts.end());
  return rows;
}
// Adds a comparative in column 4. The default title puts the sheet under the blank-balance policy,
// so cases that need it off pass a dated title.
std::vector<Cells> with_comparative(std::vector<Cells> accounts, std::string title = "Trial balance") {
  std::vector<Cells> rows = {{std::move(title)}, {"Code", "Account name", "Closing 28 Feb 2025", "Closing 29 Feb 2024"}};
  rows.insert(rows.end(), accounts.begin(), accounts.end());
  return rows;
}

// Takes column 3 as closing and column 4 as opening for a movement derived from the two. The
// period starts on 2024-03-01, the day after the comparative date of 29 February 2024.
testing::Choice derived_movement() {
  testing::Choice choice = testing::with_prior(3, 4);
  choice.role = "movementFromBalances";
  choice.period_start = "2024-03-01";
  return choice;
}

// Picks another reading of the same debit and credit pair. The column stays at 3, so only the end
// of the measure id decides which reading is taken.
testing::Choice reading_of(std::string suffix) {
  testing::Choice choice;
  choice.suffix = std::move(suffix);
  return choice;
}

// A valid account to put at row 3, so that a faulty row right after it is reported as row 4.
const Cells kBank = {"1000", "Bank", "#100"};

// Sixty debit/credit accounts and then the row given, at row 63.
std::vector<Cells> below_the_heading_search(Cells last) {
  // Codes 1000 to 1059 fill rows 3 to 62 under the two top rows, which puts the last row at 63.
  // Changing the count changes the row number in the expected refusal.
  std::vector<Cells> rows;
  for (int i = 0; i < 60; ++i) rows.push_back({std::to_string(1000 + i), "Account", "#1", ""});
  rows.push_back(std::move(last));
  return rows;
}

// For sheets whose amount is not in the default column 3, such as combined(), where it stands in
// column 2.
testing::Choice column(std::uint32_t number) {
  testing::Choice choice;
  choice.column = number;
  return choice;
}

// Whole messages are compared, so a change of wording in the reader has to be made here as well.
TEST(TrialBalanceReading, EveryRefusalNamesItsRow) {
  // An entry gives a name, the rows, the refusal and, where needed, the expected lines (empty for
  // a refusal) and the choice of measures. Short rows are padded: kBank on the comparative sheet
  // has no opening, and the dated title keeps that blank from being read as zero. In the duplicate
  // case "A100" and "a100 " count as one code, so neither letter case nor the trailing space keeps
  // accounts apart.
  const std::vector<ReadingCase> cases = {
      {"repeated printed page heading",
       plain({kBank, {"Ledvik Traders", "27/12/2026 10:15:00"}, {"Trial Balance", "Page 2 of 3"},
              {"Code", "Account name", "Closing 28 Feb 2025"}, {"2000", "Creditors", "#-100"}}),
       "Row 4 starts a repeated printed page heading (page 2 of 3): the report title, print time, page number and "
       "column headings are printed again. The Planner reads one account list per sheet. Export the trial balance "
       "as a single table with one heading row, without page headers, and import that file. No partial trial "
       "balance was accepted."},
      {"formula as an account code under the policy", final_tb({kBank, {"=A3|2000", "Creditors", "#-100"}}),
       "Row 4 has an unreadable account identity."},
      {"amount without code or name", plain({kBank, {"", "", "#5"}}),
       "Row 4, column 3 has selected amount evidence but no account code or name. Resolve the source row; no "
       "partial trial balance was accepted."},
      {"name without code or amount under the policy", final_tb({kBank, {"", "Suspense", ""}}),
       "Row 4 has a name but no account code or stated amount; confirm its source identity."},
      {"code that may be a report control", plain({kBank, {"Total assets", "", "#100"}}),
       "Row 4 may be an account or a report control. Supply an account-only export with unambiguous account "
       "codes; no row was silently excluded."},
      {"date in an amount", plain({kBank, {"2000", "Creditors", "@2025-02-28"}}),
       "Row 4 has a date or an unavailable formula result in a selected amount."},
      {"formula without a result", plain({kBank, {"2000", "Creditors", "=C3*2|"}}),
       "Row 4 has a date or an unavailable formula result in a selected amount."},
      {"boolean under the policy", final_tb({kBank, {"2000", "Creditors", "!TRUE"}}),
       "Row 4 has a date or an unavailable formula result in a selected amount."},
      {"amount that is no number", plain({kBank, {"2000", "Creditors", "1O0"}}),
       "Row 4 has an amount that cannot be read as a number. No partial trial balance was accepted."},
      // Below row 60, where the heading search no longer sees it.
      {"negative debit beside a positive credit", debit_credit(below_the_heading_search({"2000", "Loan", "#-5", "#5"})),
       "Row 63 combines a negative debit and a positive credit. Confirm the signed-balance presentation in a "
       "re-export before importing."},
      {"derived movement without an opening", with_comparative({kBank}, "Trial balance as at 28 February 2025"),
       "Row 3 lacks a selected closing or opening amount. Explicit zero values are required to derive movement; "
       "no partial trial balance was accepted.",
       {}, derived_movement()},
      {"derived movement refuses the footer sentence too",
       with_comparative({{"1000", "Bank", "#100", "#90"}, {"Total", "", "#100", "#90"}, {fx_footer_sentence()}},
                        "Trial balance as at 28 February 2025"),
       "Row 5 lacks a selected closing or opening amount. Explicit zero values are required to derive movement; "
       "no partial trial balance was accepted.",
       {}, derived_movement()},
      {"duplicate codes of a derived movement",
       with_comparative({{"A100", "Bank", "#100", "#90"}, {"a100 ", "Cash", "#5", "#1"}},
                        "Trial balance as at 28 February 2025"),
       "The selected closing and opening balances contain duplicate account codes; resolve the source before "
       "importing.",
       {}, derived_movement()},
      {"no account at all", plain({{""}}),
       "Rows  have an account code but no readable balance. Nothing was imported until those rows are resolved."},
  };
  // A wrong message lets the remaining cases run, but a sheet that is read where a refusal is
  // expected ends the check at that case.
  testing::check_reading_cases(cases);
}

// Code and name share column 1 here, as in "1000 Bank", so the reader has to split them.
std::vector<Cells> combined(std::vector<Cells> accounts) {
  std::vector<Cells> rows = {{"Trial balance as at 28 February 2025"}, {"Account/Description", "Closing 28 Feb 2025", "Ref"}};
  rows.insert(rows.end(), accounts.begin(), accounts.end());
  return rows;
}

// Covers accepted sheets and, for contrast, close variants that are refused. The expected lines
// also fix their order: nil lines added by the policy come after the accounts with amounts, which
// is why 2000 follows 3000.
TEST(TrialBalanceReading, LinesAsReadAndWhatIsPassedOver) {
  // Codes 1000 to 1012 stand at rows 3 to 15. The refusal lists the first twelve row numbers, 3 to
  // 14, and sums up row 15 as "1 more". Each row also has a number under Ref, unlike the combined
  // rows that are read.
  std::vector<Cells> thirteen;
  for (int i = 0; i < 13; ++i) thirteen.push_back({std::to_string(1000 + i) + " Account", "#10", "#7"});
  // On debit and credit sheets the chosen reading sets the result. With :originalSides a debit of
  // -5 and a credit of 5 give -5 - 5 = -10. With :signedDebit the credit only echoes the debit
  // with its sign turned, so -100 beside 100 gives -100, while -90 beside 100 is refused. The
  // flags that end some entries are the evidence flag and literal codes: with literal codes off,
  // 1000-01 and 100001 fold to one code and collide.
  const std::vector<ReadingCase> cases = {
      {"policy: a named account without amounts is a nil line",
       with_comparative({{"1000", "Bank", "#100", "#90"}, {"2000", "Dormant", "", ""}, {"3000", "Capital", "#-100", ""}}),
       "", {"1000|Bank|100|90", "3000|Capital|-100|0", "2000|Dormant|0|0"}, testing::with_prior(3, 4)},
      {"without the policy the same account is no line and not stated where half blank",
       with_comparative({{"1000", "Bank", "#100", "#90"}, {"2000", "Dormant", "", ""}, {"3000", "Capital", "", "#-90"}},
                        "Trial balance as at 28 February 2025"),
       "", {"1000|Bank|100|90", "3000|Capital|0|-90|n"}, testing::with_prior(3, 4)},
      {"policy: a derived movement reads blank balances as zero",
       with_comparative({{"1000", "Bank", "#100", "#90"}, {"2000", "Dormant", "", ""}, {"3000", "Capital", "#-5", ""}}),
       "", {"1000|Bank|100|90", "3000|Capital|-5|0", "2000|Dormant|0|0"}, derived_movement()},
      {"a code Total with an account name is an account", plain({kBank, {"Total", "Total Rentals", "#-100"}}), "",
       {"1000|Bank|100|-", "Total|Total Rentals|-100|-"}},
      {"with the evidence flag off a code-only row after a total is passed over",
       plain({kBank, {"Total", "", "#100"}, {"Prepared by the bookkeeper"}}), "", {"1000|Bank|100|-"},
       testing::Choice{}, false},
      {"original sides keep a negative debit beside a positive credit",
       debit_credit({{"1000", "Bank", "#100", ""}, {"2000", "Loan", "#-5", "#5"}}), "",
       {"1000|Bank|100|-", "2000|Loan|-10|-"}, reading_of(":originalSides")},
      {"an echo of the negated debit is accepted",
       debit_credit({{"1000", "Bank", "#100", ""}, {"2000", "Loan", "#-100", "#100"}}), "",
       {"1000|Bank|100|-", "2000|Loan|-100|-"}, reading_of(":signedDebit")},
      {"an echo of another amount is refused",
       debit_credit({{"1000", "Bank", "#100", ""}, {"2000", "Loan", "#-90", "#100"}}),
       "Row 4 does not support the chosen repeated-credit interpretation.", {}, reading_of(":signedDebit")},
      {"thirteen skipped rows", combined(thirteen),
       "Rows 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 and 1 more have an account code but no readable balance. "
       "Nothing was imported until those rows are resolved.", {}, column(2)},
      {"combined identities, a footer below the last amount",
       combined({{"1000 Bank", "#100"}, {"2000 Creditors", "#-100"}, {"End of report"}}), "",
       {"1000|Bank|100|-", "2000|Creditors|-100|-"}, column(2)},
      {"combined codes colliding under the wide fold", combined({{"1000-01 Bank", "#100"}, {"100001 Cash", "#-100"}}),
       "Combined accounts collide under the reconciliation code rules. Resolve the identities; no accounts were "
       "merged.", {}, column(2), true, false},
      {"the same codes under literal identity", combined({{"1000-01 Bank", "#100"}, {"100001 Cash", "#-100"}}), "",
       {"1000-01|Bank|100|-", "100001|Cash|-100|-"}, column(2)},
  };
  // On success the list of skipped rows must be empty too, so a case cannot pass while the reader
  // reports rows it left out.
  testing::check_reading_cases(cases);
}

TEST(TrialBalanceReading, PeriodInformationAndEvidence) {
  const auto sheet = testing::make_sheet(with_comparative({{"1000", "Bank", "#100", "#90"}}));
  // The selection is built from the sheet itself, so its fingerprint, sheet name and measure ids
  // agree with it.
  const auto selection = testing::select_measures(sheet, testing::kYearEnd, testing::with_prior(3, 4));
  const auto reading = read_trial_balance_workbook(sheet, selection, testing::kYearEnd, true, true);
  // ASSERT ends the test on a failed reading, before the result is dereferenced.
  ASSERT_TRUE(reading) << reading.error();
  EXPECT_EQ(reading->period_info, (TrialBalancePeriodInfo{"2025-02-28", "2024-02-29", std::nullopt,
                                                          "2025-02-28", "2024-02-29"}));
  // The title "Trial balance" alone brings the policy in, and its record must carry the
  // fingerprint of the selection it was applied under.
  ASSERT_TRUE(reading->measure_evidence.blank_balance_policy);
  EXPECT_EQ(reading->measure_evidence.blank_balance_policy->source_fingerprint, selection.source_fingerprint);
  EXPECT_EQ(reading->measure_evidence.selection, selection);

  // A selection made on another workbook is refused by the measure check, unchanged.
  auto stale = selection;
  // The sheet's fingerprint is 64 times 'a', so this one has the same length but belongs to
  // another workbook. The rest of the copy still matches, which leaves the fingerprint as the only
  // ground for refusal.
  stale.source_fingerprint = core::Sha256Fingerprint{std::string(64, 'b')};
  const auto refused = read_trial_balance_workbook(sheet, stale, testing::kYearEnd, true, true);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "The workbook changed after preview. Choose it again and review the measures.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
