#pragma once
// The sample-planner program's process entry.

namespace ledvik::sample_planner {

// Start-up in order: the configuration on its 8 MiB thread, the test-session
// refusal, the dialog plug-in and the command dispatcher, then the window
// until it closes. Gives the process's exit status: the shell's when the
// window closes, 101 when start-up fails (the reason on standard error).
int run_sample_planner();

// Runs the program and ends the process with its status.
[[noreturn]] void start_application();

}  // namespace ledvik::sample_planner
