#pragma once
// The one handler of every command call the window makes.
//
// It finds the command by its exact name in the table and reports any other
// name as not handled (the shell then answers "Command {name} not found").
// A found command becomes a task on the runtime that reads the arguments,
// runs the body's file, dialog and process work on the blocking pool and
// answers the call once: the reply, or one plain text.

#include "commands/command_table.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::loan_book {

[[nodiscard]] platform::CommandHandler make_command_handler(LoanBookSetting setting);

// The handler of the running program: the platform's folders and handler.
bool dispatch_loan_book_command(platform::CommandCall& call);

void start_read_loan_store(platform::CommandCall& call, const LoanBookSetting& setting);
void start_write_if_revision(platform::CommandCall& call, const LoanBookSetting& setting);
void start_write_backup(platform::CommandCall& call, const LoanBookSetting& setting);
void start_preserve_corrupt(platform::CommandCall& call, const LoanBookSetting& setting);
void start_store_location(platform::CommandCall& call, const LoanBookSetting& setting);
void start_open_external_url(platform::CommandCall& call, const LoanBookSetting& setting);
void start_save_export(platform::CommandCall& call, const LoanBookSetting& setting);
void start_fetch_rate_source(platform::CommandCall& call, const LoanBookSetting& setting);
void start_read_workbook(platform::CommandCall& call, const LoanBookSetting& setting);
void start_read_csv(platform::CommandCall& call, const LoanBookSetting& setting);
void start_pick_import_file(platform::CommandCall& call, const LoanBookSetting& setting);
void start_read_pdf_text(platform::CommandCall& call, const LoanBookSetting& setting);

}  // namespace ledvik::loan_book
