#pragma once
// The worked monetary-unit-sampling plan of one population (`MusPlan`), with
// one worked factor per tested assertion, and the factor record (`MusFactor`):
// the same without a population, returned when only the account's factor is
// asked for. The engine fills them; these records compute nothing.
//
// Decimals keep the scale the arithmetic left them at: a net factor of zero
// by subtraction of two-place factors is "0.00", a clamped one "0". Every key
// is always written; nothing here is null. A plan is read from an object or
// from an array of its eight values (seven for an assertion factor); where a
// run or preview has no plan it carries none. `MusFactor` is only written.

#include <cstdint>
#include <string>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"

namespace ledvik::sample_planning::mus {

struct AssertionFactor {
  Assertion assertion = Assertion::Completeness;
  RiskGrade rmm = RiskGrade::High;
  AssuranceLevel assurance_obtained = AssuranceLevel::None;
  Decimal rmm_factor;
  Decimal assurance_factor;  // zero for an assurance level of none
  Decimal net_factor;        // never below zero
  bool clamped_at_zero = false;  // the difference was negative and was set to zero
  friend bool operator==(const AssertionFactor& a, const AssertionFactor& b) {
    return a.assertion == b.assertion && a.rmm == b.rmm &&
           a.assurance_obtained == b.assurance_obtained && a.rmm_factor.identical(b.rmm_factor) &&
           a.assurance_factor.identical(b.assurance_factor) &&
           a.net_factor.identical(b.net_factor) && a.clamped_at_zero == b.clamped_at_zero;
  }
};
constexpr auto record_schema(ledvik::records::For<AssertionFactor>) {
  namespace r = ledvik::records;
  using F = AssertionFactor;
  return r::positional_schema<F>(
      "struct AssertionFactor", r::Unknown::Ignore,
      r::required("assertion", &F::assertion, kAssertion), r::required("rmm", &F::rmm, kRiskGrade),
      r::required("assuranceObtained", &F::assurance_obtained, kAssuranceLevel),
      r::required("rmmFactor", &F::rmm_factor, r::decimal),
      r::required("assuranceFactor", &F::assurance_factor, r::decimal),
      r::required("netFactor", &F::net_factor, r::decimal),
      r::required("clampedAtZero", &F::clamped_at_zero, r::boolean));
}

inline constexpr auto kAssertionFactors =
    ledvik::records::list(ledvik::records::record<AssertionFactor>);

struct MusPlan {
  std::string engine_version;
  std::string policy_version;
  std::vector<AssertionFactor> assertion_factors;  // in the order of the judgements
  Decimal overall_risk_factor;
  Decimal specific_materiality;
  Decimal population_amount;  // the residual after the carve-outs
  Decimal sampling_interval;
  std::uint64_t sample_size = 0;
  friend bool operator==(const MusPlan& a, const MusPlan& b) {
    return a.engine_version == b.engine_version && a.policy_version == b.policy_version &&
           a.assertion_factors == b.assertion_factors &&
           a.overall_risk_factor.identical(b.overall_risk_factor) &&
           a.specific_materiality.identical(b.specific_materiality) &&
           a.population_amount.identical(b.population_amount) &&
           a.sampling_interval.identical(b.sampling_interval) && a.sample_size == b.sample_size;
  }
};
constexpr auto record_schema(ledvik::records::For<MusPlan>) {
  namespace r = ledvik::records;
  using P = MusPlan;
  return r::positional_schema<P>(
      "struct MusPlan", r::Unknown::Ignore,
      r::required("engineVersion", &P::engine_version, r::text),
      r::required("policyVersion", &P::policy_version, r::text),
      r::required("assertionFactors", &P::assertion_factors, kAssertionFactors),
      r::required("overallRiskFactor", &P::overall_risk_factor, r::decimal),
      r::required("specificMateriality", &P::specific_materiality, r::decimal),
      r::required("populationAmount", &P::population_amount, r::decimal),
      r::required("samplingInterval", &P::sampling_interval, r::decimal),
      r::required("sampleSize", &P::sample_size, r::u64));
}

// A plan without a population: no population amount, no sample size.
struct MusFactor {
  std::string engine_version;
  std::string policy_version;
  std::vector<AssertionFactor> assertion_factors;
  Decimal overall_risk_factor;
  Decimal specific_materiality;
  Decimal sampling_interval;
};
constexpr auto record_schema(ledvik::records::For<MusFactor>) {
  namespace r = ledvik::records;
  using F = MusFactor;
  return r::schema<F>("struct MusFactor", r::Unknown::Ignore,
                      r::required("engineVersion", &F::engine_version, r::text),
                      r::required("policyVersion", &F::policy_version, r::text),
                      r::required("assertionFactors", &F::assertion_factors, kAssertionFactors),
                      r::required("overallRiskFactor", &F::overall_risk_factor, r::decimal),
                      r::required("specificMateriality", &F::specific_materiality, r::decimal),
                      r::required("samplingInterval", &F::sampling_interval, r::decimal));
}

}  // namespace ledvik::sample_planning::mus
