#pragma once
// Finalising the current selection into an immutable snapshot, singly or as
// a Debits and Credits pair, and the paired review that precedes a pair.
//
//   auto response = finalise_or_revise_selection(project, "run-2", actor, std::nullopt, /*revision=*/true);
//   LEDVIK_TRY(PairedReview review, preview_selection_pair(project, debits, credits, risk, plan, actor, now));
//
// A snapshot copies everything the selection came from, carries a finalised
// sample run (revision 1, or the prior run's revision + 1 naming it) and is
// re-verified whole before it is appended; the project becomes finalised and
// loses its current preview.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/project/lifecycle/gates.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"

namespace ledvik::sample_planning::project {

struct FirmPolicyOverrideInput {
  std::string reason;
  std::string policy_reference;
};

[[nodiscard]] bool run_id_already_finalised(const std::vector<FinalisedSelectionSnapshot>& snapshots,
                                            std::string_view run_id);

[[nodiscard]] Result<void, ValidationIssue> finalise_selection(
    AuditProject& project, const sampling::FinalisationMetadata& metadata,
    const std::optional<plan::FirmPolicyOverride>& override_given, const ProjectEngines& engines = project_engines(),
    const ReconciliationAuthority& authority = reconciliation_authority());

// The finalise command (revision off) and the revise command (revision on):
// the project validated, finalised on a copy at the current time.
[[nodiscard]] Result<ProjectResponse, CommandError> finalise_or_revise_selection(
    AuditProject project, std::string_view run_id, std::string_view actor,
    const std::optional<FirmPolicyOverrideInput>& override_input, bool revision);

struct SkippedSide {
  std::string side;  // "Debits" or "Credits"
  std::string reason;
  friend bool operator==(const SkippedSide&, const SkippedSide&) = default;
};

struct PairedSide {
  PopulationResult population;
  sampling::SharedPreview preview;  // shared with the preview engine's kept one
};

struct PairedReview {
  std::optional<PairedSide> debit;
  std::optional<PairedSide> credit;
  std::vector<SkippedSide> skipped_sides;
  std::string review_fingerprint;
};

[[nodiscard]] Result<std::vector<SkippedSide>, ValidationIssue> finalise_selection_pair(
    AuditProject& project, const PopulationDefinition& debits, const PopulationDefinition& credits,
    const RiskConfig& risk_config, const plan::SamplingPlan& plan, std::string_view run_id, std::string_view actor,
    records::UtcInstant now, const std::optional<plan::FirmPolicyOverride>& override_given,
    const ProjectEngines& engines = project_engines(),
    const ReconciliationAuthority& authority = reconciliation_authority());

// The same for a command that has just made `review` with
// preview_selection_pair of this very project and inputs: each side takes the
// population the review built (a side the review skipped is skipped for its
// reason) instead of building it again, and the project is finalised in
// place, so after a failure it is left part-way and must be dropped.
[[nodiscard]] Result<std::vector<SkippedSide>, ValidationIssue> finalise_reviewed_pair(
    AuditProject& project, PairedReview review, const PopulationDefinition& debits,
    const PopulationDefinition& credits, const RiskConfig& risk_config, const plan::SamplingPlan& plan,
    std::string_view run_id, std::string_view actor, records::UtcInstant now,
    const std::optional<plan::FirmPolicyOverride>& override_given, const ProjectEngines& engines = project_engines(),
    const ReconciliationAuthority& authority = reconciliation_authority());

[[nodiscard]] Result<PairedReview, ValidationIssue> preview_selection_pair(
    const AuditProject& project, const PopulationDefinition& debits, const PopulationDefinition& credits,
    const RiskConfig& risk_config, const plan::SamplingPlan& plan, std::string_view actor, records::UtcInstant now,
    const ProjectEngines& engines = project_engines(),
    const ReconciliationAuthority& authority = reconciliation_authority());

// "Selection changed. ..." when the review no longer gives the fingerprint the user saw.
inline constexpr std::string_view pair_review_stale_message =
    "Selection changed. Rebuild and review both sides before finalising.";

}  // namespace ledvik::sample_planning::project
