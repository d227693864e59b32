/*
 * Checks the coverage figures, the carve-out tie-out and the wording and order of the selection
 * issues. The populations for the coverage tests come from the shared fixture, which maps the
 * short names used here to unit ids; the selections are put together by hand so that each category
 * can be placed exactly. The issue test fills the input structures directly, with no selection run
 * behind them. Whole messages are compared, so a change to the text in the implementation has to
 * be made here as well.
 */
#include "ledvik/sample_planning/sampling/coverage.hpp"

#include <gtest/gtest.h>

#include "selection_fixture.hpp"

namespace ledvik::sample_planning::sampling {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace selection_fixture;
using C = run::SelectionCategory;
using Code = run::SelectionIssueCode;

// Derives the primary category from the set just stored, so the two cannot disagree. Fields that
// coverage does not read are left at their defaults.
run::SelectedUnit unit_with(const std::string& id, std::set<C> categories) {
  run::SelectedUnit u;
  u.unit_id = id;
  u.categories = std::move(categories);
  u.primary_category = primary_category(u.categories);
  return u;
}

TEST(SelectionCoverage, PercentagesRoundToFourPlacesTiesToEven) {
  struct Case {
    std::uint64_t numerator, denominator;
    std::optional<std::string> expected;
  };
  // Trailing zeros are dropped, which is why 1 of 8 is "12.5" and 3 of 3 is "100". 1 of 160000 is
  // 0.000625 percent and is cut to "0.0006"; 1 of 320000 is 0.0003125 and becomes "0.0003". 0 of 3
  // is a real "0", while 0 of 0 has no value.
  const Case counts[] = {{1, 3, "33.3333"}, {2, 3, "66.6667"}, {3, 3, "100"}, {0, 3, "0"},
                         {0, 0, std::nullopt}, {1, 8, "12.5"}, {1, 160000, "0.0006"}, {1, 320000, "0.0003"}};
  for (const auto& c : counts) {
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator));
    EXPECT_EQ(percentage(c.numerator, c.denominator), c.expected);
  }
  // The inputs may carry trailing zeros even though the result does not. "0.00" still counts as a
  // zero denominator and yields success without a percentage, unlike "x", which is an error.
  EXPECT_EQ(*decimal_percentage("1.00", "8"), std::optional<std::string>("12.5"));
  EXPECT_EQ(*decimal_percentage("5", "0.00"), std::nullopt);
  EXPECT_EQ(decimal_percentage("x", "1").error().message, "Sampling decimal 'x' is not canonical.");
}

