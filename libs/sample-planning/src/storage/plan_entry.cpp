/*
 * Overwrites the risk factor policy of a monetary unit plan with the default; plans using another
 * method pass through unchanged.
 */
#include "ledvik/sample_planning/storage/plan_entry.hpp"

#include <variant>

#include "ledvik/sample_planning/mus/judgement.hpp"

namespace ledvik::sample_planning::storage {

plan::SamplingPlan ensure_factor_policy(plan::SamplingPlan plan) {
  if (auto* mus = std::get_if<plan::MonetaryUnitSampling>(&plan.method)) {
    mus->judgement.policy = mus::default_risk_factor_policy();
  }
  return plan;
}

}  // namespace ledvik::sample_planning::storage
