/*
 * Finds a call's command by name and runs its answer either on the blocking pool or directly on
 * the calling thread. On the pool path the argument text is moved out of the call and the name,
 * payload, raw bytes and responder are copied, so the task does not depend on the call object. An
 * unknown name returns false and sends no answer.
 */
#include "commands/command_table.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"

namespace ledvik::data_scrubber {

using platform::CommandCall;

bool dispatch_scrubber_command(CommandCall& call) {
  const program_kit::CommandEntry* entry = program_kit::find_command(scrubber_commands(), call.name);
  if (entry == nullptr) return false;
  // The entry's offset in one table serves as its index in the other, so the two must keep the
  // same order.
  const ScrubberCommand& command =
      scrubber_command_table()[static_cast<std::size_t>(entry - scrubber_commands().data())];
  const program_kit::Payload payload = program_kit::payload_of(call);
  const std::optional<program_kit::RawBytesArgument> raw = program_kit::raw_bytes_of(call);

  if (command.entry.runs == program_kit::RunsOn::BlockingPool) {
    // The task hands the whole body to the blocking pool and answers when
    // it is done; a worker that stops answers the step-stopped text.
    platform::spawn_task(
        [&command, name = call.name, args = std::move(call.args_json), payload, raw,
         responder = call.responder]() mutable {
          // False stands for a body that did not finish; a finished body has sent its own answer,
          // refusals included.
          const bool answered = program_kit::on_blocking_pool_or(
              [&] {
                command.answer(name, args, payload, raw ? &*raw : nullptr, responder);
                return true;
              },
              false);
          // The vault's arguments hold the passphrase.
          if (command.entry.name.starts_with("vault_")) platform::wipe_text(args);
          if (!answered) responder.reject_text(platform::step_stopped_message);
        },
        [responder = call.responder] { responder.reject_text(platform::step_stopped_message); });
    return true;
  }
  command.answer(call.name, call.args_json, payload, raw ? &*raw : nullptr, call.responder);
  return true;
}

}  // namespace ledvik::data_scrubber
