/*
 * Holds the one command table that dispatch, the permission grants and the generated page module
 * all read.
 */
#include "commands/command_table.hpp"

namespace ledvik::example_program {

using program_kit::command;
using program_kit::RunsOn;

std::span<const program_kit::CommandEntry> example_commands() {
  // Static because the returned span only points into this vector, which must outlive the call.
  static const std::vector<program_kit::CommandEntry> table = {
      command<GreetArguments>("greet", RunsOn::WindowThread, "string"),
  };
  return table;
}

std::string page_command_table() {
  return program_kit::page_command_module(example_commands(), "ExampleCommandTable", "../records",
                                          "src/commands/command_table.cpp");
}

}  // namespace ledvik::example_program
