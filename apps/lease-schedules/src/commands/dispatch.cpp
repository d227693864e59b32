#include "commands/command_table.hpp"
#include <optional>

#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/memory/memory_return.hpp"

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
          // A register beyond the size the process keeps is read and parsed
          // afresh by each command: the pages go back to the system when the
          // command grew the process, else each worker thread keeps its own.
          program_kit::MemoryReturn memory;
          command.answer(state, name, args, payload, raw ? &*raw : nullptr, responder);
          memory.finish();
        },
        [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
    return true;
  }
  command.answer(state, call.name, call.args_json, payload, raw ? &*raw : nullptr, call.responder);
  return true;
}

bool dispatch_lease_command(CommandCall& call) { return dispatch_lease_command_in(company_state(), call); }

}  // namespace ledvik::lease
