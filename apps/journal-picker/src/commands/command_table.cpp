/*
 * Ties each command name to its argument record, where it runs and the reply type the page sees.
 * The dispatcher and the generated page module both read this one table, so an edit here changes
 * the module text that the dispatch test compares with the checked-in file.
 */
#include "commands/command_table.hpp"

namespace ledvik::journal_picker {

using program_kit::command;
using program_kit::NoArguments;
using program_kit::RunsOn;

std::span<const program_kit::CommandEntry> journal_picker_commands() {
  // Built on the first call and kept for the process, so the returned span stays valid. A new row
  // also needs its own branch in run_command, whose last line takes whatever name is left.
  static const std::vector<program_kit::CommandEntry> table = {
      command<PathArguments>("set_papers_root", RunsOn::BlockingPool, "PapersRootStatus"),
      command<NoArguments>("papers_root_status", RunsOn::BlockingPool, "PapersRootStatus"),
      command<ClientArguments>("adopt_launcher_client", RunsOn::BlockingPool, "void"),
      command<NoArguments>("launcher_client_changed", RunsOn::BlockingPool, "CurrentClient | null"),
      command<BackupArguments>("save_engagement_backup", RunsOn::BlockingPool, "string | null"),
      command<SampleCopyArguments>("save_sample_copy", RunsOn::BlockingPool, "SavedSampleFiles | null"),
      command<EngagementSaveArguments>("save_sample_to_engagement", RunsOn::BlockingPool, "SavedSampleFiles"),
      command<ClientArguments>("read_engagement_sample", RunsOn::BlockingPool, "EngagementSample | null"),
      command<ReportGridArguments>("read_journal_report_grid", RunsOn::BlockingPool, "JournalReportGrid"),
  };
  return table;
}

std::string page_command_table() {
  return program_kit::page_command_module(journal_picker_commands(), "JournalPickerCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::journal_picker
