#include "ledvik/program_kit/command_task.hpp"

#include <utility>

#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"

namespace ledvik::program_kit {

bool start_command_task(std::span<const CommandEntry> entries, platform::CommandCall& call, CommandRun run,
                        std::string_view null_when_stopped) {
  const CommandEntry* entry = find_command(entries, call.name);
  if (entry == nullptr) return false;
  const bool quiet = !null_when_stopped.empty() && entry->name == null_when_stopped;
  platform::spawn_task(
      [run = std::move(run), task = TaskCall{entry->name, std::move(call.args_json), payload_of(call), call.responder}] {
        run(task);
      },
      [responder = call.responder, quiet] {
        if (quiet) responder.resolve("null");
        else responder.reject(code_message_json(background_worker_failed()));
      });
  return true;
}

}  // namespace ledvik::program_kit
