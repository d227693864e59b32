/*
 * Pins the JSON form of trial-balance reports: the exact text written, the looser input accepted
 * and the exact messages of refusals. Small builders make the records, and each test runs a table
 * of named cases through the shared helpers or the readers directly. Expected texts are compared
 * byte for byte, so member order, nulls and left-out members all count. The fixtures serve the
 * record's shape; apart from the readers, writers and equality, no reconciliation is computed
 * here.
 */
#include "ledvik/sample_planning/trialbalance/report_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records_test_support.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

using sample_planning::testing::expect_refusals;
using sample_planning::testing::expect_round_trip;
using sample_planning::testing::Refusal;

// Sets the two members that every fixture account needs and leaves the rest at their defaults, so
// the optional texts stay absent.
AccountComparison bare(std::string code, ComparisonOutcome outcome) {
  AccountComparison c;
  c.account_code = std::move(code);
  c.outcome = outcome;
  return c;
}

// Fills every member, so that none is left out when written. The ledger code keeps its trailing
// space and the name holds quotes, which shows that text is neither trimmed nor left unescaped.
// The amounts fit together: 0 + 100 gives the expected closing of 100, and 150.5 - 100 gives the
// difference of 50.5.
AccountComparison opening_account() {
  AccountComparison c = bare("1000", ComparisonOutcome::Differs);
  c.ledger_account_code = "1000 ";
  c.account_name = "Land \"A\"";
  c.trial_balance = "150.5";
  c.prior_balance = "0";
  c.ledger_movement = "100";
  c.opening_blank_read_as_nil = true;
  c.expected_closing = "100";
  c.difference = "50.5";
  return c;
}

// Leaves the basis, the accounts and the two middle totals at their defaults; callers set the
// basis afterwards where they need another.
TrialBalanceReport totals(std::string tb, std::string ledger, std::string difference,
                          bool reconciles) {
  TrialBalanceReport r;
  r.trial_balance_total = std::move(tb);
  r.ledger_movement_total = std::move(ledger);
  r.difference_total = std::move(difference);
  r.reconciles = reconciles;
  return r;
}

// The second account has no amounts at all, which brings out the members written as null.
// `reconciles` is left unset, so the expected text says false even though the difference total is
// "0".
TrialBalanceReport movement_report() {
  TrialBalanceReport r;
  AccountComparison a = bare("4000", ComparisonOutcome::Agrees);
  a.account_name = "Sales";
  a.trial_balance = "-10.5";
  a.ledger_movement = "-10.5";
  a.difference = "0";
  r.accounts = {a, bare("4100", ComparisonOutcome::MissingFromLedger)};
  r.trial_balance_total = "-10.5";
  r.ledger_movement_total = "-10.5";
  r.difference_total = "0";
  return r;
}

// With a single account, each total repeats that account's own amount: 150.5, 100, 0, 100 and
// 50.5.
TrialBalanceReport opening_report() {
  TrialBalanceReport r;
  r.basis = ComparisonBasis::OpeningPlusMovement;
  r.accounts = {opening_account()};
  r.trial_balance_total = "150.5";
  r.ledger_movement_total = "100";
  r.opening_balance_total = "0";
  r.expected_closing_total = "100";
  r.difference_total = "50.5";
  return r;
}

TEST(ReportRecords, RoundTripsInEveryForm) {
  struct Case {
    std::string_view name;
    TrialBalanceReport report;
    std::string compact;
  };
  // Two kinds of absence show up in these texts. An absent name, trial balance, ledger movement or
  // difference is written as null, while an absent ledger code, prior balance, expected closing or
  // middle total is left out with its key. The movement basis and a false opening flag are left
  // out as well.
  const std::vector<Case> cases = {
      {"movement: no basis, no middle totals, absent texts as null",
       movement_report(),
       R"({"version":"audit-trial-balance-v1","accounts":[)"
       R"({"accountCode":"4000","accountName":"Sales","trialBalance":"-10.5","ledgerMovement":"-10.5","difference":"0","outcome":"agrees"},)"
       R"({"accountCode":"4100","accountName":null,"trialBalance":null,"ledgerMovement":null,"difference":null,"outcome":"missing_from_ledger"}],)"
       R"("trialBalanceTotal":"-10.5","ledgerMovementTotal":"-10.5","differenceTotal":"0","reconciles":false})"},
      {"opening plus movement: basis after version, every member",
       opening_report(),
       R"({"version":"audit-trial-balance-v1","basis":"opening_plus_movement","accounts":[)"
       R"({"accountCode":"1000","ledgerAccountCode":"1000 ","accountName":"Land \"A\"","trialBalance":"150.5","priorBalance":"0",)"
       R"("ledgerMovement":"100","openingBlankReadAsNil":true,"expectedClosing":"100","difference":"50.5","outcome":"differs"}],)"
       R"("trialBalanceTotal":"150.5","ledgerMovementTotal":"100","openingBalanceTotal":"0","expectedClosingTotal":"100",)"
       R"("differenceTotal":"50.5","reconciles":false})"},
      {"no accounts", totals("0", "0", "0", false),
       R"({"version":"audit-trial-balance-v1","accounts":[],"trialBalanceTotal":"0","ledgerMovementTotal":"0","differenceTotal":"0","reconciles":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A failed ASSERT inside the helper returns from the helper alone, so the remaining cases
    // still run.
    expect_round_trip(c.report, c.compact);
  }
  // The value form lists a comparison's keys by byte.
  EXPECT_EQ(*json::to_compact_text(records::record_to_value(opening_account())),
            R"({"accountCode":"1000","accountName":"Land \"A\"","difference":"50.5","expectedClosing":"100",)"
            R"("ledgerAccountCode":"1000 ","ledgerMovement":"100","openingBlankReadAsNil":true,)"
            R"("outcome":"differs","priorBalance":"0","trialBalance":"150.5"})");
}

// Covers input that is valid but not in the form the writers produce. Account lists are checked by
// writing them again, reports by comparing them with a wanted record.
TEST(ReportRecords, ReadsWhatTheWritersLeaveOut) {
  struct Case {
    std::string_view name;
    std::string input;
    std::string rewritten;
  };
  const std::string tail = R"("trialBalanceTotal":"1","ledgerMovementTotal":"1","differenceTotal":"0","reconciles":true})";
  const std::string head = R"({"version":"audit-trial-balance-v1",)";
  // In the object form a missing optional member reads as absent: the first input has no name or
  // amounts, and they come back as null in the rewritten text. Its false flag and its null ledger
  // code, prior balance and expected closing disappear.
  const std::vector<Case> cases = {
      {"null optional comparison members and a false flag",
       R"([{"accountCode":"a","ledgerAccountCode":null,"priorBalance":null,"expectedClosing":null,"openingBlankReadAsNil":false,"outcome":"agrees"}])",
       R"([{"accountCode":"a","accountName":null,"trialBalance":null,"ledgerMovement":null,"difference":null,"outcome":"agrees"}])"},
      {"outcome as a single-key map, an unknown key dropped, opening_not_stated kept",
       R"([{"outcome":{"opening_not_stated":null},"extra":{"deep":[1,2]},"accountCode":"b"}])",
       R"([{"accountCode":"b","accountName":null,"trialBalance":null,"ledgerMovement":null,"difference":null,"outcome":"opening_not_stated"}])"},
      {"positional comparison: the left-off members at the end take their defaults",
       R"([["c",null,"n","1",null,"1",false,null,"0","agrees"],["d",null,"n","1","2","3"]])",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_account_comparisons_from_text(c.input);
    // An empty `rewritten` marks a refusal. The second positional row stops after six of ten
    // members. The flag and the expected closing, at indexes 6 and 7, fall back to defaults, but
    // the difference at index 8 does not, so the message says length 8. Column 79 is the bracket
    // that closes this row.
    if (c.rewritten.empty()) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(),
                "invalid length 8, expected struct AccountComparison with 10 elements at line 1 column 79");
      continue;
    }
    ASSERT_TRUE(read) << read.error();
    // Rewriting through the codec shows what the reader kept: the unknown `extra` key is gone, and
    // the outcome given as a map comes back as a plain word.
    EXPECT_EQ(*records::to_compact_text_with(account_comparisons_codec, *read), c.rewritten);
  }

  // Holds the wanted record in place of a text, since several spellings of the input must give the
  // same report.
  struct ReportCase {
    std::string_view name;
    std::string input;
    TrialBalanceReport want;
  };
  TrialBalanceReport plain = totals("1", "1", "0", true);
  // Differs from `plain` in its basis alone. The middle totals stay absent, because the reader
  // accepts this basis without them.
  TrialBalanceReport opening = plain;
  opening.basis = ComparisonBasis::OpeningPlusMovement;
  // The positional case must fill all nine places in member order. It therefore states the
  // movement basis as a map and gives null for the two middle totals, which cannot be skipped when
  // later members follow.
  const std::vector<ReportCase> reports = {
      {"no basis is movement", head + R"("accounts":[],)" + tail, plain},
      {"basis as a single-key map", head + R"("basis":{"movement":null},"accounts":[],)" + tail, plain},
      {"null middle totals are absent",
       head + R"("basis":"opening_plus_movement","openingBalanceTotal":null,"expectedClosingTotal":null,"accounts":[],)" + tail,
       opening},
      {"an unknown member is dropped", head + R"("accounts":[],"note":"x",)" + tail, plain},
      {"positional, left-off basis and middle totals",
       R"(["audit-trial-balance-v1",{"movement":null},[],"1","1",null,null,"0",true])", plain},
  };
  for (const ReportCase& c : reports) {
    SCOPED_TRACE(c.name);
    const auto read = read_trial_balance_report_from_text(c.input);
    ASSERT_TRUE(read) << read.error();
    EXPECT_TRUE(trial_balance_report_equals(*read, c.want));
    const auto value = json::read_strict_json_value(c.input);
    // Reads the same input through the IPC entry point, which must give the same record as the
    // text reader; the value entry point is run by the refusal test.
    const auto from_value = read_trial_balance_report_from_ipc(*value);
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, c.want);
  }
}

