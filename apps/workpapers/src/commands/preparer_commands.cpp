/*
 * Saves and loads the preparer kept in the papers root. run_preparer_command matches the name,
 * checks what the command needs, does the store's file work on the blocking pool and then answers
 * the call. It returns true once the name matches, whether the call was resolved or rejected, and
 * false for a name it does not handle.
 */
#include "commands/preparer_commands.hpp"

#include <utility>

#include "commands/argument_records.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"
#include "ledvik/program_kit/preparer/preparer_store.hpp"
#include "lib/command_failures.hpp"

namespace ledvik::workpapers {

namespace {

using program_kit::CommandError;

void reject_preparer(const platform::CommandCall& call, const CommandError& error) {
  call.responder.reject(program_kit::code_message_json(error));
}

}  // namespace

bool run_preparer_command(std::string_view name, const platform::CommandCall& call) {
  if (name == "save_preparer") {
    auto args = program_kit::read_arguments<SavePreparerArguments>(call);
    // The comma sends the rejection first and then returns true, because a rejected command still
    // counts as handled.
    if (!args) return call.responder.reject_text(args.error().text), true;
    // The preparer is read as a record in a second step, so that a bad field is reported against
    // the preparer argument.
    auto preparer = records::read_record<papers::Preparer>(args->preparer);
    if (!preparer) {
      call.responder.reject_text(program_kit::invalid_argument_text(call.name, "preparer", preparer.error()));
      return true;
    }
    auto root = require_papers_root();
    if (!root) return reject_preparer(call, root.error()), true;
    auto saved = program_kit::on_blocking_pool<void>([&] { return program_kit::save_preparer(*root, *preparer); },
                                                     background_worker_failed());
    if (!saved) return reject_preparer(call, saved.error()), true;
    call.responder.resolve("null");
    return true;
  }
  if (name == "load_preparer") {
    auto root = require_papers_root();
    if (!root) return reject_preparer(call, root.error()), true;
    auto loaded = program_kit::on_blocking_pool<std::optional<papers::Preparer>>(
        [&] { return program_kit::load_preparer(*root); }, background_worker_failed());
    if (!loaded) return reject_preparer(call, loaded.error()), true;
    // No stored preparer is a valid answer, null, and not an error.
    if (!*loaded) return call.responder.resolve("null"), true;
    auto text = records::to_compact_text(**loaded);
    if (!text) return reject_preparer(call, background_worker_failed()), true;
    call.responder.resolve(std::move(text).value());
    return true;
  }
  return false;
}

}  // namespace ledvik::workpapers
