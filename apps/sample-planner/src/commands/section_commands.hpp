#pragma once
// The section commands: account facts, the MUS factor and plan, expense
// groups, project creation, details and purpose, and the engagement-facts
// sync.
#include <optional>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_section_command(const PlannerCommand& command, DecodedArguments& args);

}  // namespace ledvik::sample_planner
