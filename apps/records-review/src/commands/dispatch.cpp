#include "commands/dispatch.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "commands/command_table.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"
#include "ledvik/program_kit/command_task.hpp"
#include "ledvik/program_kit/not_available.hpp"

namespace ledvik::records_review {

namespace {

using platform::Responder;
using program_kit::CommandError;

using Call = program_kit::TaskCall;

void refuse(const Responder& responder, const CommandError& error) {
  responder.reject(program_kit::code_message_json(error));
}

// The call's arguments as the command's record, or the call refused with the
// first failing member's plain text.
template <class Args>
std::optional<Args> arguments(const Call& call) {
  auto args = program_kit::read_arguments<Args>(call.name, call.args_json, call.payload);
  if (!args) {
    call.responder.reject_text(args.error().text);
    return std::nullopt;
  }
  return std::move(args).value();
}

template <class Args>
bool decoded(const Call& call) {
  return arguments<Args>(call).has_value();
}

// A body still to come, after its arguments were read: its worker's answer.
void pending_on_pool(CommandContext& context, const Call& call) {
  auto done = program_kit::on_blocking_pool([&] { return context.pending(); },
                                            program_kit::background_worker_failed());
  if (done) call.responder.resolve("null");
  else refuse(call.responder, done.error());
}

// Whether the call's arguments read as the command's record; refused otherwise.
bool read_for(std::string_view name, const Call& call) {
  if (name == "create_engagement" || name == "save_engagement") return decoded<EngagementArguments>(call);
  if (name == "open_engagement" || name == "set_papers_root" || name == "adopt_journal_picker_folder") {
    return decoded<PathArguments>(call);
  }
  if (name == "save_paper") return decoded<SavePaperArguments>(call);
  if (name == "papers_root_status" || name == "load_preparer") return true;
  if (name == "save_preparer") return decoded<PreparerArguments>(call);
  if (name == "export_records_review_paper") return decoded<ExportArguments>(call);
  if (name == "backup_working_paper") return decoded<BackupArguments>(call);
  if (name == "import_engagement_journal_sample") return decoded<ImportSampleArguments>(call);
  if (name == "import_journals") return decoded<ImportJournalsArguments>(call);
  // open_engagement_by_client, load_paper and the three recovery commands.
  return decoded<ClientArguments>(call);
}

void run_command(CommandContext& context, const Call& call) {
  const std::string_view name = call.name;
  if (name == "adopt_launcher_client") return program_kit::run_adopt_launcher_client(context.watch, call);
  if (name == "launcher_client_changed") return program_kit::run_launcher_client_changed(context.watch, call);
  if (!read_for(name, call)) return;
  // The backup's body runs in its task, without a worker.
  if (name == "backup_working_paper") return refuse(call.responder, program_kit::not_available_error());
  pending_on_pool(context, call);
}

}  // namespace

Result<void, CommandError> not_available_yet() { return fail(program_kit::not_available_error()); }

CommandContext& program_context() {
  static CommandContext context{program_kit::two_form_client_watch(), not_available_yet};
  return context;
}

bool dispatch_command(platform::CommandCall& call) { return dispatch_command_in(program_context(), call); }

bool dispatch_command_in(CommandContext& context, platform::CommandCall& call) {
  return program_kit::start_command_task(
      records_review_commands(), call, [&context](const Call& task) { run_command(context, task); },
      "launcher_client_changed");
}

}  // namespace ledvik::records_review
