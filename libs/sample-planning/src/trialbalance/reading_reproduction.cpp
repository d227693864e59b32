/*
 * Checks that a saved trial-balance reconciliation can be reproduced from the reading it was made
 * from and the accepted ledger import. The packet is verified first, then its reference is matched
 * against the project and the saved record, then the account scope is compared. Only after that
 * are the lines parsed, adjusted for the comparison basis and compared with the ledger again, and
 * the new report must equal the saved one. The first mismatch ends the check with an error that
 * says what no longer agrees.
 */
#include "ledvik/sample_planning/trialbalance/reading_reproduction.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planning::trialbalance {

namespace {

Failure<ProjectError> stale(std::string_view message) { return fail(recon_stale(message)); }

// Kept apart from stale so that a changed section scope has its own error code and is tied to the
// sectionScope field.
Failure<ProjectError> scope_stale(std::string_view message) {
  return fail(field_error("AUDIT_SECTION_SCOPE_STALE", message, std::string_view("sectionScope")));
}

// Ties four things together: project, saved record, reading and reference. The saved record must
// hold an equal reference, and what the reference claims must also hold for the project now, so a
// later change of client name, year end or purpose makes it fail. A true result also guarantees
// that the accepted import is present, which verify_saved_reconciliation relies on.
bool identity_matches(const project::AuditProject& project, const StoredTrialBalanceRecon& recon,
                      const core::TrialBalanceReading& reading, const import::ReadingReference& reference) {
  if (!recon.reading_reference || *recon.reading_reference != reference) return false;
  if (reference.project_id != project.project_id || reference.account_id != project.engagement.account_id ||
      reference.client_name != project.engagement.details.entity_name ||
      reference.year_end != project.engagement.details.financial_year_end.to_iso()) {
    return false;
  }
  const auto& purpose = project.details.purpose;
  if (!purpose || *purpose != reference.destination) return false;
  // The basis is derived again from the purpose, so a reference whose stored basis word disagrees
  // with its own destination is refused.
  if (reference.basis != comparison_basis_word(basis_for_purpose(purpose))) return false;
  // The reference and the saved record each carry the import fingerprint, and both must equal the
  // project's current one.
  if (!project.accepted_import || reference.accepted_import_fingerprint != project.accepted_import->full_import_fingerprint ||
      recon.accepted_import_fingerprint != project.accepted_import->full_import_fingerprint) {
    return false;
  }
  if (!recon.scope_account_codes || *recon.scope_account_codes != reference.scope_account_codes) return false;
  if (!recon.measure_evidence || *recon.measure_evidence != reading.measure_evidence) return false;
  return recon.source_file == reading.source_path && recon.sheet_name == reading.sheet_name &&
         recon.actor == reading.origin.actor && recon.reconciled_at == reading.origin.recorded_at;
}

// Names the exact date expected when the reporting date can be parsed and the year before it
// computed; otherwise the general wording stays.
std::string comparative_message(const core::Selection& selection) {
  std::string expected = "the prior year end";
  if (const auto current = parse_iso(selection.current_date)) {
    if (const auto earlier = prior_year_end(*current)) expected = earlier->to_iso();
  }
  return "The comparative is dated " + selection.prior_date.value_or("") +
         ". This balance-sheet section can use it as the opening only when that date is " + expected +
         ", twelve months before the reporting date. It is not subtracted, and a difference is not removed by "
         "treating this date as the opening.";
}

}  // namespace

// One unreadable amount fails the whole list, so no account is silently left out. A missing prior
// balance stays absent and is not turned into zero, which lets later steps tell the two apart.
Result<std::vector<TrialBalanceAccountLine>, ProjectError> comparison_lines_from_reading(
    const std::vector<core::SharedTrialBalanceLine>& lines) {
  std::vector<TrialBalanceAccountLine> out;
  out.reserve(lines.size());
  for (const core::SharedTrialBalanceLine& line : lines) {
    const auto current = parse_decimal_text(line.balance);
    if (!current) return stale("Unreadable current amount.");
    std::optional<Decimal> prior;
    if (line.prior_balance) {
      prior = parse_decimal_text(*line.prior_balance);
      if (!prior) return stale("Unreadable opening amount.");
    }
    out.push_back(TrialBalanceAccountLine{line.account_code, line.account_name, *current, prior, false});
  }
  return out;
}

