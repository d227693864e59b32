/*
 * Carries the planner from configuration to process exit. It builds the configuration, checks the
 * test session, then runs the application with the planner's dispatcher. A failure at any of these
 * stages prints its reason on standard error and gives status 101; otherwise the application's own
 * status ends the process.
 */
#include "lib/start_application.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "commands/dispatch.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "lib/application_config.hpp"

namespace ledvik::sample_planner {

namespace {
constexpr int startup_failed = 101;
}

int run_sample_planner() {
  using platform::ConfigThreadFailure;
  // The builder runs on a thread of its own, so a thread that could not be started is reported
  // apart from a builder that failed.
  auto config = platform::build_config_on_large_stack(build_application_config, "app-context");
  if (!config) {
    if (config.error().kind == ConfigThreadFailure::NotStarted) {
      std::cerr << "unable to create thread with 8MiB stack: " << config.error().message << "\n";
    } else {
      std::cerr << "The generated application context failed fatally during creation: "
                << config.error().message << "\n";
    }
    return startup_failed;
  }

  // Stands before run_application, so a refused session ends the run before any command can be
  // dispatched.
  if (auto refusal = core::validate_test_session().refusal()) {
    std::cerr << core::test_isolation_startup_refusal << ": " << *refusal << "\n";
    return startup_failed;
  }

  platform::ShellRegistrations registrations;
  registrations.dialog_plugin = true;
  registrations.command_handler = dispatch_planner_command;

  auto status = platform::run_application(*config, std::move(registrations));
  if (!status) {
    std::cerr << "error while running Ledvik Sample Planner: " << status.error() << "\n";
    return startup_failed;
  }
  return *status;
}

void start_application() {
  const int status = run_sample_planner();
  // std::_Exit is not bound to flush anything, so the buffers are emptied first; fflush with a
  // null pointer covers all open C output streams.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // Worker threads of the runtime may still be parked; end without running
  // static destructors under them.
  std::_Exit(status);
}

}  // namespace ledvik::sample_planner
