#pragma once
// A documented firm-policy override: a named person authorises finalising a
// selection although the population's control total shows an unresolved
// difference. Frozen into the finalised sample run, always written there
// (null when the run has none). The record holds any text, empty included;
// blank values and a malformed time are refused by the checks that use it.
//
//   {"actor":"AB","reason":"...","policyReference":"FP-7","authorizedAt":"2024-03-01T09:00:00+02:00"}
//
// Read from an object (keys in any order, unknown keys skipped, all four
// required) or an array of the four texts.

#include <string>

#include "ledvik/core/records/record.hpp"

namespace ledvik::sample_planning::plan {

struct FirmPolicyOverride {
  std::string actor;
  std::string reason;
  std::string policy_reference;
  std::string authorized_at;  // RFC 3339 with an offset, as given
  friend bool operator==(const FirmPolicyOverride&, const FirmPolicyOverride&) = default;
};
constexpr auto record_schema(ledvik::records::For<FirmPolicyOverride>) {
  namespace r = ledvik::records;
  using O = FirmPolicyOverride;
  return r::positional_schema<O>("struct FirmPolicyOverride", r::Unknown::Ignore,
                                 r::required("actor", &O::actor, r::text),
                                 r::required("reason", &O::reason, r::text),
                                 r::required("policyReference", &O::policy_reference, r::text),
                                 r::required("authorizedAt", &O::authorized_at, r::text));
}

}  // namespace ledvik::sample_planning::plan
