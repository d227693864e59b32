/*
 * Decides whether a project may go on to a sample, and words the refusal when it may not.
 * require_current_reconciliation checks that the saved reconciliation belongs to the accepted
 * ledger and the selected accounts, then lets an exact agreement through or asks
 * trial_balance_gate_error to turn the assessed outcome into a message. The completeness and
 * legacy checks are separate gates that read the project without changing it, and the first of
 * them also runs check_methodology. The small text functions serve these gates and bound what
 * users write.
 */
#include "ledvik/sample_planning/project/lifecycle/gates.hpp"

#include <algorithm>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"

namespace ledvik::sample_planning::project {

namespace {

// Puts a single space between sentences and none at the ends; an empty list gives an empty text.
std::string joined(const std::vector<std::string>& sentences) {
  std::string out;
  for (const auto& s : sentences) {
    if (!out.empty()) out += ' ';
    out += s;
  }
  return out;
}

// Meant for free text, so it finds the word anywhere within it. Only A to Z are lowered, by
// arithmetic, which keeps the result independent of the locale and leaves multi-byte characters as
// they are.
bool contains_completeness(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return lowered.find("completeness") != std::string::npos;
}

// The word has 12 letters, so a trimmed text of 12 bytes that contains it must be the word itself.
// " Completeness " matches, "completeness of sales" does not.
bool equals_completeness(std::string_view text) {
  const std::string_view t = text::trim_white_space(text);
  return t.size() == 12 && contains_completeness(t);
}

}  // namespace

// An empty GateError means the gate is open, which is what the caller learns from blocks(). A
// total or threshold that was not assessed becomes an empty text in the message.
GateError trial_balance_gate_error(const ReconciliationAssessment& a) {
  const std::string total = a.total.value_or("");
  const std::string threshold = a.threshold.value_or("");
  switch (a.outcome) {
    case GateOutcome::AccountsUnreadable:
      return {"AUDIT_TRIAL_BALANCE_RECON_UNRESOLVED",
              "Every selected account must be present on both sides with readable amounts before making a sample. " +
                  joined(a.sentences)};
    case GateOutcome::NoThreshold:
      return {"AUDIT_TRIAL_BALANCE_RECON_UNRESOLVED",
              "Every selected account must agree exactly to the trial balance before making a sample. The total of "
              "the absolute unresolved account differences is R " +
                  total +
                  ", and no clearly-trivial threshold is recorded for this engagement, so no documented exception "
                  "is possible."};
    case GateOutcome::AtOrAboveThreshold:
      return {"AUDIT_TRIAL_BALANCE_RECON_UNRESOLVED",
              "Reconciliation required before sampling. The total of the absolute unresolved account differences is "
              "R " +
                  total + ". This is at or above the engagement's clearly-trivial threshold of R " + threshold +
                  ". Ledvik will not generate a sample from this population yet."};
    case GateOutcome::ExceptionRequired:
      return {"AUDIT_TRIAL_BALANCE_EXCEPTION_REQUIRED",
              "Small difference \u2014 review required. Document your investigation and accept the exception before "
              "making a sample."};
    case GateOutcome::ExceptionStale:
      return {"AUDIT_TRIAL_BALANCE_EXCEPTION_STALE",
              "The documented reconciliation exception no longer applies. " + joined(a.sentences) +
                  " Review the differences and accept again, or resolve them, before making a sample."};
    // Exact agreement and an exception that still covers the differences are the two outcomes that
    // let sampling go on, so both fall through to the empty error.
    case GateOutcome::Agrees:
    case GateOutcome::ExceptionCovers:
      break;
  }
  return {};
}

// Counts UTF-8 characters by leaving out continuation bytes, those whose top two bits are 10. "é"
// is stored as C3 A9: C3 is counted, A9 masked with C0 gives 80 and is not, so the result is 1. An
// accent stored as a separate code point counts on its own.
std::size_t count_characters(std::string_view text) noexcept {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Returns the trimmed text, so callers should store the result and not their input. The length is
// measured after trimming and in characters, which means padding cannot reach the minimum and
// accented letters do not use up the limit twice. A text of exactly the minimum length passes.
Result<std::string> require_bounded_text(std::string_view label, std::string_view text, std::size_t minimum) {
  const std::string_view trimmed = text::trim_white_space(text);
  const std::size_t n = count_characters(trimmed);
  if (n < minimum) {
    // With a minimum of 1 the text is merely blank, so the message names no length.
    if (minimum > 1) {
      return fail("Write " + std::string(label) + " in at least " + std::to_string(minimum) + " characters.");
    }
    return fail("Write " + std::string(label) + ".");
  }
  if (n > bounded_text_limit) {
    return fail("Keep " + std::string(label) + " under " + std::to_string(bounded_text_limit) + " characters.");
  }
  return std::string(trimmed);
}

std::string_view no_clearly_trivial_threshold() noexcept { return "No clearly-trivial threshold is recorded."; }

// Without a selection there is no text at all, which lets a caller tell a missing source from a
// described one.
std::optional<std::string> describe_trial_balance_source(const std::optional<core::Selection>& selection) {
  if (!selection) return std::nullopt;
  return selection->current_role + " to " + selection->current_date + " (sheet " + selection->sheet_name +
         ", measure " + selection->current_measure_id + ")";
}

// Compares the objective and materialities of a risk configuration with those of the project, and
// carries a mismatch over, code, message and field alike, as a ValidationIssue.
Result<void, ValidationIssue> check_methodology(std::string_view audit_objective,
                                                const ResolvedEngagementFacts& engagement,
                                                const RiskConfig& risk_config) {
  const auto& m = risk_config.methodology;
  // Both materialities start out absent and are filled only if the methodology states them, so the
  // comparison can tell an unstated figure from a stated one.
  MethodologyStatement statement{m.audit_objective, std::nullopt, std::nullopt};
  if (m.materiality) statement.materiality = *m.materiality;
  if (m.performance_materiality) statement.performance_materiality = *m.performance_materiality;
  auto checked = check_methodology_matches_project(
      audit_objective,
      EngagementMaterialities{engagement.details.overall_materiality, engagement.details.performance_materiality},
      statement);
  if (!checked) {
    const auto& e = checked.error();
    return fail(ValidationIssue{e.code, e.message, e.field});
  }
  return ok();
}

// The order of the checks matters: the reconciliation must exist, be accepted by the authority and
// match this ledger and these accounts before its figures count. Otherwise an agreement reached
// for other accounts could open the gate.
Result<void, ValidationIssue> require_current_reconciliation(const AuditProject& project,
                                                             std::span<const std::string> account_codes,
                                                             const ReconciliationAuthority& authority) {
  if (!project.trial_balance_reconciliation) {
    return fail(field_error("AUDIT_TRIAL_BALANCE_RECON_REQUIRED",
                            "Reconcile the selected accounts to the trial balance and save that reconciliation before "
                            "making a sample.",
                            "trialBalanceReconciliation"));
  }
  if (!project.accepted_import) return fail(require_project_state("acceptedImport"));
  const StoredTrialBalanceRecon& recon = *project.trial_balance_reconciliation;
  LEDVIK_TRY(const bool literal, authority.require_reconciliation(recon));

  std::vector<std::string> selected;
  // The accounts come from the first source that applies. A section scope wins over the codes
  // passed in, and with neither, the accounts that have movements in the accepted rows are taken.
  if (project.section_scope) {
    if (auto refused = authority.require_native_section_scope(project)) return fail(std::move(*refused));
    if (auto refused = authority.verify_ppe_accounts_unchanged(*project.section_scope,
                                                               project.section_scope->sampling_account_codes)) {
      return fail(std::move(*refused));
    }
    selected = project.section_scope->reconciliation_account_codes;
  } else if (!account_codes.empty()) {
    selected.assign(account_codes.begin(), account_codes.end());
  } else {
    auto movements = trialbalance::ordered_account_movements(project.accepted_import->import.rows.get());
    if (movements) {
      for (auto& m : *movements) selected.push_back(std::move(m.account_code));
    }
  }
  const std::vector<std::string> codes = authority.canonical_codes_in_scope(recon.report, selected, literal);

  // A reconciliation that recorded no ledger fingerprint counts as not matching, and the same
  // holds for missing scope codes below.
  const bool same_ledger = recon.accepted_import_fingerprint &&
                           *recon.accepted_import_fingerprint == project.accepted_import->full_import_fingerprint;
  // Compares element by element, so order and repeats count. That is why the canonical list from
  // the authority is used here and not `selected`.
  const bool same_codes = recon.scope_account_codes && *recon.scope_account_codes == codes;
  if (!same_ledger || !same_codes) {
    return fail(field_error("AUDIT_TRIAL_BALANCE_RECON_STALE",
                            "The saved reconciliation does not cover this accepted ledger and selected accounts. "
                            "Reconcile and save again.",
                            "trialBalanceReconciliation"));
  }
  if (auto refused = authority.check_basis_and_report(project, recon, codes)) return fail(std::move(*refused));
  // Exact agreement needs no threshold and no exception; the differences are assessed only when
  // the report does not reconcile.
  if (recon.report.reconciles) return ok();
  const GateError gate = trial_balance_gate_error(authority.assess(recon, project.engagement));
  if (gate.blocks()) return fail(field_error(gate.code, gate.message, "trialBalanceReconciliation"));
  return ok();
}

// Does nothing unless the accepted import carries a legacy alignment population. In that case the
// purpose must be revenue, and each definition must select lines on one side only. One definition
// with the sign scope All is enough to refuse them together.
Result<void, ValidationIssue> check_legacy_sample_evidence(const AuditProject& project,
                                                           std::span<const PopulationDefinition> definitions) {
  if (!project.accepted_import || !project.accepted_import->import.legacy_alignment_population) return ok();
  const bool revenue = project.details.purpose && *project.details.purpose == "revenue";
  const bool shaped = std::all_of(definitions.begin(), definitions.end(), [](const PopulationDefinition& d) {
    return d.sampling_unit == SamplingUnitKind::Line && d.sign_scope != SignScope::All;
  });
  if (!revenue || !shaped) {
    return fail(field_error("LEGACY_SAMPLE_EVIDENCE_UNSUPPORTED",
                            "Legacy proof currently supports physical line selections for Revenue, separately by debit "
                            "or credit side."));
  }
  // Comes last, so the original source is checked again only for a project whose purpose and
  // definitions are supported; the text returned becomes the error message.
  if (auto changed = reconciliation_authority().recheck_legacy_original_source(
          *project.accepted_import->import.legacy_alignment_population)) {
    return fail(field_error("LEGACY_SOURCE_CHANGED", *changed));
  }
  return ok();
}

// A completeness aim found in any one place is enough to require a description of the population:
// the project's objective, the methodology's objective or assertions, or an engagement judgement.
// A missing risk configuration is passed over here; finalise_selection asks for it later.
Result<void, ValidationIssue> check_completeness_description(const AuditProject& project) {
  if (project.risk_config) {
    LEDVIK_TRY_VOID(check_methodology(project.details.audit_objective, project.engagement, *project.risk_config));
  }
  bool completeness = contains_completeness(project.details.audit_objective);
  if (project.risk_config) {
    const auto& m = project.risk_config->methodology;
    // The objective is prose and is searched for the word, while an assertion is a label and has
    // to be the word alone, apart from case and surrounding white space.
    completeness = completeness || contains_completeness(m.audit_objective) ||
                   std::any_of(m.assertions.begin(), m.assertions.end(), equals_completeness);
  }
  completeness = completeness || std::any_of(project.engagement.judgements.begin(), project.engagement.judgements.end(),
                                             [](const mus::AssertionJudgement& j) {
                                               return j.assertion == mus::Assertion::Completeness;
                                             });
  if (!completeness) return ok();
  const auto& description = project.details.completeness_population_description;
  // A description of nothing but white space counts as missing.
  if (!description || text::trim_white_space(*description).empty()) {
    return fail(field_error("AUDIT_COMPLETENESS_POPULATION_DESCRIPTION_REQUIRED",
                            "A recorded-GL selection cannot be finalised for completeness until the auditor records "
                            "the actual completeness population, or changes the objective/assertion. This is a "
                            "blocker, not an audit conclusion.",
                            "details.completenessPopulationDescription"));
  }
  return ok();
}

}  // namespace ledvik::sample_planning::project
