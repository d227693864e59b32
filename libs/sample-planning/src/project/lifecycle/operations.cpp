/*
 * Carries out the changes a project goes through between creation and finalising: details and
 * purpose, import acceptance, population, preview, reopening, engagement facts and section scope.
 * Data flows from accepted import to population, then risk and plan, then preview, and a change at
 * one stage clears later results that rested on it. Operations other than reopening refuse a
 * finalised project, and reopening accepts nothing else. Checks come before the state is written,
 * and a completed change is closed with a history event.
 */
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"

#include <map>
#include <tuple>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"

namespace ledvik::sample_planning::project {

namespace {

using DecisionIndex = std::map<std::uint32_t, const RowDecision*>;

// The map holds pointers into the given vector, which must outlive the index and not be resized.
// Iteration runs in ascending row number, which fixes the order of the history events. If a row
// appears twice, the later decision wins.
DecisionIndex index_of(const std::vector<RowDecision>& decisions) {
  DecisionIndex index;
  for (const auto& d : decisions) index[d.row_number] = &d;
  return index;
}

// Moves Draft forward and leaves other statuses alone, so Reopened survives later edits. It does
// not refuse a finalised project; callers test for that first.
void to_in_progress(AuditProject& project) {
  if (project.status == ProjectStatus::Draft) project.status = ProjectStatus::InProgress;
}

// Pass 1 or 3: every new decision without an identical old one.
Result<void, ValidationIssue> record_added(AuditProject& project, HistoryEventKind kind, const DecisionIndex& fresh,
                                           const DecisionIndex& old) {
  for (const auto& [row, decision] : fresh) {
    auto found = old.find(row);
    // Decisions are compared by value, not by pointer. A row whose decision changed in any
    // compared field, such as its reason, is recorded again, while an unchanged one adds nothing
    // to the history.
    if (found != old.end() && *found->second == *decision) continue;
    LEDVIK_TRY_VOID(record_row_decision(project, kind, *decision));
  }
  return ok();
}

// Pass 2 or 4: every old decision whose row has no new one.
Result<void, ValidationIssue> record_dropped(AuditProject& project, HistoryEventKind kind, const DecisionIndex& fresh,
                                             const DecisionIndex& old, std::string_view actor,
                                             records::UtcInstant now, std::string_view note) {
  for (const auto& [row, decision] : old) {
    // A row with a changed decision is still present in the fresh index, so it counts as added by
    // record_added and not as dropped. A dropped row has no new decision to quote, which is why
    // the event takes the actor and time of the acceptance.
    if (fresh.contains(row)) continue;
    LEDVIK_TRY_VOID(append_history_event(project, kind, actor, now, note, row));
  }
  return ok();
}

}  // namespace

// ---- Details and purpose ---------------------------------------------------------------

Result<void, ValidationIssue> update_project_details(AuditProject& project, AuditProjectDetails details,
                                                     std::string_view actor, records::UtcInstant now) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  LEDVIK_TRY_VOID(require_nonblank_value("change actor", actor));
  // Validation may find several problems, but only the first is reported.
  if (auto findings = validate_project_details(project.project_id, details); !findings.empty()) {
    return fail(std::move(findings.front()));
  }
  project.details = std::move(details);
  // Risk and plan were checked against the old details, whose audit objective feeds
  // check_methodology, so they must be configured again. The import and population do not depend
  // on that check and stay.
  project.risk_config.reset();
  project.sampling_plan.reset();
  project.current_preview.reset();
  to_in_progress(project);
  return append_history_event(project, HistoryEventKind::DetailsUpdated, actor, now,
                              "Project details changed; risk, plan, and preview must be configured again.");
}

