/*
 * Checks which header areas earn the blank balance policy by running small sheets through measure
 * selection, validation and then the decision. Each case starts from evidence that validated
 * successfully, and some then change one field of it to reach a refusal or a title match that the
 * sheet alone does not produce. The second test shows that a date cell in the header is accepted
 * only through the headings of a selected measure.
 */
#include "ledvik/sample_planning/trialbalance/blank_balance_policy.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "ledvik/import/measures/measure_selection.hpp"
#include "trialbalance/testing/sheet_fixture.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::Cells;
using testing::make_sheet;

const std::string kYearEnd = "2025-02-28";

std::vector<Cells> titled(std::vector<Cells> title_rows) {
  // The title rows come first, so the heading row's number grows with them: two title rows put it
  // in row 3.
  title_rows.push_back({"Code", "Account name", "Closing 28 Feb 2025"});
  title_rows.push_back({"1000", "Bank", "#100"});
  title_rows.push_back({"2000", "Creditors", ""});
  return title_rows;
}

TEST(BlankBalancePolicy, OnlyAFinalCompleteTrialBalanceReadsBlanksAsNil) {
  struct Case {
    std::string name;
    std::vector<Cells> rows;
    bool expected;
    // The default leaves the evidence alone; a case that sets evidence_flag must therefore spell
    // out an empty change before it, as aggregate values are given in order.
    std::function<void(import::SelectedEvidence&)> change = [](import::SelectedEvidence&) {};
    bool evidence_flag = true;
  };
  // Refusals come from different steps: header cells, the exact title, partial words, or the
  // evidence. "Notes on partiality" and "All subsets" pass because a letter follows the listed
  // word.
  const std::vector<Case> cases = {
      {"title alone", titled({{"TRIAL BALANCE"}}), true},
      {"evidence flag false", titled({{"TRIAL BALANCE"}}), false, [](auto&) {}, false},
      {"spaces and case", titled({{"Final  Trial   Balance"}}), true},
      {"dated title is no title line", titled({{"Trial balance as at 28 February 2025"}}), false},
      {"untitled", titled({{"Ledvik Traders"}}), false},
      {"selected accounts", titled({{"Trial balance"}, {"Trial balance - selected accounts"}}), false},
      {"partial", titled({{"Partial trial balance"}, {"Trial balance"}}), false},
      {"balance sheet only", titled({{"Trial balance"}, {"Balance sheet only"}}), false},
      {"filtered in brackets", titled({{"Trial balance"}, {"(filtered)"}}), false},
      {"partiality is no word of the list", titled({{"Trial balance"}, {"Notes on partiality"}}), true},
      {"subsets", titled({{"Trial balance"}, {"All subsets"}}), true},
      {"formula in the header", titled({{"Trial balance", "=TODAY()|45000"}}), false},
      {"boolean in the header", titled({{"Trial balance", "!TRUE"}}), false},
      {"error in the header", titled({{"Trial balance", "!#REF!"}}), false},
      {"date that is no measure heading", titled({{"Trial balance", "@2025-02-28"}}), false},
      {"combined identities", titled({{"Trial balance"}}), false,
       [](auto& e) { e.identity_layout = "combined"; }},
      {"no name column", titled({{"Trial balance"}}), false, [](auto& e) { e.name_column.reset(); }},
      {"conflicting measure", titled({{"Trial balance"}}), false,
       [](auto& e) { e.current.conflicts = {"CONFLICTING_ROLES"}; }},
      {"period title the date came from", titled({{"Trial balance: 28 February 2025"}}), true,
       [](auto& e) { e.current.as_of_basis = "report period Trial balance: 28 February 2025"; }},
      {"period title without that basis", titled({{"Trial balance: 28 February 2025"}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto sheet = make_sheet(c.rows);
    const auto selection = testing::select_measures(sheet, kYearEnd, 3);
    auto evidence = import::validate_measure_selection(testing::sheet_measures(sheet, kYearEnd), selection,
                                                       sheet.workbook_fingerprint, "movement", kYearEnd);
    // Asserting first matters, since the next lines dereference the evidence.
    ASSERT_TRUE(evidence) << evidence.error();
    // Changes come after validation, so the decision sees field values that validation itself did
    // not produce.
    c.change(*evidence);
    const auto policy = decide_blank_balance_policy(sheet.rows, *evidence, c.evidence_flag);
    ASSERT_EQ(policy.has_value(), c.expected);
    if (policy) {
      EXPECT_EQ(policy->version, 1);
      EXPECT_EQ(policy->source_fingerprint, selection.source_fingerprint);
    }
  }
}

TEST(BlankBalancePolicy, ADateHeadingOfTheSelectedMeasureKeepsTheHeaderClean) {
  const auto sheet = make_sheet({{"Trial balance"},
                                 {"Code", "Account name", "@2025-02-28"},
                                 {"1000", "Bank", "#100"}});
  const auto measures = testing::sheet_measures(sheet, kYearEnd);
  // Only one measure is expected, the one headed by the date cell in row 2, column 3.
  ASSERT_EQ(measures.measures.size(), 1U);
  const auto selection = testing::select_measures(sheet, kYearEnd, 3);
  auto evidence =
      import::validate_measure_selection(measures, selection, sheet.workbook_fingerprint, "movement", kYearEnd);
  ASSERT_TRUE(evidence) << evidence.error();
  EXPECT_TRUE(decide_blank_balance_policy(sheet.rows, *evidence, true));
  // The measure keeps its date, so the refusal shows that row and column must match a heading too;
  // with no headings the search finds none.
  evidence->current.headings.clear();  // the same date no longer the measure's heading
  EXPECT_FALSE(decide_blank_balance_policy(sheet.rows, *evidence, true));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
