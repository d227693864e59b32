#pragma once
// The one handler of the page's command calls.
//
// A name that is not exactly one of the 97 commands is not handled (the shell
// answers that it does not exist). `statement_kind`, `trade_kind` and
// `seeded_procedures` answer before the handler returns; every other command
// moves into a task on the runtime, which reads the arguments in the
// command's order (the first failing key is the answer, nothing runs) and
// then runs the body. Bodies still to come answer NOT_AVAILABLE.

#include <string_view>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

bool dispatch_command(platform::CommandCall& call);

// The body of the task command `name`, as the task runs it once the
// arguments have read (a body reads them again for itself).
void run_command_body(std::string_view name, const platform::CommandCall& call);

}  // namespace ledvik::workpapers
