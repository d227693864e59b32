/*
 * Runs whole risk evaluations over small fixture populations and checks what comes back for each
 * unit (matches, their order, the score) and for each rule (counts, value, examples, coverage).
 * Data goes from fixture rows through the population build into evaluate_risk, and results are
 * looked up by unit id or by the rule's place in the configuration. Coverage of a unit without
 * lines and a score at the 64-bit limit are checked by calling risk_kinds directly. The refusal
 * cases depend on the order of the checks: the population, then the mapped fields, then the values
 * that rules read.
 */
#include "ledvik/sample_planning/risk/risk_evaluation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ledvik/sample_planning/sampling/fingerprints.hpp"
#include "risk/risk_fixture.hpp"
#include "risk/rule_kinds.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fx = risk_fixture;

// Keeps the population's own order, which need not be sorted by id.
std::vector<std::string> unit_ids(const PopulationResult& p) {
  std::vector<std::string> ids;
  for (const PopulationUnit& u : p.units.get()) ids.push_back(u.unit_id);
  return ids;
}

// J1 is a debit of 100.50 and meets all four active rules: it is not the expected credit, it is
// 201 times 0.5, it reaches 50, and its description has 13 characters, fewer than 50. The
// configured order, the plain id order and the expected order all differ.
TEST(RiskEvaluation, MatchesInPriorityThenRuleIdBytesWithEveryPointCounted) {
  const PopulationResult population = fx::population_of({fx::row("a", "J1", "100.50"), fx::row("b", "J2", "99.50")});
  RiskConfig config = fx::config({
      fx::rule("a1", UnusualSign{ExpectedSign::Credit, false}, 2, 3),
      fx::rule("P5", RoundAmount{"0.5", std::nullopt}, 5, 7),
      fx::rule("Z1", IndividuallySignificant{"50"}, 2, 11),
      fx::rule("F1", BlankDescription{50}, 1, 13, SelectionBehavior::FlagOnly),
      fx::rule("OFF", RoundAmount{"1", std::nullopt}, 0, 17),
  });
  config.rules[4].control.active = false;
  const RiskConfig before = config;
  const auto evaluation = evaluate_risk(population, config);
  ASSERT_TRUE(evaluation.has_value()) << evaluation.error().message;
  EXPECT_EQ(config, before);

  const UnitRiskAssessment* a = assessment(*evaluation, fx::unit_of(population, "J1"));
  ASSERT_NE(a, nullptr);
  std::vector<std::string> order;
  std::vector<RiskMatchCategory> categories;
  for (const RuleMatch& m : a->matches) {
    order.push_back(m.rule_id);
    categories.push_back(m.category);
  }
  // Priority 1 leads, then the two rules of priority 2 by bytes, where Z (0x5A) is below a (0x61),
  // then priority 5. Ignoring letter case would put a1 before Z1.
  EXPECT_EQ(order, (std::vector<std::string>{"F1", "Z1", "a1", "P5"}));
  // Z1 is configured as RiskTargeted like a1, so its category comes from the kind of rule, while
  // F1 gets its category from the configured behaviour.
  EXPECT_EQ(categories, (std::vector<RiskMatchCategory>{RiskMatchCategory::FlagOnly,
                                                         RiskMatchCategory::IndividuallySignificant,
                                                         RiskMatchCategory::RiskTargeted,
                                                         RiskMatchCategory::RiskTargeted}));
  // The 13 points of the flag-only match count towards the 34 like all others.
  EXPECT_EQ(a->total_score, 13U + 11U + 3U + 7U);
  EXPECT_EQ(a->matches[1].rule_version, "1");
  EXPECT_EQ(a->matches[1].rule_name, "Rule Z1");

  // Summaries in the configuration's order, the inactive one empty.
  ASSERT_EQ(evaluation->rule_summaries.size(), 5U);
  const RiskRuleSummary& key_items = evaluation->rule_summaries[2];
  EXPECT_EQ(key_items.rule, config.rules[2]);
  EXPECT_EQ(key_items.match_count, 2U);
  // 100.50 + 99.50 is written without trailing zeros.
  EXPECT_EQ(key_items.matched_absolute_value, "200");
  const RiskRuleSummary& off = evaluation->rule_summaries[4];
  EXPECT_EQ(off.match_count, 0U);
  EXPECT_EQ(off.matched_absolute_value, "0");
  EXPECT_TRUE(off.example_unit_ids.empty());
  EXPECT_EQ(off.evaluation_coverage, RiskRuleEvaluationCoverage{});

  EXPECT_EQ(evaluation->engine_version, "audit-risk-engine-v3");
  EXPECT_EQ(evaluation->population_fingerprint, population.population_fingerprint);
  EXPECT_EQ(evaluation->risk_config_fingerprint, *sampling::risk_config_fingerprint(config));
  EXPECT_EQ(evaluation->methodology_fingerprint, *sampling::methodology_fingerprint(config.methodology));
  EXPECT_EQ(evaluation->disclaimer, PROFESSIONAL_JUDGEMENT_DISCLAIMER);
}

