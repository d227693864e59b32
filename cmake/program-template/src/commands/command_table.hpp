#pragma once
// The example program's commands, declared once.

#include <span>
#include <string>

#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_table.hpp"

namespace ledvik::example_program {

struct GreetArguments {
  std::string name;
};
constexpr auto record_schema(ledvik::records::For<GreetArguments>) {
  namespace r = ledvik::records;
  return r::schema<GreetArguments>("struct GreetArguments", r::Unknown::Ignore,
                                   r::required("name", &GreetArguments::name, r::text));
}

[[nodiscard]] std::span<const program_kit::CommandEntry> example_commands();

// The page's module of the table (ui/src/generated/commandTable.ts).
[[nodiscard]] std::string page_command_table();

// Answers or hands on the call; false only when the name is not a command.
bool dispatch_command(ledvik::platform::CommandCall& call);

}  // namespace ledvik::example_program
