#include "commands/command_table.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/not_available.hpp"

namespace ledvik::lease {

namespace {

using platform::CommandCall;
using platform::Responder;

// The body of a command this build does not have yet: the lock is taken as
// the body would take it (so a poisoned state still says so), then the
// kit's not-available sentence.
void answer_pending(CompanyState& state, bool locks, const Responder& responder) {
  if (locks) {
    auto held = state.with([](WorkspaceState&) {});
    if (!held) return (void)responder.reject_text(held.error());
  }
  responder.reject_text(program_kit::not_available_error().message);
}

}  // namespace

bool dispatch_lease_command_in(CompanyState& state, CommandCall& call) {
  const auto table = lease_command_table();
  const program_kit::CommandEntry* entry = program_kit::find_command(lease_commands(), call.name);
  if (entry == nullptr) return false;
  const LeaseCommand& command = table[static_cast<std::size_t>(entry - lease_commands().data())];
  const program_kit::Payload payload = program_kit::payload_of(call);

  if (command.entry.runs == program_kit::RunsOn::BlockingPool) {
    platform::spawn_task(
        [&state, &command, name = call.name, args = call.args_json, payload, responder = call.responder]() {
          if (std::string refused = command.decode(name, args, payload); !refused.empty()) {
            return (void)responder.reject_text(refused);
          }
          answer_pending(state, command.locks, responder);
        },
        [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
    return true;
  }
  if (std::string refused = command.decode(call.name, call.args_json, payload); !refused.empty()) {
    call.responder.reject_text(refused);
    return true;
  }
  answer_pending(state, command.locks, call.responder);
  return true;
}

bool dispatch_lease_command(CommandCall& call) { return dispatch_lease_command_in(company_state(), call); }

}  // namespace ledvik::lease
