/*
 * Checks how a sampling plan, a risk configuration and a small built population turn into a
 * selection preview, and which inputs are refused with which message. Each preview test builds
 * rows through the fixture, runs them through one helper that checks the plan before it evaluates,
 * and then reads units, reasons, strata, exclusions and issues from the result. Tests find units
 * by the row name they were built from, since the preview itself speaks in unit ids. Carve-outs
 * such as material entries, risk rules and manual additions come first, and the plan's method
 * works on the residual that is left. Reason lists are turned into short labels so that their
 * order can be compared in one assertion.
 */
#include "ledvik/sample_planning/sampling/preview.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "selection_fixture.hpp"

namespace ledvik::sample_planning::sampling {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace selection_fixture;
using run::SelectionCategory;
using Alg = plan::SelectionAlgorithm;

// Runs the two steps in the order a preview needs: the plan is checked against the population
// first, and an evaluation is used only when that passes. A refusal from either step arrives as
// the same error type, so tests compare messages without caring which step spoke. Without an
// explicit evaluation the fixture's default for the population is used. The last argument is a
// fixed text, so two calls with equal inputs can be compared as whole previews.
Result<run::SelectionPreview, SamplingError> preview(const PopulationResult& population, const RiskConfig& risk,
                                                     const plan::SamplingPlan& plan,
                                                     std::optional<RiskEvaluation> evaluation = std::nullopt) {
  LEDVIK_TRY_VOID(check_preview_inputs(population, plan));
  return preview_from_evaluation(population, risk, plan, evaluation.value_or(evaluation_of(population)),
                                 std::string(64, 'p'));
}

// Searches linearly and returns a pointer into the given preview, or null when the unit was not
// selected. The pointer is good only while that preview lives, so keep the preview in a named
// variable and do not pass a temporary.
const run::SelectedUnit* selected(const run::SelectionPreview& p, const std::string& unit_id) {
  for (const auto& unit : p.selected_units) {
    if (unit.unit_id == unit_id) return &unit;
  }
  return nullptr;
}

// Visits each reason variant and keeps the stored order, because the order is part of what the
// tests assert. Where several reasons of one type can occur, the label carries the rule id,
// stratum id or interval number to tell them apart, as in "risk_rule:r-a".
std::vector<std::string> reason_types(const run::SelectedUnit& unit) {
  std::vector<std::string> out;
  for (const auto& reason : unit.reasons) {
    out.push_back(std::visit(
        [](const auto& r) -> std::string {
          using R = std::decay_t<decltype(r)>;
          // The last else takes whatever alternative has no branch of its own, so a new reason
          // type needs a branch here before tests can tell it from an entire population reason.
          if constexpr (std::is_same_v<R, run::MaterialEntryReason>) return "material_entry";
          else if constexpr (std::is_same_v<R, RiskRuleReason>) return "risk_rule:" + r.matched.rule_id;
          else if constexpr (std::is_same_v<R, run::RiskScoreThresholdReason>) return "risk_score_threshold";
          else if constexpr (std::is_same_v<R, run::RandomDrawReason>) return "random_draw:" + r.stratum_id;
          else if constexpr (std::is_same_v<R, plan::ManualAdditionReason>) return "manual_addition";
          else if constexpr (std::is_same_v<R, run::MonetaryUnitHitReason>)
            return "monetary_unit_hit:" + std::to_string(r.interval_number);
          else if constexpr (std::is_same_v<R, run::MonetaryUnitMinimumOneReason>) return "monetary_unit_minimum_one";
          else return "entire_population";
        },
        reason));
  }
  return out;
}

// The amounts sit around a threshold of 1000: one exactly on it, one a cent below, one equal in
// size but negative, and one clearly under. Totals asserted further down are derived from these
// rows, so a changed amount changes them too.
const std::vector<Row> kFour{{"big", "1000.00"}, {"cent-below", "999.99"}, {"credit", "-1000"}, {"small", "500"}};

// Whether material entries leave the residual depends on both the algorithm version and the
// method: v1 keeps them in for a random draw but holds them out when material entries are all that
// is wanted.
TEST(SelectionPreview, MaterialEntriesAreHeldOutByVersionAndMethod) {
  const Built b = build(kFour);
  // The blanks and the trailing zero are deliberate input: the value must come out as "1000" in
  // the reasons and in the material stratum.
  const auto pm = risk_with(" 1000.0 ");
  struct Case {
    const char* name;
    plan::SamplingMethod method;
    Alg algorithm;
    bool held_out;
  };
  // Random with a size of 0 draws nothing, so a unit that still appears in the selection must have
  // come from the hold-out.
  const Case cases[] = {
      {"v1 random", plan::Random{0}, Alg::Sha256CounterFisherYatesV1, false},
      {"v2 random", plan::Random{0}, Alg::Sha256CounterFisherYatesV2, true},
      {"v3 random", plan::Random{0}, Alg::Sha256CounterFisherYatesV3, true},
      {"v1 material entries only", plan::MaterialEntriesOnly{}, Alg::Sha256CounterFisherYatesV1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = preview(b.population, pm, plan_of(c.method, c.algorithm));
    ASSERT_TRUE(got.has_value()) << got.error().message;
    EXPECT_EQ(got->selection_engine_version, selection_algorithm_version(c.algorithm));
    // With v1 random the four units stay in the residual, and there is neither a material stratum
    // nor an account summary to inspect, so the remaining checks would not apply.
    if (!c.held_out) {
      EXPECT_TRUE(got->selected_units.empty());
      EXPECT_FALSE(got->material_stratum.has_value());
      EXPECT_TRUE(got->account_summaries.empty());
      EXPECT_EQ(got->coverage.residual_before_representative_selection.unit_count, 4U);
      continue;
    }
    // The threshold itself is material, a cent below is not; a credit counts as a debit would.
    std::vector<std::string> ids;
    for (const auto& unit : got->selected_units) ids.push_back(unit.unit_id);
    std::vector<std::string> expected{b.unit.at("big"), b.unit.at("credit")};
    // Selected units are expected in order of unit id, which need not follow the order of the row
    // names, so the expected ids are sorted before the comparison.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    const auto* big = selected(*got, b.unit.at("big"));
    EXPECT_EQ(big->primary_category, SelectionCategory::IndividuallySignificant);
    const auto& reason = std::get<run::MaterialEntryReason>(big->reasons.at(0));
    EXPECT_EQ(reason.absolute_exposure, "1000");
    EXPECT_EQ(reason.performance_materiality, "1000");
    ASSERT_TRUE(got->material_stratum.has_value());
    // The two held-out units count by absolute amount, 1000 + 1000 = 2000, so the credit does not
    // cancel the debit. The two units left over give 999.99 + 500 = 1499.99.
    EXPECT_EQ(*got->material_stratum, (run::MaterialStratum{"1000", 2, "2000", 2, "1499.99"}));
    ASSERT_EQ(got->account_summaries.size(), 1U);
    EXPECT_EQ(got->account_summaries[0].account_code, std::optional<std::string>("4000"));
    EXPECT_EQ(got->account_summaries[0].unit_count, 4U);
    // Debits are 1000 + 999.99 + 500 = 2499.99. Credits are kept apart and shown without a sign,
    // so -1000 appears as "1000" and is not netted against them.
    EXPECT_EQ(got->account_summaries[0].gross_debits, "2499.99");
    EXPECT_EQ(got->account_summaries[0].gross_credits, "1000");
    EXPECT_EQ(got->account_summaries[0].material_unit_count, 2U);
    EXPECT_EQ(got->account_summaries[0].material_gross_debits, "1000");
    EXPECT_EQ(got->account_summaries[0].material_gross_credits, "1000");
    // A stratum outcome is present even when nothing was asked for, and a request of 0 cannot fall
    // short.
    EXPECT_EQ(got->strata.at(0).requested_count, 0U);
    EXPECT_EQ(got->strata.at(0).shortfall, 0U);
  }
  // Material entries only needs a positive performance materiality.
  for (const auto& none : {std::optional<std::string>(), std::optional<std::string>("  "),
                           std::optional<std::string>("0")}) {
    auto refused = preview(b.population, risk_with(none), plan_of(plan::MaterialEntriesOnly{}));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message,
              "Invalid sampling plan: Only material entries needs performance materiality greater than zero.");
  }
  // Malformed materiality is an error even for a random draw, which can do without materiality
  // altogether. Surrounding blanks are tolerated above, but a thousands separator is not.
  auto bad = preview(b.population, risk_with("1,000"), plan_of(plan::Random{1}));
  EXPECT_EQ(bad.error().message, "Sampling decimal '1,000' is not canonical.");
}

TEST(SelectionPreview, RandomDrawsTheResidualAndCountsTheShortfall) {
  const Built b = build(kFour);
  struct Case {
    std::uint64_t requested;
    std::size_t selected;
    std::uint64_t shortfall;
  };
  // Asking for more than there is does not fail: 9 requested from 4 units selects the 4 and
  // records 9 - 4 = 5 as the shortfall.
  for (const Case c : {Case{0, 0, 0}, Case{2, 2, 0}, Case{9, 4, 5}}) {
    SCOPED_TRACE(c.requested);
    auto got = preview(b.population, risk_with(std::nullopt), plan_of(plan::Random{c.requested}));
    ASSERT_TRUE(got.has_value()) << got.error().message;
    ASSERT_EQ(got->strata.size(), 1U);
    const auto& outcome = got->strata[0];
    EXPECT_EQ(outcome.stratum_id, "representative");
    EXPECT_EQ(outcome.name, "Residual eligible population");
    EXPECT_EQ(outcome.available_count, 4U);
    EXPECT_EQ(outcome.selected_unit_ids.size(), c.selected);
    EXPECT_EQ(outcome.shortfall, c.shortfall);
    // The draw order is the frozen selector's.
    std::vector<std::string> residual;
    for (const auto& [row, unit] : b.unit) residual.push_back(unit);
    // The expected ids are computed again from the residual, the size, the seed and the stratum
    // id, and compared in draw order, not sorted. The v1 selector serves as the reference although
    // the plan reports v3, so the versions must agree on the draw itself. Renaming the
    // "representative" stratum would have to be matched here.
    EXPECT_EQ(outcome.selected_unit_ids, *select_unit_ids_v1(residual, c.requested, kZeroSeed, "representative"));
    for (std::size_t k = 0; k < outcome.selected_unit_ids.size(); ++k) {
      const auto* unit = selected(*got, outcome.selected_unit_ids[k]);
      ASSERT_NE(unit, nullptr);
      // The reason records the position in the draw counted from 1, so the id at index 0 carries
      // 1.
      EXPECT_EQ(std::get<run::RandomDrawReason>(unit->reasons.at(0)),
                (run::RandomDrawReason{"sha256-counter-fisher-yates-v3", "representative", k + 1}));
    }
    // Only the request for 9 leaves a shortfall, and it raises a single issue; a request for 0 is
    // met in full and raises none.
    EXPECT_EQ(got->issues.size(), c.shortfall > 0 ? 1U : 0U);
  }
  // Changing only the seed leaves every carve-out alone.
  auto pm = risk_with("1000");
  // With materiality 1000 the debit and the credit of 1000 are carved out before the draw, so the
  // seed can only affect the choice between the two smaller units.
  auto first = preview(b.population, pm, plan_of(plan::Random{1}));
  auto other_plan = plan_of(plan::Random{1});
  other_plan.seed = std::string(64, '7');
  auto second = preview(b.population, pm, other_plan);
  EXPECT_EQ(first->coverage.carved_out, second->coverage.carved_out);
  // The same inputs must give an equal preview in every field, not merely the same units.
  EXPECT_EQ(*preview(b.population, pm, plan_of(plan::Random{1})), *first);
}

// A missing bound leaves that side of the band open. The id is used twice, as the id and within
// the name "Band low", so it is copied and not moved; the name is what shortfall messages quote.
plan::StratumDefinition band(std::string id, std::optional<std::string> min, std::optional<std::string> max,
                             std::uint64_t size) {
  return plan::StratumDefinition{id, "Band " + id, plan::AmountBand{std::move(min), std::move(max)}, size};
}

TEST(SelectionPreview, StrataUnderBothPoliciesAndOverlapsRefused) {
  const Built b = build({{"a", "50"}, {"b", "150"}, {"c", "250"}, {"d", "5000"}, {"e", "20"}});
  // Rows a (50) and e (20) fall in the low band, b (150) and c (250) in the mid band, and d (5000)
  // in neither. Low asks for 5 but has 2, a shortfall of 3; mid asks for 1 of its 2 and is met.
  const std::vector strata{band("low", std::nullopt, "100", 5), band("mid", "100", "1000", 1)};
  auto excluded = preview(b.population, risk_with(std::nullopt),
                          plan_of(plan::Stratified{strata, plan::ExcludeWithIssue{}}));
  ASSERT_TRUE(excluded.has_value()) << excluded.error().message;
  ASSERT_EQ(excluded->strata.size(), 2U);
  EXPECT_EQ(excluded->strata[0].stratum_id, "low");
  EXPECT_EQ(excluded->strata[0].available_count, 2U);
  EXPECT_EQ(excluded->strata[0].shortfall, 3U);
  EXPECT_EQ(excluded->strata[1].selected_count, 1U);
  // Under this policy a unit outside the bands is named in the exclusions and raises an issue, so
  // it does not vanish from the result unnoticed.
  EXPECT_EQ(excluded->exclusions.unassigned_residual_units, (std::vector<std::string>{b.unit.at("d")}));
  EXPECT_EQ(selected(*excluded, b.unit.at("d")), nullptr);
  ASSERT_EQ(excluded->issues.size(), 2U);
  EXPECT_EQ(excluded->issues[0].code, run::SelectionIssueCode::StratumShortfall);
  EXPECT_EQ(excluded->issues[0].message, "Stratum 'Band low' requested 5 but only 2 were available; shortfall 3.");
  EXPECT_EQ(excluded->issues[1].code, run::SelectionIssueCode::UnassignedResidualUnits);
  EXPECT_EQ(excluded->issues[1].message,
            "1 residual units matched no explicit stratum and were not representative candidates.");

  // The same bands with the other policy: d now forms a stratum of its own and is drawn from it.
  // The id starts with "aaa" so that it sorts ahead of "low" even though it is not part of the
  // strata list.
  auto sampled = preview(b.population, risk_with(std::nullopt),
                         plan_of(plan::Stratified{strata, plan::SampleAsStratum{"aaa-rest", "The rest", 1}}));
  ASSERT_TRUE(sampled.has_value()) << sampled.error().message;
  ASSERT_EQ(sampled->strata.size(), 3U);
  EXPECT_EQ(sampled->strata[0].stratum_id, "aaa-rest");  // sorted by id
  EXPECT_EQ(sampled->strata[0].selected_unit_ids, (std::vector<std::string>{b.unit.at("d")}));
  EXPECT_TRUE(sampled->exclusions.unassigned_residual_units.empty());
  EXPECT_EQ(std::get<run::RandomDrawReason>(selected(*sampled, b.unit.at("d"))->reasons.at(0)).stratum_id, "aaa-rest");

  // One band runs up to 200 and the other starts at 100, so of the five amounts only b at 150 lies
  // in both. The error names that unit and both strata.
  const std::vector overlapping{band("x", std::nullopt, "200", 1), band("y", "100", std::nullopt, 1)};
  auto refused = preview(b.population, risk_with(std::nullopt),
                         plan_of(plan::Stratified{overlapping, plan::ExcludeWithIssue{}}));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, SamplingError::Kind::OverlappingStrata);
  EXPECT_EQ(refused.error().message, "Unit '" + b.unit.at("b") + "' belongs to overlapping strata: x, y.");
}

