#pragma once
// The trial-balance half of the source commands: reconciling a section to its
// trial balance (or the PPE review of trial-balance-only accounts) and
// retrying a pending share of a saved reading.

#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// pick_and_reconcile_trial_balance: project, accountCodes?, path?, selection?,
// tbOnlyEngagement?, tbOnlyEngagementPath?.
[[nodiscard]] CommandAnswer reconcile_trial_balance(const PlannerCommand& command, DecodedArguments& args);

// retry_shared_trial_balance: currentPath, readingId.
[[nodiscard]] CommandAnswer retry_shared_trial_balance(const DecodedArguments& args);

}  // namespace ledvik::sample_planner
