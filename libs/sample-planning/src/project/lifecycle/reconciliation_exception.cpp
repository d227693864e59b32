/*
 * Records a user's documented acceptance of a trial-balance difference that the assessment lets
 * them accept. The project's state, the actor, the saved reconciliation and its scope are checked
 * first, then the difference is assessed, and only then are the user's answers read. The record
 * copies the figures and texts it was accepted against, so it can be read without the engagement's
 * present values. The changes and the history event go onto a copy that replaces the project at
 * the end, so a refusal at any step leaves the caller's project as it was.
 */
#include <utility>

#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/trialbalance/difference_assessment.hpp"
#include "ledvik/sample_planning/trialbalance/exception_records.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planning::project {

namespace {

using trialbalance::AssessmentState;

// Names the field an error belongs to: this one for the user's answers and the missing threshold,
// the next for the saved reconciliation.
constexpr std::string_view exception_field = "trialBalanceException";
constexpr std::string_view reconciliation_field = "trialBalanceReconciliation";

// The gate's words for an assessment that allows no exception.
GateError gate_refusal_of(const trialbalance::ReconciliationAssessment& assessment) {
  ReconciliationAssessment gate;
  gate.sentences = assessment.reasons;
  gate.total = assessment.absolute_guard;
  gate.threshold = assessment.clearly_trivial;
  // The same pairing as outcome_of in reconciliation_authority.cpp; a state added or moved in one
  // has to be changed in the other, or the gate and this refusal would differ.
  switch (assessment.state) {
    case AssessmentState::Exact: gate.outcome = GateOutcome::Agrees; break;
    case AssessmentState::IntegrityBlocked: gate.outcome = GateOutcome::AccountsUnreadable; break;
    case AssessmentState::ClearlyTrivialMissing: gate.outcome = GateOutcome::NoThreshold; break;
    case AssessmentState::AtOrAboveClearlyTrivial: gate.outcome = GateOutcome::AtOrAboveThreshold; break;
    case AssessmentState::ReviewRequired: gate.outcome = GateOutcome::ExceptionRequired; break;
    case AssessmentState::Accepted: gate.outcome = GateOutcome::ExceptionCovers; break;
    case AssessmentState::AcceptanceStale: gate.outcome = GateOutcome::ExceptionStale; break;
  }
  GateError error = trial_balance_gate_error(gate);
  // The gate may have no error to word, as when the accounts agree. The code and the message are
  // filled in separately, so that a refusal is never returned blank.
  if (error.code.empty()) error.code = "AUDIT_TRIAL_BALANCE_EXCEPTION_NOT_NEEDED";
  if (error.message.empty()) error.message = "Every selected account agrees exactly; no exception is needed.";
  return error;
}

}  // namespace

Result<void, ValidationIssue> accept_reconciliation_exception(AuditProject& project,
                                                              const trialbalance::ExceptionInput& input,
                                                              std::string_view actor, records::UtcInstant now) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  // The checked name is used for both the record and the history event, so the two cannot differ.
  LEDVIK_TRY(const std::string who, require_nonblank_value("exception actor", actor));
  if (!project.trial_balance_reconciliation) {
    return fail(field_error("AUDIT_TRIAL_BALANCE_RECON_REQUIRED",
                            "Reconcile the selected accounts to the trial balance and save that reconciliation first.",
                            reconciliation_field));
  }
  // A reference into the project, not a copy. It is last read while the record is filled, before
  // the project is replaced below.
  const StoredTrialBalanceRecon& recon = *project.trial_balance_reconciliation;
  // Comes before the assessment: a difference worked out over other accounts than the scope's
  // would say nothing about this section.
  LEDVIK_TRY_VOID(trialbalance::check_reconciliation_covers_scope(project, recon));
  const auto assessment = trialbalance::assess_reconciliation_difference(recon, project.engagement);
  // Accepting again is a success that changes nothing: no second record, no history event, and the
  // new answers are not even checked. A stale acceptance is a different state and does not stop
  // here.
  if (assessment.state == AssessmentState::Accepted) return ok();
  if (!assessment.may_accept) {
    const GateError refusal = gate_refusal_of(assessment);
    return fail(field_error(refusal.code, refusal.message, reconciliation_field));
  }
  auto answers = trialbalance::check_exception_input(input);
  if (!answers) return fail(field_error("AUDIT_TRIAL_BALANCE_EXCEPTION_INVALID", answers.error(), exception_field));
  const engagement::EngagementDetails& details = project.engagement.details;
  // The threshold is optional and is dereferenced for the record below, so its absence has to be
  // refused first.
  if (!details.clearly_trivial) {
    return fail(field_error("AUDIT_TRIAL_BALANCE_EXCEPTION_INVALID", "No clearly-trivial threshold is recorded.",
                            exception_field));
  }

  trialbalance::ReconciliationException exception;
  exception.policy_version = std::string(trialbalance::kExceptionPolicyVersion);
  // The two fingerprints tie the acceptance to this reconciliation and this import.
  exception.recon_fingerprint = assessment.recon_fingerprint;
  exception.accepted_import_fingerprint = recon.accepted_import_fingerprint.value_or("");
  exception.scope_account_codes = recon.scope_account_codes.value_or(std::vector<std::string>{});
  exception.source_file = recon.source_file;
  exception.sheet_name = recon.sheet_name;
  exception.period_end = details.financial_year_end.to_iso();
  exception.trial_balance_measure = trialbalance::trial_balance_measure_text(recon.measure_evidence);
  exception.residuals = assessment.residuals;
  // A figure the assessment does not give is recorded as empty text, not as zero.
  exception.net_residual = assessment.net_residual.value_or("");
  exception.absolute_guard = assessment.absolute_guard.value_or("");
  // Thresholds are stored as normalised text, a copy of what held at acceptance; later edits to
  // the engagement do not reach it.
  exception.clearly_trivial = details.clearly_trivial->to_normalized_text();
  exception.performance_materiality = details.performance_materiality.to_normalized_text();
  exception.overall_materiality = details.overall_materiality.to_normalized_text();
  exception.sign_convention = assessment.sign_convention;
  exception.investigation = std::move(answers->investigation);
  exception.cause = std::move(answers->cause);
  exception.unresolved = std::move(answers->unresolved);
  exception.evidence_reference = std::move(answers->evidence_reference);
  exception.suitability = std::move(answers->suitability);
  exception.confirmed_not_more_than_trivial = true;
  exception.accepted_by = who;
  // Written with a zero offset, that is, in UTC.
  exception.accepted_at = records::format_rfc3339_with_offset(now, 0);
  exception.engagement_revision = project.engagement.engagement_revision;
  // Built before the record is moved into the project, since it reads three of its figures.
  const std::string note = "Below-CT reconciliation exception documented and accepted: absolute unresolved "
                           "differences R " +
                           exception.absolute_guard + " (net R " + exception.net_residual +
                           ") below clearly trivial R " + exception.clearly_trivial +
                           ". Exact agreement remains false.";

  AuditProject changed = project;
  changed.trial_balance_reconciliation->exception = std::move(exception);
  // The current preview was made before the exception was on record, so it is dropped and has to
  // be made again.
  changed.current_preview.reset();
  // This can still fail, and by then only the copy has been changed.
  LEDVIK_TRY_VOID(append_history_event(changed, HistoryEventKind::TrialBalanceExceptionAccepted, who, now, note));
  project = std::move(changed);
  return ok();
}

}  // namespace ledvik::sample_planning::project
