#pragma once
// A sampling plan from the page as it may enter a project: a monetary-unit
// plan always takes the built-in factor policy ("qrm-2.78-1.74-0.96-v1"),
// whatever policy it carried; any other plan is returned unchanged.
//
//   plan = ensure_factor_policy(std::move(plan));

#include "ledvik/sample_planning/plan/sampling_plan.hpp"

namespace ledvik::sample_planning::storage {

[[nodiscard]] plan::SamplingPlan ensure_factor_policy(plan::SamplingPlan plan);

}  // namespace ledvik::sample_planning::storage
