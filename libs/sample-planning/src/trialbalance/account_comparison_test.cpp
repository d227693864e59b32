/*
 * Checks the trial balance comparison from its inputs to its report. Small builders make ledger
 * accounts and lines, and each report is flattened into strings with bars between the fields, so a
 * table of cases can state whole accounts and totals in one line each. Two further tests pin the
 * serialized bytes of a report and the refusal of totals that are too large.
 */
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"

#include <gtest/gtest.h>

#include "ledvik/import/trial_balance_lines/summary_labels.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

using Basis = ComparisonBasis;

// The fixed values fill fields the comparison does not read; it uses the code, name and net
// movement. The movement stays text, so a case can pass 12,5 to reach the unreadable amount
// outcome.
LedgerAccountSummary ledger(std::string code, std::string movement, std::optional<std::string> name = std::nullopt) {
  return LedgerAccountSummary{std::move(code), std::move(name), 1, "0", "0", std::move(movement), "0"};
}

// Leaving out the prior is not the same as passing 0: an unset prior is what triggers the nil
// reading on the opening basis. The current amount must parse even when the line is flagged as not
// stated.
TrialBalanceAccountLine line(std::string code, std::string current, std::optional<std::string> prior = std::nullopt,
                             std::optional<std::string> name = std::nullopt, bool not_stated = false) {
  TrialBalanceAccountLine out;
  out.code = std::move(code);
  out.name = std::move(name);
  out.current = Decimal::parse(current).value();
  if (prior) out.prior = Decimal::parse(*prior).value();
  out.current_not_stated = not_stated;
  return out;
}

// code|ledgerCode|name|trialBalance|prior|movement|nil|expected|difference|outcome
std::string describe(const AccountComparison& a) {
  // An absent value prints as a dash and a nil amount as 0, so a case can tell an amount that was
  // not reported from one that is zero.
  const auto o = [](const std::optional<std::string>& v) { return v.value_or("-"); };
  return a.account_code + "|" + o(a.ledger_account_code) + "|" + o(a.account_name) + "|" + o(a.trial_balance) + "|" +
         o(a.prior_balance) + "|" + o(a.ledger_movement) + "|" + (a.opening_blank_read_as_nil ? "nil" : "-") + "|" +
         o(a.expected_closing) + "|" + o(a.difference) + "|" + std::string(comparison_outcome_word(a.outcome));
}

// trialBalance|ledgerMovement|opening|expectedClosing|difference|reconciles
std::string describe_totals(const TrialBalanceReport& r) {
  // On the movement basis the third and fourth fields are dashes, because the report has no
  // opening or expected closing total there.
  return r.trial_balance_total + "|" + r.ledger_movement_total + "|" + r.opening_balance_total.value_or("-") + "|" +
         r.expected_closing_total.value_or("-") + "|" + r.difference_total + "|" + (r.reconciles ? "yes" : "no");
}

// One row of the table: the inputs of a single call, then the accounts in report order and the
// totals as the describe functions print them.
struct Case {
  std::string name;
  std::vector<LedgerAccountSummary> ledger;
  std::vector<TrialBalanceAccountLine> lines;
  std::vector<std::string> selected;
  Basis basis;
  bool literal;
  std::vector<std::string> accounts;
  std::string totals;
};

