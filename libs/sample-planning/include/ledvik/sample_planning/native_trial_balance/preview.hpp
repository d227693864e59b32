#pragma once
// A previewed trial-balance comparison bound, inside the running planner, to
// the project section and the figures it was made for, so that recording it
// later can prove that neither changed.
//
//   LEDVIK_TRY(TrialBalanceResult result, bind_trial_balance_preview(project, path, selection, codes, validate));
//   ... record_reconciliation(project, result, actor, now) checks the binding
//
// The comparison itself (`build_trial_balance_preview`) opens the workbook at
// the selection's sheet (AUDIT_TRIAL_BALANCE_LOAD_FAILED), reads the trial
// balance under the confirmed measures and prepares its lines for the
// section's tie-out basis (AUDIT_TRIAL_BALANCE_MEASURE_INVALID), then compares
// the given account codes, or without any every code the ledger moves, in the
// ledger's order.
//
// The section context is a JSON object of nine members (accountId, client,
// engagementId, ledger, populationScope, projectId, purpose, sectionScope,
// yearEnd); the preview figures are the comparison result without its
// acceptance token. The preview store is process-wide and never written to
// disk: a preview made in another run is unknown.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/native_trial_balance/guarded_state.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"
#include "ledvik/sample_planning/trialbalance/report_records.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"

namespace ledvik::sample_planning::trialbalance {

constexpr auto record_schema(records::For<TrialBalancePeriodInfo>) {
  namespace r = records;
  using P = TrialBalancePeriodInfo;
  // The three dates the source may not give are written as null and may be
  // left off the end of the array form.
  return r::positional_schema<P>(
      "struct TrialBalancePeriodInfo", r::Unknown::Ignore,
      r::required("currentYearEnd", &P::current_year_end, r::text),
      r::required("priorYearEnd", &P::prior_year_end, r::text),
      r::optional("sourceReportingDate", &P::source_reporting_date, r::text, r::Absent::WriteNull).may_be_left_off(true),
      r::optional("currentColumnDate", &P::current_column_date, r::text, r::Absent::WriteNull).may_be_left_off(true),
      r::optional("priorColumnDate", &P::prior_column_date, r::text, r::Absent::WriteNull).may_be_left_off(true));
}

}  // namespace ledvik::sample_planning::trialbalance

