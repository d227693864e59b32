#include "ledvik/sample_planning/mus/judgement.hpp"

namespace ledvik::sample_planning::mus {

std::string_view short_code(Assertion assertion) noexcept {
  switch (assertion) {
    case Assertion::Completeness: return "C";
    case Assertion::ExistenceAndOccurrence: return "EO";
    case Assertion::RightsAndObligations: return "RO";
    case Assertion::ValuationAndAllocation: return "VA";
  }
  return "?";
}

RiskFactorPolicy default_risk_factor_policy() {
  // Two places each: the written factors are part of every plan fingerprint.
  return RiskFactorPolicy{"qrm-2.78-1.74-0.96-v1", Decimal::from_cents(278),
                          Decimal::from_cents(174), Decimal::from_cents(96)};
}

}  // namespace ledvik::sample_planning::mus
