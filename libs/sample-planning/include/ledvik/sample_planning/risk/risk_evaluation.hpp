#pragma once
// Evaluating the user's risk rules over a built population.
//
//   LEDVIK_TRY(RiskEvaluation evaluation, evaluate_risk(population, config));
//   if (const UnitRiskAssessment* a = assessment(evaluation, unit_id)) ...
//
// In order: the population's integrity, the configuration's checks with the
// population, the risk-configuration and methodology fingerprints, then each
// rule in the configuration's order (an inactive rule gives an empty summary;
// an active one its coverage and its matches), and last every unit's matches
// sorted by priority, then rule id bytes, with their points summed. The result
// is a pure function of the two inputs, the same bytes on every run; the
// first refusal is the only thing returned.

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/risk/risk_checks.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"

namespace ledvik::sample_planning {

[[nodiscard]] Result<RiskEvaluation, RiskError> evaluate_risk(const PopulationResult& population,
                                                              const RiskConfig& config);

}  // namespace ledvik::sample_planning