TEST(SelectionPreview, ThePlanCheckRefusesInOrder) {
  const Built b = build(kFour);
  const std::string unit = b.unit.at("small");
  // Starts each case from a new valid plan and applies a single edit, so one case cannot affect
  // the next. It returns the error message, or "accepted", which lets a table row state its
  // outcome as one string.
  auto with = [&](auto edit) {
    auto p = plan_of(plan::Random{1});
    edit(p);
    auto got = preview(b.population, risk_with(std::nullopt), p);
    return got.has_value() ? std::string("accepted") : got.error().message;
  };
  using P = plan::SamplingPlan;
  // This entry passes as it stands, with a numeric offset in its timestamp. Listing it twice
  // therefore tests the repetition alone, and the timestamp case differs by having no offset.
  const plan::ManualAddition fine{unit, "AB", "Large journal", "2026-09-24T10:00:00+02:00"};
  struct Case {
    const char* name;
    std::function<void(P&)> edit;
    std::string message;
  };
  // Some rows pin down which check speaks first: the actor case also has an empty reason and
  // timestamp, yet the actor is reported. Others isolate one rule: the seed is hexadecimal but in
  // upper case, the duplicate strata have bands that follow one another, and a band from 10 to 10
  // shows that equal bounds are refused. Band text is stricter than materiality text, so "10.0" is
  // rejected here.
  const Case cases[] = {
      {"version", [](P& p) { p.plan_version = " "; }, "Invalid sampling plan: plan version is required"},
      {"seed", [](P& p) { p.seed = std::string(64, 'A'); }, "Seed must be 64 lowercase hexadecimal characters."},
      {"unknown unit", [](P& p) { p.manual_additions = {{"nope", "AB", "r", "2026-09-24T10:00:00Z"}}; },
       "That unit ID is not in this population. Add only a stable unit ID from the built sample list (nope)."},
      {"repeated", [&](P& p) { p.manual_additions = {fine, fine}; },
       "Invalid sampling plan: manual unit '" + unit + "' is listed more than once"},
      {"actor", [&](P& p) { p.manual_additions = {{unit, " ", "", ""}}; },
       "Invalid sampling plan: manual actor is required for unit '" + unit + "'"},
      {"timestamp", [&](P& p) { p.manual_additions = {{unit, "AB", "r", "2026-09-24T10:00:00"}}; },
       "Invalid sampling plan: manual timestamp for '" + unit + "' must be RFC 3339"},
      {"band text", [](P& p) { p.method = plan::Stratified{{band("s", "10.0", std::nullopt, 1)}, {}}; },
       "Sampling decimal '10.0' is not canonical."},
      {"band order", [](P& p) { p.method = plan::Stratified{{band("s", "10", "10", 1)}, {}}; },
       "Invalid sampling plan: amount band 's' minimum must be below maximum"},
      {"duplicate stratum",
       [](P& p) { p.method = plan::Stratified{{band("s", "0", "10", 1), band("s", "10", "20", 1)}, {}}; },
       "Invalid sampling plan: duplicate stratum id 's'"},
      {"unassigned id",
       [](P& p) { p.method = plan::Stratified{{band("s", "0", "10", 1)}, plan::SampleAsStratum{"s", "n", 1}}; },
       "Invalid sampling plan: unassigned stratum id 's' duplicates an explicit stratum"},
      {"fine", [&](P& p) { p.manual_additions = {fine}; }, "accepted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(with(c.edit), c.message);
  }
  // A draft is checked without a population: unknown units pass.
  auto draft = plan_of(plan::Random{1});
  draft.manual_additions = {{"not-built-yet", "AB", "r", "2026-09-24T10:00:00Z"}};
  EXPECT_TRUE(validate_draft_plan(draft).has_value());
}

TEST(SelectionPreview, CarveOutsManualAdditionsAndFlagOnlyMatches) {
  const Built b = build({{"key", "5000"}, {"manual", "9000"}, {"flagged", "10"}, {"plain", "20"}, {"scored", "30"}});
  const auto key = b.unit.at("key");
  const auto manual = b.unit.at("manual");
  const auto flagged = b.unit.at("flagged");
  const auto scored = b.unit.at("scored");
  // The rules for the key unit are given as r-z before r-a, so the expected order proves that they
  // get sorted. The plain row has no entry of its own, and the scored row has only a flag-only
  // match, which leaves its score of 7 as the sole ground for targeting it.
  auto evaluation = evaluation_of(
      b.population,
      {{key, 2, {match("r-z", RiskMatchCategory::IndividuallySignificant), match("r-a", RiskMatchCategory::FlagOnly)}},
       {manual, 1, {match("r-k", RiskMatchCategory::IndividuallySignificant)}},
       {flagged, 1, {match("r-f", RiskMatchCategory::FlagOnly)}},
       {scored, 7, {match("r-s", RiskMatchCategory::FlagOnly, 7)}}});
  auto p = plan_of(plan::EntirePopulation{});
  // Reaching the threshold is enough: the score of 7 equals it, while the other listed scores, 1
  // and 2, stay below.
  p.risk_score_target_threshold = 7;
  p.manual_additions = {{manual, "AB", "Asked by partner", "2026-09-24T10:00:00Z"}};
  auto got = preview(b.population, risk_with("1000"), p, evaluation);
  ASSERT_TRUE(got.has_value()) << got.error().message;

  // A key item that is also material: one category, material first, then rules by id.
  const auto* k = selected(*got, key);
  EXPECT_EQ(k->categories, (std::set<SelectionCategory>{SelectionCategory::IndividuallySignificant}));
  EXPECT_EQ(reason_types(*k), (std::vector<std::string>{"material_entry", "risk_rule:r-a", "risk_rule:r-z"}));
  // A manual addition is never tested for materiality but keeps its rule.
  const auto* m = selected(*got, manual);
  EXPECT_EQ(m->categories, (std::set<SelectionCategory>{SelectionCategory::IndividuallySignificant,
                                                        SelectionCategory::ManualAddition}));
  EXPECT_EQ(reason_types(*m), (std::vector<std::string>{"risk_rule:r-k", "manual_addition"}));
  // Both key (5000) and manual (9000) exceed the materiality of 1000, but the manual addition is
  // left out of the stratum, so the count is 1.
  EXPECT_EQ(got->material_stratum->unit_count, 1U);
  // The score reaches the threshold: risk targeted with both reasons.
  const auto* s = selected(*got, scored);
  EXPECT_EQ(s->primary_category, SelectionCategory::RiskTargeted);
  EXPECT_EQ(reason_types(*s), (std::vector<std::string>{"risk_rule:r-s", "risk_score_threshold"}));
  // Flag-only selects nothing itself, but rides on the unit the method took.
  const auto* f = selected(*got, flagged);
  EXPECT_EQ(f->categories, (std::set<SelectionCategory>{SelectionCategory::Representative}));
  EXPECT_EQ(reason_types(*f), (std::vector<std::string>{"risk_rule:r-f", "entire_population"}));
  // Three units are carved out (key, manual and scored), and the method takes the two that remain,
  // flagged and plain. That makes 5 selected, with 2 available to the entire population stratum.
  EXPECT_EQ(got->selected_units.size(), 5U);
  EXPECT_EQ(got->strata.at(0).stratum_id, "entire-population");
  EXPECT_EQ(got->strata.at(0).available_count, 2U);

  // Under a method that draws nothing the flagged unit is not selected.
  auto none = plan_of(plan::Random{0});
  // The evaluation is the same as before, but this plan has no score threshold and no manual
  // additions, and its draw size is 0, so a flag-only match has no selection to attach to.
  auto quiet = preview(b.population, risk_with(std::nullopt), none, evaluation);
  EXPECT_EQ(selected(*quiet, flagged), nullptr);
  // An evaluation of another population is refused.
  auto other = evaluation;
  // The plan check is not given the evaluation, so this mismatch is caught in the second step, by
  // comparing fingerprints.
  other.population_fingerprint = std::string(64, 'e');
  EXPECT_EQ(preview(b.population, risk_with(std::nullopt), none, other).error().message,
            "Invalid population: risk evaluation does not match population fingerprint");
}

TEST(SelectionPreview, EntirePopulationRefusedWhileRowsAreExcluded) {
  for (auto classification : {RowClassification::UserExcluded, RowClassification::Blocked}) {
    const Built b = build({{"a", "10"}, {"b", "20", "4000", classification}});
    auto got = preview(b.population, risk_with(std::nullopt), plan_of(plan::EntirePopulation{}));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().message,
              "Invalid sampling plan: Entire population requires resolving user exclusions and blocked source rows "
              "first. Review the import decisions; excluded entries cannot be called full coverage.");
    // Another method proceeds and reports the rows.
    auto random = preview(b.population, risk_with(std::nullopt), plan_of(plan::Random{1}));
    ASSERT_TRUE(random.has_value()) << random.error().message;
    EXPECT_EQ(random->issues.at(0).code, classification == RowClassification::Blocked
                                             ? run::SelectionIssueCode::BlockedRowsNotAdmitted
                                             : run::SelectionIssueCode::UserExclusionsPresent);
  }
}

