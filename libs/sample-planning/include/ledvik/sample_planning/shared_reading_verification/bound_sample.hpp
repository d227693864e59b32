#pragma once
// A sample drawn after a trial-balance reconciliation is bound to it: every
// side carries its frozen reading context, and may carry the rich per-account
// figures the working paper shows. `verify_bound_sample` proves the packet's
// scope, destination, reading versions, rich figures and PPE plan and scopes
// against the engagement's finalised snapshots.
//
//   BoundChecks checks{retained_reading_check};
//   LEDVIK_TRY(auto sides, verify_bound_sample(engagement, packet, "revenue", checks));
//
// The retained reading (its identity and canonical bytes, the frozen
// reconciliation reproduced from it, the full-ledger sidecar of a PPE
// section) is read from the engagement folder the caller holds: the caller
// hands that check in, and it runs at its place in the order. A packet
// without any frozen trial balance is not bound and passes with no sides.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

struct BoundChecks {
  // The retained reading's identity, the frozen reconciliation against it and,
  // for a snapshot with a section scope, the full-ledger sidecar.
  std::function<Result<void, CommandError>(const EngagementAccountView& account, const FinalisedSelectionSnapshot& snapshot,
                                           const FrozenTrialBalanceEvidence& evidence)>
      retained_reading;
};

// One verified side: the evidence rebuilt from the native snapshot.
struct BoundSide {
  const EngagementAccountView* account = nullptr;
  const FinalisedSelectionSnapshot* snapshot = nullptr;
  FrozenTrialBalanceEvidence evidence;
};

// The retained reading check of a sample bound in the engagement whose
// document is `document`: a section snapshot's full-ledger sidecar, the
// retained reading's identity and the frozen reconciliation reproduced from
// it; each refusal as AUDIT_SHARED_READING_CONTEXT_INVALID with its message.
[[nodiscard]] Result<void, CommandError> retained_reading_check(const std::filesystem::path& document,
                                                                const EngagementAccountView& account,
                                                                const FinalisedSelectionSnapshot& snapshot,
                                                                const FrozenTrialBalanceEvidence& evidence);

// `found` is what core::find_evidence_members found in `packet` when the
// caller has walked it already; without it the packet is walked here (an
// expense paper's inner packets always are, each on its own).
[[nodiscard]] Result<std::vector<BoundSide>, CommandError> verify_bound_sample(
    const EngagementView& engagement, const json::Value& packet, std::string_view destination,
    const BoundChecks& checks, const core::EvidenceMembers* found = nullptr);

}  // namespace ledvik::sample_planning::shared_reading_verification