Result<void, ValidationIssue> set_project_purpose(AuditProject& project, std::string_view purpose,
                                                  std::string_view actor, records::UtcInstant now) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  LEDVIK_TRY_VOID(require_nonblank_value("change actor", actor));
  LEDVIK_TRY(std::string chosen, require_nonblank_value("sample purpose", purpose));
  // Choosing the same purpose again changes nothing and leaves no event. An unset purpose never
  // equals a string, so the first choice always goes through.
  if (project.details.purpose == chosen) return ok();
  // The note is built before the move on the next line, which would leave the chosen text
  // unspecified.
  const std::string note = "Sample purpose set to " + chosen + ".";
  project.details.purpose = std::move(chosen);
  // The confirmed section scope does not carry over to another purpose and has to be recorded
  // again through record_section_scope.
  project.section_scope.reset();
  to_in_progress(project);
  return append_history_event(project, HistoryEventKind::PurposeChosen, actor, now, note);
}

// ---- Accepting an import ---------------------------------------------------------------

bool header_values_equal(const std::vector<SourceValueSnapshot>& a, const std::vector<SourceValueSnapshot>& b) {
  return a == b;
}

// The event carries the decision's own actor, reason and time rather than those of the acceptance.
// The time is stored as text, so it is parsed here, and text that does not parse is refused
// instead of being replaced by another instant.
Result<void, ValidationIssue> record_row_decision(AuditProject& project, HistoryEventKind kind,
                                                  const RowDecision& decision) {
  const auto at = records::parse_rfc3339(decision.decided_at);
  if (!at) {
    return fail(field_error("AUDIT_ROW_DECISION_TIMESTAMP_INVALID", "Row decision timestamp must be RFC 3339.",
                            "decisions"));
  }
  return append_history_event(project, kind, decision.actor, *at, decision.reason, decision.row_number);
}

// Replaces the accepted import and clears what was derived from the previous one, then writes the
// history: first the acceptance or replacement, then a mapping change if there was one, then the
// row decisions that differ.
Result<void, ValidationIssue> apply_accepted_import(AuditProject& project, ImportResult import,
                                                    std::string_view actor, records::UtcInstant now) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  LEDVIK_TRY(const std::string who, require_nonblank_value("import acceptance actor", actor));
  // A full copy, because the project's own import is overwritten below while the old mapping,
  // fingerprint and row decisions are still needed for comparison.
  const std::optional<AcceptedImport> old = project.accepted_import;
  // Computed here (a caller's digest of the same import resumes past its
  // rows); one that cannot be is left to the acceptance to compute and refuse.
  std::optional<std::string> fingerprint;
  if (auto computed = kept_accepted_import_fingerprint(import)) fingerprint = std::move(computed).value();
  AcceptedImport accepted;
  if (fingerprint && import_record_remembered(*fingerprint)) {
    // Proved sound already (the acceptance command checks it while it is
    // fingerprinted): accepted as accept_import_record accepts it.
    accepted.accepted_at = now;
    accepted.accepted_by = who;
    accepted.full_import_fingerprint = std::move(*fingerprint);
    accepted.import = std::move(import);
  } else {
    // An empty fingerprint is passed on as it is, so accept_import_record settles it.
    LEDVIK_TRY(accepted, accept_import_record(std::move(import), who, now, fingerprint));
    // Lets a later acceptance of the same import take the shorter branch above.
    remember_import_record(accepted.full_import_fingerprint);
  }
  // False on a first acceptance, since there is nothing to compare with. The old and new values
  // must be compared before the new import is moved into the project.
  const bool mapping_changed =
      old && (old->import.mapping_fingerprint != accepted.import.mapping_fingerprint ||
              !header_values_equal(old->import.header_values, accepted.import.header_values));
  // Accepting an import with the same fingerprint keeps the trial balance reconciliation, because
  // the data it was made against is unchanged. The population and selection state below is cleared
  // in either case.
  if (!old || old->full_import_fingerprint != accepted.full_import_fingerprint) {
    project.trial_balance_reconciliation.reset();
  }
  project.accepted_import = std::move(accepted);
  // Worked out after the new import is in place, so the version reflects the project as it will be
  // stored.
  project.schema_version = required_schema_version(project);
  project.section_scope.reset();
  project.population_definition.reset();
  project.population.reset();
  project.risk_config.reset();
  project.sampling_plan.reset();
  project.current_preview.reset();
  to_in_progress(project);
  if (old) {
    LEDVIK_TRY_VOID(append_history_event(
        project, HistoryEventKind::ImportReplaced, who, now,
        "Validated import replaced; current downstream population and selection state was invalidated."));
  } else {
    LEDVIK_TRY_VOID(append_history_event(
        project, HistoryEventKind::ImportAccepted, who, now,
        "Validated import accepted; downstream population and selection state is empty."));
  }
  if (mapping_changed) {
    LEDVIK_TRY_VOID(append_history_event(project, HistoryEventKind::MappingChanged, who, now,
                                         "The accepted replacement uses different retained header, column-mapping, "
                                         "convention, or import-requirement evidence."));
  }
  // A static empty list gives both arms of the conditionals below the same const lvalue type. No
  // temporary vector is made, so the pointers kept by index_of do not dangle.
  static const std::vector<RowDecision> none;
  // Refers into the project's stored import, as the local one was moved away. The two new indexes
  // point into it as well, so the accepted import must not be replaced until the last pass is
  // done.
  const auto& fresh = project.accepted_import->import.decisions;
  const DecisionIndex new_exclusions = index_of(fresh.user_exclusions);
  const DecisionIndex new_overrides = index_of(fresh.structural_inclusion_overrides);
  const DecisionIndex old_exclusions = index_of(old ? old->import.decisions.user_exclusions : none);
  const DecisionIndex old_overrides = index_of(old ? old->import.decisions.structural_inclusion_overrides : none);
  // Example: with old exclusions on rows 3 and 8 and new ones on rows 3 (identical) and 5, this
  // pass records row 5 as excluded, the next records row 8 as restored, and row 3 adds nothing.
  LEDVIK_TRY_VOID(record_added(project, HistoryEventKind::RowExcluded, new_exclusions, old_exclusions));
  LEDVIK_TRY_VOID(record_dropped(project, HistoryEventKind::RowRestored, new_exclusions, old_exclusions, who, now,
                                 "Prior explicit user exclusion removed in the accepted replacement import."));
  // Overrides bring rows in, so the event kinds swap: a new override restores a row, and a removed
  // one excludes it.
  LEDVIK_TRY_VOID(record_added(project, HistoryEventKind::RowRestored, new_overrides, old_overrides));
  return record_dropped(project, HistoryEventKind::RowExcluded, new_overrides, old_overrides, who, now,
                        "Prior structural-inclusion override removed in the accepted replacement import.");
}

