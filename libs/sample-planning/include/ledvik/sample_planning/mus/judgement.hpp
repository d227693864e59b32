#pragma once
// The auditor's monetary-unit-sampling judgement: the section's specific
// materiality, the assertions under test with their assessed risk and the
// assurance already obtained, and the factor policy the grades are read
// against. The plan figures are worked out of it at selection time
// (mus/plan.hpp); these records hold the judgement only and check nothing.
//
//   {"specificMateriality":"5000",
//    "judgements":[{"assertion":"completeness","rmm":"high","assuranceObtained":"none"}],
//    "policy":{"policyVersion":"qrm-2.78-1.74-0.96-v1","high":"2.78","medium":"1.74","low":"0.96"}}
//
// Every record is read from an object (keys in any order, unknown keys
// skipped, every key required) or from an array of its values in table
// order. Enumerations are read from their spelling or {"spelling": null}.
// Decimals are written as their text at their scale ("1.50" stays "1.50")
// and read from plain or exponent text or a JSON number (2.78 reads as
// "2.78", 5000 as "5000"). The list of assertion judgements also stands
// alone (an engagement account's `judgements`, a command's argument):
// `kAssertionJudgements` with the toolkit's codec readers and writers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::sample_planning::mus {

enum class Assertion : std::uint8_t {
  Completeness,
  ExistenceAndOccurrence,
  RightsAndObligations,
  ValuationAndAllocation,
};
enum class RiskGrade : std::uint8_t { High, Medium, Low };
enum class AssuranceLevel : std::uint8_t { None, Low, Medium, High };

inline constexpr auto kAssertion = ledvik::records::enumeration<Assertion>(
    "enum Assertion", "completeness", "existence_and_occurrence", "rights_and_obligations",
    "valuation_and_allocation");
inline constexpr auto kRiskGrade =
    ledvik::records::enumeration<RiskGrade>("enum RiskGrade", "high", "medium", "low");
inline constexpr auto kAssuranceLevel =
    ledvik::records::enumeration<AssuranceLevel>("enum AssuranceLevel", "none", "low", "medium", "high");

// The assertion's short code in messages: "C", "EO", "RO" or "VA".
[[nodiscard]] std::string_view short_code(Assertion assertion) noexcept;

struct AssertionJudgement {
  Assertion assertion = Assertion::Completeness;
  RiskGrade rmm = RiskGrade::High;
  AssuranceLevel assurance_obtained = AssuranceLevel::None;
  friend bool operator==(const AssertionJudgement&, const AssertionJudgement&) = default;
};
constexpr auto record_schema(ledvik::records::For<AssertionJudgement>) {
  namespace r = ledvik::records;
  using J = AssertionJudgement;
  return r::positional_schema<J>("struct AssertionJudgement", r::Unknown::Ignore,
                                 r::required("assertion", &J::assertion, kAssertion),
                                 r::required("rmm", &J::rmm, kRiskGrade),
                                 r::required("assuranceObtained", &J::assurance_obtained,
                                             kAssuranceLevel));
}

// The factor table: a firm that changes a factor changes the version too.
struct RiskFactorPolicy {
  std::string policy_version;
  Decimal high;
  Decimal medium;
  Decimal low;
  // Decimals compare by value and scale alike: "1.50" is not "1.5" here.
  friend bool operator==(const RiskFactorPolicy& a, const RiskFactorPolicy& b) {
    return a.policy_version == b.policy_version && a.high.identical(b.high) &&
           a.medium.identical(b.medium) && a.low.identical(b.low);
  }
};
constexpr auto record_schema(ledvik::records::For<RiskFactorPolicy>) {
  namespace r = ledvik::records;
  using P = RiskFactorPolicy;
  return r::positional_schema<P>("struct RiskFactorPolicy", r::Unknown::Ignore,
                                 r::required("policyVersion", &P::policy_version, r::text),
                                 r::required("high", &P::high, r::decimal),
                                 r::required("medium", &P::medium, r::decimal),
                                 r::required("low", &P::low, r::decimal));
}

// The built-in policy "qrm-2.78-1.74-0.96-v1": high 2.78, medium 1.74, low
// 0.96, each at two places.
[[nodiscard]] RiskFactorPolicy default_risk_factor_policy();

struct MusJudgement {
  Decimal specific_materiality;
  std::vector<AssertionJudgement> judgements;  // in the caller's order, repeats kept
  RiskFactorPolicy policy;
  friend bool operator==(const MusJudgement& a, const MusJudgement& b) {
    return a.specific_materiality.identical(b.specific_materiality) &&
           a.judgements == b.judgements && a.policy == b.policy;
  }
};

inline constexpr auto kAssertionJudgements = ledvik::records::list(ledvik::records::record<AssertionJudgement>);

constexpr auto record_schema(ledvik::records::For<MusJudgement>) {
  namespace r = ledvik::records;
  using M = MusJudgement;
  return r::positional_schema<M>(
      "struct MusJudgement", r::Unknown::Ignore,
      r::required("specificMateriality", &M::specific_materiality, r::decimal),
      r::required("judgements", &M::judgements, kAssertionJudgements),
      r::required("policy", &M::policy, r::record<RiskFactorPolicy>));
}

}  // namespace ledvik::sample_planning::mus
