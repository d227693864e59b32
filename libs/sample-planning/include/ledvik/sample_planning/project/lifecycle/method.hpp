#pragma once
// The sampling method of a project, stored as the validated pair (a risk
// configuration and a plan proved on the population) or as a method draft
// checked on its own. Each clears what the other left and the current
// preview, refuses a finalised project and records one history event.
//
//   LEDVIK_TRY_VOID(update_risk_and_plan(project, std::move(config), std::move(plan), actor, now));
//   LEDVIK_TRY_VOID(save_method_draft(project, config, plan, actor, now));   // an equal draft changes nothing

#include <optional>
#include <string_view>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/risk/risk_checks.hpp"

namespace ledvik::sample_planning::project {

struct ProjectEngines;

// AUDIT_PROJECT_FINALISED_IMMUTABLE, field "status".
[[nodiscard]] ValidationIssue finalised_immutable();

// Material entries only is kept for the purpose "cash-and-bank".
[[nodiscard]] Result<void, ValidationIssue> method_allowed_for_purpose(const std::optional<std::string>& purpose,
                                                                       const plan::SamplingMethod& method);

// The draft's version, its configuration and its plan, each checked without a
// population: AUDIT_METHOD_DRAFT_INVALID on "methodDraft".
[[nodiscard]] std::optional<ValidationIssue> validate_method_draft(const MethodDraft& draft);

[[nodiscard]] Result<void, ValidationIssue> update_risk_and_plan(AuditProject& project, RiskConfig risk_config,
                                                                 plan::SamplingPlan plan, std::string_view actor,
                                                                 records::UtcInstant now);
[[nodiscard]] Result<void, ValidationIssue> update_risk_and_plan(AuditProject& project, RiskConfig risk_config,
                                                                 plan::SamplingPlan plan, std::string_view actor,
                                                                 records::UtcInstant now,
                                                                 const ProjectEngines& engines);

[[nodiscard]] Result<void, ValidationIssue> save_method_draft(AuditProject& project, const RiskConfig& risk_config,
                                                              const plan::SamplingPlan& plan, std::string_view actor,
                                                              records::UtcInstant now);

[[nodiscard]] const std::string& risk_error_message(const RiskError& error);
[[nodiscard]] std::string_view selection_behavior_name(SelectionBehavior behavior);

}  // namespace ledvik::sample_planning::project
