/*
 * Finds a call's name in the command table, reads its arguments and answers through its responder.
 */
#include "commands/command_table.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::example_program {

bool dispatch_command(ledvik::platform::CommandCall& call) {
  const program_kit::CommandEntry* entry = program_kit::find_command(example_commands(), call.name);
  if (entry == nullptr) return false;
  // Greet is the table's sole row, so a found entry needs no further choice; a second command
  // would.
  auto args = program_kit::read_arguments<GreetArguments>(call);
  if (!args) {
    call.responder.reject_text(args.error());
    return true;
  }
  call.responder.resolve(ledvik::platform::json_quote("Hello, " + args->name));
  return true;
}

}  // namespace ledvik::example_program
