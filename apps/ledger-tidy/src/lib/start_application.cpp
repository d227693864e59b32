/*
 * Runs start-up as a chain of steps that each report to standard error and give the same failure
 * status, then turns the outcome into the process's exit. The configuration is built first, and
 * the window runs only after the test-session check has passed.
 */
#include "lib/start_application.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "commands/dispatch.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "lib/application_config.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

namespace {
constexpr int startup_failed = 101;
}

int run_ledger_tidy() {
  using ledvik::platform::ConfigThreadFailure;
  auto config = ledvik::platform::build_config_on_large_stack(build_application_config,
                                                              "app-context");
  if (!config) {
    // Tells a thread that never started from a builder that failed while running on it.
    if (config.error().kind == ConfigThreadFailure::NotStarted) {
      std::cerr << "unable to create thread with 8MiB stack: " << config.error().message << "\n";
    } else {
      std::cerr << "The generated application context failed fatally during creation: "
                << config.error().message << "\n";
    }
    return startup_failed;
  }

  if (auto refusal = ledvik::core::validate_test_session().refusal()) {
    std::cerr << ledvik::core::test_isolation_startup_refusal << ": " << *refusal << "\n";
    return startup_failed;
  }

  // Filled in completely before the call below, which takes it by move.
  ledvik::platform::ShellRegistrations registrations;
  registrations.dialog_plugin = true;
  registrations.command_handler = dispatch_command;

  auto status = ledvik::platform::run_application(*config, std::move(registrations));
  if (!status) {
    std::cerr << "An error occurred while running the application: " << status.error() << "\n";
    return startup_failed;
  }
  // A normal close passes the shell's own status on, which need not be zero.
  return *status;
}

void start_application() {
  const int status = run_ledger_tidy();
  // Flushed by hand because _Exit is not bound to write out buffered streams, and a failure
  // message could be lost.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // Worker threads of the runtime may still be parked; end without running
  // static destructors under them.
  std::_Exit(status);
}

}  // namespace ledvik::ledger_tidy
