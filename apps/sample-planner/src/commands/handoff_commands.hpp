#pragma once
// The sample hand-off commands: saving a finalised sample into the engagement
// folder, exporting its workbook and opening its working paper.
#include <filesystem>
#include <optional>
#include <string_view>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_handoff_command(const PlannerCommand& command, DecodedArguments& args);

// The workpapers program's file name, beside the planner's own executable.
inline constexpr std::string_view workpapers_program_name = "ledvik_workpapers";

// Starts the workpapers program on a saved engagement's paper, looking for it
// in (or, from a "debug" folder, beside) `own_folder`; "launched" once it has
// started. The command passes the planner's own folder.
[[nodiscard]] Result<std::string, CommandError> launch_working_paper(
    std::string_view destination, std::string_view client_name, std::string_view year_end,
    const Result<std::filesystem::path>& own_folder);

}  // namespace ledvik::sample_planner
