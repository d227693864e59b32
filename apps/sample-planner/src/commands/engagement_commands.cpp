#include "commands/engagement_commands.hpp"

namespace ledvik::sample_planner {

std::optional<CommandAnswer> run_engagement_command(const PlannerCommand& command, DecodedArguments& args) {
  (void)command;
  (void)args;
  return std::nullopt;
}

}  // namespace ledvik::sample_planner
