/*
 * Checks the arithmetic and the refusals of monetary-unit sampling against worked figures.
 * Judgements and a factor policy go through derive_mus_factor and plan_mus to give an interval and
 * a sample size; a plan, its units and a seed then go through select_mus or select_mus_with to
 * give hits. The selection tests build their plans by hand with plan_of, so an interval can be
 * chosen freely and a fault in planning does not reach them. Amounts are mostly compared as text,
 * which pins the number of decimal places as well as the value. Draws use fixed seeds, so expected
 * starts such as 92 are exact and change if the way a seed becomes a number changes.
 */
#include "ledvik/sample_planning/mus/engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::sample_planning::mus {
namespace {
namespace LEDVIK_UNITY_ID {

// A seed of the accepted form, 64 lowercase hexadecimal characters. The literal starts and cents
// expected below, such as 92 and 87639, belong to this seed alone.
const std::string kZeros(64, '0');

// A literal that does not parse is reported with its text and then replaced by a default Decimal,
// so the calling test goes on to its own checks instead of reading an empty result.
Decimal dec(std::string_view text) {
  auto parsed = Decimal::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(Decimal());
}

using A = Assertion;
using G = RiskGrade;
using L = AssuranceLevel;

// The net factor of an assertion is its risk factor less its assurance factor, stopped at zero.
// The overall factor is the plain mean of the nets, and the interval is materiality divided by
// that mean.
TEST(MusFactors, ReproduceTheWorkingPaperFigures) {
  struct Case {
    const char* name;
    std::vector<AssertionJudgement> judgements;
    std::vector<const char*> nets;
    std::vector<bool> clamped;
    const char* overall;
    const char* interval;  // for materiality 96,000
  };
  // In the second case 1.74 - 1.74 = 0.00 still counts as one of two assertions, so the mean is
  // 0.96 / 2 = 0.48 and the interval 96,000 / 0.48 = 200,000. In the third, 0.96 - 2.78 would be
  // negative, so it becomes a plain "0" with the clamped flag set, and the mean is 2.78 / 2 =
  // 1.39. The flag separates a net that was cut off from one that came to zero by subtraction.
  const Case cases[] = {
      {"EO and VA low with no assurance",
       {{A::ExistenceAndOccurrence, G::Low, L::None}, {A::ValuationAndAllocation, G::Low, L::None}},
       {"0.96", "0.96"}, {false, false}, "0.96", "100000"},
      {"a zero net factor counts in the mean",
       {{A::Completeness, G::Medium, L::Medium}, {A::ExistenceAndOccurrence, G::Low, L::None}},
       {"0.00", "0.96"}, {false, false}, "0.48", "200000"},
      {"assurance above the risk stops at zero",
       {{A::Completeness, G::Low, L::High}, {A::ExistenceAndOccurrence, G::High, L::None}},
       {"0", "2.78"}, {true, false}, "1.39", "69064.748201438848920863309353"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = derive_mus_factor(Decimal(96000), c.judgements, default_risk_factor_policy());
    ASSERT_TRUE(got.has_value()) << got.error().message;
    // Stops the case on a length difference, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(got->assertion_factors.size(), c.nets.size());
    for (std::size_t i = 0; i < c.nets.size(); ++i) {
      EXPECT_EQ(got->assertion_factors[i].net_factor.to_text(), c.nets[i]);
      EXPECT_EQ(got->assertion_factors[i].clamped_at_zero, c.clamped[i]);
    }
    EXPECT_EQ(got->overall_risk_factor.to_text(), c.overall);
    EXPECT_EQ(got->sampling_interval.to_text(), c.interval);
    // Both version strings are pinned literally: one names the method, the other the factor table,
    // and a change to either shows up here.
    EXPECT_EQ(got->engine_version, "mus-interval-systematic-v1");
    EXPECT_EQ(got->policy_version, "qrm-2.78-1.74-0.96-v1");
  }
  // The interval is 96,000 / 0.96 = 100,000, and 1,234,567.89 / 100,000 = 12.35 rounds up to 13.
  auto plan = plan_mus(Decimal(96000), dec("1234567.89"),
                       std::vector<AssertionJudgement>{{A::ExistenceAndOccurrence, G::Low, L::None},
                                                       {A::ValuationAndAllocation, G::Low, L::None}},
                       default_risk_factor_policy());
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->sample_size, 13U);
  EXPECT_EQ(plan->population_amount.to_text(), "1234567.89");
}

// The sample size is the population divided by the interval, rounded up, while the interval itself
// is carried unrounded to the limit of the decimal type.
TEST(MusFactors, SampleSizesRoundUpAndTheIntervalKeepsEveryPlace) {
  // Materiality 30 at a factor of 1 (low 1): an interval of 30 over 100 buys 4.
  RiskFactorPolicy ones{"ones-v1", Decimal(3), Decimal(2), Decimal(1)};
  const std::vector<AssertionJudgement> low{{A::Completeness, G::Low, L::None}};
  EXPECT_EQ(plan_mus(Decimal(30), Decimal(100), low, ones)->sample_size, 4U);
  // 90 / 30 is exactly 3 and must stay 3; adding one to the whole quotient instead of rounding up
  // would give 4.
  EXPECT_EQ(plan_mus(Decimal(30), Decimal(90), low, ones)->sample_size, 3U);
  // 1,000,000 at a factor of 1.74 and the 15th monetary unit from a start of 292.
  const std::vector<AssertionJudgement> medium{{A::Completeness, G::Medium, L::None}};
  auto plan = plan_mus(Decimal(1000000), Decimal(20000000), medium, default_risk_factor_policy());
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->sampling_interval.to_text(), "574712.64367816091954022988506");
  // 20,000,000 / 574,712.64... = 20 x 1.74 = 34.8, which rounds up to 35.
  EXPECT_EQ(plan->sample_size, 35U);
  // The first hit is the start itself, so the fifteenth lies 14 intervals on. The product is
  // 8045977.01149425287356321839084 in full; it has too many digits to hold and is rounded to end
  // in ...391, and adding 292 keeps those places. An interval cut to two places beforehand would
  // move this hit.
  auto fifteenth = Decimal(292).rounded_add(*plan->sampling_interval.rounded_mul(Decimal(14)));
  EXPECT_EQ(fifteenth->to_text(), "8046269.011494252873563218391");
}

// Each refusal is pinned by kind and by full message, so a change of wording fails here as surely
// as a change of logic.
TEST(MusFactors, EveryRefusalHasItsOwnWords) {
  const auto policy = default_risk_factor_policy();
  const std::vector<AssertionJudgement> eo{{A::ExistenceAndOccurrence, G::Low, L::None}};
  struct Case {
    const char* name;
    Result<MusPlan, MusError> got;
    MusError::Kind kind;
    const char* message;
  };
  RiskFactorPolicy blank = policy;
  // Spaces alone do not count as a version, so this policy is refused like one with an empty name.
  blank.policy_version = "  ";
  RiskFactorPolicy no_medium = policy;
  // The judgement in use is graded low and never needs the medium factor. The refusal therefore
  // shows that the policy is checked as a whole, not just the grades a plan uses.
  no_medium.medium = Decimal(0);
  // The "population first" row breaks four rules at once and must report the population, which
  // fixes that check ahead of the others. The repeated assertion has different grades and another
  // assertion in between, so a duplicate is judged by the assertion alone. Low against low gives
  // 0.96 - 0.96 = 0, and an overall factor of zero cannot divide materiality. For the mistyped
  // materiality, 0.01 / 0.96 is about 0.0104, which would ask for 96,000,000 hits.
  const Case cases[] = {
      {"unversioned policy", plan_mus(Decimal(1000), Decimal(10), eo, blank), MusError::Kind::InvalidPolicy,
       "Invalid risk factor policy: the risk factor policy must be versioned"},
      {"non-positive factor", plan_mus(Decimal(1000), Decimal(10), eo, no_medium),
       MusError::Kind::InvalidPolicy, "Invalid risk factor policy: the 'medium' risk factor must be positive"},
      {"population first", plan_mus(Decimal(0), Decimal(0), {}, blank), MusError::Kind::NonPositivePopulation,
       "The population amount must be greater than zero."},
      {"materiality", plan_mus(Decimal(-5), Decimal(10), eo, policy), MusError::Kind::NonPositiveMateriality,
       "Specific materiality for the section must be greater than zero."},
      {"no assertions", plan_mus(Decimal(1000), Decimal(10), {}, policy), MusError::Kind::NoAssertionsSelected,
       "At least one assertion must be selected before a sample size can be derived."},
      {"completeness twice, different grades",
       plan_mus(Decimal(1000), Decimal(10),
                std::vector<AssertionJudgement>{{A::Completeness, G::High, L::None},
                                                {A::ExistenceAndOccurrence, G::Low, L::None},
                                                {A::Completeness, G::Low, L::Low}},
                policy),
       MusError::Kind::DuplicateAssertion, "Assertion C is listed more than once."},
      {"low against low assurance",
       plan_mus(Decimal(1000), Decimal(10), std::vector<AssertionJudgement>{{A::Completeness, G::Low, L::Low}},
                policy),
       MusError::Kind::NoResidualRisk,
       "Every selected assertion nets to a zero risk factor, so no sampling interval exists. Reduce the "
       "assurance already obtained, or record why no substantive sample is required."},
      {"a mistyped materiality", plan_mus(dec("0.01"), Decimal(1000000), eo, policy),
       MusError::Kind::SampleSizeUnrepresentable,
       "The derived sample size is too large to represent; check materiality and the population."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.got.has_value());
    EXPECT_EQ(c.got.error().kind, c.kind);
    EXPECT_EQ(c.got.error().message, c.message);
  }
  // A million hits is the most a plan may ask for.
  EXPECT_EQ(plan_mus(dec("0.96"), Decimal(1000000), eo, policy)->sample_size, 1000000U);
}

// Fills in just the version, interval, population and size; policy version, factors and
// materiality stay at their defaults. The population must equal the total of the units given to
// the selection, or it is refused as a mismatch.
MusPlan plan_of(const char* interval, const char* population, std::uint64_t size) {
  MusPlan plan;
  plan.engine_version = "mus-interval-systematic-v1";
  plan.sampling_interval = dec(interval);
  plan.population_amount = dec(population);
  plan.sample_size = size;
  return plan;
}

// Owns the id strings beside the units made from them. Keep the object alive while its units are
// in use, since a unit may refer to its id rather than copy it.
struct Units {
  std::vector<std::string> ids;
  std::vector<MusUnit> units;
  Units(std::initializer_list<std::pair<const char*, const char*>> list) {
    // With the room reserved and the ids stored before the first unit is built, no string moves
    // after a unit has been made from it.
    ids.reserve(list.size());
    for (const auto& [id, amount] : list) ids.emplace_back(id);
    std::size_t i = 0;
    for (const auto& entry : list) units.push_back(MusUnit{ids[i++], dec(entry.second)});
  }
};

// Keeps hit order and repeats, unlike selected_unit_ids, where a unit with several hits appears
// once.
std::vector<std::string> hit_ids(const MusSelection& s) {
  std::vector<std::string> out;
  for (const auto& hit : s.hits) out.push_back(hit.unit_id);
  return out;
}

// Start 92 and interval 200 give hits at 92, 292 and 492. The running totals are 100, 300 and 600,
// and a hit falls to the first unit whose total reaches it: 92 to a, 292 to b, 492 to c.
TEST(MusWalk, ZeroSeedOverThreeUnitsHitsEachOnce) {
  const Units three{{"a", "100"}, {"b", "200"}, {"c", "300"}};
  for (auto rule : {MusSelectionRule::Legacy, MusSelectionRule::MinimumOne}) {
    auto got = select_mus_with(plan_of("200", "600", 3), three.units, kZeros, rule);
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(got->random_start.to_text(), "92");
    ASSERT_EQ(got->hits.size(), 3U);
    const char* units[] = {"92", "292", "492"};
    const char* cumulative[] = {"100", "300", "600"};
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(got->hits[i].interval_number, i + 1);
      EXPECT_EQ(got->hits[i].monetary_unit.to_text(), units[i]);
      EXPECT_EQ(got->hits[i].cumulative_at_unit.to_text(), cumulative[i]);
    }
    EXPECT_EQ(got->selected_unit_ids, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(got->certain_unit_ids, (std::vector<std::string>{"b", "c"}));  // at or above 200
    // The population of 600 is not below the interval of 200, so the one-cent draw stays out under
    // either rule. The engine version still follows the rule asked for, not the path taken.
    EXPECT_FALSE(got->minimum_one.has_value());
    EXPECT_EQ(got->engine_version, rule == MusSelectionRule::Legacy ? "mus-interval-systematic-v1"
                                                                    : "mus-interval-systematic-v2-minimum-one");
  }
}

TEST(MusWalk, LargeUnitsTakeSeveralHitsAndAreListedOnce) {
  const Units units{{"big", "10000"}, {"small", "50"}};
  auto got = select_mus(plan_of("100", "10050", 101), units.units, kZeros);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->selected_unit_ids.front(), "big");
  // The big unit covers 1 to 10,000 and takes 100 hits from any start between 1 and 100. The small
  // one covers 10,001 to 10,050 and is hit just when the start is 50 or less, hence a lower bound
  // instead of an exact count.
  EXPECT_GE(got->hits.size(), 100U);
  EXPECT_EQ(std::count(got->selected_unit_ids.begin(), got->selected_unit_ids.end(), "big"), 1);
  EXPECT_EQ(got->certain_unit_ids, (std::vector<std::string>{"big"}));
  // Every start lies in 1 to the whole interval, whatever the seed.
  for (char digit : std::string("0123456789abcdef")) {
    // The whole part of 7.9 is 7, so 7 is the highest start allowed; a start of 8 would already
    // lie beyond the first interval.
    auto s = select_mus(plan_of("7.9", "10050", 2), units.units, std::string(64, digit));
    ASSERT_TRUE(s.has_value());
    EXPECT_GE(s->random_start, Decimal(1));
    EXPECT_LE(s->random_start, Decimal(7));
  }
  // An interval below 2 starts at 1 without a draw, even with a bad seed.
  auto tiny = select_mus(plan_of("1.5", "10050", 3), units.units, "not a seed");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(tiny->random_start.to_text(), "1");
}

