/*
 * Holds the one list of commands that the page may call, and renders the page's typed module from
 * the same list. Each row ties a name to the record its arguments are read into, the thread it
 * runs on and the page's type for the answer.
 */
#include "commands/command_table.hpp"

namespace ledvik::launcher {

using program_kit::command;
using program_kit::NoArguments;
using program_kit::RunsOn;

// The table is built on the first call and lives until the program ends, so the returned span and
// pointers to its rows stay valid. The thread given in a row has to agree with the dispatcher,
// which answers WindowThread rows directly and passes BlockingPool rows to run_task.
std::span<const program_kit::CommandEntry> launcher_commands() {
  static const std::vector<program_kit::CommandEntry> table = {
      command<NoArguments>("audit_suite_availability", RunsOn::WindowThread, "ToolAvailability"),
      command<PassphraseArguments>("backup_toolkit", RunsOn::BlockingPool, "unknown"),
      command<NoArguments>("interrupted_restore_notice", RunsOn::WindowThread, "string | null"),
      command<NoArguments>("launch_audit_suite", RunsOn::WindowThread, "'launched'"),
      command<NoArguments>("launch_diesel", RunsOn::WindowThread, "'launched'"),
      command<NoArguments>("launch_ldg", RunsOn::WindowThread, "'launched'"),
      command<NoArguments>("launch_lease", RunsOn::WindowThread, "'launched'"),
      command<NoArguments>("launch_loans", RunsOn::WindowThread, "'launched'"),
      command<NoArguments>("launch_scrubber", RunsOn::WindowThread, "'launched'"),
      command<NoArguments>("launch_tax", RunsOn::WindowThread, "'launched'"),
      command<NoArguments>("launch_vat", RunsOn::WindowThread, "'launched'"),
      command<UrlArguments>("open_update_download_page", RunsOn::WindowThread, "null"),
      command<BackupPathArguments>("restore_apply", RunsOn::BlockingPool, "unknown"),
      command<NoArguments>("restore_pick_backup", RunsOn::BlockingPool, "unknown"),
      command<BackupPathArguments>("restore_preview", RunsOn::BlockingPool, "unknown"),
      command<NoArguments>("tool_availability", RunsOn::WindowThread, "ToolAvailability[]"),
      command<NoArguments>("update_state", RunsOn::BlockingPool, "UpdateState"),
  };
  return table;
}

// A test compares this text with the checked-in module exactly, so a change to a row that alters
// the text means regenerating that file.
std::string page_command_table() {
  return program_kit::page_command_module(launcher_commands(), "LauncherCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::launcher
