/*
 * Answers the commands about the papers root and the launcher's client. For the two papers root
 * commands it looks up the program's folders, runs the file work on the blocking pool and sends
 * the outcome through answer_status, which resolves or rejects the call. The two launcher commands
 * are handed to the program kit together with the two-form client watch. run_papers_root_command
 * is the way in and tells the caller whether the name was recognised.
 */
#include "commands/papers_root_commands.hpp"

#include <filesystem>
#include <string>
#include <utility>

#include "commands/argument_records.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "ledvik/program_kit/client_folder/current_client_watch.hpp"
#include "ledvik/program_kit/command_task.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "lib/command_failures.hpp"

namespace ledvik::workpapers {

namespace {

namespace fs = std::filesystem;
using program_kit::CommandError;

struct Folders {
  fs::path documents;
  fs::path data;
};

Result<Folders, CommandError> program_folders() {
  LEDVIK_TRY(fs::path data, program_data_folder());
  LEDVIK_TRY(fs::path documents, user_documents_folder());
  return Folders{std::move(documents), std::move(data)};
}

void reject_papers_root(const platform::CommandCall& call, const CommandError& error) {
  call.responder.reject(program_kit::code_message_json(error));
}

void answer_status(const platform::CommandCall& call, const Result<PapersRootStatus, CommandError>& status) {
  if (!status) return reject_papers_root(call, status.error());
  auto text = records::to_compact_text(*status);
  // A status that cannot be written as JSON gets the same error as a failed worker, so the caller
  // still receives an answer.
  if (!text) return reject_papers_root(call, background_worker_failed());
  call.responder.resolve(std::move(text).value());
}

void papers_root_status_command(const platform::CommandCall& call) {
  auto folders = program_folders();
  if (!folders) return reject_papers_root(call, folders.error());
  answer_status(call, program_kit::on_blocking_pool<PapersRootStatus>(
                          [&] { return workpapers_papers_root_status(folders->documents, folders->data); },
                          background_worker_failed()));
}

void set_papers_root_command(const platform::CommandCall& call) {
  auto args = program_kit::read_arguments<PathArguments>(call);
  // Unreadable arguments are rejected as plain text; the later failures carry a code and a message
  // as JSON.
  if (!args) return void(call.responder.reject_text(args.error().text));
  // Looked up before the choice is saved, so a failed lookup ends the command with the setting
  // unchanged.
  auto folders = program_folders();
  if (!folders) return reject_papers_root(call, folders.error());
  answer_status(call, program_kit::on_blocking_pool<PapersRootStatus>(
                          [&]() -> Result<PapersRootStatus, CommandError> {
                            LEDVIK_TRY_VOID(program_kit::choose_papers_root(
                                args->path, program_kit::engagement_write_failed()));
                            // Read after the choice, so the answer shows the root now in force,
                            // which a home variable can keep different from args->path.
                            return workpapers_papers_root_status(folders->documents, folders->data);
                          },
                          background_worker_failed()));
}

program_kit::TaskCall task_call(std::string_view name, const platform::CommandCall& call) {
  return {name, call.args_json, program_kit::payload_of(call), call.responder};
}

}  // namespace

bool run_papers_root_command(std::string_view name, const platform::CommandCall& call) {
  if (name == "papers_root_status") papers_root_status_command(call);
  else if (name == "set_papers_root") set_papers_root_command(call);
  else if (name == "adopt_launcher_client") {
    program_kit::run_adopt_launcher_client(program_kit::two_form_client_watch(), task_call(name, call));
  } else if (name == "launcher_client_changed") {
    program_kit::run_launcher_client_changed(program_kit::two_form_client_watch(), task_call(name, call));
  } else {
    return false;
  }
  // True means the name was known, even when the command itself was rejected.
  return true;
}

}  // namespace ledvik::workpapers