TEST(MusWalk, MinimumOneDrawsOneCentByValue) {
  const Units units{{"a", "700.00"}, {"b", "450.00"}, {"c", "50.00"}};
  // The population of 1,200 is below the interval of 5,000, which is what brings in the draw.
  // Cents are numbered from 1: a holds 1 to 70,000, b 70,001 to 115,000 and c 115,001 to 120,000,
  // so cent 87,639 falls to b.
  auto got = select_mus_with(plan_of("5000", "1200", 1), units.units, kZeros, MusSelectionRule::MinimumOne);
  ASSERT_TRUE(got.has_value()) << got.error().message;
  ASSERT_TRUE(got->minimum_one.has_value());
  EXPECT_EQ(got->minimum_one->population_cents, 120000U);
  EXPECT_EQ(got->minimum_one->drawn_cent, 87639U);
  EXPECT_EQ(got->minimum_one->unit_id, "b");
  EXPECT_EQ(got->minimum_one->basis, "probability proportional to value over integer cents");
  ASSERT_EQ(got->hits.size(), 1U);
  EXPECT_EQ(got->hits[0].monetary_unit.to_text(), "876.39");
  EXPECT_EQ(got->hits[0].cumulative_at_unit.to_text(), "1150.00");
  // No walk took place, so the start is 0, a value outside the range of a real start, which begins
  // at 1.
  EXPECT_EQ(got->random_start.to_text(), "0");
  EXPECT_EQ(got->selected_unit_ids, (std::vector<std::string>{"b"}));
  EXPECT_TRUE(got->certain_unit_ids.empty());
  // The legacy walk over the same residual finds nothing past 1,200.
  auto legacy = select_mus(plan_of("5000", "1200", 1), units.units, kZeros);
  ASSERT_TRUE(legacy.has_value());
  // A start may be anywhere from 1 to 5,000, and with this seed it falls past the last monetary
  // unit, leaving a valid result with no hits.
  EXPECT_GT(legacy->random_start, Decimal(1200));
  EXPECT_TRUE(legacy->hits.empty());
  // Below one currency unit the minimum-one draw still takes exactly one.
  const Units cents{{"x", "0.15"}, {"y", "0.25"}};
  auto small = select_mus_with(plan_of("5000", "0.40", 1), cents.units, kZeros, MusSelectionRule::MinimumOne);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->minimum_one->population_cents, 40U);
  EXPECT_EQ(small->selected_unit_ids.size(), 1U);
  const Units one_cent{{"only", "0.01"}};
  // A population of one cent leaves a single possible draw, so the hit must be 0.01.
  auto single = select_mus_with(plan_of("5000", "0.01", 1), one_cent.units, kZeros, MusSelectionRule::MinimumOne);
  EXPECT_EQ(single->hits.at(0).monetary_unit.to_text(), "0.01");
  // A population equal to the interval takes the walk, which cannot miss.
  const Units exact{{"a", "300"}, {"b", "200"}};
  // The draw applies strictly below the interval. Here any start from 1 to 500 lies inside the
  // population and the next hit, 500 further on, lies outside, so there is exactly one.
  auto walk = select_mus_with(plan_of("500", "500", 1), exact.units, kZeros, MusSelectionRule::MinimumOne);
  EXPECT_FALSE(walk->minimum_one.has_value());
  EXPECT_EQ(walk->hits.size(), 1U);
}

