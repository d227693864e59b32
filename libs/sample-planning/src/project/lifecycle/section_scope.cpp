/*
 * Works out which trial balance accounts have no posting in the section's GL rows, and hands out
 * the stored evidence that a section scope depends on. read_tb_only_accounts passes a series of
 * gates, loads the workbook and gives the parsed lines to tb_only_accounts_of, whose list the
 * helpers below it reduce to codes or narrow to a reviewed selection. The refusals made here go
 * through stale, so they share one code and field and differ only in their message. Nothing is
 * kept between calls.
 */
#include "ledvik/sample_planning/project/lifecycle/section_scope.hpp"

#include <algorithm>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/text/match_text.hpp"
#include "ledvik/sample_planning/import/trust/section_slice.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning::project {

namespace {

ValidationIssue stale(std::string_view message) {
  return field_error("AUDIT_SECTION_SCOPE_STALE", message, "sectionScope");
}

// Both sides of a code comparison must pass through this fold, or spellings that differ only in
// outer spaces or letter case would count as different accounts. The result is for matching only;
// returned accounts keep the source's spelling.
std::string fold(std::string_view code) {
  return text::fold_match_text(text::trim_white_space(code), text::MatchFold::Plain);
}

}  // namespace

// Collects the folded codes of all GL rows first, then keeps each trial balance line whose folded
// code is not among them. Line order and repeated lines are preserved, and rows without an account
// code are ignored.
std::vector<TbOnlyScopeAccount> tb_only_accounts_of(const std::vector<trialbalance::TrialBalanceAccountLine>& lines,
                                                    const std::vector<ImportedRow>& gl_rows) {
  std::set<std::string> posted;
  for (const auto& row : gl_rows) {
    if (row.normalized.account_code) posted.insert(fold(*row.normalized.account_code));
  }
  std::vector<TbOnlyScopeAccount> accounts;
  for (const auto& line : lines) {
    if (posted.contains(fold(line.code))) continue;
    TbOnlyScopeAccount a;
    a.account_code = line.code;
    a.account_name = line.name;
    a.closing_balance = line.current.to_normalized_text();
    if (line.prior) a.opening_balance = line.prior->to_normalized_text();
    // With a prior balance, no movement means the two balances are equal, so 100.50 against 100.50
    // is true. Without one, only a zero current balance counts, so 12 with no prior is false.
    a.no_movement = line.prior ? line.current == *line.prior : line.current.signum() == 0;
    accounts.push_back(std::move(a));
  }
  return accounts;
}

Result<std::vector<TbOnlyScopeAccount>, ValidationIssue> read_tb_only_accounts(
    const AuditProject& project, const std::vector<ImportedRow>& gl_rows, std::string_view trial_balance_path,
    const core::Selection& selection, const ReconciliationAuthority& authority) {
  // The route is checked before the path is touched, so a project on another route gets this
  // message even when the file does not exist. The comparison is exact: "PPE" is refused, as is an
  // absent purpose.
  if (!project.details.purpose || *project.details.purpose != "ppe") {
    return fail(stale("TB-only section accounts are supported on the PPE route."));
  }
  if (auto current = check_section_scope_current(gl_rows); !current) return fail(stale(current.error().message));
  auto path = validate_workbook_path(trial_balance_path);
  if (!path) return fail(stale(path.error().message));
  auto sheet = workbook::load_source_workbook(*path, selection.sheet_name);
  if (!sheet) return fail(stale(sheet.error().text()));
  auto reading = trialbalance::read_trial_balance_workbook(
      *sheet, selection, project.engagement.details.financial_year_end.to_iso(), true, true);
  if (!reading) return fail(stale(reading.error()));
  // Here a returned value is the refusal: a note from the authority stops the reading, and no note
  // lets it go on.
  if (auto note = authority.tie_out_basis_note(*reading)) return fail(stale(*note));
  return tb_only_accounts_of(reading->lines, gl_rows);
}

std::vector<std::string> tb_only_account_codes(const std::vector<TbOnlyScopeAccount>& accounts) {
  std::vector<std::string> codes;
  for (const auto& a : accounts) codes.push_back(a.account_code);
  return codes;
}

// Walks the accounts rather than the request, so the result has the source's spelling and order.
// Requested codes that match no account are dropped without an error, and the caller sees this
// only by comparing the lists.
std::vector<std::string> select_reviewed_tb_only_codes(const std::vector<TbOnlyScopeAccount>& accounts,
                                                       std::span<const std::string> requested) {
  const auto wanted = core::canonical_account_codes(requested, text::MatchFold::Plain);
  std::vector<std::string> out;
  for (const auto& a : accounts) {
    if (wanted.contains(fold(a.account_code))) out.push_back(a.account_code);
  }
  return out;
}

// An absent review stays nullopt, which keeps "not reviewed" apart from a review whose code set is
// empty.
std::optional<std::set<std::string>> reviewed_tb_only_code_set(
    const std::optional<section_scope::ReviewedTbOnlyScope>& review) {
  if (!review) return std::nullopt;
  return core::canonical_account_codes(review->review.account_codes, text::MatchFold::Plain);
}

// The pointer refers into the caller's optional, so it is valid only while that optional lives and
// keeps its value. The other require functions below work the same way.
Result<const AcceptedImport*, ValidationIssue> require_section_import(const std::optional<AcceptedImport>& accepted) {
  if (!accepted) return fail(stale("Accept the section GL first."));
  return &*accepted;
}

Result<const engagement::EngagementLedgerRef*, ValidationIssue> require_engagement_ledger(
    const std::optional<engagement::EngagementLedgerRef>& ledger) {
  if (!ledger) return fail(stale("Import the engagement GL first."));
  return &*ledger;
}

std::optional<engagement::EngagementLedgerRef> copy_engagement_ledger_ref(
    const std::optional<engagement::EngagementLedgerRef>& ledger) {
  return ledger;
}

Result<const section_scope::ReviewedTbOnlyScope*, ValidationIssue> require_tb_only_review(
    const std::optional<section_scope::ReviewedTbOnlyScope>& review) {
  if (!review) return fail(stale("Review the TB-only source again before reconciling this unfinished scope."));
  return &*review;
}

}  // namespace ledvik::sample_planning::project
