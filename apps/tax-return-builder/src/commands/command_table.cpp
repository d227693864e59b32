// GCC 12 warns, wrongly, that the optional flag of an argument record read
// into a result may be read uninitialised; the state must be set before the
// standard headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "commands/command_table.hpp"

#include "commands/dispatch.hpp"

namespace ledvik::tax_return_builder {

using program_kit::command;
using program_kit::NoArguments;
using program_kit::RunsOn;

// Pairs each command's entry with the function that runs it. dispatch_tax_command searches these
// rows, and the permission list keeps their order.
std::span<const TaxCommand> tax_commands() {
  // Built on the first call and kept for the life of the process, so the returned span stays
  // valid.
  static const std::vector<TaxCommand> table = {
      {command<NoArguments>("get_tax_workbooks", RunsOn::WindowThread, "TaxWorkbookList"), run_get_tax_workbooks},
      {command<CreateArguments>("create_tax_workbook", RunsOn::WindowThread, "TaxWorkbookFile"),
       run_create_tax_workbook},
      {command<IdArguments>("load_tax_workbook", RunsOn::WindowThread, "TaxWorkbookFile"), run_load_tax_workbook},
      {command<SaveArguments>("save_tax_workbook", RunsOn::WindowThread, "TaxWorkbookFile"), run_save_tax_workbook},
      {command<IdArguments>("delete_tax_workbook", RunsOn::WindowThread, "null"), run_delete_tax_workbook},
      {command<ExportArguments>("export_tax_workbook", RunsOn::BlockingPool, "string | null"),
       start_export_tax_workbook},
  };
  return table;
}

// Copies the entries out of the rows, because the program kit takes a contiguous span of
// CommandEntry and a TaxCommand row also holds a body pointer.
std::span<const program_kit::CommandEntry> tax_command_entries() {
  static const std::vector<program_kit::CommandEntry> entries = [] {
    std::vector<program_kit::CommandEntry> out;
    for (const TaxCommand& c : tax_commands()) out.push_back(c.entry);
    return out;
  }();
  return entries;
}

// Derives one permission from each name: get_tax_workbooks gives allow-get-tax-workbooks.
std::vector<std::string> tax_app_commands_permissions() {
  std::vector<std::string> out;
  for (const program_kit::CommandEntry& e : tax_command_entries()) out.push_back(platform::allow_permission_for(e.name));
  return out;
}

// A test compares this text with the stored commandTable.ts, so a changed row needs that file
// generated again.
std::string page_command_table() {
  return program_kit::page_command_module(tax_command_entries(), "TaxCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::tax_return_builder