TEST(SelectionCoverage, CountsEachCategoryAndTiesOut) {
  // The exposures are 1, 3 and 4, so every subset has a different sum except that 1 + 3 equals 4,
  // and a unit in the wrong group shows up in the figures.
  const Built b = build({{"one", "1"}, {"three", "3"}, {"four", "4"}});
  const auto one = b.unit.at("one"), three = b.unit.at("three"), four = b.unit.at("four");
  const UnitsById units = units_by_id(b.population);
  // "one" is everything at once; "three" only drawn; "four" is the residual.
  std::vector<run::SelectedUnit> selected{unit_with(one, {C::IndividuallySignificant, C::RiskTargeted, C::ManualAddition}),
                                          unit_with(three, {C::Representative})};
  // The ids come from the fixture and need not sort in the order of the names written above.
  std::sort(selected.begin(), selected.end(), [](const auto& x, const auto& y) { return x.unit_id < y.unit_id; });
  // "three" is passed both as selected and as residual: it is a representative draw, and the
  // residual is the state before that draw. The residual value is therefore 3 + 4 = 7.
  auto got = coverage(b.population, selected, std::vector<std::string>{three, four});
  ASSERT_TRUE(got.has_value()) << got.error().message;
  EXPECT_EQ(got->eligible_population, (run::CategoryCoverage{3, "8"}));
  EXPECT_EQ(got->carved_out, (run::CategoryCoverage{1, "1"}));
  EXPECT_EQ(got->individually_significant, (run::CategoryCoverage{1, "1"}));
  // The same unit is expected under each of its three categories, yet only once in the carved-out
  // figure.
  EXPECT_EQ(got->risk_targeted, (run::CategoryCoverage{1, "1"}));
  EXPECT_EQ(got->manual_additions, (run::CategoryCoverage{1, "1"}));
  EXPECT_EQ(got->representative_selected, (run::CategoryCoverage{1, "3"}));
  // Two units worth 1 + 3 = 4 out of 3 units worth 8, which gives the 66.6667 and 50 percent
  // checked below.
  EXPECT_EQ(got->unique_selected, (run::CategoryCoverage{2, "4"}));
  EXPECT_EQ(got->residual_before_representative_selection, (run::CategoryCoverage{2, "7"}));
  // Only "one" has more than one category, and its three categories still count as one overlapping
  // unit.
  EXPECT_EQ(got->overlap_unit_count, 1U);
  EXPECT_EQ(got->count_coverage_percent, std::optional<std::string>("66.6667"));
  EXPECT_EQ(got->value_coverage_percent, std::optional<std::string>("50"));
  EXPECT_EQ(got->carve_out_tie_out, (run::CarveOutTieOut{3, 1, 2, "8", "1", "7", true}));

  // One unit of value 1 out of 8: a third of the count, 12.5 of the value.
  auto small = coverage(b.population, std::vector{unit_with(one, {C::ManualAddition})},
                        std::vector<std::string>{three, four});
  EXPECT_EQ(small->count_coverage_percent, std::optional<std::string>("33.3333"));
  EXPECT_EQ(small->value_coverage_percent, std::optional<std::string>("12.5"));

  // A unit lost between the two sets fails the tie-out.
  auto lost = coverage(b.population, std::vector{unit_with(one, {C::ManualAddition})}, std::vector<std::string>{three});
  // "four" is in neither set, so 1 + 1 units fall short of 3 and 1 + 3 in value falls short of 8.
  ASSERT_FALSE(lost.has_value());
  EXPECT_EQ(lost.error().message,
            "Invalid population: Carve-out tie-out failed: 1 carved-out units (1) plus 1 residual units (3) do not "
            "equal the 3 eligible units (8).");

  // Nothing selected from a population of zero value: "0" counts, no value percentage.
  const Built zeros = build({{"z", "0"}});
  auto none = coverage(zeros.population, {}, std::vector<std::string>{zeros.unit.at("z")});
  // An empty selection sums to "0" and still ties out, because the single unit sits in the
  // residual.
  EXPECT_EQ(none->unique_selected, (run::CategoryCoverage{0, "0"}));
  EXPECT_EQ(none->count_coverage_percent, std::optional<std::string>("0"));
  EXPECT_EQ(none->value_coverage_percent, std::nullopt);
  // An empty population reconciles with no percentages.
  auto empty = coverage(PopulationResult{}, {}, {});
  ASSERT_TRUE(empty.has_value());
  // Zero units plus zero units equal zero units, so emptiness is a success and not a tie-out
  // failure.
  EXPECT_TRUE(empty->carve_out_tie_out.reconciles);
  EXPECT_EQ(empty->count_coverage_percent, std::nullopt);
}