// Replaces each current amount with current less opening: 120 against an opening of 100 becomes
// 20, and the prior stays in place. The list is taken by value, so a failure halfway does not
// leave the caller with partly converted lines.
Result<std::vector<TrialBalanceAccountLine>> derive_movement_lines(std::vector<TrialBalanceAccountLine> lines) {
  std::set<std::string> seen;
  for (TrialBalanceAccountLine& line : lines) {
    // Codes are compared in folded form, so two spellings that fold alike count as duplicates even
    // when their text differs.
    if (!seen.insert(text::fold_match_text(line.code, true)).second) {
      return fail("Duplicate account codes prevent a unique derived movement.");
    }
    if (!line.prior) return fail("Account " + line.code + " lacks a selected opening balance.");
    auto movement = line.current.checked_sub(*line.prior);
    if (!movement) return fail("Account " + line.code + " cannot be subtracted exactly within decimal range.");
    line.current = *movement;
  }
  return lines;
}

// Movement lines pass through unchanged unless the selection asks for movement derived from
// balances. Every other basis needs a closing figure and a prior balance, and no subtraction is
// done for it here.
Result<std::vector<TrialBalanceAccountLine>> tie_out_lines_for_basis(std::vector<TrialBalanceAccountLine> lines,
                                                                     const core::SelectedEvidence& evidence,
                                                                     ComparisonBasis basis) {
  const core::Selection& selection = evidence.selection;
  if (basis == ComparisonBasis::Movement) {
    if (selection.current_role != "movementFromBalances") return lines;
    // Subtraction is allowed only when the prior column was identified as an opening balance; a
    // comparative with any other role is refused.
    if (evidence.prior && evidence.prior->role == "opening") return derive_movement_lines(std::move(lines));
    return fail(
        "This income or expense section compares the current-year trial-balance figures with ledger movement. A "
        "prior-year comparative stays a snapshot and is not subtracted.");
  }
  if (selection.current_role == "movement") {
    return fail(
        "This section is for a balance-sheet working paper, so it is tied out on the closing balance, and the "
        "selected current column is period movement. Choose the trial balance's closing-balance column.");
  }
  if (!evidence.prior) {
    return fail(
        "This section is for a balance-sheet working paper, so it is tied out on opening balance plus ledger "
        "movement, and the trial balance has no prior-year balance column identified. Choose a trial balance that "
        "has the prior-year balance column and confirm it as the comparative. A missing opening balance is never "
        "read as zero.");
  }
  // An undated prior column is accepted without a date test. A dated one must fall on the year end
  // before the reporting date, for example 2024-06-30 for 2025-06-30, and a date that does not
  // parse ends in the refusal below.
  if (!selection.prior_date) return lines;
  const auto current = parse_iso(selection.current_date);
  const auto prior = parse_iso(*selection.prior_date);
  if (current && prior) {
    if (const auto expected = prior_year_end(*current); expected && *expected == *prior) return lines;
  }
  return fail(comparative_message(selection));
}

// Both lists go through the same normalisation under the scope's version before they are compared,
// so what counts is the resulting set of accounts and not how the codes were passed in.
Result<void, ProjectError> verify_ppe_accounts_unchanged(const section_scope::SectionAccountScope& scope,
                                                         const std::vector<std::string>& codes) {
  LEDVIK_TRY_VOID(section_scope::verify_section_scope(scope));
  if (section_scope::validated_ppe_scope(scope.version, codes) !=
      section_scope::validated_ppe_scope(scope.version, scope.sampling_account_codes)) {
    return scope_stale("The eligible PPE sampling accounts changed. Prepare the section again before sampling.");
  }
  return ok();
}

// A scope without a TB-only review has nothing to check. Otherwise the selection must be identical
// and every reviewed account must still be in the reading. Extra accounts are allowed: reviewed
// 1000 against read 1000 and 1010 passes, the reverse fails. std::includes needs both ranges
// sorted, so this depends on the order validated_ppe_scope returns.
Result<void, ProjectError> check_tb_only_review_current(const section_scope::SectionAccountScope& scope,
                                                        const core::SelectedEvidence& evidence,
                                                        const std::vector<std::string>& line_codes) {
  LEDVIK_TRY_VOID(section_scope::verify_section_scope(scope));
  if (!scope.tb_only_review) return ok();
  const auto& review = scope.tb_only_review->review;
  const auto reviewed = section_scope::validated_ppe_scope(scope.version, review.account_codes);
  const auto read = section_scope::validated_ppe_scope(scope.version, line_codes);
  if (review.selection != evidence.selection ||
      !std::includes(read.begin(), read.end(), reviewed.begin(), reviewed.end())) {
    return scope_stale(
        "The TB-only source or accounting measures changed. Review those accounts against this source again.");
  }
  return ok();
}

