#pragma once
// Sealing a lease before it is stored: the lease is compiled afresh under
// its entity's framework and year end, its rate evidence is checked against
// the treatment and the input, and the provenance records the engine, the
// policies and the four fingerprints that produced the result. A lease
// without a sealed result is never written by the commands.
//
//   auto sealed = seal_lease_result(id, input, lease_calculation_context(entity));
//   if (!sealed) return fail(sealed.error());   // nothing is written
//   lease.input = sealed->input;                // framework set to the entity's
//   lease.result = sealed->result;
//   lease.result_provenance = sealed->provenance;

#include <chrono>
#include <string>
#include <string_view>

#include "engine/records/lease_register.hpp"
#include "engine/seal/lease_fingerprints.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

struct SealedLease {
  LeaseInput input;  // as calculated: the entity's framework
  LeaseCalculationResult result;
  LeaseResultProvenance provenance;
  friend bool operator==(const SealedLease&, const SealedLease&) = default;
};

// Fails with "Cannot prepare Lease calculation for sealing: ..." for a blank
// record or company id or a month outside 1 to 12, with the compile step's
// message, with "Cannot seal Lease result: ..." for rate evidence that does
// not fit, or with a fingerprint's message.
[[nodiscard]] Result<SealedLease> seal_lease_result(std::string_view record_id, const LeaseInput& input,
                                                    const LeaseCalculationContext& context);

// "lease-" and the whole milliseconds since 1970-01-01T00:00:00Z (0 before
// 1970); two calls in one millisecond give the same id.
[[nodiscard]] std::string new_lease_id();
[[nodiscard]] std::string lease_id_at(std::chrono::system_clock::time_point now);

// The sealing time: "YYYY-MM-DDTHH:MM:SSZ", the fraction of a second dropped.
[[nodiscard]] std::string sealing_time_text(std::chrono::system_clock::time_point now);

}  // namespace ledvik::lease
