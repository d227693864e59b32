#pragma once
// Starting a command call as a task of its own on the asynchronous runtime.
//
//   bool dispatch_command(platform::CommandCall& call) {
//     return program_kit::start_command_task(program_commands(), call, run_command, "launcher_client_changed");
//   }
//
// A name the table does not hold (compared exactly) is not handled: the call
// is left to the shell, which refuses it. Otherwise the whole call moves into
// a task that runs `run` and the dispatcher returns at once, so the window
// thread never waits. A task that stops before it answers answers
// BACKGROUND_WORKER_FAILED, or null for the command named `null_when_stopped`.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/papers/client/launcher_client_watch.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::program_kit {

// One call as its task holds it; `name` is the table's own.
struct TaskCall {
  std::string_view name;
  std::string args_json;
  Payload payload = Payload::Json;
  platform::Responder responder;
  // The raw bytes sent for one of the named arguments, when the call carried them.
  std::optional<RawBytesArgument> raw = {};
};

// The task's arguments as the record, a member of bytes taking the raw bytes
// sent for it; see read_arguments above.
template <class Args>
[[nodiscard]] Result<Args, ArgumentRefusal> read_arguments(const TaskCall& call, ShellTexts texts = ShellTexts::Bare) {
  return read_arguments<Args>(call.name, call.args_json, call.payload, texts, call.raw ? &*call.raw : nullptr);
}

using CommandRun = std::function<void(const TaskCall&)>;

// False only when the name is not a command of `entries`.
bool start_command_task(std::span<const CommandEntry> entries, platform::CommandCall& call, CommandRun run,
                        std::string_view null_when_stopped = {});

// The client watch's two commands, whole, in a task. adopt_launcher_client
// reads {clientName, yearEnd} (the plain refusal text otherwise), adopts the
// client and answers null; launcher_client_changed polls on the blocking
// pool and answers the new client, or null (also when its worker stops).
void run_adopt_launcher_client(papers::LauncherClientWatch& watch, const TaskCall& call);
void run_launcher_client_changed(papers::LauncherClientWatch& watch, const TaskCall& call);

}  // namespace ledvik::program_kit
