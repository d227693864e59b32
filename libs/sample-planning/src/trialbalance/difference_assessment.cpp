/*
 * Decides whether a saved reconciliation permits sampling, and gives the reasons and figures
 * behind that. An agreeing report ends at once as exact. Otherwise the integrity checks run, the
 * account differences are summed, the absolute sum is held against the clearly-trivial threshold,
 * and last a saved exception is tested for being current. One assessment record is filled along
 * the way, and settle() derives its two permission flags from the state. The project-level entry
 * adds a scope check that can overrule the result, and a writer turns the record into JSON.
 */
#include "ledvik/sample_planning/trialbalance/difference_assessment.hpp"

#include <utility>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planning::trialbalance {

namespace {

// An absent amount and one that does not parse, such as "5,00", are treated alike.
bool readable(const std::optional<std::string>& amount) {
  return amount.has_value() && parse_decimal_text(*amount).has_value();
}

// An empty string means the account raises no objection.
std::string account_reason(const AccountComparison& account) {
  const std::string& code = account.account_code;
  switch (account.outcome) {
    case ComparisonOutcome::MissingFromLedger:
      return "Account " + code + " is on the trial balance but not in the ledger.";
    case ComparisonOutcome::MissingFromTrialBalance:
      return "Account " + code + " is in the ledger but not on the trial balance.";
    case ComparisonOutcome::AmbiguousAccount:
      return "Account " + code + " matches more than one source account.";
    case ComparisonOutcome::InvalidLedgerAmount:
      return "Account " + code + " has a ledger amount that cannot be read.";
    case ComparisonOutcome::OpeningNotStated:
      return "Account " + code + " has no prior-year balance on the trial balance, so its opening balance is not "
                                 "stated.";
    case ComparisonOutcome::CurrentAmountNotStated:
      return "Account " + code + " has a blank current-year amount, which is not read as zero.";
    case ComparisonOutcome::Agrees:
    case ComparisonOutcome::Differs:
    case ComparisonOutcome::NoPostingsNoMovement:
      // These outcomes rest on amounts, so all three must parse. The summing loop later skips a
      // difference it cannot parse, and this check keeps such an account from dropping out of the
      // sums unnoticed.
      if (!readable(account.trial_balance) || !readable(account.ledger_movement) || !readable(account.difference)) {
        return "Account " + code + " is missing a readable trial-balance, ledger or difference amount.";
      }
      return {};
  }
  return {};
}

// Collects the reasons instead of stopping at the first, so the user sees what must be put right
// in one go. The order of the checks is the order shown.
std::vector<std::string> integrity_reasons(const StoredTrialBalanceRecon& recon, const std::string& year_end) {
  std::vector<std::string> reasons;
  const TrialBalanceReport& report = recon.report;
  for (const AccountComparison& account : report.accounts) {
    if (std::string reason = account_reason(account); !reason.empty()) reasons.push_back(std::move(reason));
  }
  // With no accounts the loop above finds nothing to object to, so the empty report needs its own
  // reason.
  if (report.accounts.empty()) reasons.emplace_back("The reconciliation has no accounts.");
  // Role, period and scope are read from the evidence. Without it those checks are skipped and
  // this one reason stands for them.
  if (!recon.measure_evidence) {
    reasons.emplace_back(
        "The trial balance was read without a confirmed movement measure. Choose the trial balance again and confirm "
        "its measures.");
  } else {
    const core::Selection& selection = recon.measure_evidence->selection;
    // On this basis the trial balance is compared as opening balance plus movement. A period
    // movement is therefore the wrong measure, and a prior-year balance is required. Both reasons
    // can appear together.
    if (report.basis == ComparisonBasis::OpeningPlusMovement) {
      if (selection.current_role == "movement") {
        reasons.emplace_back(
            "The selected trial-balance measure is period movement, but a balance-sheet section is compared on its "
            "closing balance.");
      }
      if (!recon.measure_evidence->prior) {
        reasons.emplace_back("The trial balance has no prior-year balance to serve as the opening balance.");
      }
    } else if (selection.current_role != "movement" && selection.current_role != "closing") {
      // A closing balance read for a movement section is the reading the
      // measure check admits for it (an income account's closing balance is
      // its movement for the year); only a derived movement is not compared.
      reasons.emplace_back("The selected trial-balance measure is not period movement, so it cannot be compared with "
                           "the ledger.");
    }
    // Compares text with text, so the selection's date must be written in the ISO form that
    // to_iso() gives.
    if (selection.current_date != year_end) {
      reasons.emplace_back("The selected trial-balance period does not match the engagement year end.");
    }
    if (!selection.scope_confirmed) reasons.emplace_back("The trial-balance scope was not confirmed.");
  }
  if (!recon.accepted_import_fingerprint || recon.accepted_import_fingerprint->empty()) {
    reasons.emplace_back("The reconciliation is not tied to an accepted ledger.");
  }
  if (!recon.scope_account_codes || recon.scope_account_codes->empty()) {
    reasons.emplace_back("The reconciliation does not record its selected accounts.");
  }
  return reasons;
}

// Keeps the flags in step with the state. No state sets both, and a blocked state, a missing
// threshold or a sum at or above the threshold sets neither.
void settle(ReconciliationAssessment& assessment, AssessmentState state) {
  assessment.state = state;
  assessment.sampling_allowed = state == AssessmentState::Exact || state == AssessmentState::Accepted;
  assessment.may_accept = state == AssessmentState::ReviewRequired || state == AssessmentState::AcceptanceStale;
}

ReconciliationAssessment blocked(ReconciliationAssessment assessment, std::vector<std::string> reasons) {
  assessment.reasons = std::move(reasons);
  // Residuals may already have been added when a sum goes out of range, so the partial list and
  // both sums are dropped. The fingerprint, sign convention and threshold stay.
  assessment.residuals.clear();
  assessment.net_residual.reset();
  assessment.absolute_guard.reset();
  settle(assessment, AssessmentState::IntegrityBlocked);
  return assessment;
}

}  // namespace

