#pragma once
// Monetary-unit sampling: the factor, interval and sample size worked out of
// the auditor's judgement, and the seeded interval walk that picks the units.
//
//   LEDVIK_TRY(MusPlan plan, plan_for(judgement, residual_total));
//   LEDVIK_TRY(MusSelection picked,
//              select_mus_with(plan, units, plan_seed, MusSelectionRule::MinimumOne));
//
// net factor = RMM factor - assurance factor, never below zero (a clamped
// net factor is the whole zero "0", a difference keeps its scale: 1.74 -
// 1.74 is "0.00"); overall factor = the mean of the net factors, zeros
// counted; interval = materiality / overall factor; sample size = residual /
// interval rounded up. Quotients keep every place the decimal holds, the
// last rounded half to even. Hit k falls on start + interval * (k - 1),
// each product and sum rounded half to even to the places that fit; unit i
// owns the band (cumulative before it, cumulative through it].
//
// Pure arithmetic: nothing is stored, every random draw makes its own
// generator from the plan's seed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"
#include "ledvik/sample_planning/mus/plan.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"

namespace ledvik::sample_planning::mus {

inline constexpr std::string_view kMusPlanEngineVersion = "mus-interval-systematic-v1";
inline constexpr std::string_view kMusMinimumOneEngineVersion = "mus-interval-systematic-v2-minimum-one";
inline constexpr std::string_view kMinimumOneBasis = "probability proportional to value over integer cents";
// A larger sample size is refused before the walk: such a plan comes from a
// mistyped materiality, and its hits would not fit in memory.
inline constexpr std::uint64_t kMaximumSampleSize = 1'000'000;

struct MusError {
  enum class Kind : std::uint8_t {
    InvalidPolicy,
    NoAssertionsSelected,
    DuplicateAssertion,
    NonPositiveMateriality,
    NonPositivePopulation,
    NoResidualRisk,
    PopulationEmpty,
    NonPositiveUnitAmount,
    DuplicateUnitId,
    PopulationMismatch,
    SampleSizeUnrepresentable,
    SubCentAmount,
    IntervalBelowOneUnit,
    CentOverflow,
    Seed,
  };
  Kind kind = Kind::InvalidPolicy;
  std::string message;
  friend bool operator==(const MusError&, const MusError&) = default;
};

// Legacy: the walk alone (selection algorithms v1 and v2). MinimumOne: a
// residual below one interval gets one cent drawn by value (v3).
enum class MusSelectionRule : std::uint8_t { Legacy, MinimumOne };
[[nodiscard]] MusSelectionRule mus_rule(plan::SelectionAlgorithm algorithm) noexcept;

// A unit offered to the walk; the id is borrowed from the caller.
struct MusUnit {
  std::string_view unit_id;
  Decimal amount;  // absolute exposure
};

struct MusHit {
  std::uint64_t interval_number = 0;  // from 1
  Decimal monetary_unit;
  std::string unit_id;
  Decimal cumulative_at_unit;
};

struct MusMinimumOne {
  std::string basis;
  Decimal population_amount;
  Decimal sampling_interval;
  std::uint64_t population_cents = 0;
  std::uint64_t drawn_cent = 0;  // from 1
  std::string unit_id;
};

struct MusSelection {
  std::string engine_version;
  Decimal random_start;  // 0 when the minimum-one draw was taken
  Decimal sampling_interval;
  std::vector<MusHit> hits;
  std::vector<std::string> selected_unit_ids;  // distinct, in population order
  std::vector<std::string> certain_unit_ids;   // at or above the interval
  Decimal population_amount;
  std::optional<MusMinimumOne> minimum_one;
};

// The selection as the papers store it: every member written, `minimumOne`
// only for the minimum-one draw; decimals at the scale the walk left them.
constexpr auto record_schema(ledvik::records::For<MusHit>) {
  namespace r = ledvik::records;
  return r::schema<MusHit>("struct MusHit", r::Unknown::Ignore,
                           r::required("intervalNumber", &MusHit::interval_number, r::u64),
                           r::required("monetaryUnit", &MusHit::monetary_unit, r::decimal),
                           r::required("unitId", &MusHit::unit_id, r::text),
                           r::required("cumulativeAtUnit", &MusHit::cumulative_at_unit, r::decimal));
}
constexpr auto record_schema(ledvik::records::For<MusMinimumOne>) {
  namespace r = ledvik::records;
  using M = MusMinimumOne;
  return r::schema<M>("struct MusMinimumOne", r::Unknown::Ignore, r::required("basis", &M::basis, r::text),
                      r::required("populationAmount", &M::population_amount, r::decimal),
                      r::required("samplingInterval", &M::sampling_interval, r::decimal),
                      r::required("populationCents", &M::population_cents, r::u64),
                      r::required("drawnCent", &M::drawn_cent, r::u64),
                      r::required("unitId", &M::unit_id, r::text));
}
constexpr auto record_schema(ledvik::records::For<MusSelection>) {
  namespace r = ledvik::records;
  using S = MusSelection;
  return r::schema<S>("struct MusSelection", r::Unknown::Ignore,
                      r::required("engineVersion", &S::engine_version, r::text),
                      r::required("randomStart", &S::random_start, r::decimal),
                      r::required("samplingInterval", &S::sampling_interval, r::decimal),
                      r::required("hits", &S::hits, r::list(r::record<MusHit>)),
                      r::required("selectedUnitIds", &S::selected_unit_ids, r::list(r::text)),
                      r::required("certainUnitIds", &S::certain_unit_ids, r::list(r::text)),
                      r::required("populationAmount", &S::population_amount, r::decimal),
                      r::optional("minimumOne", &S::minimum_one, r::record<MusMinimumOne>, r::Absent::Omit));
}

[[nodiscard]] Result<MusFactor, MusError> derive_mus_factor(const Decimal& specific_materiality,
                                                            std::span<const AssertionJudgement> judgements,
                                                            const RiskFactorPolicy& policy);
[[nodiscard]] Result<MusPlan, MusError> plan_mus(const Decimal& specific_materiality,
                                                 const Decimal& population_amount,
                                                 std::span<const AssertionJudgement> judgements,
                                                 const RiskFactorPolicy& policy);
// The judgement's own fields.
[[nodiscard]] Result<MusFactor, MusError> factor(const MusJudgement& judgement);
[[nodiscard]] Result<MusPlan, MusError> plan_for(const MusJudgement& judgement,
                                                 const Decimal& population_amount);

[[nodiscard]] Result<MusSelection, MusError> select_mus_with(const MusPlan& plan,
                                                             std::span<const MusUnit> units,
                                                             std::string_view seed,
                                                             MusSelectionRule rule);
[[nodiscard]] Result<MusSelection, MusError> select_mus(const MusPlan& plan, std::span<const MusUnit> units,
                                                        std::string_view seed);

// The 0-based index of the unit whose cents hold `drawn_cent` (from 1):
// unit i owns (C(i-1), C(i)]. Nothing for 0 or a cent past the total.
[[nodiscard]] std::optional<std::size_t> unit_for_cent(std::span<const std::uint64_t> unit_cents,
                                                       std::uint64_t drawn_cent) noexcept;

}  // namespace ledvik::sample_planning::mus