namespace ledvik::sample_planning::native_trial_balance {

// ---- The comparison result ----------------------------------------------------------

// A trial-balance account the section reviewed as having no postings.
struct TbOnlyScopeAccount {
  std::string account_code;
  std::optional<std::string> account_name;
  std::optional<std::string> opening_balance;  // decimal text
  std::string closing_balance;                 // decimal text
  bool no_movement = false;
  friend bool operator==(const TbOnlyScopeAccount&, const TbOnlyScopeAccount&) = default;
};

// What the reconcile command answers and the recording command takes back.
struct TrialBalanceResult {
  std::string path;
  std::string sheet_name;
  std::vector<std::uint32_t> skipped_rows;
  trialbalance::TrialBalanceReport report;
  std::optional<trialbalance::TrialBalancePeriodInfo> period_info;
  std::optional<core::SelectedEvidence> measure_evidence;
  std::optional<std::string> acceptance_token;
  std::optional<std::vector<TbOnlyScopeAccount>> tb_only_accounts;
  friend bool operator==(const TrialBalanceResult&, const TrialBalanceResult&) = default;
};

constexpr auto record_schema(records::For<TbOnlyScopeAccount>) {
  namespace r = records;
  using A = TbOnlyScopeAccount;
  // Amounts are decimal texts, never JSON numbers; the array form holds all five.
  return r::positional_schema<A>(
      "struct TbOnlyScopeAccount", r::Unknown::Ignore, r::required("accountCode", &A::account_code, r::text),
      r::optional("accountName", &A::account_name, r::text, r::Absent::WriteNull).may_be_left_off(false),
      r::required("closingBalance", &A::closing_balance, r::text),
      r::optional("openingBalance", &A::opening_balance, r::text, r::Absent::WriteNull).may_be_left_off(false),
      r::required("noMovement", &A::no_movement, r::boolean));
}

constexpr auto record_schema(records::For<TrialBalanceResult>) {
  namespace r = records;
  using T = TrialBalanceResult;
  // Absent optional members are left out. The array form holds the first
  // seven (the first three may be null); periodInfo may be left off.
  return r::positional_schema<T>(
      "struct TrialBalanceResult", r::Unknown::Ignore,
      r::optional("acceptanceToken", &T::acceptance_token, r::text, r::Absent::Omit),
      r::optional("tbOnlyAccounts", &T::tb_only_accounts, r::list(r::record<TbOnlyScopeAccount>), r::Absent::Omit),
      r::optional("measureEvidence", &T::measure_evidence, r::record<core::SelectedEvidence>, r::Absent::Omit),
      r::required("path", &T::path, r::text), r::required("sheetName", &T::sheet_name, r::text),
      r::required("skippedRows", &T::skipped_rows, r::list(r::u32)),
      r::required("report", &T::report, r::record<trialbalance::TrialBalanceReport>),
      r::optional("periodInfo", &T::period_info, r::record<trialbalance::TrialBalancePeriodInfo>, r::Absent::Omit));
}

// The command argument `result` (unknown members dropped, a repeated key refused).
[[nodiscard]] Result<TrialBalanceResult> read_trial_balance_result(const json::Value& value);
[[nodiscard]] json::Value trial_balance_result_to_value(const TrialBalanceResult& result);

// ---- Context and figures ------------------------------------------------------------

// AUDIT_TRIAL_BALANCE_RECON_STALE "Accept the ledger first." without an accepted import.
[[nodiscard]] Result<json::Value, ProjectError> section_context(const project::AuditProject& project);

// The result without its acceptance token.
[[nodiscard]] TrialBalanceResult preview_figures(const TrialBalanceResult& result);

// Equal paths, sheets, skipped rows, reports, TB-only accounts, evidence and
// period; stored figures that carry a token never match.
[[nodiscard]] bool preview_figures_equal(const TrialBalanceResult& stored, const TrialBalanceResult& figures);

// ---- The preview store --------------------------------------------------------------

struct PreviewEntry {
  std::string project_id;
  std::string account_id;
  TrialBalanceResult figures;
  json::Value context;
};

using PreviewStore = GuardedState<std::map<std::string, PreviewEntry>>;

[[nodiscard]] PreviewStore& native_preview_store();

// Binds the previewed result to the project: drops the section's earlier
// previews, stores this one under a token and sets the result's acceptance
// token. The token is the SHA-256 of "[", the context's compact text, ",",
// the result's compact text in its own member order without its token and
// TB-only accounts, and "]"; a text that cannot be written is
// AUDIT_TRIAL_BALANCE_RECON_STALE "The preview could not be bound.".
[[nodiscard]] Result<void, ProjectError> bind_trial_balance_preview(const project::AuditProject& project,
                                                                    TrialBalanceResult& result,
                                                                    PreviewStore& store = native_preview_store());

// ---- Reading and comparing ------------------------------------------------------------

// The unbound comparison (no acceptance token, no TB-only accounts) of the
// trial balance at an already checked path with the ledger's movements;
// `balance_sheet` ties out on opening balance plus movement.
[[nodiscard]] Result<TrialBalanceResult, ProjectError> build_trial_balance_preview(
    const std::string& checked_path, std::string_view year_end,
    const std::vector<trialbalance::LedgerAccountSummary>& movements,
    const std::optional<std::vector<std::string>>& account_codes, const core::Selection& selection,
    bool balance_sheet);

// A section's reconciliation, bound: the project's first validation issue,
// its native section scope, its accepted import, the path check (its own
// code and message), the comparison on the purpose's basis, then the binding
// above.
[[nodiscard]] Result<TrialBalanceResult, ProjectError> bind_trial_balance_preview(
    const project::AuditProject& project, std::string_view path, const core::Selection& selection,
    const std::optional<std::vector<std::string>>& account_codes, const ProjectValidator& validate,
    PreviewStore& store = native_preview_store());

}  // namespace ledvik::sample_planning::native_trial_balance
