#include "commands/command_table.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::fuel_register {

using platform::CommandCall;

bool dispatch_fuel_command(CommandCall& call) {
  const program_kit::CommandEntry* entry = program_kit::find_command(fuel_commands(), call.name);
  if (entry == nullptr) return false;
  const FuelCommand& command = fuel_command_table()[static_cast<std::size_t>(entry - fuel_commands().data())];
  const program_kit::Payload payload = program_kit::payload_of(call);

  if (command.entry.runs == program_kit::RunsOn::BlockingPool) {
    platform::spawn_task(
        [&command, name = call.name, args = call.args_json, payload, responder = call.responder]() {
          command.answer(name, args, payload, responder);
        },
        [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
    return true;
  }
  command.answer(call.name, call.args_json, payload, call.responder);
  return true;
}

}  // namespace ledvik::fuel_register
