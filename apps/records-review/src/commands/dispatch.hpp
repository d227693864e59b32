#pragma once
// dispatch_command: the one handler of every command call the page makes.
//
// It knows exactly the twenty-one names of the command table (no trimming, no
// case folding); any other name is not handled and the shell refuses it.
// Every command is a task of the asynchronous runtime, so the window thread
// never waits: the task decodes the arguments in the table's order (a
// missing or mistyped one is the shell's plain refusal text), then does its
// work, on the blocking pool for every command but adopt_launcher_client and
// backup_working_paper. A failure is the record {code, message}; a worker
// that stops without a result is BACKGROUND_WORKER_FAILED, except for
// launcher_client_changed, which then answers null.
//
// The journal-sample commands date what they import by the context's clock.

#include <functional>

#include "ledvik/papers/client/launcher_client_watch.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "storage/paper_store.hpp"

namespace ledvik::records_review {

// What the command bodies work with: the process's client watch and the
// clock that names set-aside papers and dates imported journals. A test
// builds its own around stand-ins and dispatches through it.
struct CommandContext {
  papers::LauncherClientWatch& watch;
  Clock clock = real_clock();
};

[[nodiscard]] CommandContext& program_context();

// Answers or hands on the call; false only when the name is not a command.
bool dispatch_command(platform::CommandCall& call);
// The same with the commands working in `context` (which must outlive every task).
bool dispatch_command_in(CommandContext& context, platform::CommandCall& call);

}  // namespace ledvik::records_review
