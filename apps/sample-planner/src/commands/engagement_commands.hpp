#pragma once
// The engagement commands: opening the launch client, opening and saving
// engagement files, creating an engagement, its details and accounts. The
// watch that follows the launcher's client is the program kit's.
#include <optional>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_engagement_command(const PlannerCommand& command, DecodedArguments& args);

}  // namespace ledvik::sample_planner
