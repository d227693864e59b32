#pragma once
// The project commands: from an accepted import to a frozen sample (single or
// a debit and credit pair), reopening and revising, snapshot evidence and
// imported rows, the account-code list, trial-balance measures and the
// reconciliation's recording, assessment and exception.
#include <optional>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_project_command(const PlannerCommand& command, DecodedArguments& args);

}  // namespace ledvik::sample_planner
