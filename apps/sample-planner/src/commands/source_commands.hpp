#pragma once
// The ledger and trial-balance source commands: workbook scans, layout
// proposals, import runs and account summaries, ledger confirmation, the
// trial-balance reconciliation and the retry of a pending share.
#include <optional>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_source_command(const PlannerCommand& command, DecodedArguments& args);

}  // namespace ledvik::sample_planner
