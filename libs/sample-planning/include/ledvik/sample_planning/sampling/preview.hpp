#pragma once
// The selection preview: which units of a built population are tested, and
// every reason each was taken for.
//
//   LEDVIK_TRY(SelectionPreview preview, preview_selection(population, risk, plan));
//
// First the carve-outs, tested in full and never projected: key items and
// risk-targeted units from the risk evaluation, units whose score reaches
// the plan's threshold, manual additions, and (engine versions 2 and 3, and
// always under the material-entries-only method) units whose absolute
// exposure reaches performance materiality. The rest, the residual, is
// sampled by the plan's method with the seeded draws. The same inputs give
// the same preview byte for byte; nothing is read, stored or drawn from
// anywhere but the plan's seed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/mus/engine.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"
#include "ledvik/sample_planning/sampling/sampling_error.hpp"

namespace ledvik::sample_planning::sampling {

// The fixed names of the single-outcome methods.
inline constexpr std::string_view kEntirePopulationStratumId = "entire-population";
inline constexpr std::string_view kEntirePopulationStratumName = "Entire population selected";
inline constexpr std::string_view kMaterialEntriesStratumId = "material-entries-only";
inline constexpr std::string_view kMaterialEntriesStratumName = "Remaining population not sampled";
inline constexpr std::string_view kRepresentativeStratumName = "Residual eligible population";
inline constexpr std::string_view kMonetaryUnitStratumId = "monetary-unit";
inline constexpr std::string_view kMonetaryUnitStratumName =
    "Residual eligible population (monetary-unit sampling)";

// One unit the method drew, with its stratum and 1-based draw index.
struct RandomDraw {
  std::string unit_id;
  std::string stratum_id;
  std::uint64_t draw_index = 0;
};

struct RepresentativeSelection {
  std::vector<RandomDraw> draws;
  std::optional<mus::MusPlan> mus_plan;          // monetary-unit sampling only
  std::optional<mus::MusSelection> mus_selection;
  std::vector<run::StratumOutcome> strata;
  std::vector<std::string> unassigned_residual_units;
};

// The population's units by id (borrowed from the population).
using UnitsById = std::unordered_map<std::string_view, const PopulationUnit*>;
[[nodiscard]] UnitsById units_by_id(const PopulationResult& population);

// "0" for zero, else the value without trailing fractional zeros.
[[nodiscard]] std::string canonical_decimal(const Decimal& value);
// An exact decimal read of `text`; InvalidDecimal carrying the text.
[[nodiscard]] Result<Decimal, SamplingError> decimal(std::string_view text);

// The plan check: version, seed, manual additions, strata and, with a
// population, unit membership and overlaps. Without a population (a method
// draft) nothing about units is asserted.
[[nodiscard]] Result<void, SamplingError> validate_plan_inputs(const plan::SamplingPlan& plan,
                                                               const PopulationResult* population);
[[nodiscard]] Result<void, SamplingError> validate_plan(const plan::SamplingPlan& plan,
                                                        const PopulationResult& population);
[[nodiscard]] Result<void, SamplingError> validate_draft_plan(const plan::SamplingPlan& plan);

// Membership of a unit in a stratum; an unreadable bound or exposure is an
// error that every caller reads as "not a member".
[[nodiscard]] Result<bool, SamplingError> stratum_contains(const plan::StratumDefinition& stratum,
                                                           const PopulationUnit& unit);

[[nodiscard]] Result<run::StratumOutcome, SamplingError> stratum_outcome(
    std::string_view stratum_id, std::string_view name, std::span<const std::string> candidates,
    std::uint64_t requested, std::vector<std::string> selected, const UnitsById& units);

// The residual sampled by the plan's method.
[[nodiscard]] Result<RepresentativeSelection, SamplingError> select_representative(
    const PopulationResult& population, const plan::SamplingPlan& plan,
    std::span<const std::string> residual_unit_ids);

// Reasons of one unit.
void append_rule_reasons(std::vector<run::SelectionReason>& reasons, std::span<const RuleMatch> matches);
[[nodiscard]] run::SelectionCategory primary_category(const std::set<run::SelectionCategory>& categories);
void sort_reasons(std::vector<run::SelectionReason>& reasons);

// The preview of a population under a risk configuration and a plan: the
// checks below, the risk evaluation, the plan's fingerprint, then the rest.
[[nodiscard]] Result<run::SelectionPreview, SamplingError> preview_selection(const PopulationResult& population,
                                                                            const RiskConfig& risk_config,
                                                                            const plan::SamplingPlan& plan);

// Steps that need no risk engine: the population's integrity, the plan check
// and the entire-population refusal.
[[nodiscard]] Result<void, SamplingError> check_preview_inputs(const PopulationResult& population,
                                                               const plan::SamplingPlan& plan);

// The preview from an evaluation already made over this population and the
// plan's fingerprint: everything after the risk evaluation.
[[nodiscard]] Result<run::SelectionPreview, SamplingError> preview_from_evaluation(
    const PopulationResult& population, const RiskConfig& risk_config, const plan::SamplingPlan& plan,
    RiskEvaluation evaluation, std::string sampling_plan_fingerprint);

}  // namespace ledvik::sample_planning::sampling
