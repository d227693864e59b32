/*
 * Routes a call from the page to the code that does the work and sends back its result. The name
 * is looked up in the command table first, then matched branch by branch. Quick commands are
 * answered before the function returns, while those that use the network, dialogs or backup files
 * go through run_task and answer through the responder it hands them. Success is sent as JSON text
 * and failure as one plain message.
 */
#include <utility>

#include "backup/backup_commands.hpp"
#include "commands/command_table.hpp"
#include "commands/tool_launch.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "update_check/open_in_browser.hpp"
#include "update_check/update_check.hpp"

namespace ledvik::launcher {

namespace {

using platform::CommandCall;
using platform::Responder;

constexpr std::string_view update_check_failed_text = "Update check failed.";

// The fallback for pool steps that return a text: a failed result, so that answer_text rejects the
// call with the message.
Result<std::string> stopped_text() { return fail(std::string(platform::step_stopped_message)); }

// Passes a success on unchanged, so the command must already have produced valid JSON; the error
// is plain text.
void answer_text(const Responder& responder, const Result<std::string>& answer) {
  if (answer) responder.resolve(*answer);
  else responder.reject_text(answer.error());
}

void answer_launch(const Responder& responder, const Result<void, std::string>& launched) {
  if (launched) responder.resolve(platform::json_quote("launched"));
  else responder.reject_text(launched.error());
}

using program_kit::run_task;

}  // namespace

// Returning true means the call has been taken over, not that it succeeded: a refused argument or
// a failed launch also returns true, after rejecting.
bool dispatch_launcher_command(CommandCall& call) {
  const program_kit::CommandEntry* entry = program_kit::find_command(launcher_commands(), call.name);
  // Nothing has been answered at this point, which leaves the caller free to report the unknown
  // name.
  if (entry == nullptr) return false;
  const std::string_view name = entry->name;
  const Responder& responder = call.responder;

  // Launch commands are found through their own rows, so they need no branch by name here.
  if (const LaunchRow* row = launch_row(name)) {
    answer_launch(responder, process_tool_launcher().launch(*row));
    return true;
  }
  if (name == "interrupted_restore_notice") {
    responder.resolve(interrupted_restore_notice_json());
    return true;
  }
  if (name == "tool_availability") {
    auto records = process_tool_launcher().tool_availability();
    if (records) responder.resolve(tool_availability_list_json(*records));
    else responder.reject_text(records.error());
    return true;
  }
  if (name == "audit_suite_availability") {
    auto record = process_tool_launcher().audit_suite_availability();
    if (record) responder.resolve(tool_availability_json(*record));
    else responder.reject_text(record.error());
    return true;
  }
  if (name == "open_update_download_page") {
    auto args = program_kit::read_arguments<UrlArguments>(call.name, call.args_json,
                                                          call.bytes_payload() ? program_kit::Payload::Bytes
                                                                               : program_kit::Payload::Json);
    // The comma runs the rejection and then yields true, as the call is answered by then.
    if (!args) return responder.reject_text(args.error().text), true;
    auto opened = open_update_download_page(args->url, BrowserOpener{});
    if (opened) responder.resolve("null");
    else responder.reject_text(opened.error());
    return true;
  }
  if (name == "update_state") {
    run_task<program_kit::NoArguments>(call, [](const program_kit::NoArguments&, const Responder& reply) {
      // The optional tells the two outcomes apart: a fetch always fills it, so an empty one can
      // only be the fallback, and that becomes the fixed failure text.
      auto state = program_kit::on_blocking_pool_or(
          [] { return std::optional<UpdateState>(fetch_update_state(manifest_address())); },
          std::optional<UpdateState>());
      if (state) reply.resolve(update_state_json(*state));
      else reply.reject_text(update_check_failed_text);
    });
    return true;
  }
  if (name == "backup_toolkit") {
    run_task<PassphraseArguments>(call, [](const PassphraseArguments& args, const Responder& reply) {
      answer_text(reply, program_kit::on_blocking_pool_or([&] { return backup_toolkit(args.passphrase); },
                                                          stopped_text()));
    });
    return true;
  }
  if (name == "restore_pick_backup") {
    run_task<program_kit::NoArguments>(call, [](const program_kit::NoArguments&, const Responder& reply) {
      answer_text(reply, program_kit::on_blocking_pool_or([] { return restore_pick_backup(); }, stopped_text()));
    });
    return true;
  }
  if (name == "restore_preview") {
    run_task<BackupPathArguments>(call, [](const BackupPathArguments& args, const Responder& reply) {
      answer_text(reply, program_kit::on_blocking_pool_or(
                             [&] { return restore_preview_command(args.path, args.passphrase); }, stopped_text()));
    });
    return true;
  }
  // restore_apply
  run_task<BackupPathArguments>(call, [](const BackupPathArguments& args, const Responder& reply) {
    answer_text(reply, program_kit::on_blocking_pool_or(
                           [&] { return restore_apply_command(args.path, args.passphrase); }, stopped_text()));
  });
  return true;
}

}  // namespace ledvik::launcher
