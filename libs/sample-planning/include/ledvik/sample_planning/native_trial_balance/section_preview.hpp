#pragma once
// A project section's trial-balance preview read afresh from the workbook and
// bound in this process, so that recording it can prove nothing moved.
//
//   LEDVIK_TRY(TrialBalanceResult preview,
//              bind_trial_balance_preview(project, path, selection, codes, validate));
//   ... record_reconciliation(project, preview, actor, now, validate)
//
// The workbook is opened at the selection's sheet, its trial balance read
// with the confirmed measures at the project's year end (a balance-sheet
// paper, "ppe" or "cash-and-bank", ties opening plus movement to closing;
// every other paper the movement), and compared with the accepted import's
// account movements: the given codes when there are some, else every code of
// the movements in their order. Nothing is written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"

namespace ledvik::sample_planning::native_trial_balance {

// The unbound comparison over a checked path. Refusals:
// AUDIT_TRIAL_BALANCE_LOAD_FAILED with the workbook's text,
// AUDIT_TRIAL_BALANCE_MEASURE_INVALID with the reading's, neither with a field.
[[nodiscard]] Result<TrialBalanceResult, ProjectError> build_trial_balance_preview(
    std::string_view checked_path, std::string_view year_end,
    const std::vector<trialbalance::LedgerAccountSummary>& movements,
    const std::optional<std::vector<std::string>>& account_codes, const core::Selection& selection, bool balance_sheet);

// The project's first document issue; a recorded section scope that is no
// longer natively prepared (AUDIT_SECTION_SCOPE_STALE); no accepted import
// (AUDIT_TRIAL_BALANCE_RECON_STALE "Accept the ledger first."); the path
// check's code and message; then the preview, built and bound.
[[nodiscard]] Result<TrialBalanceResult, ProjectError> bind_trial_balance_preview(
    const project::AuditProject& project, std::string_view workbook_path, const core::Selection& selection,
    const std::optional<std::vector<std::string>>& account_codes, const ProjectValidator& validate,
    PreviewStore& store = native_preview_store());

}  // namespace ledvik::sample_planning::native_trial_balance
