#pragma once
// The section commands: account facts, the MUS factor and plan, expense
// groups, project creation, details and purpose, and the engagement-facts
// sync.
//
// The account questions and project creation answer on the command's task;
// the details, purpose and facts changes check and change the project in one
// worker on the blocking pool. Nothing here writes a file: the page stores
// what the commands return and saves the engagement.
#include <functional>
#include <optional>
#include <string_view>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_section_command(const PlannerCommand& command, DecodedArguments& args);

// Called with the command's name as each of this group's workers starts; a
// probe that throws stops that worker as a fault in it would. Tests set it;
// an empty probe (the default) does nothing.
void set_section_worker_probe(std::function<void(std::string_view command)> probe);

}  // namespace ledvik::sample_planner
