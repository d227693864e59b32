// GCC 12 warns, wrongly, that the optional flag of an argument record read
// into a result may be read uninitialised; the state must be set before the
// standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "commands/command_table.hpp"

#include "commands/dispatch.hpp"
#include "import/import_files.hpp"

namespace ledvik::asset_ledger {

using program_kit::command;
using program_kit::NoArguments;
using program_kit::PathArguments;
using program_kit::RunsOn;

// Each row ties a command's entry (its name, argument record, thread and the page's name for the
// reply type) to the function that runs it. The record named here must be the one the body reads,
// since the body names its record again in dispatch.cpp. Names must be unique: the dispatcher
// stops at the first match.
std::span<const AssetLedgerCommand> asset_ledger_commands() {
  // Built on the first call and not changed afterwards, so the returned span stays valid until the
  // program ends.
  static const std::vector<AssetLedgerCommand> table = {
      {command<NoArguments>("get_app_config", RunsOn::WindowThread, "AppConfig"), run_get_app_config},
      {command<SaveConfigArguments>("save_app_config", RunsOn::WindowThread, "null"), run_save_app_config},
      {command<StoragePathArguments>("set_storage_directory", RunsOn::WindowThread, "string"),
       run_set_storage_directory},
      {command<NoArguments>("get_clients_dir", RunsOn::WindowThread, "string"), run_get_clients_dir},
      {command<NoArguments>("list_registers", RunsOn::WindowThread, "RegisterSummary[]"), run_list_registers},
      {command<NoArguments>("list_register_folder", RunsOn::WindowThread, "RegisterFolder"),
       run_list_register_folder},
      {command<PathArguments>("load_register", RunsOn::WindowThread, "LoadResponse"), run_load_register},
      {command<SaveRegisterArguments>("save_register", RunsOn::WindowThread, "number"), run_save_register},
      {command<CreateRegisterArguments>("create_register", RunsOn::WindowThread, "string"), run_create_register},
      {command<PathArguments>("delete_register", RunsOn::WindowThread, "null"), run_delete_register},
      {command<BackupArguments>("backup_active_register", RunsOn::WindowThread, "null"),
       run_backup_active_register},
      {command<RestoreArguments>("restore_register_from_backup", RunsOn::WindowThread, "unknown"),
       run_restore_register_from_backup},
      {command<BinaryFileArguments>("write_binary_file", RunsOn::WindowThread, "null"), run_write_binary_file},
      {command<ImportKindArguments>("pick_import_file", RunsOn::BlockingPool, "PickedImportFile | null"),
       run_pick_import_file},
      {command<ImportWorkbookArguments>("read_import_workbook", RunsOn::BlockingPool, "WorkbookGrid"),
       run_read_import_workbook},
      {command<ImportBytesArguments>("read_import_csv", RunsOn::BlockingPool, "CsvGrid"), run_read_import_csv},
      {command<ImportBytesArguments>("open_import_workbook", RunsOn::BlockingPool, "WorkbookOutline"),
       run_open_import_workbook},
      {command<ImportBytesArguments>("open_import_csv", RunsOn::BlockingPool, "CsvOutline"), run_open_import_csv},
      {command<ImportWorkbookSheetsArguments>("read_import_workbook_sheets", RunsOn::BlockingPool, "WorkbookSheetBatch"),
       run_read_import_workbook_sheets},
      {command<ImportWorkbookReadingArguments>("close_import_workbook", RunsOn::BlockingPool, "null"),
       run_close_import_workbook},
  };
  return table;
}

// The rows without their bodies, in the same order, for callers that only need the description of
// a command.
std::span<const program_kit::CommandEntry> asset_ledger_command_entries() {
  // Copied once into a static vector, because a span needs the entries side by side and in the
  // table they are interleaved with the bodies.
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    for (const AssetLedgerCommand& c : asset_ledger_commands()) out.push_back(c.entry);
    return out;
  }();
  return entries;
}

std::string page_command_table() {
  // The text follows from the entries, so adding a row or changing a reply type changes it, and
  // the generated commandTable.ts must then be written again; PageCommandTypesMatchTheTable
  // compares the two.
  return program_kit::page_command_module(asset_ledger_command_entries(), "AssetLedgerCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::asset_ledger
