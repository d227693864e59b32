#pragma once
// Proving that an accepted trial-balance reading still is the project's saved
// reconciliation: the packet checks out, every identity member matches the
// project and the saved record, the section scope still stands, and the
// comparison rebuilt from the reading's own lines against the current
// accepted ledger equals the saved report exactly.
//
//   LEDVIK_TRY_VOID(verify_saved_reconciliation(project, *project.trial_balance_reconciliation, packet));
//
// The line preparations for a section's tie-out basis are shared with the
// recording of a reconciliation: they give a plain message that each caller
// wraps in its own code. Nothing here changes anything.

#include <span>
#include <string>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"

namespace ledvik::sample_planning::trialbalance {

// The first refusal, or nothing when the reading reproduces the saved
// reconciliation of the project.
[[nodiscard]] Result<void, ProjectError> verify_saved_reconciliation(const project::AuditProject& project,
                                                                     const StoredTrialBalanceRecon& recon,
                                                                     const core::TrialBalanceV2Packet& packet);

// The reading's lines as trial-balance lines (closing as current, opening as
// prior); an amount that does not read exactly is refused.
[[nodiscard]] Result<std::vector<TrialBalanceAccountLine>, ProjectError> comparison_lines_from_reading(
    const std::vector<core::SharedTrialBalanceLine>& lines);

// The lines a section on `basis` compares: unchanged, or the movement derived
// from closing and opening; else the message why the measures cannot serve.
[[nodiscard]] Result<std::vector<TrialBalanceAccountLine>> tie_out_lines_for_basis(
    std::vector<TrialBalanceAccountLine> lines, const core::SelectedEvidence& evidence, ComparisonBasis basis);

// Each line's current less its prior; duplicate codes (literal fold), a
// missing prior or a difference out of range are refused.
[[nodiscard]] Result<std::vector<TrialBalanceAccountLine>> derive_movement_lines(
    std::vector<TrialBalanceAccountLine> lines);

// The scope's eligible sampling codes must still be the given codes.
[[nodiscard]] Result<void, ProjectError> verify_ppe_accounts_unchanged(const section_scope::SectionAccountScope& scope,
                                                                       const std::vector<std::string>& codes);

// A TB-only review must have been made on this evidence's selection, and its
// codes must all still be read from the source.
[[nodiscard]] Result<void, ProjectError> check_tb_only_review_current(const section_scope::SectionAccountScope& scope,
                                                                      const core::SelectedEvidence& evidence,
                                                                      const std::vector<std::string>& line_codes);

// The lines' account codes, in line order.
[[nodiscard]] std::vector<std::string> account_codes_of_lines(const std::vector<core::SharedTrialBalanceLine>& lines);

}  // namespace ledvik::sample_planning::trialbalance
