#pragma once
// dispatch_command: the one handler of every command call the page makes.
//
// It knows exactly the eight names of the command table (no trimming, no
// case folding); any other name is not handled and the shell refuses it.
// Every command is a task of the asynchronous runtime, so the window thread
// never waits: the task decodes the arguments in the table's order (a
// missing or mistyped one is the shell's plain refusal text), does its quick
// preparation, and hands disk work to the blocking pool. A failure is the
// record {code, message}; a worker that stops without a result is
// BACKGROUND_WORKER_FAILED, except for launcher_client_changed, which then
// answers null.

#include "ledvik/papers/client/launcher_client_watch.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::journal_picker {

// What the command bodies work with: the process's client watch. A test
// builds its own around a stand-in and dispatches through it.
struct CommandContext {
  papers::LauncherClientWatch& watch;
};

[[nodiscard]] CommandContext& program_context();

// Answers or hands on the call; false only when the name is not a command.
bool dispatch_command(platform::CommandCall& call);
// The same with the commands working in `context` (which must outlive every task).
bool dispatch_command_in(CommandContext& context, platform::CommandCall& call);

}  // namespace ledvik::journal_picker
