#pragma once
// Whether a project's saved trial-balance reconciliation still belongs to the
// project as it is now: made on the current accepted ledger, for the whole
// approved section, on the basis its working paper needs, complete, and
// reproducing from its own trial-balance figures and the current ledger.
//
//   LEDVIK_TRY_VOID(check_reconciliation_covers_scope(project, *project.trial_balance_reconciliation));
//
// Each check returns the first refusal it meets; none changes anything. The
// refusals are AUDIT_TRIAL_BALANCE_RECON_INVALID or _RECON_STALE on
// `trialBalanceReconciliation`, AUDIT_SECTION_SCOPE_STALE on `sectionScope`
// and AUDIT_PROJECT_STATE_REQUIRED on the missing member.

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

namespace ledvik::sample_planning::trialbalance {

inline constexpr std::string_view kReconStaleCode = "AUDIT_TRIAL_BALANCE_RECON_STALE";
inline constexpr std::string_view kReconInvalidCode = "AUDIT_TRIAL_BALANCE_RECON_INVALID";
inline constexpr std::string_view kReconField = "trialBalanceReconciliation";

// AUDIT_TRIAL_BALANCE_RECON_STALE / _RECON_INVALID on trialBalanceReconciliation.
[[nodiscard]] ProjectError recon_stale(std::string_view message);
[[nodiscard]] ProjectError recon_invalid(std::string_view message);

// True when the trimmed text is "ppe" or "cash-and-bank": a balance-sheet
// section, tied out on opening balance plus movement.
[[nodiscard]] bool is_balance_sheet_destination(std::string_view purpose) noexcept;
// The basis a section with this purpose (or none) is reconciled on.
[[nodiscard]] ComparisonBasis basis_for_purpose(const std::optional<std::string>& purpose) noexcept;

// "Current project state is missing '{name}'." on the member `name`.
[[nodiscard]] ProjectError require_project_state(std::string_view name);

// A project with a section scope must have had its digest recorded by this
// process.
[[nodiscard]] Result<void, ProjectError> require_native_section_scope(
    const project::AuditProject& project,
    section_scope::NativeScopeRegistry& registry = section_scope::native_scope_registry());

// The code-identity flag of the reconciliation's reading: clear without a
// reference or for version 2, set for version 3.
[[nodiscard]] Result<bool, ProjectError> require_reconciliation(const StoredTrialBalanceRecon& recon);

[[nodiscard]] Result<void, ProjectError> check_reconciliation_basis(const project::AuditProject& project,
                                                                    ComparisonBasis basis);

// The stored report rebuilt from its own trial-balance figures and the rows,
// for these codes, must come out identical.
[[nodiscard]] Result<void, ProjectError> check_trial_balance_report_complete(const StoredTrialBalanceRecon& recon,
                                                                             const std::vector<ImportedRow>& rows,
                                                                             const std::vector<std::string>& codes);

[[nodiscard]] Result<void, ProjectError> check_reconciliation_covers_scope(
    const project::AuditProject& project, const StoredTrialBalanceRecon& recon,
    section_scope::NativeScopeRegistry& registry = section_scope::native_scope_registry());

// Every member equal, texts byte for byte.
[[nodiscard]] inline bool trial_balance_reports_equal(const TrialBalanceReport& a, const TrialBalanceReport& b) {
  return trial_balance_report_equals(a, b);
}

// The summaries whose folded code is in neither set.
[[nodiscard]] std::vector<LedgerAccountSummary> drop_set_aside_summaries(std::vector<LedgerAccountSummary> summaries,
                                                                         const std::set<std::string>& first,
                                                                         const std::set<std::string>& second,
                                                                         bool literal);

}  // namespace ledvik::sample_planning::trialbalance
