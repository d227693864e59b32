/*
 * Builds a trial balance preview from a workbook and ties it to the project state it was made for.
 * The longer bind overload checks the project, has the figures built from the chosen sheet, then
 * calls the shorter one, which hashes the section context together with the figures into a token.
 * The token is the key of the stored entry and is also placed on the returned result. Figures are
 * stored without a token, and the comparison of previews relies on that.
 */
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"

#include <utility>

#include "ledvik/core/account_codes/canonical_account_codes.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "ledvik/sample_planning/trialbalance/reading_reproduction.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planning::native_trial_balance {

Result<TrialBalanceResult> read_trial_balance_result(const json::Value& value) {
  return records::read_record_from_value<TrialBalanceResult>(value);
}

json::Value trial_balance_result_to_value(const TrialBalanceResult& result) { return records::record_to_value(result); }

// Every key is written whether or not its value exists, with null for a missing scope or purpose.
// The text of this object goes into the token, so adding, renaming or dropping a key changes the
// tokens.
Result<json::Value, ProjectError> section_context(const project::AuditProject& project) {
  if (!project.accepted_import) return fail(trialbalance::recon_stale("Accept the ledger first."));
  json::Object context;
  context.emplace("accountId", json::Value(project.engagement.account_id));
  context.emplace("client", json::Value(project.engagement.details.entity_name));
  context.emplace("engagementId", json::Value(project.engagement.engagement_id));
  // The fingerprint stands in for the ledger rows, so a ledger with another fingerprint gives
  // another context.
  context.emplace("ledger", json::Value(project.accepted_import->full_import_fingerprint));
  // Codes are put in canonical form before they are hashed. A project with no population
  // definition gets null, which stays distinct from an empty list.
  if (project.population_definition) {
    json::Array scope;
    for (const std::string& code :
         core::canonical_account_codes(project.population_definition->account_codes, text::MatchFold::Plain)) {
      scope.emplace_back(code);
    }
    context.emplace("populationScope", json::Value(std::move(scope)));
  } else {
    context.emplace("populationScope", json::Value(nullptr));
  }
  context.emplace("projectId", json::Value(project.project_id));
  context.emplace("purpose", project.details.purpose ? json::Value(*project.details.purpose) : json::Value(nullptr));
  context.emplace("sectionScope", section_scope::section_account_scope_to_value(project.section_scope));
  context.emplace("yearEnd", json::Value(project.engagement.details.financial_year_end.to_iso()));
  return json::Value(std::move(context));
}

// Clears the token on a copy, so binding a result that already carries one hashes the same figures
// as before.
TrialBalanceResult preview_figures(const TrialBalanceResult& result) {
  TrialBalanceResult figures = result;
  figures.acceptance_token.reset();
  return figures;
}

// Stored figures that carry a token never match. A token on the other argument is ignored, so a
// bound result can be compared directly with its stored figures.
bool preview_figures_equal(const TrialBalanceResult& stored, const TrialBalanceResult& figures) {
  if (stored.acceptance_token) return false;
  return stored.path == figures.path && stored.sheet_name == figures.sheet_name &&
         stored.skipped_rows == figures.skipped_rows &&
         trialbalance::trial_balance_reports_equal(stored.report, figures.report) &&
         stored.tb_only_accounts == figures.tb_only_accounts && stored.measure_evidence == figures.measure_evidence &&
         stored.period_info == figures.period_info;
}

// One store serves the whole process; it is created on first use.
PreviewStore& native_preview_store() {
  static PreviewStore store;
  return store;
}

namespace {

// SHA-256 of "[", the context's compact text, ",", the figures' compact text
// in the result's own member order without TB-only accounts, and "]".
std::optional<std::string> acceptance_token(const json::Value& context, const TrialBalanceResult& figures) {
  TrialBalanceResult hashed = figures;
  // Two results that differ just in their TB-only accounts share a token, although
  // preview_figures_equal tells them apart. The clearing is done on a copy, so the stored figures
  // keep these accounts.
  hashed.tb_only_accounts.reset();
  auto context_text = json::to_compact_text(context);
  auto figures_text = records::to_compact_text(hashed);
  if (!context_text || !figures_text) return std::nullopt;
  // The pieces form a JSON array of two items: a context {"a":1} and figures {"b":2} are hashed as
  // [{"a":1},{"b":2}]. Any change to this layout changes the tokens.
  auto digest = core::source_sha256_hex("[" + *context_text + "," + *figures_text + "]");
  if (!digest) return std::nullopt;
  return std::move(digest).value();
}

}  // namespace

