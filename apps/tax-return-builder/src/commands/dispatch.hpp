#pragma once
// The one handler of every command call the window makes.
//
// It finds the command by its exact name in the table and reports any other
// name as not handled (the shell then answers "Command {name} not found").
// The five workbook commands read their arguments, find the workbook folder
// and answer on the thread that delivered the call; the export becomes a
// task on the runtime. Each call is answered once: the reply, or one plain
// text.

#include "commands/command_table.hpp"

namespace ledvik::tax_return_builder {

bool dispatch_tax_command(platform::CommandCall& call);

void run_get_tax_workbooks(platform::CommandCall& call);
void run_create_tax_workbook(platform::CommandCall& call);
void run_load_tax_workbook(platform::CommandCall& call);
void run_save_tax_workbook(platform::CommandCall& call);
void run_delete_tax_workbook(platform::CommandCall& call);
void start_export_tax_workbook(platform::CommandCall& call);

}  // namespace ledvik::tax_return_builder
