/*
 * Holds the rows that dispatch looks calls up in and writes the page's module from the same rows.
 * A row joins a command name to the argument record read for it, where it runs and the page type
 * of its answer. A name must match its comparison in run_command letter for letter, because a call
 * is first found here and then sent to its body by that name.
 */
#include "commands/command_table.hpp"

namespace ledvik::records_review {

using program_kit::command;
using program_kit::NoArguments;
using program_kit::RunsOn;

std::span<const program_kit::CommandEntry> records_review_commands() {
  // Built on the first call and kept until the program ends, so the span handed out stays valid. A
  // plain local vector would leave the caller with a dangling span.
  static const std::vector<program_kit::CommandEntry> table = {
      command<EngagementArguments>("create_engagement", RunsOn::BlockingPool, "Engagement"),
      command<PathArguments>("open_engagement", RunsOn::BlockingPool, "Engagement"),
      command<ClientArguments>("open_engagement_by_client", RunsOn::BlockingPool, "Engagement"),
      command<EngagementArguments>("save_engagement", RunsOn::BlockingPool, "Engagement"),
      command<ClientArguments>("load_paper", RunsOn::BlockingPool, "Paper | null"),
      command<ClientArguments>("load_paper_text", RunsOn::BlockingPool, "Uint8Array | null"),
      command<SavePaperArguments>("save_paper", RunsOn::BlockingPool, "Paper"),
      command<ClientArguments>("paper_recovery_status", RunsOn::BlockingPool, "PaperRecoveryStatus"),
      command<ClientArguments>("restore_paper_from_backup", RunsOn::BlockingPool, "Paper"),
      command<ClientArguments>("start_new_paper_after_damage", RunsOn::BlockingPool, "void"),
      command<PathArguments>("set_papers_root", RunsOn::BlockingPool, "PapersRootStatus"),
      command<NoArguments>("papers_root_status", RunsOn::BlockingPool, "PapersRootStatus"),
      command<NoArguments>("load_preparer", RunsOn::BlockingPool, "Preparer | null"),
      command<PreparerArguments>("save_preparer", RunsOn::BlockingPool, "void"),
      command<ClientArguments>("adopt_launcher_client", RunsOn::BlockingPool, "void"),
      command<NoArguments>("launcher_client_changed", RunsOn::BlockingPool, "CurrentClient | null"),
      command<ExportArguments>("export_records_review_paper", RunsOn::BlockingPool, "string | null"),
      command<BackupArguments>("backup_working_paper", RunsOn::BlockingPool, "string | null"),
      command<PathArguments>("adopt_journal_picker_folder", RunsOn::BlockingPool, "JournalPickerAdoption"),
      command<ImportSampleArguments>("import_engagement_journal_sample", RunsOn::BlockingPool, "JournalsImport"),
      command<ImportJournalsArguments>("import_journals", RunsOn::BlockingPool, "JournalsImport"),
  };
  return table;
}

std::string page_command_table() {
  // Reads the same rows as dispatch, so a changed row reaches the page only when its module is
  // written again.
  return program_kit::page_command_module(records_review_commands(), "RecordsReviewCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::records_review
