// The factor policy a sampling plan from the page enters a project with.
#include "ledvik/sample_planning/storage/plan_entry.hpp"

#include <gtest/gtest.h>

#include "ledvik/sample_planning/mus/judgement.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

// Covers both branches of ensure_factor_policy: the replaced policy and the untouched plan.
TEST(PlanEntry, AMonetaryUnitPlanTakesTheBuiltInPolicyAndOthersKeepWhatTheyCarry) {
  plan::SamplingPlan mus_plan;
  plan::MonetaryUnitSampling mus;
  // A version unlike the built-in one, so the checks below fail if the incoming policy survives.
  mus.judgement.policy.policy_version = "firm-9-9-9";
  mus_plan.method = mus;
  const plan::SamplingPlan entered = ensure_factor_policy(mus_plan);
  ASSERT_TRUE(std::holds_alternative<plan::MonetaryUnitSampling>(entered.method));
  EXPECT_EQ(std::get<plan::MonetaryUnitSampling>(entered.method).judgement.policy, mus::default_risk_factor_policy());
  // Pins the literal version too, since comparing with the default alone would still pass if that
  // default changed.
  EXPECT_EQ(std::get<plan::MonetaryUnitSampling>(entered.method).judgement.policy.policy_version,
            "qrm-2.78-1.74-0.96-v1");

  plan::SamplingPlan stratified;
  stratified.method = plan::Stratified{};
  // Whole-plan equality catches a change to any compared field, not just the method.
  EXPECT_EQ(ensure_factor_policy(stratified), stratified);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage
