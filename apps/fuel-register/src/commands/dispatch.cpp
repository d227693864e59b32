#include "commands/command_table.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::fuel_register {

using platform::CommandCall;

bool dispatch_fuel_command(CommandCall& call) {
  const program_kit::CommandEntry* entry = program_kit::find_command(fuel_commands(), call.name);
  if (entry == nullptr) return false;
  const FuelCommand& command = fuel_command_table()[static_cast<std::size_t>(entry - fuel_commands().data())];
  // A list of bytes the shell kept aside is read only by a command that asks
  // for it; any other reads its arguments' text whole.
  if (!command.reads_kept_lists) platform::write_back_kept_lists(call);

  if (command.entry.runs == program_kit::RunsOn::BlockingPool) {
    // The call moves into the task: a file's arguments are not copied.
    const platform::Responder responder = call.responder;
    platform::spawn_task([&command, task_call = std::move(call)]() { command.answer(task_call); },
                         [responder] { responder.reject_text(platform::step_stopped_message); });
    return true;
  }
  command.answer(call);
  return true;
}

}  // namespace ledvik::fuel_register