// Starts the digest of the state that apply_accepted_import would produce, before the acceptance
// takes place. It does so on a stand-alone project holding just the leading members, so the real
// project is untouched. Null means no digest is foreseen, because the project is finalised or the
// actor is blank. For the result to match, the acceptance must use the same actor, instant and
// fingerprint on an unchanged project.
std::unique_ptr<KeptDigestStream> foreseen_acceptance_digest(const AuditProject& project, ImportResult& import,
                                                             std::string_view actor, records::UtcInstant now,
                                                             std::string_view fingerprint) {
  if (project.status == ProjectStatus::Finalised) return nullptr;
  auto who = require_nonblank_value("import acceptance actor", actor);
  if (!who) return nullptr;
  // Only the members the state text holds before the import's rows.
  AuditProject head;
  // Copies member by member in position order, so both lists must name the same members in the
  // same order.
  std::tie(head.project_id, head.revision, head.status, head.details, head.engagement) =
      std::tie(project.project_id, project.revision, project.status, project.details, project.engagement);
  // The version is computed from the incoming import and the project's snapshots directly, because
  // head holds neither at this point.
  head.schema_version = required_schema_version(&import, project.finalised_snapshots);
  // Applies the same status step as the acceptance. A Draft project would otherwise be digested as
  // Draft although it will be stored as InProgress.
  to_in_progress(head);
  AcceptedImport& accepted = head.accepted_import.emplace();
  accepted.accepted_at = now;
  accepted.accepted_by = std::move(who).value();
  accepted.full_import_fingerprint = std::string(fingerprint);
  // The import is borrowed by moving it in, which avoids copying its rows, and is moved back
  // before the return. The caller must not use it elsewhere during the call.
  accepted.import = std::move(import);
  auto digest = state_digest_before_rows(head);
  import = std::move(accepted.import);
  return digest;
}