std::vector<std::string> account_codes_of_lines(const std::vector<core::SharedTrialBalanceLine>& lines) {
  std::vector<std::string> codes;
  codes.reserve(lines.size());
  for (const auto& line : lines) codes.push_back(line.account_code);
  return codes;
}

// The order of steps matters: the reference is used only after the packet verifies, and the
// accepted import is dereferenced only after identity_matches has shown that it exists.
Result<void, ProjectError> verify_saved_reconciliation(const project::AuditProject& project,
                                                       const StoredTrialBalanceRecon& recon,
                                                       const core::TrialBalanceV2Packet& packet) {
  if (auto checked = import::verify_trial_balance_packet(packet); !checked) {
    return stale(import::fault_message(checked.error()));
  }
  auto read = import::read_trial_balance_packet(packet);
  if (!read) return stale(import::fault_message(read.error()));
  const import::ReadingReference& reference = *read;
  if (reference.version != 2 && reference.version != 3) {
    return stale("The shared trial-balance schema or evidence version is unsupported.");
  }
  // Version 3 selects literal handling and version 2 does not. The flag must reach both the scope
  // lookups and the final comparison, or codes would be matched by different rules along the way.
  const bool literal = reference.version == 3;
  const core::TrialBalanceReading& reading = packet.reading;
  if (!identity_matches(project, recon, reading, reference)) {
    return stale("The source, selection or context does not match its native accepted reading.");
  }
  const std::vector<std::string>* population =
      project.population_definition ? &project.population_definition->account_codes : nullptr;
  // A section scope takes precedence: the population is then checked against its sampling
  // accounts, and the reference against its reconciliation accounts. Without one, a non-empty
  // population is matched to the reference directly. With neither, the reference's codes still
  // have to equal those of the saved record, through identity_matches.
  if (project.section_scope) {
    const auto& scope = *project.section_scope;
    LEDVIK_TRY_VOID(section_scope::verify_section_scope(scope));
    LEDVIK_TRY(const bool scope_literal, section_scope::ppe_scope_identity_version(scope.version));
    if (scope_literal != literal) return stale("The reading and PPE scope identity versions differ.");
    if (section_scope::canonical_codes_in_scope(recon.report, scope.reconciliation_account_codes, literal) !=
        reference.scope_account_codes) {
      return stale("The originating full PPE section scope changed.");
    }
    if (population) LEDVIK_TRY_VOID(verify_ppe_accounts_unchanged(scope, *population));
    LEDVIK_TRY_VOID(check_tb_only_review_current(scope, reading.measure_evidence, account_codes_of_lines(reading.lines)));
  } else if (population && !population->empty()) {
    if (section_scope::canonical_codes_in_scope(recon.report, *population, literal) != reference.scope_account_codes) {
      return stale("The originating population scope changed.");
    }
  }
  const ComparisonBasis basis = basis_for_purpose(project.details.purpose);
  LEDVIK_TRY(std::vector<TrialBalanceAccountLine> lines, comparison_lines_from_reading(reading.lines));
  auto prepared = tie_out_lines_for_basis(std::move(lines), reading.measure_evidence, basis);
  // Failures from the tie-out, the ledger summaries and the comparison keep their message but are
  // returned as stale, so callers see one kind of error for a result that cannot be rebuilt.
  if (!prepared) return stale(prepared.error());
  auto summaries = ordered_account_movements(project.accepted_import->import.rows.get());
  if (!summaries) return stale(summaries.error());
  // The comparison runs over the codes in the reference, which were already shown to equal the
  // saved scope, so both reports cover the same accounts.
  auto report = compare_trial_balance_accounts(*summaries, *prepared, reference.scope_account_codes, basis, literal);
  if (!report) return stale(report.error());
  if (!trial_balance_reports_equal(*report, recon.report)) {
    return stale("The saved comparison does not reproduce from its accepted reading and ledger.");
  }
  return ok();
}

}  // namespace ledvik::sample_planning::trialbalance