// The amount equals the threshold, so all seven units match only because the bound is inclusive.
TEST(RiskEvaluation, EveryUnitAssessedInIdOrderAndTheFirstFiveExamplesKept) {
  std::vector<ImportedRow> rows;
  for (int j = 1; j <= 7; ++j) rows.push_back(fx::row("r" + std::to_string(j), "J" + std::to_string(j), "10"));
  const PopulationResult population = fx::population_of(rows);
  const auto evaluation = evaluate_risk(population, fx::config({fx::rule("K", IndividuallySignificant{"10"})}));
  ASSERT_TRUE(evaluation.has_value()) << evaluation.error().message;
  std::vector<std::string> ids = unit_ids(population);
  EXPECT_EQ(evaluation->rule_summaries[0].match_count, 7U);
  // This must come before the sort below: examples follow the population's order, assessments the
  // order of the ids.
  EXPECT_EQ(evaluation->rule_summaries[0].example_unit_ids, std::vector<std::string>(ids.begin(), ids.begin() + 5));
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> assessed;
  for (const UnitRiskAssessment& a : evaluation->unit_assessments) assessed.push_back(a.unit_id);
  EXPECT_EQ(assessed, ids);

  // Without rules each unit still gets an assessment, so a null lookup means an unknown unit and
  // not one without matches.
  const auto quiet = evaluate_risk(population, fx::config());
  ASSERT_TRUE(quiet.has_value());
  ASSERT_EQ(quiet->unit_assessments.size(), 7U);
  for (const UnitRiskAssessment& a : quiet->unit_assessments) {
    EXPECT_EQ(a.total_score, 0U);
    EXPECT_TRUE(a.matches.empty());
  }
  EXPECT_EQ(assessment(*quiet, "no such unit"), nullptr);
}

TEST(RiskEvaluation, CoverageCountsCompletePartialEmptyAndLinelessUnits) {
  const auto no_date = [](NormalizedFields& n) { n.dates.clear(); };
  const auto no_counterparty = [](NormalizedFields& n) { n.counterparty.reset(); };
  const auto with_counterparty = [](NormalizedFields& n) { n.counterparty = std::string("Acme"); };
  const PopulationResult population = fx::population_of({
      fx::row("a1", "J1", "10"), fx::row("a2", "J1", "10"),        // both dated
      fx::row("b1", "J2", "10"), fx::row("b2", "J2", "10", no_date),   // one dated
      fx::row("c1", "J3", "10", no_date),                                  // none dated
      fx::row("d1", "J4", "10", with_counterparty),                        // both texts
      fx::row("e1", "J5", "10", no_counterparty),                          // description only
  });
  const std::string j2 = fx::unit_of(population, "J2");
  const std::string j3 = fx::unit_of(population, "J3");
  const std::string j5 = fx::unit_of(population, "J5");
  const auto evaluation = evaluate_risk(
      population, fx::config({fx::rule("W", Weekend{DateField::Transaction}),
                              fx::rule("K", Keywords{{KeywordField::Description, KeywordField::Counterparty},
                                                     {"x"}, false}),
                              fx::rule("D", DuplicateRows{})}));
  ASSERT_TRUE(evaluation.has_value()) << evaluation.error().message;
  const RiskRuleEvaluationCoverage& dates = evaluation->rule_summaries[0].evaluation_coverage;
  // J1, J4 and J5 have a date on every line, J2 on one of its two, J3 on none: 3 + 1 + 1 = 5. One
  // dated line is enough to keep J2 out of the unevaluable units.
  EXPECT_EQ(dates.eligible_unit_count, 5U);
  EXPECT_EQ(dates.fully_evaluated_unit_count, 3U);
  EXPECT_EQ(dates.partially_evaluated_unit_ids, std::vector<std::string>{j2});
  EXPECT_EQ(dates.unevaluable_unit_ids, std::vector<std::string>{j3});
  EXPECT_EQ(dates.partially_evaluated_unit_count, 1U);
  EXPECT_EQ(dates.unevaluable_unit_count, 1U);
  EXPECT_TRUE(has_missing_required_values(dates));

  // The fixture's rows have a description but no counterparty: a partial
  // line each, except J4's complete one.
  const RiskRuleEvaluationCoverage& texts = evaluation->rule_summaries[1].evaluation_coverage;
  // With two fields to read, a single line can be partial by itself: J5 is fully evaluated for
  // dates but partial here. The counts again add up to 5.
  EXPECT_EQ(texts.fully_evaluated_unit_count, 1U);
  EXPECT_EQ(texts.partially_evaluated_unit_count, 4U);
  EXPECT_EQ(texts.unevaluable_unit_count, 0U);
  EXPECT_NE(std::find(texts.partially_evaluated_unit_ids.begin(), texts.partially_evaluated_unit_ids.end(), j5),
            texts.partially_evaluated_unit_ids.end());
  EXPECT_TRUE(std::is_sorted(texts.partially_evaluated_unit_ids.begin(), texts.partially_evaluated_unit_ids.end()));

  const RiskRuleEvaluationCoverage& nothing_needed = evaluation->rule_summaries[2].evaluation_coverage;
  EXPECT_EQ(nothing_needed.fully_evaluated_unit_count, 5U);
  EXPECT_FALSE(has_missing_required_values(nothing_needed));

  // A unit without lines (never built, but the count holds for it) is fully
  // evaluated.
  PopulationUnit lineless;
  lineless.unit_id = "lineless";
  PopulationResult bare;
  bare.units = SharedUnits(std::vector<PopulationUnit>{lineless});
  // Prepare and coverage are called without evaluate_risk, so the hand-made population meets no
  // integrity check. No line lacks a date, hence fully evaluated and not unevaluable.
  const auto coverage = risk_kinds::coverage(risk_kinds::prepare(bare), Weekend{DateField::Transaction});
  EXPECT_EQ(coverage.eligible_unit_count, 1U);
  EXPECT_EQ(coverage.fully_evaluated_unit_count, 1U);
}

