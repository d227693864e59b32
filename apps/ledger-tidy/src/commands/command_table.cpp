/*
 * Holds the one list of commands and passes it on in two forms: as a span for callers in the
 * program and as generated text for the page. Both come from the same entries, so a change to a
 * name, argument record or reply type reaches both.
 */
#include "commands/command_table.hpp"

namespace ledvik::ledger_tidy {

using program_kit::command;
using program_kit::NoArguments;
using program_kit::RunsOn;

std::span<const program_kit::CommandEntry> ledger_tidy_commands() {
  // Built on the first call and never changed afterwards, so the returned span stays valid for
  // later callers. A new command goes in at its place by name, since entries are found by index.
  static const std::vector<program_kit::CommandEntry> table = {
      command<ClientArguments>("adopt_launcher_client", RunsOn::BlockingPool, "void"),
      command<ReviewedLayoutArguments>("apply_layout", RunsOn::BlockingPool, "LayoutReading"),
      command<NoArguments>("clear_workbook", RunsOn::WindowThread, "void"),
      command<ReviewedLayoutArguments>("export_cleaned", RunsOn::BlockingPool, "ExportReceipt | null"),
      command<NoArguments>("launch_target", RunsOn::WindowThread, "LaunchTarget"),
      command<NoArguments>("launcher_client_changed", RunsOn::BlockingPool, "CurrentClient | null"),
      command<NoArguments>("load_session", RunsOn::BlockingPool, "StoredSession"),
      command<PathArguments>("open_source_workbook", RunsOn::BlockingPool, "OpenedWorkbook"),
      command<NoArguments>("pick_source_workbook", RunsOn::BlockingPool, "OpenedWorkbook | null"),
      command<LayoutArguments>("preview_layout", RunsOn::BlockingPool, "LayoutReading"),
      command<SourceWindowArguments>("preview_source_window", RunsOn::BlockingPool, "SourceWindow"),
      command<ReviewRowsArguments>("review_source_rows", RunsOn::BlockingPool, "SourceRowPage"),
      command<SessionArguments>("save_session", RunsOn::BlockingPool, "string"),
  };
  return table;
}

std::string page_command_table() {
  return program_kit::page_command_module(ledger_tidy_commands(), "LedgerTidyCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::ledger_tidy