// Running totals of 3, 8 and 10 give the bands 1 to 3, 4 to 8 and 9 to 10. A cent equal to a total
// still belongs to the unit that ends there. Zero and 11 lie outside and yield no index.
TEST(MusWalk, CentBandsAreHalfOpenOnTheLeft) {
  const std::vector<std::uint64_t> cents{3, 5, 2};
  const std::pair<std::uint64_t, std::optional<std::size_t>> cases[] = {
      {0, std::nullopt}, {1, 0}, {3, 0}, {4, 1}, {8, 1}, {9, 2}, {10, 2}, {11, std::nullopt}};
  for (const auto& [cent, index] : cases) {
    SCOPED_TRACE(cent);
    EXPECT_EQ(unit_for_cent(cents, cent), index);
  }
}

TEST(MusWalk, RefusalsOfTheUnitsAndTheRule) {
  const Units fine{{"a", "100"}, {"b", "200"}};
  const Units negative{{"a", "100"}, {"b", "-5"}};
  const Units repeated{{"a", "100"}, {"a", "200"}};
  const Units sub_cent{{"a", "0.155"}, {"b", "1"}};
  struct Case {
    const char* name;
    Result<MusSelection, MusError> got;
    MusError::Kind kind;
    const char* message;
  };
  const auto v3 = MusSelectionRule::MinimumOne;
  // Plan totals match the units except in the mismatch row, so each fault is met by itself: 100 -
  // 5 = 95 for the negative unit, and 0.155 + 1 = 1.155 for the sub-cent one. That last plan also
  // needs an interval above its population, because whole cents matter to the draw. An interval of
  // 0.5 has a whole part of 0 and so no start from 1 upwards. The seed "0" is a hexadecimal digit
  // but has the wrong length, and both the walk and the draw refuse it.
  const Case cases[] = {
      {"empty", select_mus(plan_of("100", "0", 1), {}, kZeros), MusError::Kind::PopulationEmpty,
       "The population contains no units."},
      {"negative", select_mus(plan_of("100", "95", 1), negative.units, kZeros),
       MusError::Kind::NonPositiveUnitAmount,
       "Unit 'b' has a zero or negative amount; monetary-unit sampling cannot give it a chance of selection. "
       "Sample debits and credits as separate populations."},
      {"repeated", select_mus(plan_of("100", "300", 1), repeated.units, kZeros), MusError::Kind::DuplicateUnitId,
       "Unit 'a' appears more than once."},
      {"mismatch", select_mus(plan_of("100", "999", 1), fine.units, kZeros), MusError::Kind::PopulationMismatch,
       "The population supplied for selection totals 300, but the plan was built on 999. The sample size no "
       "longer matches the population."},
      {"sub-cent", select_mus_with(plan_of("5000", "1.155", 1), sub_cent.units, kZeros, v3),
       MusError::Kind::SubCentAmount,
       "Unit 'a' has an amount below one cent. The minimum-one draw gives every cent an equal chance, so "
       "amounts must be whole cents."},
      {"interval below one", select_mus_with(plan_of("0.5", "300", 600), fine.units, kZeros, v3),
       MusError::Kind::IntervalBelowOneUnit,
       "The sampling interval is below one currency unit, so a whole-unit start cannot give every monetary "
       "unit a chance of selection. Review the specific materiality."},
      {"bad seed", select_mus(plan_of("100", "300", 3), fine.units, "0"), MusError::Kind::Seed,
       "Seed must be 64 lowercase hexadecimal characters."},
      {"bad seed in the cent draw", select_mus_with(plan_of("5000", "300", 1), fine.units, "0", v3),
       MusError::Kind::Seed, "Seed must be 64 lowercase hexadecimal characters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.got.has_value());
    EXPECT_EQ(c.got.error().kind, c.kind);
    EXPECT_EQ(c.got.error().message, c.message);
  }
  // 1200.00 against a plan on 1200 is the same number.
  const Units cents{{"a", "700.00"}, {"b", "500.00"}};
  EXPECT_TRUE(select_mus(plan_of("100", "1200", 12), cents.units, kZeros).has_value());
  // Under the rule of v3 a residual of at least one interval walks as the legacy rule does.
  const Units many{{"a", "130"}, {"b", "470"}, {"c", "55.5"}, {"d", "900"}};
  auto legacy = select_mus(plan_of("150", "1555.5", 11), many.units, kZeros);
  // The units total 1,555.5, well above the interval of 150, so both rules must walk. Start, hits
  // and selected ids are compared one by one because the whole results differ in their engine
  // version.
  auto v3_walk = select_mus_with(plan_of("150", "1555.5", 11), many.units, kZeros, v3);
  EXPECT_EQ(legacy->random_start, v3_walk->random_start);
  EXPECT_EQ(hit_ids(*legacy), hit_ids(*v3_walk));
  EXPECT_EQ(legacy->selected_unit_ids, v3_walk->selected_unit_ids);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::mus
