/*
 * Derives a monetary-unit sample size from risk judgements and then picks the units. The factor
 * step nets assurance from risk per assertion, averages the results and divides materiality by the
 * average to get the sampling interval; the plan step divides the population by that interval and
 * rounds up. Selection needs the finished plan and units that add up to exactly the plan's
 * population. It walks the running total at interval steps from a seeded start, or, under the
 * minimum-one rule with a population below the interval, draws one cent.
 */
#include "ledvik/sample_planning/mus/engine.hpp"

#include <unordered_set>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/sampling/draw.hpp"

namespace ledvik::sample_planning::mus {

namespace {

MusError error(MusError::Kind kind, std::string message) { return MusError{kind, std::move(message)}; }

MusError invalid_policy(std::string_view detail) {
  return error(MusError::Kind::InvalidPolicy, "Invalid risk factor policy: " + std::string(detail));
}
MusError unrepresentable() {
  return error(MusError::Kind::SampleSizeUnrepresentable,
               "The derived sample size is too large to represent; check materiality and the population.");
}
MusError cent_overflow() {
  return error(MusError::Kind::CentOverflow, "The population is too large to count in cents exactly.");
}
MusError unit_error(MusError::Kind kind, std::string_view unit_id, std::string_view rest) {
  return error(kind, "Unit '" + std::string(unit_id) + "' " + std::string(rest));
}

const Decimal& rmm_factor(RiskGrade grade, const RiskFactorPolicy& policy) {
  switch (grade) {
    case RiskGrade::High: return policy.high;
    case RiskGrade::Medium: return policy.medium;
    case RiskGrade::Low: return policy.low;
  }
  // Reached just for a value outside the enum: it counts as high risk here, and as no assurance in
  // the function below.
  return policy.high;
}

Decimal assurance_factor(AssuranceLevel level, const RiskFactorPolicy& policy) {
  switch (level) {
    case AssuranceLevel::None: return Decimal(0);
    case AssuranceLevel::Low: return policy.low;
    case AssuranceLevel::Medium: return policy.medium;
    case AssuranceLevel::High: return policy.high;
  }
  return Decimal(0);
}

}  // namespace

// Just the V3 algorithm gets the minimum-one draw; any other value, including one added later,
// falls to the legacy rule.
MusSelectionRule mus_rule(plan::SelectionAlgorithm algorithm) noexcept {
  return algorithm == plan::SelectionAlgorithm::Sha256CounterFisherYatesV3 ? MusSelectionRule::MinimumOne
                                                                           : MusSelectionRule::Legacy;
}

// ---- Factor and plan -------------------------------------------------------------------

Result<MusFactor, MusError> derive_mus_factor(const Decimal& specific_materiality,
                                              std::span<const AssertionJudgement> judgements,
                                              const RiskFactorPolicy& policy) {
  if (ledvik::text::is_blank(policy.policy_version)) {
    return fail(invalid_policy("the risk factor policy must be versioned"));
  }
  const std::pair<const char*, const Decimal*> factors[] = {
      {"high", &policy.high}, {"medium", &policy.medium}, {"low", &policy.low}};
  for (const auto& [label, value] : factors) {
    if (!value->is_positive()) {
      return fail(invalid_policy("the '" + std::string(label) + "' risk factor must be positive"));
    }
  }
  if (!specific_materiality.is_positive()) {
    return fail(error(MusError::Kind::NonPositiveMateriality,
                      "Specific materiality for the section must be greater than zero."));
  }
  if (judgements.empty()) {
    return fail(error(MusError::Kind::NoAssertionsSelected,
                      "At least one assertion must be selected before a sample size can be derived."));
  }
  // The enum's value is the index, so the array must grow with any assertion added beyond value 3.
  bool seen[4] = {false, false, false, false};
  for (const auto& judgement : judgements) {
    auto& flag = seen[static_cast<std::size_t>(judgement.assertion)];
    if (flag) {
      return fail(error(MusError::Kind::DuplicateAssertion,
                        "Assertion " + std::string(short_code(judgement.assertion)) +
                            " is listed more than once."));
    }
    flag = true;
  }

  MusFactor out;
  out.engine_version = std::string(kMusPlanEngineVersion);
  out.policy_version = policy.policy_version;
  out.specific_materiality = specific_materiality;
  Decimal sum;
  for (const auto& judgement : judgements) {
    AssertionFactor f;
    f.assertion = judgement.assertion;
    f.rmm = judgement.rmm;
    f.assurance_obtained = judgement.assurance_obtained;
    f.rmm_factor = rmm_factor(judgement.rmm, policy);
    f.assurance_factor = assurance_factor(judgement.assurance_obtained, policy);
    auto raw = f.rmm_factor.checked_sub(f.assurance_factor);
    if (!raw) return fail(unrepresentable());
    // With a risk factor of 1 and an assurance factor of 3 the difference is -2 and the net factor
    // becomes 0. Without the clamp, surplus assurance on one assertion would lower the average for
    // the others.
    if (raw->is_negative()) {
      f.net_factor = Decimal(0);
      f.clamped_at_zero = true;
    } else {
      f.net_factor = *raw;
    }
    auto next = sum.checked_add(f.net_factor);
    if (!next) return fail(unrepresentable());
    sum = *next;
    out.assertion_factors.push_back(std::move(f));
  }
  // A plain average over the judgements, clamped ones included: net factors 3 and 0 give 1.5, and
  // materiality of 3,000 then gives an interval of 2,000.
  auto overall = sum.checked_div(Decimal(static_cast<std::uint64_t>(judgements.size())));
  if (!overall) return fail(unrepresentable());
  // An average of zero would be the divisor of the interval below, so it ends here with a reason
  // the user can act on.
  if (!overall->is_positive()) {
    return fail(error(MusError::Kind::NoResidualRisk,
                      "Every selected assertion nets to a zero risk factor, so no sampling interval exists. "
                      "Reduce the assurance already obtained, or record why no substantive sample is "
                      "required."));
  }
  out.overall_risk_factor = *overall;
  auto interval = specific_materiality.checked_div(*overall);
  if (!interval) return fail(unrepresentable());
  out.sampling_interval = *interval;
  return out;
}

Result<MusPlan, MusError> plan_mus(const Decimal& specific_materiality, const Decimal& population_amount,
                                   std::span<const AssertionJudgement> judgements,
                                   const RiskFactorPolicy& policy) {
  if (!population_amount.is_positive()) {
    return fail(error(MusError::Kind::NonPositivePopulation, "The population amount must be greater than zero."));
  }
  auto derived = derive_mus_factor(specific_materiality, judgements, policy);
  if (!derived) return fail(std::move(derived).error());
  auto quotient = population_amount.checked_div(derived->sampling_interval);
  if (!quotient) return fail(unrepresentable());
  // Rounded up, so a part interval still gets an item: 5,500 over an interval of 2,000 is 2.75 and
  // gives 3. A quotient too large for 64 bits fails as unrepresentable, as does a size over the
  // maximum.
  auto size = quotient->round_dp(0, RoundingMode::Ceiling).to_u64_exact();
  if (!size || *size > kMaximumSampleSize) return fail(unrepresentable());
  MusPlan plan;
  plan.engine_version = std::move(derived->engine_version);
  plan.policy_version = std::move(derived->policy_version);
  plan.assertion_factors = std::move(derived->assertion_factors);
  plan.overall_risk_factor = derived->overall_risk_factor;
  plan.specific_materiality = derived->specific_materiality;
  plan.population_amount = population_amount;
  plan.sampling_interval = derived->sampling_interval;
  plan.sample_size = *size;
  return plan;
}

Result<MusFactor, MusError> factor(const MusJudgement& judgement) {
  return derive_mus_factor(judgement.specific_materiality, judgement.judgements, judgement.policy);
}

Result<MusPlan, MusError> plan_for(const MusJudgement& judgement, const Decimal& population_amount) {
  return plan_mus(judgement.specific_materiality, population_amount, judgement.judgements, judgement.policy);
}

// ---- Selection -------------------------------------------------------------------------

std::optional<std::size_t> unit_for_cent(std::span<const std::uint64_t> unit_cents,
                                         std::uint64_t drawn_cent) noexcept {
  // Cents are numbered from 1, so with units of 300 and 200 cents, cent 300 belongs to the first
  // unit, 301 to the second, and 501 finds none.
  if (drawn_cent == 0) return std::nullopt;
  std::uint64_t running = 0;
  for (std::size_t i = 0; i < unit_cents.size(); ++i) {
    if (unit_cents[i] > UINT64_MAX - running) return std::nullopt;
    running += unit_cents[i];
    if (running >= drawn_cent) return i;
  }
  return std::nullopt;
}

namespace {

Result<sampling::SeedBytes, MusError> seed_bytes(std::string_view seed) {
  auto decoded = sampling::decode_seed(seed);
  if (!decoded) return fail(error(MusError::Kind::Seed, std::move(decoded).error().message));
  return *decoded;
}

// Draws one cent out of the whole population and takes the unit that holds it, so a unit's chance
// follows its amount. The caller has checked that there are units, that amounts are positive and
// that sum is their total.
Result<MusSelection, MusError> minimum_one(const MusPlan& plan, std::span<const MusUnit> units,
                                           const Decimal& sum, std::string_view seed) {
  std::vector<std::uint64_t> cents;
  cents.reserve(units.size());
  std::uint64_t total = 0;
  for (const auto& unit : units) {
    auto unit_cents = unit.amount.to_cents_u64_exact();
    if (!unit_cents) {
      // Rounding would change the chances, so an amount such as 0.005 is refused with its unit
      // named; other conversion errors are reported as overflow.
      if (unit_cents.error() == DecimalError::DigitsLost) {
        return fail(unit_error(MusError::Kind::SubCentAmount, unit.unit_id,
                               "has an amount below one cent. The minimum-one draw gives every cent an "
                               "equal chance, so amounts must be whole cents."));
      }
      return fail(cent_overflow());
    }
    if (*unit_cents > UINT64_MAX - total) return fail(cent_overflow());
    total += *unit_cents;
    cents.push_back(*unit_cents);
  }
  auto bytes = seed_bytes(seed);
  if (!bytes) return fail(std::move(bytes).error());
  sampling::Sha256CounterRng draws(*bytes, sampling::kMusMinimumOneDomain);
  // Adding 1 moves the draw from 0 up to total - 1 onto the cents numbered from 1. The total is at
  // least 1, as the amounts are positive whole cents.
  const std::uint64_t drawn = 1 + draws.bounded(total);
  const auto index = unit_for_cent(cents, drawn);
  if (!index) return fail(cent_overflow());
  Decimal cumulative;
  for (std::size_t i = 0; i <= *index; ++i) {
    auto next = cumulative.checked_add(units[i].amount);
    if (!next) return fail(cent_overflow());
    cumulative = *next;
  }
  const std::string unit_id(units[*index].unit_id);
  MusSelection out;
  out.engine_version = std::string(kMusMinimumOneEngineVersion);
  out.random_start = Decimal(0);
  out.sampling_interval = plan.sampling_interval;
  // The cents become a two-place decimal, so 12345 is recorded as 123.45. No unit is listed as
  // certain, since the population as a whole is below the interval.
  out.hits.push_back(MusHit{1, *Decimal::from_parts(drawn, 2, false), unit_id, cumulative});
  out.selected_unit_ids.push_back(unit_id);
  out.population_amount = sum;
  out.minimum_one = MusMinimumOne{std::string(kMinimumOneBasis), sum, plan.sampling_interval, total, drawn,
                                  unit_id};
  return out;
}

}  // namespace

// The population is checked in full before the seed is read, so its errors come first whatever the
// rule.
Result<MusSelection, MusError> select_mus_with(const MusPlan& plan, std::span<const MusUnit> units,
                                               std::string_view seed, MusSelectionRule rule) {
  if (units.empty()) return fail(error(MusError::Kind::PopulationEmpty, "The population contains no units."));
  // Ids in strictly ascending byte order (as the preview gives them) cannot
  // repeat; any other order is checked against the ids seen so far.
  bool ascending = true;
  for (std::size_t i = 1; i < units.size() && ascending; ++i) ascending = units[i - 1].unit_id < units[i].unit_id;
  std::unordered_set<std::string_view> seen;
  if (!ascending) seen.reserve(units.size());
  Decimal sum;
  for (const auto& unit : units) {
    // The walk below depends on this: with positive amounts the running total rises at each unit.
    if (!unit.amount.is_positive()) {
      return fail(unit_error(MusError::Kind::NonPositiveUnitAmount, unit.unit_id,
                             "has a zero or negative amount; monetary-unit sampling cannot give it a chance "
                             "of selection. Sample debits and credits as separate populations."));
    }
    if (!ascending && !seen.insert(unit.unit_id).second) {
      return fail(unit_error(MusError::Kind::DuplicateUnitId, unit.unit_id, "appears more than once."));
    }
    auto next = sum.checked_add(unit.amount);
    if (!next) return fail(unrepresentable());
    sum = *next;
  }
  if (sum != plan.population_amount) {
    return fail(error(MusError::Kind::PopulationMismatch,
                      "The population supplied for selection totals " + sum.to_text() +
                          ", but the plan was built on " + plan.population_amount.to_text() +
                          ". The sample size no longer matches the population."));
  }
  const Decimal& interval = plan.sampling_interval;
  if (rule == MusSelectionRule::MinimumOne) {
    // Rounded down, such an interval has no whole unit to start from.
    if (interval < Decimal(1)) {
      return fail(error(MusError::Kind::IntervalBelowOneUnit,
                        "The sampling interval is below one currency unit, so a whole-unit start cannot give "
                        "every monetary unit a chance of selection. Review the specific materiality."));
    }
    // With an interval of 5,000 and a population of 1,200, a start of 3,000 would hit nothing, so
    // one cent is drawn instead. Equal amounts go on to the walk, where the start cannot lie past
    // the end.
    if (sum < interval) return minimum_one(plan, units, sum, seed);
  }
  if (plan.sample_size > kMaximumSampleSize) return fail(unrepresentable());

  // The start: a whole currency unit in 1 to the interval rounded down.
  const std::uint64_t whole_interval = interval.trunc().to_u64_exact().value_or(0);
  std::uint64_t start = 1;
  if (whole_interval > 1) {
    auto bytes = seed_bytes(seed);
    if (!bytes) return fail(std::move(bytes).error());
    sampling::Sha256CounterRng draws(*bytes, sampling::kMusRandomStartDomain);
    start = 1 + draws.bounded(whole_interval);
  }
  const Decimal start_value(start);

  MusSelection out;
  out.engine_version =
      std::string(rule == MusSelectionRule::MinimumOne ? kMusMinimumOneEngineVersion : kMusPlanEngineVersion);
  out.random_start = start_value;
  out.sampling_interval = interval;
  out.population_amount = sum;

  // One ascending pass: hits and cumulative both rise, the cursor never goes back.
  std::size_t cursor = 0;
  Decimal cumulative = units[0].amount;
  // Points lie at the start plus whole intervals. Units of 1,000, 3,000 and 1,500 with a start of
  // 700 and an interval of 2,000 are hit at 700, 2,700 and 4,700, one each.
  for (std::uint64_t k = 1; k <= plan.sample_size; ++k) {
    auto step = interval.rounded_mul(Decimal(k - 1));
    if (!step) break;  // beyond any sum the decimal can hold: past the population
    auto monetary_unit = start_value.rounded_add(*step);
    // Rounding up the size can leave the last point past the end: with a start of 1,800, an
    // interval of 2,000 and a population of 5,500, the third would be 5,800, so two hits remain of
    // a planned three.
    if (!monetary_unit || *monetary_unit > sum) break;
    // A point equal to the running total still belongs to the current unit; a large unit can hold
    // several points, in which case the cursor stays.
    while (cumulative < *monetary_unit && cursor + 1 < units.size()) {
      ++cursor;
      cumulative = *cumulative.checked_add(units[cursor].amount);  // partial sums of a sum that fits
    }
    const std::string_view id = units[cursor].unit_id;
    out.hits.push_back(MusHit{k, *monetary_unit, std::string(id), cumulative});
    // The cursor moves forward, so hits on one unit are neighbours and a look at the last id is
    // enough to list it once.
    if (out.selected_unit_ids.empty() || out.selected_unit_ids.back() != id) {
      out.selected_unit_ids.emplace_back(id);
    }
  }
  for (const auto& unit : units) {
    // Goes by size alone, not by the hits: with an interval of 2,000 a unit of exactly 2,000 is
    // listed.
    if (unit.amount >= interval) out.certain_unit_ids.emplace_back(unit.unit_id);
  }
  return out;
}

Result<MusSelection, MusError> select_mus(const MusPlan& plan, std::span<const MusUnit> units,
                                          std::string_view seed) {
  // The legacy rule never draws a single cent, so a population below the interval can return no
  // hits, and an interval below 1 is accepted.
  return select_mus_with(plan, units, seed, MusSelectionRule::Legacy);
}

}  // namespace ledvik::sample_planning::mus
