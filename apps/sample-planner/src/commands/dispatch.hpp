#pragma once
// dispatch_planner_command: the one handler of every command call the
// planner's window makes.
//
// It finds the command by its exact name in the command table and returns
// false for any other name (the shell then answers "Command … not found").
// The launch target, the selection seed and the method disclosure are
// answered at once; every other command becomes a task on the runtime that
// decodes the arguments in the table's order, runs the body and answers the
// call once: its value, its coded error record, or the argument reader's text.

#include "commands/command_table.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::sample_planner {

bool dispatch_planner_command(platform::CommandCall& call);

// The task part of a non-window command, run on the calling thread (tests).
// Once its arguments are read, the call's argument text and bytes are let go
// (left empty) before the body runs.
void run_planner_task(const PlannerCommand& command, platform::CommandCall& call);

}  // namespace ledvik::sample_planner