std::string_view assessment_state_name(AssessmentState state) noexcept {
  switch (state) {
    case AssessmentState::Exact: return "exact";
    case AssessmentState::IntegrityBlocked: return "integrityBlocked";
    case AssessmentState::ClearlyTrivialMissing: return "clearlyTrivialMissing";
    case AssessmentState::AtOrAboveClearlyTrivial: return "atOrAboveClearlyTrivial";
    case AssessmentState::ReviewRequired: return "reviewRequired";
    case AssessmentState::Accepted: return "accepted";
    case AssessmentState::AcceptanceStale: return "acceptanceStale";
  }
  // A value outside the enumerators is named as blocked, not as a state that permits sampling.
  return "integrityBlocked";
}

ReconciliationAssessment assess_reconciliation_difference(const StoredTrialBalanceRecon& recon,
                                                          const engagement::ResolvedEngagementFacts& facts) {
  ReconciliationAssessment assessment;
  // If the fingerprint cannot be computed, the text is left empty and the assessment goes on.
  assessment.recon_fingerprint = reconciliation_fingerprint(recon).value_or(std::string());
  assessment.sign_convention = std::string(sign_convention_sentence(recon.report.basis));
  const std::optional<Decimal>& threshold = facts.details.clearly_trivial;
  if (threshold) assessment.clearly_trivial = decimal_text(*threshold);
  const std::string year_end = facts.details.financial_year_end.to_iso();

  // Comes before the integrity checks, so an agreeing report is exact even without measure
  // evidence. Its sums are set to "0" without reading the accounts.
  if (recon.report.reconciles) {
    assessment.net_residual = "0";
    assessment.absolute_guard = "0";
    settle(assessment, AssessmentState::Exact);
    return assessment;
  }
  if (auto reasons = integrity_reasons(recon, year_end); !reasons.empty()) {
    return blocked(std::move(assessment), std::move(reasons));
  }

  // Two sums are kept because differences can cancel out: 5 and -5 give a net of 0 but an absolute
  // sum of 10.
  Decimal net;
  Decimal absolute;
  const bool opening = recon.report.basis == ComparisonBasis::OpeningPlusMovement;
  for (const AccountComparison& account : recon.report.accounts) {
    const auto difference = account.difference ? parse_decimal_text(*account.difference) : std::nullopt;
    // Zero differences leave no residual, so the list holds just the accounts that explain the
    // gap.
    if (!difference || difference->is_zero()) continue;
    auto net_sum = net.checked_add(*difference);
    auto absolute_sum = absolute.checked_add(difference->abs());
    // Both additions are tested before either total is replaced. A sum out of range blocks the
    // assessment, since a wrong total could fall below the threshold.
    if (!net_sum || !absolute_sum) return blocked(std::move(assessment), {std::string(kAmountsOutOfRange)});
    net = *net_sum;
    absolute = *absolute_sum;
    assessment.residuals.push_back(AccountResidual{account.account_code, account.account_name,
                                                   account.trial_balance.value_or(""),
                                                   account.ledger_movement.value_or(""),
                                                   opening ? account.prior_balance : std::nullopt,
                                                   decimal_text(*difference)});
  }
  assessment.net_residual = decimal_text(net);
  assessment.absolute_guard = decimal_text(absolute);
  // The absolute sum is tested and not the net, which may be 0 while accounts differ. An absolute
  // sum of 0 here contradicts a report that says it does not agree.
  if (absolute.is_zero()) {
    return blocked(std::move(assessment), {"The reconciliation does not agree but shows no account difference."});
  }
  // A negative threshold counts as missing. Zero is a valid one, and since the absolute sum is
  // above zero here, it leads to the next state.
  if (!threshold || threshold->is_negative()) {
    settle(assessment, AssessmentState::ClearlyTrivialMissing);
    return assessment;
  }
  // Equality counts as reaching the threshold: a sum of 10 stops at 10 and goes on at 10.01. This
  // precedes the look at the exception, so an earlier acceptance does not help once the threshold
  // falls to the sum.
  if (absolute >= *threshold) {
    settle(assessment, AssessmentState::AtOrAboveClearlyTrivial);
    return assessment;
  }
  if (!recon.exception) {
    settle(assessment, AssessmentState::ReviewRequired);
    return assessment;
  }
  // Filled by position, with the absolute sum before the net, the reverse of the order used above.
  // Keep it matched to the fields of ExceptionCurrentState.
  ExceptionCurrentState now{assessment.recon_fingerprint, recon.accepted_import_fingerprint,
                            recon.scope_account_codes,    *threshold,
                            absolute,                     net,
                            assessment.residuals,         year_end};
  // No reasons means that nothing the acceptance rests on has changed. Otherwise they tell the
  // user what did, and the stale state permits accepting again.
  assessment.reasons = exception_currency_reasons(*recon.exception, now);
  settle(assessment, assessment.reasons.empty() ? AssessmentState::Accepted : AssessmentState::AcceptanceStale);
  return assessment;
}

