#pragma once
// The engagement-ledger commands: reading a ledger source, importing and
// sealing it beside the engagement, its view and removal, slicing it to a
// section, and saving the GL template the page built.
#include <optional>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_ledger_command(const PlannerCommand& command, DecodedArguments& args);

}  // namespace ledvik::sample_planner
