#pragma once
// The one handler of the page's command calls.
//
// A name that is not exactly one of the 95 commands is not handled (the shell
// answers that it does not exist). `statement_kind`, `trade_kind` and
// `seeded_procedures` answer before the handler returns; every other command
// moves into a task on the runtime, which reads the arguments in the
// command's order (the first failing key is the answer, nothing runs) and
// then runs the body. Bodies still to come answer NOT_AVAILABLE.

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {

bool dispatch_command(platform::CommandCall& call);

}  // namespace ledvik::workpapers