TEST(AccountComparison, AccountByAccount) {
  // The last case files the ledger account under this name's full key and the line under its short
  // key. The name occurs once on each side, so the line moves to the full key and the two meet.
  const std::string name = "Bank charges & fees";
  const std::vector<Case> cases = {
      {"hyphen and space fold together without literal identity", {ledger("1000-01", "100")},
       {line("1000 01", "100")}, {}, Basis::Movement, false, {"1000 01|-|-|100|-|100|-|-|0|agrees"},
       "100|100|-|-|0|yes"},
      {"literal identity keeps them apart and does not pair them", {ledger("1000-01", "100")},
       {line("1000 01", "100")}, {"1000-01", "1000 01"}, Basis::Movement, true,
       {"1000 01|-|-|100|-|-|-|-|-|missing_from_ledger", "1000-01|-|-|-|-|100|-|-|-|missing_from_trial_balance"},
       "100|100|-|-|0|no"},
      {"slash-joined code paired with its ledger code", {ledger("1000001", "250", "Debtors")},
       {line("1000/001", "250", std::nullopt, "DEBTORS")}, {"1000001"}, Basis::Movement, true,
       {"1000/001|1000001|DEBTORS|250|-|250|-|-|0|agrees"}, "250|250|-|-|0|yes"},
      {"slash-joined code not paired when the names differ", {ledger("1000001", "250", "Debtors")},
       {line("1000/001", "250", std::nullopt, "Creditors")}, {"1000001", "1000/001"}, Basis::Movement, true,
       {"1000/001|-|Creditors|250|-|-|-|-|-|missing_from_ledger",
        "1000001|-|Debtors|-|-|250|-|-|-|missing_from_trial_balance"},
       "250|250|-|-|0|no"},
      {"the same code twice is ambiguous and in no total", {ledger("2000", "-40"), ledger("3000", "10")},
       {line("2000", "-40", "5"), line(" 2000", "-45"), line("3000", "10")}, {}, Basis::OpeningPlusMovement, true,
       {"2000|-|-|-|-|-|-|-|-|ambiguous_account", "3000|-|-|10|0|10|nil|10|0|agrees"}, "10|10|0|10|0|no"},
      {"missing opening read as nil on the balance-sheet basis", {ledger("1100", "60")}, {line("1100", "100")}, {},
       Basis::OpeningPlusMovement, true, {"1100|-|-|100|0|60|nil|60|40|differs"}, "100|60|0|60|40|no"},
      {"the same line on the movement basis shows no prior", {ledger("1100", "60")}, {line("1100", "100")}, {},
       Basis::Movement, true, {"1100|-|-|100|-|60|-|-|40|differs"}, "100|60|-|-|40|no"},
      {"opening plus movement agrees", {ledger("1200", "25.5")}, {line("1200", "125.50", "100")}, {},
       Basis::OpeningPlusMovement, true, {"1200|-|-|125.5|100|25.5|-|125.5|0|agrees"}, "125.5|25.5|100|125.5|0|yes"},
      {"no postings and no movement", {ledger("4000", "-10")},
       {line("4000", "-10"), line("4100", "0", std::nullopt, "Dormant")}, {"4000", "4100"}, Basis::Movement, true,
       {"4000|-|-|-10|-|-10|-|-|0|agrees", "4100|-|Dormant|0|-|0|-|-|0|no_postings_no_movement"}, "-10|-10|-|-|0|yes"},
      {"no postings and no movement on the balance-sheet basis", {}, {line("1300", "50", "50")}, {"1300"},
       Basis::OpeningPlusMovement, true, {"1300|-|-|50|50|0|-|50|0|no_postings_no_movement"}, "50|0|50|50|0|yes"},
      {"an account only in the ledger moves the movement difference", {ledger("5000", "30"), ledger("5100", "7")},
       {line("5000", "30")}, {}, Basis::Movement, true,
       {"5000|-|-|30|-|30|-|-|0|agrees", "5100|-|-|-|-|7|-|-|-|missing_from_trial_balance"}, "30|37|-|-|-7|no"},
      {"a current amount not stated", {ledger("6000", "5")}, {line("6000", "0", "3", std::nullopt, true)}, {},
       Basis::Movement, true, {"6000|-|-|-|3|-|-|-|-|current_amount_not_stated"}, "0|0|-|-|0|no"},
      {"an unreadable ledger movement", {ledger("6100", "12,5")}, {line("6100", "12.5")}, {}, Basis::Movement, true,
       {"6100|-|-|12.5|-|-|-|-|-|invalid_ledger_amount"}, "12.5|0|-|-|12.5|no"},
      {"a selected code on neither side", {}, {}, {"9999"}, Basis::Movement, true,
       {"9999|-|-|-|-|-|-|-|-|missing_from_ledger"}, "0|0|-|-|0|no"},
      {"an empty selection reports every ledger account", {ledger("7100", "1"), ledger("7000", "2")},
       {line("7000", "2"), line("8000", "9")}, {}, Basis::Movement, true,
       {"7000|-|-|2|-|2|-|-|0|agrees", "7100|-|-|-|-|1|-|-|-|missing_from_trial_balance"}, "2|3|-|-|-1|no"},
      {"an empty selection of an empty ledger reports nothing", {}, {line("7000", "2")}, {}, Basis::Movement, true,
       {}, "0|0|-|-|0|no"},
      {"an account keyed by its name finds its full name key",
       {ledger(import::account_key(name), "15", name)}, {line(import::canonical_account_code(name), "15", std::nullopt, name)},
       {}, Basis::Movement, true,
       {"BANK-CHARGES-FEES|" + import::account_key(name) + "|" + name + "|15|-|15|-|-|0|agrees"}, "15|15|-|-|0|yes"},
  };
  for (const auto& c : cases) {
    // The cases share the assertions below, so the name is needed to tell which one failed.
    SCOPED_TRACE(c.name);
    const auto report = compare_trial_balance_accounts(c.ledger, c.lines, c.selected, c.basis, c.literal);
    // A failed call ends the test here, before the report is dereferenced; the expectations below
    // let the remaining cases run.
    ASSERT_TRUE(report) << report.error();
    std::vector<std::string> accounts;
    for (const auto& account : report->accounts) accounts.push_back(describe(account));
    // Comparing whole vectors also catches a missing, extra or misplaced account.
    EXPECT_EQ(accounts, c.accounts);
    EXPECT_EQ(describe_totals(*report), c.totals);
    EXPECT_EQ(report->basis, c.basis);
    EXPECT_EQ(report->version, kTrialBalanceReportVersion);
  }
}

