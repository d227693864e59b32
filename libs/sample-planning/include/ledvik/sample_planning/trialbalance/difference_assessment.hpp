#pragma once
// Whether a saved reconciliation lets the planner sample the section's
// ledger: the sources agree, the reconciliation is not sound enough to
// judge, the differences reach the engagement's clearly-trivial threshold,
// no threshold is recorded, the differences are below it and want a
// documented exception, or such an exception applies or has gone stale.
//
//   auto assessment = assess_project_reconciliation(project);
//   if (!assessment) ...;                       // nothing saved yet
//   if (assessment->sampling_allowed) ...;      // "exact" or "accepted"
//
// The assessment never fails: every defect is a reason or a state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/trialbalance/exception_records.hpp"
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

namespace ledvik::sample_planning::trialbalance {

enum class AssessmentState : std::uint8_t {
  Exact,
  IntegrityBlocked,
  ClearlyTrivialMissing,
  AtOrAboveClearlyTrivial,
  ReviewRequired,
  Accepted,
  AcceptanceStale,
};

// "exact", "integrityBlocked", "clearlyTrivialMissing", ...
[[nodiscard]] std::string_view assessment_state_name(AssessmentState state) noexcept;

struct ReconciliationAssessment {
  AssessmentState state = AssessmentState::IntegrityBlocked;
  std::vector<std::string> reasons;  // integrityBlocked and acceptanceStale only
  std::vector<AccountResidual> residuals;
  std::optional<std::string> net_residual;
  std::optional<std::string> absolute_guard;
  std::optional<std::string> clearly_trivial;
  std::string sign_convention;
  std::string recon_fingerprint;
  bool sampling_allowed = false;
  bool may_accept = false;
  friend bool operator==(const ReconciliationAssessment&, const ReconciliationAssessment&) = default;
};

[[nodiscard]] ReconciliationAssessment assess_reconciliation_difference(
    const StoredTrialBalanceRecon& recon, const engagement::ResolvedEngagementFacts& facts);

// Nothing for a project without a saved reconciliation; a saved one that no
// longer covers the project is integrityBlocked with the refusal's message.
[[nodiscard]] std::optional<ReconciliationAssessment> assess_project_reconciliation(
    const project::AuditProject& project,
    section_scope::NativeScopeRegistry& registry = section_scope::native_scope_registry());

// The command's answer: {"state": {"state", "reasons"}, "samplingAllowed",
// "mayAccept", "residuals", "netResidual", "absoluteGuard", "clearlyTrivial",
// "signConvention", "reconFingerprint"}; absent texts are null.
[[nodiscard]] json::Value reconciliation_assessment_to_value(const ReconciliationAssessment& assessment);

}  // namespace ledvik::sample_planning::trialbalance