// The dereference relies on the text being a parseable decimal. "0" does parse, which leaves it to
// the plan check to refuse it as a materiality.
plan::MonetaryUnitSampling mus_method(const char* materiality) {
  return plan::MonetaryUnitSampling{mus::MusJudgement{
      *Decimal::parse(materiality),
      {{mus::Assertion::ExistenceAndOccurrence, mus::RiskGrade::Low, mus::AssuranceLevel::None}},
      mus::default_risk_factor_policy()}};
}

TEST(SelectionPreview, MonetaryUnitSamplingOverTheResidual) {
  // Materiality 192 at 0.96 gives an interval of 200 over 100, 200 and 300.
  const Built b = build({{"a", "100"}, {"b", "200"}, {"c", "300"}, {"zero", "0"}});
  std::vector<std::pair<std::string, std::string>> by_id;
  auto got = preview(b.population, risk_with(std::nullopt), plan_of(mus_method("192"), Alg::Sha256CounterFisherYatesV2));
  ASSERT_TRUE(got.has_value()) << got.error().message;
  ASSERT_TRUE(got->mus_plan.has_value());
  EXPECT_EQ(got->mus_plan->sampling_interval.to_text(), "200");
  // The size follows from the amount and the interval: 600 / 200 = 3.
  EXPECT_EQ(got->mus_plan->sample_size, 3U);
  EXPECT_EQ(got->mus_plan->population_amount.to_text(), "600");
  const auto& outcome = got->strata.at(0);
  EXPECT_EQ(outcome.stratum_id, "monetary-unit");
  // The unit with amount 0 counts as available, but it has no amount that a hit could fall on. It
  // is therefore listed as unassigned below and raises an issue.
  EXPECT_EQ(outcome.available_count, 4U);
  EXPECT_EQ(outcome.requested_count, 3U);
  EXPECT_EQ(got->exclusions.unassigned_residual_units, (std::vector<std::string>{b.unit.at("zero")}));
  // Counts hits and not units, because one unit can carry several. The std::get below also throws
  // if a selected unit has any other kind of reason.
  std::uint64_t hits = 0;
  for (const auto& unit : got->selected_units) {
    for (const auto& reason : unit.reasons) {
      const auto& hit = std::get<run::MonetaryUnitHitReason>(reason);
      EXPECT_EQ(hit.sampling_interval, "200");
      // A unit at least as large as the interval cannot be missed. The amounts 200 and 300 reach
      // the interval of 200, so those hits are certain; 100 does not.
      EXPECT_EQ(hit.certain, unit.unit_id != b.unit.at("a"));
      ++hits;
    }
  }
  // The shortfall is measured against hits, so it is derived from the count above and not written
  // as a fixed number.
  EXPECT_EQ(outcome.shortfall, 3U - hits);
  EXPECT_EQ(got->issues.back().code, run::SelectionIssueCode::UnassignedResidualUnits);

  // Nothing with a positive exposure: the factor only, nothing invented.
  const Built zeros = build({{"z1", "0"}, {"z2", "0"}});
  auto empty = preview(zeros.population, risk_with(std::nullopt), plan_of(mus_method("192")));
  ASSERT_TRUE(empty.has_value()) << empty.error().message;
  EXPECT_EQ(empty->mus_plan->sample_size, 0U);
  EXPECT_TRUE(empty->mus_plan->population_amount.is_zero());
  // The interval rests on materiality and factor alone, 192 / 0.96 = 200, so it is still reported
  // when the population amount is zero and the sample size is 0.
  EXPECT_EQ(empty->mus_plan->sampling_interval.to_text(), "200");
  EXPECT_TRUE(empty->selected_units.empty());
  EXPECT_EQ(empty->strata.at(0).requested_count, 0U);
  const auto& last = empty->issues.back();
  EXPECT_EQ(last.code, run::SelectionIssueCode::NoPositiveResidualExposure);
  EXPECT_EQ(last.message,
            "No residual amount remains for monetary-unit sampling, so nothing further was selected and no item "
            "was invented.");
  EXPECT_EQ(last.affected_unit_ids.size(), 2U);
  // An invalid judgement still fails with nothing to sample.
  auto refused = preview(zeros.population, risk_with(std::nullopt), plan_of(mus_method("0")));
  EXPECT_EQ(refused.error().message,
            "Invalid sampling plan: Specific materiality for the section must be greater than zero.");
}

