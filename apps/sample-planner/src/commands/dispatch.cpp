#include "commands/dispatch.hpp"

#include <array>

#include "commands/argument_kinds.hpp"
#include "commands/engagement_commands.hpp"
#include "commands/handoff_commands.hpp"
#include "commands/ledger_commands.hpp"
#include "commands/project_bodies.hpp"
#include "commands/project_commands.hpp"
#include "commands/section_commands.hpp"
#include "commands/source_commands.hpp"
#include "commands/window_commands.hpp"
#include "commands/workers.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/memory/memory_return.hpp"

namespace ledvik::sample_planner {

namespace {

// Makes the trimmed client this process's launch client and the watch's baseline.
CommandAnswer adopt_launcher_client(const DecodedArguments& args) {
  program_kit::adopt_launcher_client(program_kit::two_form_client_watch(), args.text(0), args.text(1));
  return std::string("null");
}

// A current client the set-up program recorded since, reported once; null
// also when the worker stops.
CommandAnswer launcher_client_changed() {
  auto changed = run_worker([] { return program_kit::two_form_client_watch().changed(); });
  if (!changed) return worker_stopped_answer(planner_command("launcher_client_changed").worker, changed.error());
  return program_kit::client_change_json(*changed);
}

using BodyGroup = std::optional<CommandAnswer> (*)(const PlannerCommand&, DecodedArguments&);

constexpr std::array<BodyGroup, 6> body_groups{run_project_command, run_engagement_command, run_source_command,
                                               run_section_command, run_ledger_command,    run_handoff_command};

CommandAnswer run_body(const PlannerCommand& command, DecodedArguments& args) {
  if (command.name == "adopt_launcher_client") return adopt_launcher_client(args);
  if (command.name == "launcher_client_changed") return launcher_client_changed();
  for (BodyGroup group : body_groups) {
    if (auto answer = group(command, args)) return std::move(*answer);
  }
  // A command whose body this build does not have yet.
  return fail(not_available_error());
}

void answer_window_command(const PlannerCommand& command, const platform::Responder& responder) {
  if (command.name == "planner_launch_target") {
    responder.resolve(launch_target_json());
  } else if (command.name == "generate_audit_selection_seed") {
    answer_call(responder, selection_seed_answer());
  } else {
    answer_call(responder, method_disclosure_answer());
  }
}

}  // namespace

void run_planner_task(const PlannerCommand& command, platform::CommandCall& call) {
  auto args = decode_arguments(command, call, CallText::GivenUp);
  // The arguments hold what they need of the request now: its text (a file
  // travels in it as a list of numbers, whose pages went back as it was read)
  // and its bytes are not held beside them while the body runs.
  std::string().swap(call.args_json);  // assigning an empty text would keep its buffer
  call.body.reset();
  call.checked_args.reset();
  if (!args) {
    call.responder.reject_text(args.error());
    return;
  }
  if (answer_written_command(command, *args, call.responder)) return;
  answer_call(call.responder, run_body(command, *args));
}

bool dispatch_planner_command(platform::CommandCall& call) {
  const PlannerCommand* command = find_planner_command(call.name);
  if (command == nullptr) return false;
  // Lists of bytes read as the call arrived are taken as bytes only by a
  // command reading such lists member by member; any other reads the text.
  if (command->runs == Runs::Window || !reads_bytes_by_member(*command)) platform::write_back_kept_lists(call);
  if (command->runs == Runs::Window) {
    answer_window_command(*command, call.responder);
    return true;
  }
  platform::spawn_task([command, moved = std::move(call)]() mutable {
    program_kit::MemoryReturn memory;
    run_planner_task(*command, moved);
    // The call's arguments and every working copy are freed by now; their
    // pages go back to the system when the command grew the process.
    memory.finish();
  });
  return true;
}

}  // namespace ledvik::sample_planner