TEST(ReportRecords, RefusesWithTheReadersMessages) {
  const std::string tail = R"("trialBalanceTotal":"1","ledgerMovementTotal":"1","differenceTotal":"0","reconciles":true})";
  // This opening is 36 bytes long, and the columns below count from it. For a null basis,
  // `"basis":` ends at 44 and `null` at 48, hence column 48. Changing the version text moves the
  // column of each case built on `head`.
  const std::string head = R"({"version":"audit-trial-balance-v1",)";
  // A value message is spelled out only where the two readers word the fault differently. For a
  // null basis the text reader says "expected value" and the value reader names the null. For an
  // array of ten, the text reader stops at the tenth element, column 47, while the value reader
  // reports the whole length. The array with the version alone gives length 2, not 1, because the
  // basis at index 1 has a default and the accounts at index 2 have none.
  const std::vector<Refusal> cases = {
      {"basis null", head + R"("basis":null,"accounts":[],)" + tail,
       "expected value at line 1 column 48", "invalid type: null, expected string or map"},
      {"basis in another case", head + R"("basis":"Movement","accounts":[],)" + tail,
       "unknown variant `Movement`, expected `movement` or `opening_plus_movement` at line 1 column 54", ""},
      {"basis map with a true value", head + R"("basis":{"movement":true},"accounts":[],)" + tail,
       "invalid type: boolean `true`, expected unit at line 1 column 60", ""},
      {"no reconciles",
       head + R"("accounts":[],"trialBalanceTotal":"1","ledgerMovementTotal":"1","differenceTotal":"0"})",
       "missing field `reconciles` at line 1 column 122", ""},
      {"reconciles as text", head + R"("accounts":[],)" + R"("trialBalanceTotal":"1","ledgerMovementTotal":"1","differenceTotal":"0","reconciles":"true"})",
       R"(invalid type: string "true", expected a boolean at line 1 column 141)", ""},
      {"a total as a number", head + R"("accounts":[],"trialBalanceTotal":1,"ledgerMovementTotal":"1","differenceTotal":"0","reconciles":true})",
       "invalid type: integer `1`, expected a string at line 1 column 71", ""},
      {"version twice", head + R"("version":"x","accounts":[],)" + tail,
       "duplicate field `version` at line 1 column 45", "", true},
      {"an array of the version alone", R"(["audit-trial-balance-v1"])",
       "invalid length 2, expected struct TrialBalanceReport with 9 elements at line 1 column 26", ""},
      {"an array of ten", R"(["v","movement",[],"1","1",null,null,"0",true,1])",
       "trailing characters at line 1 column 47", "invalid length 10, expected fewer elements in array"},
      {"a number", "5", "invalid type: integer `5`, expected struct TrialBalanceReport at line 1 column 1", ""},
      {"outcome capitalised", head + R"("accounts":[{"accountCode":"a","outcome":"Agrees"}],)" + tail,
       "unknown variant `Agrees`, expected one of `agrees`, `differs`, `missing_from_ledger`, "
       "`missing_from_trial_balance`, `ambiguous_account`, `invalid_ledger_amount`, "
       "`no_postings_no_movement`, `opening_not_stated`, `current_amount_not_stated` at line 1 column 85", ""},
      {"comparison without outcome", head + R"("accounts":[{"accountCode":"a"}],)" + tail,
       "missing field `outcome` at line 1 column 67", ""},
      {"openingBlankReadAsNil null",
       head + R"("accounts":[{"accountCode":"a","openingBlankReadAsNil":null,"outcome":"agrees"}],)" + tail,
       "invalid type: null, expected a boolean at line 1 column 95", ""},
      {"an amount as a number", head + R"("accounts":[{"accountCode":"a","difference":0,"outcome":"agrees"}],)" + tail,
       "invalid type: integer `0`, expected a string at line 1 column 81", ""},
      {"a comparison as text", head + R"("accounts":["a"],)" + tail,
       R"(invalid type: string "a", expected struct AccountComparison at line 1 column 51)", ""},
  };
  // The result type is written out because a lambda cannot be deduced against a std::function
  // parameter; once it is named, both lambdas convert.
  expect_refusals<Result<TrialBalanceReport>>(
      cases, [](std::string_view t) { return read_trial_balance_report_from_text(t); },
      [](const json::Value& v) { return read_trial_balance_report_from_value(v); });
}