// A unit of 1000 is five times the interval of 200, so it takes more than one hit. Each hit is a
// reason on the one selected unit, lowest interval first.
TEST(SelectionPreview, OneUnitHitTwiceHasTwoReasonsInIntervalOrder) {
  const Built b = build({{"big", "1000"}, {"small", "10"}});
  auto got = preview(b.population, risk_with(std::nullopt), plan_of(mus_method("192")));
  ASSERT_TRUE(got.has_value()) << got.error().message;
  const auto* big = selected(*got, b.unit.at("big"));
  ASSERT_NE(big, nullptr);
  const auto types = reason_types(*big);
  ASSERT_GE(types.size(), 2U);
  EXPECT_EQ(types[0], "monetary_unit_hit:1");
  EXPECT_EQ(types[1], "monetary_unit_hit:2");
  // The stratum lists unit ids, not hits, so a unit with several hits must appear there once.
  EXPECT_EQ(std::count(got->strata[0].selected_unit_ids.begin(), got->strata[0].selected_unit_ids.end(),
                       b.unit.at("big")),
            1);
}

TEST(SelectionPreview, ReasonsSortByRankThenText) {
  // The input is deliberately out of order. Intervals 10 and 9 are both present because a plain
  // text comparison would put "10" before "9", whereas the expected order is numeric.
  std::vector<run::SelectionReason> reasons{
      run::EntirePopulationReason{},
      run::MonetaryUnitHitReason{10, "1", "1", "1", false},
      run::MonetaryUnitHitReason{9, "1", "1", "1", false},
      plan::ManualAdditionReason{"zed", "r", "t"},
      run::RandomDrawReason{"v", "b", 1},
      RiskRuleReason{match("r2", RiskMatchCategory::FlagOnly)},
      run::RiskScoreThresholdReason{1, 1},
      RiskRuleReason{match("r1", RiskMatchCategory::FlagOnly)},
      run::MaterialEntryReason{"1", "1"},
  };
  sort_reasons(reasons);
  run::SelectedUnit unit;
  unit.reasons = reasons;
  EXPECT_EQ(reason_types(unit),
            (std::vector<std::string>{"material_entry", "risk_rule:r1", "risk_rule:r2", "risk_score_threshold",
                                      "random_draw:b", "manual_addition", "monetary_unit_hit:9",
                                      "monetary_unit_hit:10", "entire_population"}));
  // A repeated rule id is appended once.
  std::vector<run::SelectionReason> list{RiskRuleReason{match("r1", RiskMatchCategory::FlagOnly)}};
  // Only the rule id decides what counts as a repeat: r1 is skipped although its category differs
  // from the one already in the list, and the second r3 is skipped because the first was just
  // added. One existing reason plus one new one makes 2.
  const std::vector<RuleMatch> matches{match("r1", RiskMatchCategory::RiskTargeted), match("r3", RiskMatchCategory::FlagOnly),
                                       match("r3", RiskMatchCategory::FlagOnly)};
  append_rule_reasons(list, matches);
  EXPECT_EQ(list.size(), 2U);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::sampling
