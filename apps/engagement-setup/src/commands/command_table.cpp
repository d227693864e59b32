// GCC 12 warns, wrongly, that the optional flag of an argument record read
// into a result may be read uninitialised; the state must be set before the
// standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "commands/command_table.hpp"

#include "commands/dispatch.hpp"

namespace ledvik::engagement_setup {

using program_kit::command;
using program_kit::NoArguments;
using program_kit::RunsOn;

namespace {

// Makes the row for a command that launches a tool. These rows share their argument record, reply
// type and start function, so the name is all that tells them apart. The inner quotes belong to
// the reply type: it is the literal 'launched', not a type of that name.
SetupCommand launch(std::string_view name) {
  return {command<LaunchArguments>(name, RunsOn::BlockingPool, "'launched'"), start_launch};
}

}  // namespace

// The one list from which both the command entries and the page's module are made, so a command is
// added here and nowhere else in this source. Each row joins an entry (name, argument record,
// where it runs, reply type) with the function that starts it. The reply type is plain text that
// nothing here compares with what the start function gives, so the two must be changed together.
std::span<const SetupCommand> setup_commands() {
  // Built on the first call and kept until the program ends, which is what lets callers hold the
  // returned span. discard_opening_balance_workbook is the one row that runs on the window thread;
  // the others go to the blocking pool.
  static const std::vector<SetupCommand> table = {
      launch("launch_ledger_tidy"),
      launch("launch_sample_planner"),
      launch("launch_journal_picker"),
      launch("launch_records_review_wp"),
      launch("launch_workpapers"),
      launch("launch_other_income_wp"),
      launch("launch_investment_income_wp"),
      launch("launch_operating_gains_wp"),
      launch("launch_finance_cost_wp"),
      launch("launch_cost_of_sales_wp"),
      launch("launch_operating_expenses_wp"),
      launch("launch_ppe_wp"),
      launch("launch_loans_to_group_wp"),
      launch("launch_loans_from_group_wp"),
      launch("launch_financial_liabilities_wp"),
      launch("launch_other_financial_assets_wp"),
      launch("launch_prepayments_wp"),
      launch("launch_trade_debtors_wp"),
      launch("launch_trade_creditors_wp"),
      launch("launch_gl_analyser"),
      launch("launch_disclosure_checklist"),
      launch("launch_analytical_review"),
      launch("launch_cash_and_bank"),
      launch("launch_capital_and_reserves"),
      launch("launch_borrowings_and_loans"),
      {command<NoArguments>("papers_home_status", RunsOn::BlockingPool, "EngagementListReply"), start_papers_home_status},
      {command<NoArguments>("audit_tool_availability", RunsOn::BlockingPool, "ToolAvailability[]"),
       start_availability},
      {command<NoArguments>("pick_papers_folder", RunsOn::BlockingPool, "string | null"), start_pick_papers_folder},
      {command<PapersFolderArguments>("set_papers_root", RunsOn::BlockingPool, "EngagementListReply"),
       start_set_papers_root},
      {command<ClientArguments>("set_current_client", RunsOn::BlockingPool, "null"), start_set_current_client},
      {command<NoArguments>("load_preparer", RunsOn::BlockingPool, "Preparer | null"), start_load_preparer},
      {command<PreparerArguments>("save_preparer", RunsOn::BlockingPool, "null"), start_save_preparer},
      {command<CreateEngagementArguments>("create_engagement", RunsOn::BlockingPool, "EngagementListReply"),
       start_create_engagement},
      {command<ClientArguments>("preview_engagement_deletion", RunsOn::BlockingPool, "DeletionPreview"),
       start_preview_engagement_deletion},
      {command<ClientArguments>("delete_engagement", RunsOn::BlockingPool, "EngagementListReply"),
       start_delete_engagement},
      {command<SetupArguments>("pick_opening_balance_workbook", RunsOn::BlockingPool, "unknown"),
       start_pick_workbook},
      {command<ReadWorkbookArguments>("read_opening_balance_workbook", RunsOn::BlockingPool, "Uint8Array"),
       start_read_workbook},
      {command<TokenArguments>("discard_opening_balance_workbook", RunsOn::WindowThread, "null"), start_discard_workbook},
      {command<SetupArguments>("load_opening_balance_setup", RunsOn::BlockingPool, "SetupPaper | null"),
       start_load_setup},
      {command<SaveSetupArguments>("save_opening_balance_setup", RunsOn::BlockingPool, "SetupPaper"),
       start_save_setup},
      {command<SetupArguments>("describe_opening_balance_setup_damage", RunsOn::BlockingPool,
                               "{ file: string; backup: string | null }"),
       start_describe_setup_damage},
      {command<RecoverSetupArguments>("recover_opening_balance_setup", RunsOn::BlockingPool, "SetupPaper | null"),
       start_recover_setup},
      {command<ExportWorkingPaperArguments>("export_opening_balance_working_paper", RunsOn::BlockingPool,
                                            "string | null"),
       start_export_working_paper},
  };
  return table;
}

// Gives the entries without their start functions. A span needs its elements side by side, and in
// the table each entry sits inside a larger row, so they are copied out into a vector of their
// own.
std::span<const program_kit::CommandEntry> setup_command_entries() {
  // The lambda runs once, when the static is first initialised. It calls setup_commands, so that
  // function must not call back into this one while the entries are being built.
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    // Keeps the order of the table, so entry 0 is launch_ledger_tidy as in row 0.
    for (const SetupCommand& c : setup_commands()) out.push_back(c.entry);
    return out;
  }();
  return entries;
}

// Makes the text of the page's module from the same entries, so a new row or a changed reply type
// shows up there once the text is generated again.
std::string page_command_table() {
  // The last argument repeats this source's own path as a plain string and has to be edited by
  // hand if the source is moved or renamed.
  return program_kit::page_command_module(setup_command_entries(), "SetupCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::engagement_setup
