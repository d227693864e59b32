#pragma once
// The one handler of every command call the window makes.
//
// It finds the command by its exact name in the table and reports any other
// name as not handled (the shell then answers "Command {name} not found").
// Each body reads its arguments and answers on the thread that delivered the
// call: the reply, or one plain text.

#include "commands/command_table.hpp"

namespace ledvik::asset_ledger {

bool dispatch_asset_ledger_command(platform::CommandCall& call);

void run_get_app_config(platform::CommandCall& call);
void run_save_app_config(platform::CommandCall& call);
void run_set_storage_directory(platform::CommandCall& call);
void run_get_clients_dir(platform::CommandCall& call);
void run_list_registers(platform::CommandCall& call);
void run_list_register_folder(platform::CommandCall& call);
void run_load_register(platform::CommandCall& call);
void run_save_register(platform::CommandCall& call);
void run_create_register(platform::CommandCall& call);
void run_delete_register(platform::CommandCall& call);
void run_backup_active_register(platform::CommandCall& call);
void run_restore_register_from_backup(platform::CommandCall& call);
void run_write_binary_file(platform::CommandCall& call);

}  // namespace ledvik::asset_ledger
