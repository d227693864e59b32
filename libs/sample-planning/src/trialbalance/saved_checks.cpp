/*
 * Decides whether a saved trial-balance reconciliation may still be relied on for a project. The
 * outer check goes from the cheap conditions to the costly one: an accepted import, the section
 * scope, the ledger fingerprint, the basis, and last a full recomputation. That recomputation
 * rebuilds the comparison from the ledger rows and the stored trial-balance amounts and requires
 * the stored report to equal it. The evidence version yields a `literal` flag, and account codes
 * must be folded with that same flag throughout, or the lookups between them would miss. The first
 * refusal ends the check.
 */
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

#include <algorithm>
#include <utility>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"

namespace ledvik::sample_planning::trialbalance {

namespace {

constexpr std::string_view kIncomplete =
    "The trial-balance report is incomplete or does not match the current ledger. Reconcile the selected accounts "
    "again.";

// Each failed step of the completeness check gives this same refusal, so the caller cannot tell
// from it which step failed.
Failure<ProjectError> incomplete() { return fail(recon_invalid(kIncomplete)); }

Failure<ProjectError> scope_stale(std::string_view message) {
  return fail(field_error("AUDIT_SECTION_SCOPE_STALE", message, std::string_view("sectionScope")));
}

}  // namespace

// Stale refusals cover a saved result that belongs to another ledger or basis; invalid ones cover
// an unsupported version or content that does not hold together. Both name the same field.
ProjectError recon_stale(std::string_view message) { return field_error(kReconStaleCode, message, kReconField); }
ProjectError recon_invalid(std::string_view message) { return field_error(kReconInvalidCode, message, kReconField); }

// Surrounding white space is ignored but case is not: " ppe " matches and "PPE" does not.
bool is_balance_sheet_destination(std::string_view purpose) noexcept {
  const std::string_view trimmed = text::trim_white_space(purpose);
  return trimmed == "ppe" || trimmed == "cash-and-bank";
}

// A project without a purpose falls to the movement basis, as does a purpose that is not one of
// the balance-sheet destinations.
ComparisonBasis basis_for_purpose(const std::optional<std::string>& purpose) noexcept {
  return purpose && is_balance_sheet_destination(*purpose) ? ComparisonBasis::OpeningPlusMovement
                                                           : ComparisonBasis::Movement;
}

ProjectError require_project_state(std::string_view name) {
  return field_error("AUDIT_PROJECT_STATE_REQUIRED", "Current project state is missing '" + std::string(name) + "'.",
                     name);
}

// A project without a section scope passes without touching the registry. Otherwise the digest
// worked out from the project must be among those the registry holds.
Result<void, ProjectError> require_native_section_scope(const project::AuditProject& project,
                                                        section_scope::NativeScopeRegistry& registry) {
  if (!project.section_scope) return ok();
  // The callback hands its outcome back through this variable, because the return value of `with`
  // only tells whether the registry could be used.
  std::optional<ProjectError> refusal;
  const bool available = registry.with([&](std::set<std::string>& digests) {
    auto digest = section_scope::check_recorded_section_scope(project);
    if (!digest) {
      refusal = std::move(digest).error();
    } else if (!digests.contains(*digest)) {
      refusal = field_error("AUDIT_SECTION_SCOPE_STALE",
                            "The section scope has no native source authority. Prepare it from the engagement GL and "
                            "reviewed TB source again.",
                            std::string_view("sectionScope"));
    }
  });
  if (!available) return scope_stale(section_scope::kScopeRegistryUnavailable);
  if (refusal) return fail(std::move(*refusal));
  return ok();
}

// Success carries the `literal` flag and is not a yes or no on the reconciliation: no reading
// reference or version 2 gives false, version 3 gives true, and other versions are refused.
Result<bool, ProjectError> require_reconciliation(const StoredTrialBalanceRecon& recon) {
  if (!recon.reading_reference || recon.reading_reference->version == 2) return false;
  if (recon.reading_reference->version == 3) return true;
  return fail(recon_invalid("The shared trial-balance schema or evidence version is unsupported."));
}

// For example, a report saved on the movement basis is stale once the project's purpose is "ppe",
// which needs opening plus movement.
Result<void, ProjectError> check_reconciliation_basis(const project::AuditProject& project, ComparisonBasis basis) {
  if (basis != basis_for_purpose(project.details.purpose)) {
    return fail(recon_stale(
        "The saved reconciliation was made on a different basis from the one this working paper needs (a "
        "balance-sheet paper ties opening balance plus ledger movement to the closing balance; an income or expense "
        "paper ties the movement). Reconcile and save again."));
  }
  return ok();
}

// Both sets must hold codes folded with the same `literal` value as is passed here, since the
// summaries are folded before the lookup.
std::vector<LedgerAccountSummary> drop_set_aside_summaries(std::vector<LedgerAccountSummary> summaries,
                                                           const std::set<std::string>& first,
                                                           const std::set<std::string>& second, bool literal) {
  std::erase_if(summaries, [&](const LedgerAccountSummary& summary) {
    const std::string folded = text::fold_match_text(summary.account_code, literal);
    return first.contains(folded) || second.contains(folded);
  });
  return summaries;
}

Result<void, ProjectError> check_trial_balance_report_complete(const StoredTrialBalanceRecon& recon,
                                                               const std::vector<ImportedRow>& rows,
                                                               const std::vector<std::string>& codes) {
  LEDVIK_TRY(const bool literal, require_reconciliation(recon));
  const TrialBalanceReport& report = recon.report;
  // An empty selection is refused, not taken as trivially complete, and the report must have one
  // account for each code.
  if (codes.empty() || codes.size() != report.accounts.size()) return incomplete();
  if (std::any_of(codes.begin(), codes.end(), [](const std::string& code) { return code.empty(); })) {
    return incomplete();
  }
  // Stored accounts are sorted into comparison lines and two set-aside groups. The groups hold
  // accounts whose outcome cannot be worked out again from stored amounts.
  std::vector<TrialBalanceAccountLine> lines;
  std::set<std::string> ambiguous;
  std::set<std::string> not_stated;
  for (const AccountComparison& account : report.accounts) {
    const std::string folded = text::fold_match_text(account.account_code, literal);
    if (account.outcome == ComparisonOutcome::AmbiguousAccount) {
      // An ambiguous account may carry no amounts, and a report that has one may not claim to
      // reconcile.
      if (report.reconciles || account.trial_balance || account.prior_balance || account.ledger_movement ||
          account.expected_closing || account.difference) {
        return incomplete();
      }
      ambiguous.insert(folded);
      continue;
    }
    if (account.outcome == ComparisonOutcome::CurrentAmountNotStated) {
      // A prior balance is allowed here, unlike for an ambiguous account, because only the current
      // amount is unstated.
      if (report.reconciles || account.trial_balance || account.ledger_movement || account.expected_closing ||
          account.difference) {
        return incomplete();
      }
      not_stated.insert(folded);
      continue;
    }
    // Without a trial-balance amount the account gets no line, and a prior balance standing alone
    // is refused.
    if (!account.trial_balance) {
      if (account.prior_balance) return incomplete();
      continue;
    }
    const auto current = parse_decimal_text(*account.trial_balance);
    if (!current) return incomplete();
    std::optional<Decimal> prior;
    // An opening that was blank and read as nil is passed on as absent even if the report stores
    // "0" for it, so the recomputation starts from the blank again.
    if (!account.opening_blank_read_as_nil && account.prior_balance) {
      prior = parse_decimal_text(*account.prior_balance);
      if (!prior) return incomplete();
    }
    // The stored outcome, movement and difference are not passed on; they have to come out of the
    // recomputation.
    lines.push_back(TrialBalanceAccountLine{account.account_code, account.account_name, *current, prior, false});
  }
  auto summaries = ordered_account_movements(rows);
  if (!summaries) return incomplete();
  const std::vector<std::string>& code_list = codes;
  // Ledger movements of set-aside accounts are dropped to match their missing lines, while the
  // code list stays whole.
  auto recomputed = compare_trial_balance_accounts(
      drop_set_aside_summaries(std::move(summaries).value(), ambiguous, not_stated, literal), lines, code_list,
      report.basis, literal);
  if (!recomputed) return incomplete();
  // The recomputation had neither line nor movement for set-aside accounts, so their stored
  // entries, already checked above, replace the recomputed ones before the reports are compared.
  for (AccountComparison& account : recomputed->accounts) {
    const std::string folded = text::fold_match_text(account.account_code, literal);
    if (!ambiguous.contains(folded) && !not_stated.contains(folded)) continue;
    const auto stored = std::find_if(report.accounts.begin(), report.accounts.end(), [&](const AccountComparison& s) {
      return text::fold_match_text(s.account_code, literal) == folded;
    });
    if (stored != report.accounts.end()) account = *stored;
  }
  if (!trial_balance_reports_equal(*recomputed, report)) return incomplete();
  return ok();
}

Result<void, ProjectError> check_reconciliation_covers_scope(const project::AuditProject& project,
                                                             const StoredTrialBalanceRecon& recon,
                                                             section_scope::NativeScopeRegistry& registry) {
  if (!project.accepted_import) return fail(require_project_state("acceptedImport"));
  // Absent scope codes become an empty list, which the completeness check refuses.
  const std::vector<std::string> saved = recon.scope_account_codes.value_or(std::vector<std::string>{});
  if (project.section_scope) {
    LEDVIK_TRY_VOID(require_native_section_scope(project, registry));
    LEDVIK_TRY(const bool literal, require_reconciliation(recon));
    // The lists are compared as vectors, so order and repeats count as well as the codes
    // themselves.
    if (section_scope::canonical_codes_in_scope(recon.report, project.section_scope->reconciliation_account_codes,
                                                literal) != saved) {
      return scope_stale(
          "The saved comparison does not cover the full approved PPE section. Reconcile and save again.");
    }
  }
  // A reconciliation without a fingerprint is treated like one made from another ledger.
  if (!recon.accepted_import_fingerprint ||
      *recon.accepted_import_fingerprint != project.accepted_import->full_import_fingerprint) {
    return fail(recon_stale("The saved reconciliation does not cover this accepted ledger. Reconcile and save again."));
  }
  // Checked before the recomputation, which uses the report's own basis and so would not notice
  // that the paper needs the other one.
  LEDVIK_TRY_VOID(check_reconciliation_basis(project, recon.report.basis));
  return check_trial_balance_report_complete(recon, project.accepted_import->import.rows.get(), saved);
}

}  // namespace ledvik::sample_planning::trialbalance
