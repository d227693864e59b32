#pragma once
// configure_audit_expense_groups: an operating-expenses section's plan stored
// with one account per populated group, and, when asked, one group's project
// prepared from the parent section's reconciled evidence. Everything is done
// on a copy of the engagement, which the call returns only on success.
#include "commands/argument_kinds.hpp"
#include "commands/workers.hpp"

namespace ledvik::sample_planner {

// Arguments: engagement, plan, reviewGroupId (optional).
[[nodiscard]] CommandAnswer configure_expense_groups(DecodedArguments& args);

}  // namespace ledvik::sample_planner
