#pragma once
// The sample hand-off commands: saving a finalised sample into the engagement
// folder, exporting its workbook and opening its working paper.
#include <optional>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_handoff_command(const PlannerCommand& command, DecodedArguments& args);

}  // namespace ledvik::sample_planner
