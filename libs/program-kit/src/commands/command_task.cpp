/*
 * Starts commands as background tasks and answers them through the call's responder. A task that
 * runs to its end leaves the answer to its run function; the second function given to the spawner
 * answers when the task stops early. The two launcher client commands answer through the same
 * responder.
 */
#include "ledvik/program_kit/command_task.hpp"

#include <utility>

#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"

namespace ledvik::program_kit {

// False means an unknown name, with the call untouched and unanswered. On true its argument text
// has been moved into the task.
bool start_command_task(std::span<const CommandEntry> entries, platform::CommandCall& call, CommandRun run,
                        std::string_view null_when_stopped) {
  const CommandEntry* entry = find_command(entries, call.name);
  if (entry == nullptr) return false;
  const bool quiet = !null_when_stopped.empty() && entry->name == null_when_stopped;
  platform::spawn_task(
      [run = std::move(run),
       task = TaskCall{entry->name, std::move(call.args_json), payload_of(call), call.responder, raw_bytes_of(call)}] {
        run(task);
      },
      [responder = call.responder, quiet] {
        if (quiet) responder.resolve("null");
        else responder.reject(code_message_json(background_worker_failed()));
      });
  return true;
}

void run_adopt_launcher_client(papers::LauncherClientWatch& watch, const TaskCall& call) {
  auto args = read_arguments<ClientArguments>(call.name, call.args_json, call.payload);
  if (!args) return (void)call.responder.reject_text(args.error().text);
  adopt_launcher_client(watch, args->client_name, args->year_end);
  call.responder.resolve("null");
}

// A stopped worker gives an empty pair, so the reply is the same null as when the watch reports
// nothing.
void run_launcher_client_changed(papers::LauncherClientWatch& watch, const TaskCall& call) {
  // The watch resolves the papers root itself, and reports nothing without one.
  std::optional<papers::ClientPair> pair =
      on_blocking_pool_or([&] { return watch.changed(); }, std::optional<papers::ClientPair>());
  call.responder.resolve(client_change_json(pair));
}

}  // namespace ledvik::program_kit
