#pragma once
// The engagement-ledger group's import body and the small answers its
// bodies share (ledger_commands.cpp holds the rest of the group).

#include <string>

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"

namespace ledvik::sample_planner {

// The reply text, or the plain project error when it cannot be written.
[[nodiscard]] CommandAnswer ledger_reply(Result<std::string> text);

// A library refusal as the command answers it: a named field keeps its
// issue, a plain refusal is its code and message.
[[nodiscard]] CommandError ledger_refusal(sample_planning::ValidationIssue issue);

// Every embedded project must pass the project check when an engagement is saved.
[[nodiscard]] sample_planning::engagement::ProjectValidator planner_project_validator();

// import_engagement_ledger: the source read or described by hand, imported,
// sealed beside the engagement and answered as {engagement, view}.
[[nodiscard]] CommandAnswer import_engagement_ledger(const PlannerCommand& command, DecodedArguments& args);

}  // namespace ledvik::sample_planner