// Returned by value, so the review can be kept after the project's section scope is reset.
std::optional<section_scope::ReviewedTbOnlyScope> copy_tb_only_review(const std::optional<SectionAccountScope>& scope) {
  if (!scope) return std::nullopt;
  return scope->tb_only_review;
}

// Narrows a review to the given account codes and never widens it. With reviewed codes A, B, C and
// requested codes B, D, the result holds only B. Remaining codes keep their original spelling and
// order, and the other review fields are copied unchanged. If no code is left the result is
// nullopt, not a review of nothing.
std::optional<section_scope::ReviewedTbOnlyScope> restrict_tb_only_review(const std::optional<section_scope::ReviewedTbOnlyScope>& review,
                                                           std::span<const std::string> account_codes) {
  if (!review) return std::nullopt;
  // Both sides are folded with the same Plain rule; a different fold on either side would make
  // equal codes miss each other.
  const auto wanted = core::canonical_account_codes(account_codes, text::MatchFold::Plain);
  section_scope::ReviewedTbOnlyScope kept = *review;
  kept.review.account_codes.clear();
  for (const auto& code : review->review.account_codes) {
    if (wanted.contains(text::fold_match_text(code, text::MatchFold::Plain))) kept.review.account_codes.push_back(code);
  }
  if (kept.review.account_codes.empty()) return std::nullopt;
  return kept;
}

// ---- Population and preview ------------------------------------------------------------

namespace {

// The checks before a population is built, in their order; the actor.
Result<std::string, ValidationIssue> population_may_be_built(const AuditProject& project, std::string_view actor) {
  // Shared by both ways of setting a population, so they refuse in the same order. The stored
  // import is checked again here, not just when it was accepted, since the population is derived
  // from it.
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  LEDVIK_TRY(std::string who, require_nonblank_value("population actor", actor));
  if (!project.accepted_import) {
    return fail(field_error("AUDIT_IMPORT_REQUIRED", "Accept an import before building the population.",
                            "acceptedImport"));
  }
  LEDVIK_TRY_VOID(check_accepted_import(*project.accepted_import));
  return who;
}

// Common last step for a population built here or handed in. Integrity is proved before the first
// write, so a failed proof keeps the previous population and its risk, plan and preview. After a
// success those three are cleared, because they were chosen for the old population.
Result<void, ValidationIssue> adopt_population(AuditProject& project, PopulationDefinition definition,
                                               PopulationResult built, const std::string& who,
                                               records::UtcInstant now) {
  if (auto proved = validate_integrity(built); !proved) {
    return fail(field_error("AUDIT_POPULATION_INTEGRITY_FAILED", proved.error().message, "population"));
  }
  project.population_definition = std::move(definition);
  project.population = std::move(built);
  project.risk_config.reset();
  project.sampling_plan.reset();
  project.current_preview.reset();
  to_in_progress(project);
  return append_history_event(project, HistoryEventKind::PopulationBuilt, who, now,
                              "Population built from the accepted import; downstream risk, plan, and preview were "
                              "invalidated.");
}

}  // namespace

Result<void, ValidationIssue> apply_population(AuditProject& project, PopulationDefinition definition,
                                               std::string_view actor, records::UtcInstant now,
                                               const ProjectEngines& engines) {
  LEDVIK_TRY(const std::string who, population_may_be_built(project, actor));
  // The builder reads the definition, so it may only be moved into the project after this call.
  auto built = engines.build_population(project.accepted_import->import, definition);
  if (!built) return fail(field_error("AUDIT_POPULATION_BUILD_FAILED", built.error().message, "populationDefinition"));
  return adopt_population(project, std::move(definition), std::move(*built), who, now);
}

// For a population that is already built: no engine is run, but the same gates and the same
// integrity proof apply as in apply_population.
Result<void, ValidationIssue> apply_built_population(AuditProject& project, PopulationDefinition definition,
                                                     PopulationResult built, std::string_view actor,
                                                     records::UtcInstant now) {
  LEDVIK_TRY(const std::string who, population_may_be_built(project, actor));
  return adopt_population(project, std::move(definition), std::move(built), who, now);
}

