#include "commands/command_table.hpp"
#include <optional>

#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::lease {

using platform::CommandCall;

bool dispatch_lease_command_in(CompanyState& state, CommandCall& call) {
  const auto table = lease_command_table();
  const program_kit::CommandEntry* entry = program_kit::find_command(lease_commands(), call.name);
  if (entry == nullptr) return false;
  const LeaseCommand& command = table[static_cast<std::size_t>(entry - lease_commands().data())];
  const program_kit::Payload payload = program_kit::payload_of(call);
  std::optional<program_kit::RawBytesArgument> raw = program_kit::raw_bytes_of(call);

  if (command.entry.runs == program_kit::RunsOn::BlockingPool) {
    platform::spawn_task(
        [&state, &command, name = call.name, args = call.args_json, payload, raw, responder = call.responder]() {
          command.answer(state, name, args, payload, raw ? &*raw : nullptr, responder);
        },
        [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
    return true;
  }
  command.answer(state, call.name, call.args_json, payload, raw ? &*raw : nullptr, call.responder);
  return true;
}

bool dispatch_lease_command(CommandCall& call) { return dispatch_lease_command_in(company_state(), call); }

}  // namespace ledvik::lease
