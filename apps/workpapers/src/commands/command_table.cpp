/*
 * Holds the table from which the page's commands are looked up, checked and published. Each row
 * ties a command's entry to a function that tries to read a call's arguments as that command's
 * record. workpapers_commands copies the entries out in row order, and check_arguments goes the
 * other way, from an entry's position back to its row. Both lists are built once on first use and
 * stay unchanged, so entries can be pointed to from running tasks. The page's module is made from
 * the same entries.
 */
#include "commands/command_table.hpp"

#include <vector>

#include "commands/argument_records.hpp"

namespace ledvik::workpapers {

namespace {

using program_kit::NoArguments;
using program_kit::RunsOn;

// At once: answered on the thread that delivered the call. Task: started on
// the runtime, its long work on the blocking pool.
constexpr RunsOn at_once = RunsOn::WindowThread;
constexpr RunsOn task = RunsOn::BlockingPool;

// The five group permissions of the tool commands.
constexpr std::string_view disclosure_group = "allow-disclosure-checklist";
// Also put on the borrowings, capital and cash paper commands, whose names do not begin with
// file_paper.
constexpr std::string_view file_paper_group = "allow-file-paper";
// analyse_gl_entry has no group in the table, although it sits directly before the commands of
// this one.
constexpr std::string_view gl_analyser_group = "allow-gl-analyser";
// Covers inspecting the measures and the two imports; adopt_trial_balance_if_present has no group.
constexpr std::string_view import_trial_balance_group = "allow-import-trial-balance";
// Shared by tool_route and tool_context, which stand far apart in the table.
constexpr std::string_view tool_route_group = "allow-tool-route";

using ArgumentCheck = Result<void, std::string> (*)(const platform::CommandCall&);

// The record that was read is dropped: only success or the refusal text is kept, and a body that
// needs the arguments reads them again. Each record type gives its own function with the same
// signature, so that they fit the one ArgumentCheck pointer type.
template <class Args>
Result<void, std::string> read_as(const platform::CommandCall& call) {
  auto read = program_kit::read_arguments<Args>(call);
  // Only the error's text leaves here; dispatch_command sends it to the page as it stands.
  if (!read) return fail(std::move(read.error().text));
  return ok();
}

// A command's public entry beside the check that stays private to this file. Both are made from
// one record type by row, so they are kept together and not in two lists edited by hand.
struct Row {
  program_kit::CommandEntry entry;
  // A plain function pointer is enough, because a check needs nothing but the call.
  ArgumentCheck check;
};

// One command; `permission` names the group permission that grants it, if any.
template <class Args>
Row row(std::string_view name, RunsOn runs, std::string_view reply, std::string_view permission = {}) {
  // The same Args goes into both halves. The set_papers_root row names PathArguments once, and
  // that one type is used for its entry and for checking its calls, so changing it in the row
  // changes both. A row without a permission passes an empty view on.
  return {program_kit::grouped_command<Args>(name, runs, reply, permission), &read_as<Args>};
}

// Built on the first call and constant afterwards. C++ lets one thread initialise a local static
// while others wait, so the window thread and tasks may arrive here together.
const std::vector<Row>& rows() {
  // A new row needs more than its line here. workpapers_command_count has to rise, the generated
  // page module has to be written again, and a task command needs a branch in dispatch.cpp or in
  // one of the functions asked there, or it is answered as not available. An at_once command needs
  // its branch in dispatch_command, where arguments are not checked.
  static const std::vector<Row> table = {
      row<NoArguments>("statement_kind", at_once, "string"),
      row<NoArguments>("tool_route", task, "string | null", tool_route_group),
      row<NoArguments>("trade_kind", at_once,
                       "{ kind: string | null; client: string | null; yearEnd: string | null }"),
      row<PathArguments>("adopt_audit_sample", task, "unknown"),
      row<ClientYearArguments>("adopt_audit_sample_if_present", task, "unknown"),
      row<ClientYearArguments>("adopt_launcher_client", task, "unknown"),
      row<AdoptTrialBalanceIfPresentArguments>("adopt_trial_balance_if_present", task, "unknown"),
      row<BackupWorkingPaperArguments>("backup_working_paper", task, "unknown"),
      row<ExportArguments>("balance_export", task, "unknown"),
      row<EngagementArguments>("create_engagement", task, "unknown"),
      row<ExportProcedureLibraryArguments>("export_procedure_library", task, "unknown"),
      row<ExportRevenueWorkingPaperArguments>("export_revenue_working_paper", task, "unknown"),
      row<PathArguments>("import_sample_template", task, "unknown"),
      row<ImportSelectedTrialBalanceArguments>("import_selected_trial_balance", task, "unknown", import_trial_balance_group),
      row<ImportTrialBalanceArguments>("import_trial_balance", task, "unknown", import_trial_balance_group),
      row<InspectTrialBalanceMeasuresArguments>("inspect_trial_balance_measures", task, "unknown", import_trial_balance_group),
      row<InstallProcedureLibraryArguments>("install_procedure_library", task, "unknown"),
      row<NoArguments>("launcher_client_changed", task, "unknown"),
      row<NoArguments>("list_engagements", task, "unknown"),
      row<ClientYearArguments>("load_paper", task, "unknown"),
      row<NoArguments>("load_preparer", task, "unknown"),
      row<NewPaperArguments>("new_paper", task, "unknown"),
      row<PathArguments>("open_engagement", task, "unknown"),
      row<ClientYearArguments>("open_engagement_by_client", task, "unknown"),
      row<ClientYearArguments>("paper_recovery_status", task, "unknown"),
      row<NoArguments>("papers_root_status", task, "unknown"),
      row<PlanProcedureUpdateArguments>("plan_procedure_update", task, "unknown"),
      row<LibrarySourceArguments>("preview_procedure_library", task, "unknown"),
      row<NoArguments>("procedure_library_status", task, "unknown"),
      row<ClientYearArguments>("read_cleaned_gl_text", task, "unknown"),
      row<ReadPaperGeneralLedgerArguments>("read_paper_general_ledger", task, "unknown"),
      row<ReconcilePopulationToGlArguments>("reconcile_population_to_gl", task, "unknown"),
      row<ClientYearArguments>("restore_paper_from_backup", task, "unknown"),
      row<PathArguments>("reveal_in_folder", task, "unknown"),
      row<NoArguments>("rollback_procedure_library", task, "unknown"),
      row<EngagementArguments>("save_engagement", task, "unknown"),
      row<SavePaperArguments>("save_paper", task, "unknown"),
      row<SavePreparerArguments>("save_preparer", task, "unknown"),
      row<NoArguments>("seeded_procedures", at_once, "unknown"),
      row<PathArguments>("set_papers_root", task, "unknown"),
      row<ClientYearArguments>("start_new_paper_after_damage", task, "unknown"),
      row<PaperKindArguments>("balance_adopt_tb", task, "unknown"),
      row<BalanceContextArguments>("balance_context", task, "unknown"),
      row<PaperKindArguments>("balance_load", task, "unknown"),
      row<PaperKindArguments>("balance_recovery", task, "unknown"),
      row<BalanceRestoreArguments>("balance_restore", task, "unknown"),
      row<PaperSaveArguments>("balance_save", task, "unknown"),
      row<PaperKindArguments>("trade_adopt_tb", task, "unknown"),
      row<TradeCompareArguments>("trade_compare", task, "unknown"),
      row<ExportArguments>("trade_export", task, "unknown"),
      row<TradeImportAgeingArguments>("trade_import_ageing", task, "unknown"),
      row<TradeLoadArguments>("trade_load", task, "unknown"),
      row<PaperKindArguments>("trade_pick_payments", task, "unknown"),
      row<PathArguments>("trade_reveal_folder", task, "unknown"),
      row<TradeSampleArguments>("trade_sample", task, "unknown"),
      row<PaperKindArguments>("trade_recovery", task, "unknown"),
      row<BalanceRestoreArguments>("trade_restore", task, "unknown"),
      row<PaperSaveArguments>("trade_save", task, "unknown"),
      row<NoArguments>("borrowings_handoff_open", task, "unknown", file_paper_group),
      row<PacketArguments>("borrowings_handoff_save", task, "unknown", file_paper_group),
      row<NoArguments>("borrowings_paper_open", task, "unknown", file_paper_group),
      row<PaperArguments>("borrowings_paper_save", task, "unknown", file_paper_group),
      row<NoArguments>("capital_paper_open", task, "unknown", file_paper_group),
      row<PaperArguments>("capital_paper_save", task, "unknown", file_paper_group),
      row<NoArguments>("cash_paper_open", task, "unknown", file_paper_group),
      row<PaperArguments>("cash_paper_save", task, "unknown", file_paper_group),
      row<NoArguments>("file_paper_open", task, "unknown", file_paper_group),
      row<PaperArguments>("file_paper_save", task, "unknown", file_paper_group),
      row<NoArguments>("file_paper_shared_state", task, "unknown", file_paper_group),
      row<PacketArguments>("file_paper_store_bank_activity", task, "unknown", file_paper_group),
      row<PacketArguments>("file_paper_store_bank_recon", task, "unknown", file_paper_group),
      row<PacketArguments>("file_paper_store_trial_balance", task, "unknown", file_paper_group),
      row<NoArguments>("file_paper_trial_balance", task, "unknown", file_paper_group),
      row<AnalyseGlEntryArguments>("analyse_gl_entry", task, "unknown"),
      row<GlAnalyserAccountArguments>("gl_analyser_account", task, "unknown", gl_analyser_group),
      row<ClientYearArguments>("gl_analyser_accounts", task, "unknown", gl_analyser_group),
      row<ClientYearArguments>("gl_analyser_open", task, "unknown", gl_analyser_group),
      row<GlAnalyserPinArguments>("gl_analyser_pin", task, "unknown", gl_analyser_group),
      row<GlAnalyserSearchArguments>("gl_analyser_search", task, "unknown", gl_analyser_group),
      row<GlAnalyserTraceNoteArguments>("gl_analyser_trace_note", task, "unknown", gl_analyser_group),
      row<ClientYearArguments>("gl_analyser_traces", task, "unknown", gl_analyser_group),
      row<GlAnalyserTransactionArguments>("gl_analyser_transaction", task, "unknown", gl_analyser_group),
      row<GlAnalyserUnpinArguments>("gl_analyser_unpin", task, "unknown", gl_analyser_group),
      row<NoArguments>("tool_context", task, "unknown", tool_route_group),
      row<ClientYearArguments>("disclosure_adopt_framework", task, "unknown", disclosure_group),
      row<DisclosureInstallLibraryArguments>("disclosure_install_library", task, "unknown", disclosure_group),
      row<ClientYearArguments>("disclosure_open", task, "unknown", disclosure_group),
      row<DisclosurePreviewLibraryArguments>("disclosure_preview_library", task, "unknown", disclosure_group),
      row<NoArguments>("disclosure_rollback_library", task, "unknown", disclosure_group),
      row<DisclosureSetAnswerArguments>("disclosure_set_answer", task, "unknown", disclosure_group),
      row<DisclosureSetBasisArguments>("disclosure_set_basis", task, "unknown", disclosure_group),
      row<DisclosureSetFindingArguments>("disclosure_set_finding", task, "unknown", disclosure_group),
      row<ItemNoteArguments>("disclosure_set_note", task, "unknown", disclosure_group),
      row<DisclosureSetPriorArguments>("disclosure_set_prior", task, "unknown", disclosure_group),
      row<DisclosureSetReferenceArguments>("disclosure_set_reference", task, "unknown", disclosure_group),
      row<DisclosureSetScreenerArguments>("disclosure_set_screener", task, "unknown", disclosure_group),
      row<DisclosureSignArguments>("disclosure_sign", task, "unknown", disclosure_group),
  };
  return table;
}

}  // namespace

// The span looks into a static vector that is not changed after it is filled, so pointers to its
// entries stay valid while commands run. dispatch_command relies on this when it hands an entry
// pointer to a task.
std::span<const program_kit::CommandEntry> workpapers_commands() {
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    // Copying in row order makes entry i and row i the same command; sorting or filtering here
    // would give commands the argument checks of others.
    for (const Row& r : rows()) out.push_back(r.entry);
    return out;
  }();
  return entries;
}

// The entry must be an element of workpapers_commands() itself and not a copy, because its address
// is what leads to the row. A pointer from find_command, as dispatch_command uses it, meets this.
Result<void, std::string> check_arguments(const program_kit::CommandEntry& entry, const platform::CommandCall& call) {
  const auto entries = workpapers_commands();
  // Pointer subtraction counts elements, not bytes: trade_kind is the third entry, so the
  // difference is 2 and row 2 holds its check.
  const auto index = static_cast<std::size_t>(&entry - entries.data());
  // at() throws std::out_of_range for a position past the end, where plain indexing would read
  // outside the table.
  return rows().at(index).check(call);
}

// The text has to equal the stored page module exactly, so adding or renaming a command also calls
// for writing that module again; a test compares the two.
std::string page_command_table() {
  return program_kit::page_command_module(workpapers_commands(), "WorkpapersCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::workpapers
