#pragma once
// The project side of a PPE section's scope: the trial-balance accounts the
// engagement GL has no postings for, the reviewer's choice among them, and
// the small checks the section-scoping command runs in order.
//
//   LEDVIK_TRY(auto accounts, read_tb_only_accounts(project, gl.rows, tb_path, selection));
//   tb_only_account_codes(accounts);   // as the trial balance states them
//
// Refusals are AUDIT_SECTION_SCOPE_STALE on `sectionScope`; a message of the
// path check, the workbook reader or the trial-balance reader passes through
// under that code. Recording and revoking a scope are in operations.hpp.

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/project/lifecycle/gates.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"

namespace ledvik::sample_planning::project {

// One TB-only account as the source states it; balances normalised
// (100.50 as "100.5"), `openingBalance` null when the source states none.
struct TbOnlyScopeAccount {
  std::string account_code;
  std::optional<std::string> account_name;
  std::string closing_balance;
  std::optional<std::string> opening_balance;
  bool no_movement = false;
  friend bool operator==(const TbOnlyScopeAccount&, const TbOnlyScopeAccount&) = default;
};

constexpr auto record_schema(records::For<TbOnlyScopeAccount>) {
  namespace r = records;
  using A = TbOnlyScopeAccount;
  return r::schema<A>("struct TbOnlyScopeAccount", r::Unknown::Ignore,
                      r::required("accountCode", &A::account_code, r::text),
                      r::optional("accountName", &A::account_name, r::text, r::Absent::WriteNull),
                      r::required("closingBalance", &A::closing_balance, r::text),
                      r::optional("openingBalance", &A::opening_balance, r::text, r::Absent::WriteNull),
                      r::required("noMovement", &A::no_movement, r::boolean));
}

[[nodiscard]] Result<std::vector<TbOnlyScopeAccount>, ValidationIssue> read_tb_only_accounts(
    const AuditProject& project, const std::vector<ImportedRow>& gl_rows, std::string_view trial_balance_path,
    const core::Selection& selection, const ReconciliationAuthority& authority = reconciliation_authority());

// The reading's accounts whose folded code no GL row carries, in TB order.
[[nodiscard]] std::vector<TbOnlyScopeAccount> tb_only_accounts_of(
    const std::vector<trialbalance::TrialBalanceAccountLine>& lines, const std::vector<ImportedRow>& gl_rows);

[[nodiscard]] std::vector<std::string> tb_only_account_codes(const std::vector<TbOnlyScopeAccount>& accounts);

// The source code of every account whose folded code is among the canonical
// requested codes, in source order.
[[nodiscard]] std::vector<std::string> select_reviewed_tb_only_codes(const std::vector<TbOnlyScopeAccount>& accounts,
                                                                     std::span<const std::string> requested);

[[nodiscard]] std::optional<std::set<std::string>> reviewed_tb_only_code_set(
    const std::optional<section_scope::ReviewedTbOnlyScope>& review);

[[nodiscard]] Result<const AcceptedImport*, ValidationIssue> require_section_import(
    const std::optional<AcceptedImport>& accepted);
[[nodiscard]] Result<const engagement::EngagementLedgerRef*, ValidationIssue> require_engagement_ledger(
    const std::optional<engagement::EngagementLedgerRef>& ledger);
[[nodiscard]] std::optional<engagement::EngagementLedgerRef> copy_engagement_ledger_ref(
    const std::optional<engagement::EngagementLedgerRef>& ledger);
[[nodiscard]] Result<const section_scope::ReviewedTbOnlyScope*, ValidationIssue> require_tb_only_review(
    const std::optional<section_scope::ReviewedTbOnlyScope>& review);

}  // namespace ledvik::sample_planning::project
