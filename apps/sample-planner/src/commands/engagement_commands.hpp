#pragma once
// The engagement commands: opening the launch client, opening and saving
// engagement files, creating an engagement, its details and accounts, and
// following the launcher's client.
#include <optional>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"
#include "ledvik/papers/client/launcher_client_watch.hpp"

namespace ledvik::sample_planner {

// The answer of `command` when it is one of this group's; nothing otherwise.
[[nodiscard]] std::optional<CommandAnswer> run_engagement_command(const PlannerCommand& command, DecodedArguments& args);

// The planner's watch on `current-client.json`, which reads the file as an
// object or as a two-text array.
[[nodiscard]] papers::LauncherClientWatch& planner_client_watch();

}  // namespace ledvik::sample_planner
