#pragma once
// The sampling plan of one section: how its sample is drawn, so that it can
// be drawn again and give the same units. It travels inside the audit
// project, the method draft, the sample run and the finalised snapshots, and
// its compact text is fingerprinted, so the written order and text of every
// value below is fixed.
//
//   {"planVersion":"audit-sampling-plan-ui-v1","seed":"<64 hex digits>",
//    "algorithm":"sha256_counter_fisher_yates_v3","method":{"method":"random","requestedSize":25},
//    "riskScoreTargetThreshold":null,"manualAdditions":[]}
//
// Read from an object (keys in any order, unknown keys skipped) or an array
// of the six values. Every member is required except the threshold, which
// reads absent when missing or null and is always written (null when
// absent). `algorithm` holds only a stored spelling. The readers check form
// only: the seed, blank texts, timestamps and unit ids are the engine's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/plan/method.hpp"

namespace ledvik::sample_planning::plan {

// The generation of the draw engine a plan is drawn with; a plan keeps its
// generation for ever, so all three stay readable.
enum class SelectionAlgorithm : std::uint8_t {
  Sha256CounterFisherYatesV1,  // the seeded shuffle of the residual units
  Sha256CounterFisherYatesV2,  // plus material units taken out as certainty items
  Sha256CounterFisherYatesV3,  // plus the monetary-unit minimum-one rule
};
inline constexpr auto kSelectionAlgorithm = ledvik::records::enumeration<SelectionAlgorithm>(
    "enum SelectionAlgorithm", "sha256_counter_fisher_yates_v1", "sha256_counter_fisher_yates_v2",
    "sha256_counter_fisher_yates_v3");
// The version text a generation is known by in draws, reasons and
// fingerprints: "sha256-counter-fisher-yates-v1" to "-v3".
[[nodiscard]] constexpr std::string_view selection_algorithm_version(SelectionAlgorithm a) noexcept {
  switch (a) {
    case SelectionAlgorithm::Sha256CounterFisherYatesV1: return "sha256-counter-fisher-yates-v1";
    case SelectionAlgorithm::Sha256CounterFisherYatesV2: return "sha256-counter-fisher-yates-v2";
    case SelectionAlgorithm::Sha256CounterFisherYatesV3: break;
  }
  return "sha256-counter-fisher-yates-v3";
}

// A unit the user adds to the sample by hand.
struct ManualAddition {
  std::string unit_id;
  std::string actor;
  std::string reason;
  std::string added_at;  // RFC 3339, as given
  friend bool operator==(const ManualAddition&, const ManualAddition&) = default;
};
constexpr auto record_schema(ledvik::records::For<ManualAddition>) {
  namespace r = ledvik::records;
  using M = ManualAddition;
  return r::positional_schema<M>("struct ManualAddition", r::Unknown::Ignore,
                                 r::required("unitId", &M::unit_id, r::text),
                                 r::required("actor", &M::actor, r::text),
                                 r::required("reason", &M::reason, r::text),
                                 r::required("addedAt", &M::added_at, r::text));
}

struct SamplingPlan {
  std::string plan_version;
  std::string seed;
  SelectionAlgorithm algorithm = SelectionAlgorithm::Sha256CounterFisherYatesV3;
  SamplingMethod method;
  std::optional<std::uint64_t> risk_score_target_threshold;
  std::vector<ManualAddition> manual_additions;  // in the order added
  friend bool operator==(const SamplingPlan&, const SamplingPlan&) = default;
};
constexpr auto record_schema(ledvik::records::For<SamplingPlan>) {
  namespace r = ledvik::records;
  using P = SamplingPlan;
  return r::positional_schema<P>(
      "struct SamplingPlan", r::Unknown::Ignore,
      r::required("planVersion", &P::plan_version, r::text), r::required("seed", &P::seed, r::text),
      r::required("algorithm", &P::algorithm, kSelectionAlgorithm),
      r::required("method", &P::method, kSamplingMethod),
      r::optional("riskScoreTargetThreshold", &P::risk_score_target_threshold, r::u64,
                  r::Absent::WriteNull),
      r::required("manualAdditions", &P::manual_additions, r::list(r::record<ManualAddition>)));
}

// The body of a unit's "manual_addition" selection reason: the addition it
// came from, less the unit id (the reason belongs to that unit). Read from
// the reason's members beside its tag, or from the elements after the tag.
struct ManualAdditionReason {
  std::string actor;
  std::string reason;
  std::string added_at;
  friend bool operator==(const ManualAdditionReason&, const ManualAdditionReason&) = default;
};
constexpr auto record_schema(ledvik::records::For<ManualAdditionReason>) {
  namespace r = ledvik::records;
  using M = ManualAdditionReason;
  return r::schema<M>("struct variant SelectionReason::ManualAddition", r::Unknown::Ignore,
                      r::required("actor", &M::actor, r::text),
                      r::required("reason", &M::reason, r::text),
                      r::required("addedAt", &M::added_at, r::text));
}

}  // namespace ledvik::sample_planning::plan

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::plan::SamplingPlan);