// Leaves at most one live preview for a project and account. The result receives its token last,
// so on failure it is left as it was passed in.
Result<void, ProjectError> bind_trial_balance_preview(const project::AuditProject& project,
                                                      TrialBalanceResult& result, PreviewStore& store) {
  LEDVIK_TRY(json::Value context, section_context(project));
  TrialBalanceResult figures = preview_figures(result);
  std::optional<std::string> bound = acceptance_token(context, figures);
  if (!bound) return fail(trialbalance::recon_stale("The preview could not be bound."));
  std::string token = std::move(*bound);
  const bool available = store.with([&](std::map<std::string, PreviewEntry>& entries) {
    // Earlier previews of the same project and account go first, so their tokens stop being found.
    // Removal and insertion share one callback, and other accounts' entries are untouched.
    std::erase_if(entries, [&](const auto& entry) {
      return entry.second.project_id == project.project_id &&
             entry.second.account_id == project.engagement.account_id;
    });
    entries.insert_or_assign(token, PreviewEntry{project.project_id, project.engagement.account_id, figures, context});
  });
  if (!available) return fail(trialbalance::recon_stale("Native preview is unavailable."));
  result.acceptance_token = std::move(token);
  return ok();
}

// Works without the project or the store, and leaves the token and the TB-only accounts unset. A
// workbook that cannot be loaded has its own error code; failures in reading, choosing lines or
// comparing share the measure code.
Result<TrialBalanceResult, ProjectError> build_trial_balance_preview(
    const std::string& checked_path, std::string_view year_end,
    const std::vector<trialbalance::LedgerAccountSummary>& movements,
    const std::optional<std::vector<std::string>>& account_codes, const core::Selection& selection,
    bool balance_sheet) {
  const auto measure_invalid = [](std::string message) {
    return fail(field_error("AUDIT_TRIAL_BALANCE_MEASURE_INVALID", message));
  };
  auto sheet = workbook::load_source_workbook(checked_path, selection.sheet_name);
  if (!sheet) return fail(field_error("AUDIT_TRIAL_BALANCE_LOAD_FAILED", sheet.error().text()));
  auto reading = trialbalance::read_trial_balance_workbook(*sheet, selection, year_end, true, true);
  if (!reading) return measure_invalid(std::move(reading).error());
  // The same basis must go to both the line selection and the comparison, or the two sides would
  // be measured differently.
  const trialbalance::ComparisonBasis basis =
      balance_sheet ? trialbalance::ComparisonBasis::OpeningPlusMovement : trialbalance::ComparisonBasis::Movement;
  auto lines = trialbalance::tie_out_lines_for_basis(reading->lines, reading->measure_evidence, basis);
  if (!lines) return measure_invalid(std::move(lines).error());
  std::vector<std::string> codes;
  // An absent list and an empty one mean the same: compare every account that has movements.
  // Movements for 1000 and 2000 with no codes given yield the list 1000, 2000.
  if (account_codes && !account_codes->empty()) {
    codes = *account_codes;
  } else {
    codes.reserve(movements.size());
    for (const auto& movement : movements) codes.push_back(movement.account_code);
  }
  auto report = trialbalance::compare_trial_balance_accounts(movements, *lines, codes, basis, true);
  if (!report) return measure_invalid(std::move(report).error());
  TrialBalanceResult result;
  result.path = checked_path;
  result.sheet_name = sheet->sheet_name;
  // The reading is moved from only now, because the line selection above still needed its lines
  // and measure evidence.
  result.skipped_rows = std::move(reading->skipped_rows);
  result.report = std::move(report).value();
  result.period_info = std::move(reading->period_info);
  result.measure_evidence = std::move(reading->measure_evidence);
  return result;
}

// The project checks come before the workbook is touched, so a project that fails them is reported
// whatever the path or selection.
Result<TrialBalanceResult, ProjectError> bind_trial_balance_preview(
    const project::AuditProject& project, std::string_view path, const core::Selection& selection,
    const std::optional<std::vector<std::string>>& account_codes, const ProjectValidator& validate,
    PreviewStore& store) {
  if (validate) {
    std::vector<ValidationIssue> issues = validate(project);
    if (!issues.empty()) return fail(std::move(issues.front()));
  }
  LEDVIK_TRY_VOID(trialbalance::require_native_section_scope(project));
  // The next step dereferences the accepted import to get at its rows.
  if (!project.accepted_import) return fail(trialbalance::recon_stale("Accept the ledger first."));
  auto movements = trialbalance::ordered_account_movements(project.accepted_import->import.rows.get());
  if (!movements) return fail(field_error("AUDIT_TRIAL_BALANCE_MEASURE_INVALID", movements.error()));
  // The checked path, not the caller's text, is what gets opened and recorded in the result.
  auto checked = project::validate_workbook_path(path);
  if (!checked) return fail(field_error(checked.error().code, checked.error().message));
  // A project with no purpose is compared on movement alone.
  const bool balance_sheet =
      project.details.purpose && trialbalance::is_balance_sheet_destination(*project.details.purpose);
  LEDVIK_TRY(TrialBalanceResult result,
             build_trial_balance_preview(*checked, project.engagement.details.financial_year_end.to_iso(),
                                         *movements, account_codes, selection, balance_sheet));
  // If binding fails, the finished figures are discarded, so a returned preview carries a token.
  LEDVIK_TRY_VOID(bind_trial_balance_preview(project, result, store));
  return result;
}

}  // namespace ledvik::sample_planning::native_trial_balance
