#pragma once
// The ledger-tidy program's process entry.

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// Start-up in order: the configuration on its 8 MiB thread, the test-session
// refusal, the dialog plug-in and command handler, then the window until it
// closes. Gives the process's exit status: the shell's when the window
// closes, 101 when start-up fails (the reason on standard error).
int run_ledger_tidy();

// Runs the program and ends the process with its status.
[[noreturn]] void start_application();

}  // namespace ledvik::ledger_tidy