// The report must not depend on how the selection is written: the second call gives the same codes
// in another order with 4000 repeated, and the selected set removes both differences.
TEST(AccountComparison, IdenticalInputsGiveIdenticalReportBytes) {
  // Account 1000 opens at 200 and moves 500 to reach 700. The slash-joined line pairs with
  // 1000001, and its blank opening gives 0 + 7 = 7. Account 4000 gives 0 - 800 = -800. The trial
  // balance total is 700 + 7 - 800 = -93, the movement total 500 + 7 - 800 = -293, and the opening
  // of 200 closes the gap between them.
  const std::vector<LedgerAccountSummary> summaries = {ledger("4000", "-800", "Sales"), ledger("1000", "500"),
                                                       ledger("1000001", "7")};
  const std::vector<TrialBalanceAccountLine> lines = {line("1000", "700", "200", "Bank"), line("4000", "-800"),
                                                      line("1000/001", "7.00")};
  const auto first = compare_trial_balance_accounts(summaries, lines, {"4000", "1000", "1000001"},
                                                    Basis::OpeningPlusMovement, true);
  const auto second = compare_trial_balance_accounts(summaries, lines, {"1000001", "4000", "1000", "4000"},
                                                     Basis::OpeningPlusMovement, true);
  ASSERT_TRUE(first && second);
  const auto first_text = records::to_compact_text(*first);
  const auto second_text = records::to_compact_text(*second);
  ASSERT_TRUE(first_text && second_text);
  EXPECT_EQ(*first_text, *second_text);
  // Pins the layout as well as the values: a missing account name is written as null, while an
  // unset ledger code or nil flag is left out. The amount 7.00 comes out as 7.
  EXPECT_EQ(*first_text,
            R"({"version":"audit-trial-balance-v1","basis":"opening_plus_movement","accounts":[)"
            R"({"accountCode":"1000","accountName":"Bank","trialBalance":"700","priorBalance":"200",)"
            R"("ledgerMovement":"500","expectedClosing":"700","difference":"0","outcome":"agrees"},)"
            R"({"accountCode":"1000/001","ledgerAccountCode":"1000001","accountName":null,"trialBalance":"7",)"
            R"("priorBalance":"0","ledgerMovement":"7","openingBlankReadAsNil":true,"expectedClosing":"7",)"
            R"("difference":"0","outcome":"agrees"},)"
            R"({"accountCode":"4000","accountName":"Sales","trialBalance":"-800","priorBalance":"0",)"
            R"("ledgerMovement":"-800","openingBlankReadAsNil":true,"expectedClosing":"-800","difference":"0",)"
            R"("outcome":"agrees"}],"trialBalanceTotal":"-93","ledgerMovementTotal":"-293",)"
            R"("openingBalanceTotal":"200","expectedClosingTotal":"-93","differenceTotal":"0","reconciles":true})");
}

// Each account agrees by itself, so the refusal comes from the totals: the first account brings
// the trial balance sum to the largest decimal and the second adds 1 to it. The call then fails as
// a whole instead of returning a partial report.
TEST(AccountComparison, TotalsBeyondTheDecimalRangeAreRefused) {
  // This is 2 to the power 96 less 1, so it is accepted as an amount but leaves no room for
  // another unit.
  const std::string largest = "79228162514264337593543950335";
  const auto report = compare_trial_balance_accounts({ledger("1", largest), ledger("2", "1")},
                                                     {line("1", largest), line("2", "1")}, {}, Basis::Movement, true);
  // The error is read on the next line, so the test must stop here if the call succeeded.
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error(), kAmountsOutOfRange);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