// Needs a population, a risk configuration, a plan and a population definition, and reports the
// first one missing in that order. A saved method draft does not satisfy this, since saving it
// clears the risk configuration and plan.
Result<void, ValidationIssue> create_current_preview(AuditProject& project, std::string_view actor,
                                                     records::UtcInstant now, const ProjectEngines& engines,
                                                     const ReconciliationAuthority& authority) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  LEDVIK_TRY(const std::string who, require_nonblank_value("preview actor", actor));
  if (!project.population) return fail(require_project_state("population"));
  if (!project.risk_config) return fail(require_project_state("riskConfig"));
  if (!project.sampling_plan) return fail(require_project_state("samplingPlan"));
  if (!project.population_definition) return fail(require_project_state("populationDefinition"));
  // The reconciliation must be current for the account codes of the population's definition, so
  // the definition is tested for presence above before it is dereferenced here.
  LEDVIK_TRY_VOID(require_current_reconciliation(project, project.population_definition->account_codes, authority));
  auto preview = engines.selection.preview(*project.population, *project.risk_config, *project.sampling_plan);
  if (!preview) return fail(field_error("AUDIT_PREVIEW_FAILED", preview.error().message, "currentPreview"));
  // Assigned only after the engine succeeded; a failed run leaves an earlier preview in place.
  project.current_preview = std::move(*preview);
  to_in_progress(project);
  return append_history_event(project, HistoryEventKind::PreviewCreated, who, now,
                              "Selection preview deterministically regenerated from the current population, risk "
                              "configuration, plan, and seed.");
}

// ---- Reopening ---------------------------------------------------------------------------

Result<void, ValidationIssue> reopen_project(AuditProject& project, std::string_view actor, std::string_view reason,
                                             records::UtcInstant now, const ProjectEngines& engines,
                                             const ReconciliationAuthority& authority) {
  if (project.status != ProjectStatus::Finalised) {
    return fail(field_error("AUDIT_PROJECT_NOT_FINALISED", "Only a finalised project can be reopened.", "status"));
  }
  LEDVIK_TRY(const std::string who, require_nonblank_value("reopen actor", actor));
  LEDVIK_TRY(const std::string why, require_nonblank_value("reopen reason", reason));
  // Only the latest snapshot is verified, as it is the one the reopened work continues from. If it
  // does not verify, the project stays finalised.
  if (!project.finalised_snapshots.empty()) {
    if (auto refused = verify_finalised_snapshot(project.finalised_snapshots.back(), engines, authority)) {
      return fail(std::move(*refused));
    }
  }
  // This is the largest 32-bit unsigned value. Adding one in that width would wrap to 0, and a new
  // revision would then sort before the old ones.
  if (project.revision == 4294967295u) {
    return fail(field_error("AUDIT_PROJECT_REVISION_OVERFLOW", "Project revision cannot be incremented.", "revision"));
  }
  ++project.revision;
  // Leaving Finalised is what lets the other operations accept changes again. Population, risk and
  // plan are kept, so a new preview can be made from them without configuring everything afresh.
  project.status = ProjectStatus::Reopened;
  project.current_preview.reset();
  return append_history_event(project, HistoryEventKind::Reopened, who, now, "Project reopened: " + why);
}

// ---- Engagement facts --------------------------------------------------------------------

bool facts_source_equal(const engagement::SpecificMateriality& a, const engagement::SpecificMateriality& b) {
  return a == b;
}

// Keeps a missing amount apart from a recorded zero, which is printed as a number.
std::string clearly_trivial_text(const std::optional<Decimal>& amount) {
  return amount ? amount->to_normalized_text() : std::string("not recorded");
}

