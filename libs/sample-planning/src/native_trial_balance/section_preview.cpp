/*
 * Turns a workbook on disk into a trial balance result and binds it to a project. The project, its
 * section scope, its accepted ledger and the path are checked first; then the sheet is read, its
 * lines are fitted to the comparison basis and compared with the ledger movements. The first
 * failing step ends the run with its error. The preview store is used only in the last step, so
 * earlier failures leave it as it was.
 */
#include "ledvik/sample_planning/native_trial_balance/section_preview.hpp"

#include <utility>

#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "ledvik/sample_planning/trialbalance/reading_reproduction.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning::native_trial_balance {

namespace {

Failure<ProjectError> measure_invalid(std::string message) {
  return fail(field_error("AUDIT_TRIAL_BALANCE_MEASURE_INVALID", message));
}

}  // namespace

Result<TrialBalanceResult, ProjectError> build_trial_balance_preview(
    std::string_view checked_path, std::string_view year_end,
    const std::vector<trialbalance::LedgerAccountSummary>& movements,
    const std::optional<std::vector<std::string>>& account_codes, const core::Selection& selection, bool balance_sheet) {
  auto sheet = workbook::load_source_workbook(std::string(checked_path), selection.sheet_name);
  if (!sheet) return fail(field_error("AUDIT_TRIAL_BALANCE_LOAD_FAILED", sheet.error().text()));
  auto reading = trialbalance::read_trial_balance_workbook(*sheet, selection, year_end, true, true);
  if (!reading) return measure_invalid(std::move(reading).error());
  const auto basis =
      balance_sheet ? trialbalance::ComparisonBasis::OpeningPlusMovement : trialbalance::ComparisonBasis::Movement;
  auto tie_out = trialbalance::tie_out_lines_for_basis(reading->lines, reading->measure_evidence, basis);
  if (!tie_out) return measure_invalid(std::move(tie_out).error());
  std::vector<std::string> codes;
  // An empty list counts the same as none: the comparison then covers each ledger account in the
  // order of movements, so movements for 4000 and 5000 give both codes.
  if (account_codes && !account_codes->empty()) {
    codes = *account_codes;
  } else {
    for (const auto& movement : movements) codes.push_back(movement.account_code);
  }
  auto report = trialbalance::compare_trial_balance_accounts(movements, *tie_out, codes, basis, true);
  if (!report) return measure_invalid(std::move(report).error());
  TrialBalanceResult result;
  result.path = std::string(checked_path);
  // Copied out of the evidence before the evidence is moved from below; the other order would read
  // a moved-from object.
  result.sheet_name = reading->measure_evidence.selection.sheet_name;
  result.skipped_rows = reading->skipped_rows;
  result.report = std::move(*report);
  result.period_info = reading->period_info;
  result.measure_evidence = std::move(reading->measure_evidence);
  return result;
}

Result<TrialBalanceResult, ProjectError> bind_trial_balance_preview(
    const project::AuditProject& project, std::string_view workbook_path, const core::Selection& selection,
    const std::optional<std::vector<std::string>>& account_codes, const ProjectValidator& validate,
    PreviewStore& store) {
  // Only the first issue is reported, even if validation finds several.
  if (auto issues = validate(project); !issues.empty()) return fail(std::move(issues.front()));
  if (project.section_scope) LEDVIK_TRY_VOID(trialbalance::require_native_section_scope(project));
  // Must come before the movements are derived, which dereferences the import.
  if (!project.accepted_import) return fail(trialbalance::recon_stale("Accept the ledger first."));
  auto movements = trialbalance::ordered_account_movements(project.accepted_import->import.rows.get());
  if (!movements) return fail(trialbalance::recon_stale(movements.error()));
  // From here on the validated form of the path is used, both to open the file and as the path
  // kept in the result.
  auto checked = project::validate_workbook_path(workbook_path);
  if (!checked) return fail(field_error(checked.error().code, checked.error().message));
  // A project without a purpose is compared on movement alone.
  const bool balance_sheet =
      project.details.purpose && trialbalance::is_balance_sheet_destination(*project.details.purpose);
  LEDVIK_TRY(TrialBalanceResult result,
             build_trial_balance_preview(*checked, project.engagement.details.financial_year_end.to_iso(),
                                         *movements, account_codes, selection, balance_sheet));
  // Calls the overload that writes the token into result, so it must run before the result is
  // returned.
  LEDVIK_TRY_VOID(bind_trial_balance_preview(project, result, store));
  return result;
}

}  // namespace ledvik::sample_planning::native_trial_balance
