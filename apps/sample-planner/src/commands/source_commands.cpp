#include "commands/source_commands.hpp"

#include <utility>

#include "commands/source_trial_balance.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/sample_planning/import/advice/layout_proposal.hpp"
#include "ledvik/sample_planning/import/run/file_import.hpp"
#include "ledvik/sample_planning/ledger_reading/ledger_assembly.hpp"
#include "ledvik/sample_planning/ledger_reading/workbook_scan.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"
#include "command_records/result_records.hpp"

namespace ledvik::sample_planner {

namespace {

namespace sp = sample_planning;
using sp::ledger_reading::WorkbookScan;
using sp::ValidationIssue;

// A reply text that could not be written: a text in it was not UTF-8.
CommandError reply_failed(std::string_view code, const std::string& reason) { return audit_error(code, reason); }

// ---- Workbook scan ----------------------------------------------------------------

Result<WorkbookScan, CommandError> run_workbook_scan(const PlannerCommand& command, const std::string& checked) {
  auto scanned = run_worker([&] { return sp::ledger_reading::scan_audit_workbook(checked); });
  if (!scanned) {
    auto stopped = worker_stopped_answer(command.worker, scanned.error());
    return fail(stopped.error());
  }
  if (!*scanned) return fail(audit_error("AUDIT_WORKBOOK_SCAN_FAILED", scanned->error().text()));
  return std::move(*scanned).value();
}

CommandAnswer write_scanned_workbook(const std::string& path, const WorkbookScan& scan) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("path");
  out.text(path);
  out.key("scan");
  records::write_record(out, scan);
  out.end_object();
  auto text = std::move(out).finish();
  if (!text) return fail(reply_failed("AUDIT_WORKBOOK_SCAN_FAILED", text.error()));
  return std::move(text).value();
}

CommandAnswer scan_workbook_at(const PlannerCommand& command, std::string_view path) {
  LEDVIK_TRY(std::string checked, sp::project::validate_workbook_path(path));
  LEDVIK_TRY(WorkbookScan scan, run_workbook_scan(command, checked));
  return write_scanned_workbook(checked, scan);
}

CommandAnswer pick_and_scan(const PlannerCommand& command) {
  platform::OpenDialogOptions options;
  options.title = "Choose Sample Planner source workbook";
  options.filters = {{"Excel workbook", {"xlsx"}}};
  const auto invalid = [] {
    return fail(coded_error("AUDIT_WORKBOOK_PATH_INVALID", "The selected workbook path is invalid."));
  };
  auto chosen = platform::open_dialog(options);
  if (!chosen) return invalid();
  if (!*chosen) return std::string("null");
  const std::vector<std::filesystem::path>& paths = **chosen;
  if (paths.size() != 1 || paths.front().empty()) return invalid();
  return scan_workbook_at(command, paths.front().string());
}

// ---- Layout proposal and import run ---------------------------------------------------

CommandAnswer propose_layout(const PlannerCommand& command, const DecodedArguments& args) {
  LEDVIK_TRY(std::string checked, sp::project::validate_workbook_path(args.text(0)));
  const std::string& sheet_name = args.text(1);
  auto proposed = run_worker([&]() -> Result<sp::LayoutProposal, CommandError> {
    LEDVIK_TRY(sp::workbook::SourceSheet sheet, sp::load_reviewed_sheet(checked, sheet_name));
    return sp::propose_import_layout(sheet);
  });
  if (!proposed) return worker_stopped_answer(command.worker, proposed.error());
  if (!*proposed) return fail(proposed->error());
  auto text = write_layout_suggestion_json(**proposed);
  if (!text) return fail(reply_failed("AUDIT_WORKBOOK_LOAD_FAILED", text.error()));
  return std::move(text).value();
}

CommandAnswer import_from_file(const PlannerCommand& command, DecodedArguments& args) {
  ImportFileRequest request = args.take<ImportFileRequest>(0);
  LEDVIK_TRY(std::string checked, sp::project::validate_workbook_path(request.path));
  sp::FileImportRequest reviewed{std::move(request.expected_workbook_fingerprint),
                                 std::move(request.sheet_name),
                                 request.header_row,
                                 std::move(request.mapping),
                                 std::move(request.conventions),
                                 std::move(request.requirements),
                                 std::move(request.decisions)};
  // The reply holds the whole import: written in the worker, straight from the
  // compact writer, and fingerprinted from those bytes.
  auto run = run_worker([&]() -> Result<std::string, CommandError> {
    LEDVIK_TRY(sp::ImportResult import, sp::import_reviewed_sheet(checked, reviewed));
    return sp::write_import_run_json(import);
  });
  if (!run) return worker_stopped_answer(command.worker, run.error());
  return text_answer(std::move(*run));
}

// ---- Account summary ----------------------------------------------------------------

CommandAnswer summarise_accounts(const DecodedArguments& args) {
  const auto& project = args.get<sp::project::AuditProject>(0);
  if (!project.accepted_import) {
    return fail(coded_error("AUDIT_IMPORT_NOT_ACCEPTED", "Accept an import before scoping the population to its accounts."));
  }
  auto movements = sp::trialbalance::ordered_account_movements(project.accepted_import->import.rows.get());
  if (!movements) return fail(audit_error("AUDIT_IMPORT_FAILED", movements.error()));
  std::vector<sp::ImportAccountSummary> summaries;
  summaries.reserve(movements->size());
  for (auto& m : *movements) {
    summaries.push_back({std::move(m.account_code), std::move(m.account_name), m.row_count, std::move(m.debit_total),
                         std::move(m.credit_total), std::move(m.net_movement), std::move(m.absolute_monetary_value)});
  }
  std::string text;
  if (auto written = sp::serialize_account_summary(text, summaries); !written) {
    return fail(reply_failed("AUDIT_IMPORT_FAILED", written.error()));
  }
  return text;
}

// ---- Ledger confirmation ---------------------------------------------------------------

CommandAnswer confirm_ledger(const PlannerCommand& command, DecodedArguments& args) {
  std::vector<sp::ImportResult> sources = args.take<std::vector<sp::ImportResult>>(0);
  const auto mode = args.get<AppendMode>(1) == AppendMode::ContinuationSheets
                        ? sp::ledger_reading::AppendMode::ContinuationSheets
                        : sp::ledger_reading::AppendMode::ConsecutivePeriods;
  auto assembled = run_worker([sources = std::move(sources), mode]() -> Result<std::string, CommandError> {
    auto ledger = sp::ledger_reading::assemble_ledger(sources, mode);
    // The assembly's refusal is its code and sentence as they stand.
    if (!ledger) {
      ValidationIssue refusal = std::move(ledger).error();
      return fail(CommandError{std::move(refusal.code), std::move(refusal.message)});
    }
    auto text = sp::ledger_reading::write_confirmed_ledger_json(*ledger);
    if (!text) return fail(reply_failed("AUDIT_LEDGER_ASSEMBLY_FAILED", text.error()));
    return std::move(text).value();
  });
  if (!assembled) return worker_stopped_answer(command.worker, assembled.error());
  return text_answer(std::move(*assembled));
}

}  // namespace

std::optional<CommandAnswer> run_source_command(const PlannerCommand& command, DecodedArguments& args) {
  const std::string_view name = command.name;
  if (name == "scan_audit_workbook_path") return scan_workbook_at(command, args.text(0));
  if (name == "pick_and_scan_audit_workbook") return pick_and_scan(command);
  if (name == "propose_audit_layout") return propose_layout(command, args);
  if (name == "run_audit_import_from_file") return import_from_file(command, args);
  if (name == "summarise_audit_import_accounts") return summarise_accounts(args);
  if (name == "confirm_audit_ledger") return confirm_ledger(command, args);
  if (name == "pick_and_reconcile_trial_balance") return reconcile_trial_balance(command, args);
  if (name == "retry_shared_trial_balance") return retry_shared_trial_balance(args);
  return std::nullopt;
}

}  // namespace ledvik::sample_planner
