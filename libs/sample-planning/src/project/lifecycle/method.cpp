/*
 * Puts a risk configuration and sampling plan on a project in one of two forms: a pair proved
 * against the built population, or a versioned draft that needs no population yet. Storing one
 * form clears the other, and both drop the current preview. The checks run before the first write,
 * so a refusal from them leaves the project as it was, and each successful change ends in a
 * history event. The finalised-project refusal defined here is also used by the other lifecycle
 * operations.
 */
#include "ledvik/sample_planning/project/lifecycle/method.hpp"

#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/project/lifecycle/gates.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/sampling/preview.hpp"

namespace ledvik::sample_planning::project {

ValidationIssue finalised_immutable() {
  return field_error("AUDIT_PROJECT_FINALISED_IMMUTABLE",
                     "Reopen the project before changing current working state; prior snapshots remain immutable.",
                     "status");
}

// The rule runs one way: material-entries-only needs the purpose "cash-and-bank", while other
// methods pass under any purpose. With no purpose chosen, material-entries-only is refused too,
// because the missing value is tested before it is dereferenced.
Result<void, ValidationIssue> method_allowed_for_purpose(const std::optional<std::string>& purpose,
                                                         const plan::SamplingMethod& method) {
  if (std::holds_alternative<plan::MaterialEntriesOnly>(method) && (!purpose || *purpose != "cash-and-bank")) {
    return fail(field_error("AUDIT_METHOD_NOT_FOR_PURPOSE",
                            "Only material entries is available for cash and bank. Other working papers keep the "
                            "ordinary method.",
                            "samplingPlan.method"));
  }
  return ok();
}

// Returns nullopt for a usable draft, otherwise the first problem found. The version is tested
// first, so the contents of a draft in an unknown layout are not judged by the current rules.
std::optional<ValidationIssue> validate_method_draft(const MethodDraft& draft) {
  auto invalid = [](std::string_view message) {
    return field_error("AUDIT_METHOD_DRAFT_INVALID", message, "methodDraft");
  };
  if (draft.version != method_draft_version) return invalid("This Method draft version is unsupported.");
  if (auto risk = validate_risk_config(draft.risk_config); !risk) return invalid(risk_error_message(risk.error()));
  if (auto plan = sampling::validate_draft_plan(draft.sampling_plan); !plan) return invalid(plan.error().message);
  return std::nullopt;
}

// Hands back a reference into the error, so the text is valid only as long as that error object
// lives.
const std::string& risk_error_message(const RiskError& error) { return error.message; }

std::string_view selection_behavior_name(SelectionBehavior behavior) {
  return behavior == SelectionBehavior::FlagOnly ? "FlagOnly" : "RiskTargeted";
}

Result<void, ValidationIssue> update_risk_and_plan(AuditProject& project, RiskConfig risk_config,
                                                   plan::SamplingPlan plan, std::string_view actor,
                                                   records::UtcInstant now) {
  // Same operation with the engines from project_engines(); the overload below lets a caller
  // supply its own.
  return update_risk_and_plan(project, std::move(risk_config), std::move(plan), actor, now, project_engines());
}

Result<void, ValidationIssue> update_risk_and_plan(AuditProject& project, RiskConfig risk_config,
                                                   plan::SamplingPlan plan, std::string_view actor,
                                                   records::UtcInstant now, const ProjectEngines& engines) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  LEDVIK_TRY_VOID(method_allowed_for_purpose(project.details.purpose, plan.method));
  LEDVIK_TRY(const std::string who, require_nonblank_value("risk or plan actor", actor));
  LEDVIK_TRY_VOID(check_methodology(project.details.audit_objective, project.engagement, risk_config));
  if (!project.population) {
    return fail(field_error("AUDIT_POPULATION_REQUIRED", "Build the population before configuring risk and selection.",
                            "population"));
  }
  // The preview is run only as proof that this configuration and plan work on the real population.
  // Its result is discarded, and create_current_preview produces the one that is kept. It must run
  // before the moves below, which empty both arguments.
  if (auto proof = engines.selection.preview(*project.population, risk_config, plan); !proof) {
    return fail(field_error("AUDIT_RISK_OR_PLAN_INVALID", proof.error().message, "riskConfig"));
  }
  // A proven pair replaces any saved draft, the mirror image of save_method_draft, so the project
  // does not hold both.
  project.method_draft.reset();
  project.risk_config = std::move(risk_config);
  project.sampling_plan = std::move(plan);
  project.current_preview.reset();
  // Only Draft advances. A Reopened project stays Reopened, so the status still shows that it was
  // finalised before.
  if (project.status == ProjectStatus::Draft) project.status = ProjectStatus::InProgress;
  return append_history_event(project, HistoryEventKind::RiskOrPlanUpdated, who, now,
                              "Risk configuration or sampling plan updated; the prior preview was invalidated.");
}

Result<void, ValidationIssue> save_method_draft(AuditProject& project, const RiskConfig& risk_config,
                                                const plan::SamplingPlan& plan, std::string_view actor,
                                                records::UtcInstant now) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  LEDVIK_TRY_VOID(method_allowed_for_purpose(project.details.purpose, plan.method));
  LEDVIK_TRY(const std::string who, require_nonblank_value("Method draft actor", actor));
  LEDVIK_TRY_VOID(check_methodology(project.details.audit_objective, project.engagement, risk_config));
  // The draft is stamped with the current version, so the version test in validate_method_draft
  // passes here and only the contents can be refused.
  MethodDraft draft{method_draft_version, risk_config, plan};
  if (auto refused = validate_method_draft(draft)) return fail(std::move(*refused));
  // Saving an identical draft again succeeds without touching the state or adding a history event.
  if (project.method_draft && *project.method_draft == draft) return ok();
  project.method_draft = std::move(draft);
  project.risk_config.reset();
  project.sampling_plan.reset();
  project.current_preview.reset();
  if (project.status == ProjectStatus::Draft) project.status = ProjectStatus::InProgress;
  return append_history_event(project, HistoryEventKind::MethodDraftSaved, who, now,
                              "Method draft saved; build and validate the populations before selecting or "
                              "finalising. Prior finalised evidence is unchanged.");
}

}  // namespace ledvik::sample_planning::project