std::optional<ReconciliationAssessment> assess_project_reconciliation(const project::AuditProject& project,
                                                                      section_scope::NativeScopeRegistry& registry) {
  // Nothing saved gives no assessment, which differs from a blocked one.
  if (!project.trial_balance_reconciliation) return std::nullopt;
  const StoredTrialBalanceRecon& recon = *project.trial_balance_reconciliation;
  ReconciliationAssessment assessment = assess_reconciliation_difference(recon, project.engagement);
  // Runs last and overrules even an exact result. The state, reasons and flags are replaced, while
  // the residuals and sums worked out before remain, unlike in blocked().
  if (auto covered = check_reconciliation_covers_scope(project, recon, registry); !covered) {
    assessment.state = AssessmentState::IntegrityBlocked;
    assessment.reasons = {covered.error().message};
    assessment.sampling_allowed = false;
    assessment.may_accept = false;
  }
  return assessment;
}

json::Value reconciliation_assessment_to_value(const ReconciliationAssessment& assessment) {
  // An absent figure is written as null, so its key is still present for the reader.
  auto text_or_null = [](const std::optional<std::string>& text) {
    return text ? json::Value(*text) : json::Value(nullptr);
  };
  json::Array reasons;
  for (const std::string& reason : assessment.reasons) reasons.emplace_back(reason);
  // The state is an object of its own, holding the name and the reasons, so the name is found at
  // state.state in the output.
  json::Object state;
  state.emplace("state", json::Value(std::string(assessment_state_name(assessment.state))));
  state.emplace("reasons", json::Value(std::move(reasons)));
  json::Object out;
  out.emplace("state", json::Value(std::move(state)));
  out.emplace("samplingAllowed", json::Value(assessment.sampling_allowed));
  out.emplace("mayAccept", json::Value(assessment.may_accept));
  out.emplace("residuals", account_residuals_codec.to_value(assessment.residuals));
  out.emplace("netResidual", text_or_null(assessment.net_residual));
  out.emplace("absoluteGuard", text_or_null(assessment.absolute_guard));
  out.emplace("clearlyTrivial", text_or_null(assessment.clearly_trivial));
  out.emplace("signConvention", json::Value(assessment.sign_convention));
  out.emplace("reconFingerprint", json::Value(assessment.recon_fingerprint));
  return json::Value(std::move(out));
}

}  // namespace ledvik::sample_planning::trialbalance
