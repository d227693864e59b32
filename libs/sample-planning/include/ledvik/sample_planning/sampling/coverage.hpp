#pragma once
// What a selection covers and what a reviewer must see before relying on it.
//
// Coverage counts and values each category and the unique selection against
// the eligible population, and proves the tie-out: eligible = carved out +
// residual, in units and in value, exactly; a tie-out that fails is an
// engine fault and no coverage is given. Percentages are exact quotients
// rounded to four places, ties to even ("33.3333", "12.5"), none for an
// empty denominator. The issues follow in their fixed order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"
#include "ledvik/sample_planning/sampling/preview.hpp"
#include "ledvik/sample_planning/sampling/sampling_error.hpp"

namespace ledvik::sample_planning::sampling {

// Count and canonical sum of the units' absolute exposures.
[[nodiscard]] Result<run::CategoryCoverage, SamplingError> category_coverage(
    std::span<const std::string_view> unit_ids, const UnitsById& units);

// numerator * 100 / denominator to four places; none when the denominator is 0.
[[nodiscard]] std::optional<std::string> percentage(std::uint64_t numerator, std::uint64_t denominator);
[[nodiscard]] Result<std::optional<std::string>, SamplingError> decimal_percentage(std::string_view numerator,
                                                                                   std::string_view denominator);

[[nodiscard]] Result<run::SelectionCoverage, SamplingError> coverage(
    const PopulationResult& population, std::span<const run::SelectedUnit> selected,
    std::span<const std::string> residual_unit_ids);
// The same over the population's units already looked up by id.
[[nodiscard]] Result<run::SelectionCoverage, SamplingError> coverage(
    const PopulationResult& population, const UnitsById& units, std::span<const run::SelectedUnit> selected,
    std::span<const std::string> residual_unit_ids);

[[nodiscard]] std::vector<run::SelectionIssue> selection_issues(
    const PopulationResult& population, const RiskEvaluation& evaluation,
    std::span<const run::StratumOutcome> strata, const run::SelectionExclusions& exclusions,
    const std::optional<run::MaterialStratum>& material_stratum);

}  // namespace ledvik::sample_planning::sampling