// Bare words and JSON forms are both tried here. A bare word's message has no position, since no
// JSON text was read.
TEST(ReportRecords, MatchesWords) {
  EXPECT_EQ(*recon_basis_from_str("opening_plus_movement"), ComparisonBasis::OpeningPlusMovement);
  EXPECT_EQ(recon_basis_from_str("Movement").error(),
            "unknown variant `Movement`, expected `movement` or `opening_plus_movement`");
  EXPECT_EQ(*comparison_outcome_from_str("current_amount_not_stated"),
            ComparisonOutcome::CurrentAmountNotStated);
  // The trailing space is enough for a refusal: words are matched without trimming.
  EXPECT_FALSE(comparison_outcome_from_str("agrees "));
  EXPECT_EQ(*read_comparison_basis_from_text(R"({"opening_plus_movement":null})"),
            ComparisonBasis::OpeningPlusMovement);
  // An empty map has no key to name the variant, so it is refused as a map without a single key.
  EXPECT_EQ(read_comparison_basis_from_ipc(*json::read_strict_json_value("{}")).error(),
            "invalid value: map, expected map with a single key");

  // Equality is text equality: "10.5" and "10.50" differ.
  TrialBalanceReport a = opening_report();
  TrialBalanceReport b = a;
  EXPECT_TRUE(trial_balance_report_equals(a, b));
  b.accounts[0].difference = "50.50";
  EXPECT_FALSE(trial_balance_report_equals(a, b));
  // Starting again from `a` leaves one difference per check, so each check shows that its own
  // member takes part in the equality.
  b = a;
  b.difference_total = "50.50";
  EXPECT_FALSE(trial_balance_report_equals(a, b));
  b = a;
  // An absent total is not equal to a stated one, here "100".
  b.expected_closing_total.reset();
  EXPECT_FALSE(trial_balance_report_equals(a, b));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
