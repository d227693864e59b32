#pragma once
// May a stored lease's saved result be used as it stands? The verdict on
// the record in the active entity's context, evaluated afresh each time it
// is needed and never stored: the provenance's versions, its identity and
// framework, the calculation context, then the four fingerprints recomputed
// from the stored record, then the result's own soundness. Only
// `VerifiedCurrent` lets a result be exported or summarised; every other
// code blocks.
//
//   ResultReadiness r = lease_result_readiness(lease, lease_calculation_context(entity));
//   if (r.code != ReadinessCode::VerifiedCurrent || r.blocking) ...

#include "engine/records/lease_register.hpp"
#include "engine/seal/lease_fingerprints.hpp"

namespace ledvik::lease {

// Never fails and changes nothing; a fingerprint that cannot be computed
// counts as a mismatch.
[[nodiscard]] ResultReadiness lease_result_readiness(const LeaseRecord& lease,
                                                     const LeaseCalculationContext& context);

}  // namespace ledvik::lease
