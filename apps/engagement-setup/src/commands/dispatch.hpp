#pragma once
// The one handler of every command call the window makes.
//
// It finds the command by its exact name in the table and reports any other
// name as not handled (the shell then answers "Command {name} not found").
// A found command becomes a task on the runtime that reads the arguments in
// the table's order, runs the body (its file and process work on the
// blocking pool) and answers the call once: the reply, or one plain text. A
// worker that stops without a result answers "That step stopped before it
// finished. Nothing was changed, so please try it again."

#include "commands/command_table.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::engagement_setup {

// The program's handler, with the tools installed in the folder `folder` gives.
[[nodiscard]] platform::CommandHandler make_command_handler(ProgramFolder folder);

// The handler of the running program: the tools beside its own file.
bool dispatch_setup_command(platform::CommandCall& call);

// ---- Bodies ---------------------------------------------------------------------

// Starts the task of one call: reads `Args` from the call, then hands them
// to `body` with the call's responder; an argument that cannot be read is
// answered with the reader's text and the body does not run.
template <class Args, class Body>
void start_task(platform::CommandCall& call, Body body) {
  platform::spawn_task(
      [call, body]() {
        auto args = program_kit::read_arguments<Args>(call);
        if (!args) return (void)call.responder.reject_text(args.error().text);
        body(*args, call.responder);
      },
      [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
}

// A launch command: the row of its own name, on the blocking pool.
void start_launch(platform::CommandCall& call, const ProgramFolder& folder);

// audit_tool_availability.
void start_availability(platform::CommandCall& call, const ProgramFolder& folder);

// The papers-folder and engagement commands.
void start_papers_home_status(platform::CommandCall& call, const ProgramFolder& folder);
void start_pick_papers_folder(platform::CommandCall& call, const ProgramFolder& folder);
void start_set_papers_root(platform::CommandCall& call, const ProgramFolder& folder);
void start_set_current_client(platform::CommandCall& call, const ProgramFolder& folder);
// The user's initials and name in the papers root's `preparer.json`, which
// every new engagement copies.
void start_load_preparer(platform::CommandCall& call, const ProgramFolder& folder);
void start_save_preparer(platform::CommandCall& call, const ProgramFolder& folder);
void start_create_engagement(platform::CommandCall& call, const ProgramFolder& folder);
void start_preview_engagement_deletion(platform::CommandCall& call, const ProgramFolder& folder);
void start_delete_engagement(platform::CommandCall& call, const ProgramFolder& folder);

// The opening-balance workbook and setup commands.
void start_pick_workbook(platform::CommandCall& call, const ProgramFolder& folder);
void start_read_workbook(platform::CommandCall& call, const ProgramFolder& folder);
void start_discard_workbook(platform::CommandCall& call, const ProgramFolder& folder);
void start_load_setup(platform::CommandCall& call, const ProgramFolder& folder);
void start_save_setup(platform::CommandCall& call, const ProgramFolder& folder);
void start_describe_setup_damage(platform::CommandCall& call, const ProgramFolder& folder);
void start_recover_setup(platform::CommandCall& call, const ProgramFolder& folder);
void start_export_working_paper(platform::CommandCall& call, const ProgramFolder& folder);

}  // namespace ledvik::engagement_setup