// Takes over refreshed engagement facts and clears only what the changed ones affect. If just the
// clearly-trivial amount moves, the preview goes but risk, plan and reconciliation stay. If a
// materiality or judgement moves, risk, plan and preview go. A new year end removes the section
// scope, reconciliation and preview.
Result<void, ValidationIssue> apply_engagement_facts(AuditProject& project, ResolvedEngagementFacts facts,
                                                     std::string_view actor, records::UtcInstant now,
                                                     const ReconciliationAuthority& authority) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  LEDVIK_TRY(const std::string who, require_nonblank_value("engagement sync actor", actor));
  // A reference into the project, not a copy. Once the new facts are assigned below, it shows the
  // new values, so the comparisons and the suffix text must be finished before that.
  const ResolvedEngagementFacts& old = project.engagement;
  // Facts may be refreshed but not switched to another account; a mismatch is refused before
  // anything changes.
  if (facts.account_id != old.account_id) {
    return fail(field_error("AUDIT_PROJECT_ENGAGEMENT_ACCOUNT_MISMATCH",
                            "These facts are for account '" + facts.account_id + "', but this project tests '" +
                                old.account_id + "'.",
                            "engagement.accountId"));
  }
  // Decimals compare by value, so 1000 and 1000.00 are the same fact.
  if (facts == old) return ok();
  const bool plan_relevant = facts.specific_materiality != old.specific_materiality ||
                             facts.judgements != old.judgements ||
                             facts.details.overall_materiality != old.details.overall_materiality ||
                             facts.details.performance_materiality != old.details.performance_materiality;
  const bool trivial_moved = facts.details.clearly_trivial != old.details.clearly_trivial;
  const bool year_end_moved = facts.details.financial_year_end != old.details.financial_year_end;
  std::string suffix;
  if (trivial_moved) {
    suffix = " Clearly-trivial threshold changed from " + clearly_trivial_text(old.details.clearly_trivial) + " to " +
             clearly_trivial_text(facts.details.clearly_trivial) +
             "; any documented reconciliation exception must be reviewed again.";
    project.current_preview.reset();
  }
  std::string note;
  if (year_end_moved) {
    // Must come before the reset on the next line: revoke_native_section_scope returns at once
    // when the project has no section scope, so the authority would not be told.
    revoke_native_section_scope(project, authority);
    project.section_scope.reset();
    project.trial_balance_reconciliation.reset();
    project.current_preview.reset();
    note =
        "Engagement financial year end changed; reconcile the trial balance for the new reporting period before "
        "sampling.";
  } else {
    note = "Engagement facts refreshed; no fact the sampling plan depends on changed.";
  }
  project.engagement = std::move(facts);
  if (plan_relevant) {
    project.risk_config.reset();
    project.sampling_plan.reset();
    project.current_preview.reset();
    note =
        "Engagement facts refreshed; the assertion grid or a materiality moved, so risk, plan and preview must be "
        "configured again.";
  }
  to_in_progress(project);
  return append_history_event(project, HistoryEventKind::DetailsUpdated, who, now, note + suffix);
}

// ---- Section scope -----------------------------------------------------------------------

void revoke_native_section_scope(const AuditProject& project, const ReconciliationAuthority& authority) {
  // The authority is called only when both a section scope and an accepted import are present;
  // otherwise this does nothing. The project itself is not changed, so the caller resets the
  // scope.
  if (!project.section_scope || !project.accepted_import) return;
  authority.revoke_native_section_scope(project);
}

// Stores a scope only after the authority has verified it, and a refusal keeps the previous scope
// and preview. The preview is dropped on success because it was drawn before this scope was
// confirmed, while population, risk and plan remain.
Result<void, ValidationIssue> record_section_scope(AuditProject& project, SectionAccountScope scope,
                                                   std::string_view actor, records::UtcInstant now,
                                                   const ReconciliationAuthority& authority) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  if (auto refused = authority.verify_section_scope(scope)) return fail(std::move(*refused));
  project.section_scope = std::move(scope);
  project.current_preview.reset();
  return append_history_event(project, HistoryEventKind::DetailsUpdated, actor, now,
                              "Full PPE reconciliation scope and eligible sampling scope confirmed from the native "
                              "engagement GL and any reviewed TB-only source.");
}

}  // namespace ledvik::sample_planning::project