TEST(SelectionIssues, AppearInTheirFixedOrder) {
  PopulationResult population;
  // The negative difference has to come out as credits ahead, without the sign and without the
  // trailing zero.
  population.balance_check = BalanceUnbalanced{"100", "125.50", "-25.50"};
  population.control_total = ControlTotalDifferenceUnresolved{"10", "12", "2"};
  RiskEvaluation evaluation;
  RiskRuleSummary complete;
  complete.rule.control.rule_id = "fine";
  RiskRuleSummary partial;
  partial.rule.control.rule_id = "weekend";
  // 2 units partially evaluated and 1 unevaluable. The ids are out of order and "u1" is in both
  // lists, so the expected u1, u3, u9 proves both the sorting and the merging.
  partial.evaluation_coverage = {5, 2, 2, 1, {"u3", "u1"}, {"u1"}};
  RiskRuleSummary blank;
  blank.rule.control.rule_id = "blank";
  blank.evaluation_coverage = {5, 4, 0, 1, {}, {"u9"}};
  // The complete rule comes first and must leave no trace, not even a leading separator in the
  // per-rule text.
  evaluation.rule_summaries = {complete, partial, blank};
  // Beta got the one unit it asked for and has a shortfall of 0, so only Alpha and Gamma may raise
  // an issue.
  std::vector<run::StratumOutcome> strata{{"a", "Alpha", 2, 5, 2, 3, {"u1", "u2"}, "3"},
                                          {"b", "Beta", 9, 1, 1, 0, {"u5"}, "1"},
                                          {"c", "Gamma", 0, 1, 0, 1, {}, "0"}};
  run::SelectionExclusions exclusions{2, 3, 4, {"u7", "u8"}};
  // 4 units reach the materiality and 3 are left: twice 4 is more than 7, so the stratum
  // dominates.
  run::MaterialStratum dominant{"1000", 4, "9000", 3, "10"};
  const auto issues = selection_issues(population, evaluation, strata, exclusions, dominant);
  const std::vector<std::pair<Code, std::string>> expected{
      {Code::StructuralExclusionsPresent, "2 structurally excluded source rows remain visible in the population bridge."},
      {Code::UserExclusionsPresent, "3 user-excluded source rows remain visible in the population bridge."},
      {Code::BlockedRowsNotAdmitted, "4 blocked source rows were not admitted to sampling units."},
      {Code::FullGlUnbalanced,
       "This general ledger does not balance. Credits are ahead by 25.5. Sampling continues with these postings."},
      {Code::MaterialStratumDominatesPopulation,
       "4 of 7 entries reach performance materiality of 1000, so most of this population is tested in full and only "
       "3 entries are left to sample. Check that the performance materiality is right for this section."},
      {Code::ControlTotalDifferenceUnresolved,
       "Control-total difference is unresolved and requires resolution or a documented firm-policy override before "
       "finalisation."},
      {Code::RiskRuleEvaluationIncomplete,
       "Some active risk rules could not fully evaluate all eligible units because required row values were blank or "
       "unavailable. Missing values were not treated as risk matches. Per-rule coverage: weekend: 2 partially "
       "evaluated, 1 unevaluable; blank: 0 partially evaluated, 1 unevaluable."},
      {Code::StratumShortfall, "Stratum 'Alpha' requested 5 but only 2 were available; shortfall 3."},
      {Code::StratumShortfall, "Stratum 'Gamma' requested 1 but only 0 were available; shortfall 1."},
      {Code::UnassignedResidualUnits,
       "2 residual units matched no explicit stratum and were not representative candidates."},
  };
  // Stops the test on a different count, since the loop below indexes the issues by the length of
  // the expected list.
  ASSERT_EQ(issues.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(issues[i].code, expected[i].first);
    EXPECT_EQ(issues[i].message, expected[i].second);
  }
  // Index 6 is the risk rule issue, 7 is Alpha's shortfall and 9 the unassigned units. For Alpha
  // these are the two units it did get.
  EXPECT_EQ(issues[6].affected_unit_ids, (std::vector<std::string>{"u1", "u3", "u9"}));
  EXPECT_EQ(issues[7].affected_unit_ids, (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(issues[9].affected_unit_ids, (std::vector<std::string>{"u7", "u8"}));

  // Quiet conditions: 3 beside 3 does not dominate, an explained difference and a
  // balance difference that is no decimal (Debits ahead by 0).
  population.balance_check = BalanceUnbalanced{"1", "1", "n/a"};
  population.control_total = ControlTotalDifferenceExplained{"10", "12", "2", "timing"};
  const auto quiet = selection_issues(population, RiskEvaluation{}, {}, run::SelectionExclusions{},
                                      run::MaterialStratum{"1000", 3, "1", 3, "1"});
  // Only the balance issue remains. The stratum of 3 beside 3 stays silent because twice 3 is not
  // more than 6.
  ASSERT_EQ(quiet.size(), 1U);
  EXPECT_EQ(quiet[0].message,
            "This general ledger does not balance. Debits are ahead by 0. Sampling continues with these postings.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::sampling