TEST(RiskEvaluation, RefusalsComeFirstAndAloneInOrder) {
  // The population build accepts this date text, so the refusal is left to the first rule that
  // reads dates.
  const PopulationResult dated = fx::population_of(
      {fx::row("a", "J1", "10", [](NormalizedFields& n) { n.dates = {{DateRole::Transaction, "31/12/2024"}}; })});
  MappedFieldSet fields = fx::all_fields();
  fields.erase(MappedField{MappedFieldKind::Preparer, {}});
  const PopulationResult unmapped = fx::population_of({fx::row("a", "J1", "10")}, fields);
  // Changed after the build, so the sheet name no longer agrees with what the build recorded.
  PopulationResult tampered = fx::population_of({fx::row("a", "J1", "10")});
  tampered.sheet_name = "Other";

  struct Case {
    const char* name;
    const PopulationResult* population;
    RiskConfig config;
    RiskError::Kind kind;
    std::string message;
  };
  // In the second case the weekend rule stands first and its date is readable, yet the answer is
  // about E. In the third, R needs no date and passes before W meets the bad one.
  const Case cases[] = {
      {"a population that fails its integrity check", &tampered, fx::config(), RiskError::Kind::InvalidPopulation,
       "Invalid population: "},
      {"an unmapped field refused before any rule runs", &unmapped,
       fx::config({fx::rule("W", Weekend{DateField::Transaction}),
                   fx::rule("E", ExactSet{ExactSetField::Preparer, {"x"}, false})}),
       RiskError::Kind::MissingMappedField, "Risk rule 'E' requires mapped field Preparer."},
      {"a line date met by the first date rule", &dated,
       fx::config({fx::rule("R", RoundAmount{"1", std::nullopt}), fx::rule("W", Weekend{DateField::Transaction})}),
       RiskError::Kind::InvalidRiskDate, "Risk input date '31/12/2024' is not ISO YYYY-MM-DD."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto evaluation = evaluate_risk(*c.population, c.config);
    ASSERT_FALSE(evaluation.has_value());
    EXPECT_EQ(evaluation.error().kind, c.kind);
    // Compares the start only, so the details after 'Invalid population: ' stay open.
    EXPECT_EQ(evaluation.error().message.substr(0, c.message.size()), c.message);
  }
}

// The second argument of total_score is a sum to start from. Points have 32 bits, so matches alone
// would have to number over four billion to reach the limit.
TEST(RiskEvaluation, AScoreBeyondSixtyFourBitsIsRefusedForItsUnit) {
  UnitRiskAssessment a;
  a.unit_id = "u1";
  a.matches.resize(2);
  a.matches[0].points = 1;
  a.matches[1].points = 2;
  EXPECT_EQ(*risk_kinds::total_score(a), 3U);
  // Adding 1 and 2 to the maximum less 3 lands exactly on the maximum and is accepted; starting
  // one higher is one too many.
  EXPECT_EQ(*risk_kinds::total_score(a, UINT64_MAX - 3), UINT64_MAX);
  const auto over = risk_kinds::total_score(a, UINT64_MAX - 2);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().kind, RiskError::Kind::RiskScoreOverflow);
  EXPECT_EQ(over.error().message, "Risk score overflow for unit 'u1'.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
