/*
 * Takes a program from its ProgramStart to an exit status. run_program_once builds the
 * configuration, refuses test sessions, runs the recovery, prepares the window and hands over to
 * the shell, stopping at the first step that fails. run_program decides whether a failure aborts,
 * and start_program ends the process with the status. grant_commands is separate and serves the
 * code that builds the configuration.
 */
#include "ledvik/program_kit/startup/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "ledvik/papers/handoff/launch_handoff.hpp"

namespace ledvik::program_kit {

void grant_commands(platform::AppConfig& config, std::vector<platform::Permission> permissions,
                    std::span<const std::string_view> shell_permissions) {
  config.permissions = std::move(permissions);
  config.capability.identifier = "default";
  // The label is read now, so the caller must have set it already; a later change would not reach
  // the capability.
  config.capability.windows = {config.window.label};
  config.capability.permissions = {"core:default"};
  for (std::string_view permission : shell_permissions) {
    config.capability.permissions.emplace_back(permission);
  }
  // Reads config.permissions because the parameter was moved from above.
  for (const auto& permission : config.permissions) {
    config.capability.permissions.push_back(permission.identifier);
  }
}

namespace {

// `fatal` is cleared when the program ends for want of a display, which is
// the session's state, not a fault of the program.
int run_program_once(const ProgramStart& start, const StartUpRecovery& recover, bool& fatal) {
  using platform::ConfigThreadFailure;
  auto config = platform::build_config_on_large_stack(start.build_config, "app-context");
  if (!config) {
    if (config.error().kind == ConfigThreadFailure::NotStarted) {
      std::cerr << "unable to create thread with 8MiB stack: " << config.error().message << "\n";
    } else {
      std::cerr << "The generated application context failed fatally during creation: "
                << config.error().message << "\n";
    }
    return startup_failed_status;
  }

  // Comes before the recovery and the window set-up, so a refused session runs neither of them.
  if (start.refuse_test_sessions) {
    if (auto refusal = core::validate_test_session().refusal()) {
      std::cerr << core::test_isolation_startup_refusal << ": " << *refusal << "\n";
      return startup_failed_status;
    }
  }
  if (auto recovered = recover(); !recovered) {
    std::cerr << recovered.error() << "\n";
    return startup_failed_status;
  }
  // Changes the built configuration in place, ahead of the display check and of run_application,
  // so both see the result.
  if (start.configure_window) start.configure_window(config->window);
  if (auto reason = platform::window_unavailable_reason(*config)) {
    std::cerr << start.run_failure_text << ": " << *reason << "\n";
    fatal = false;
    return startup_failed_status;
  }

  platform::ShellRegistrations registrations;
  registrations.dialog_plugin = start.dialog_plugin;
  registrations.shell_plugin = start.shell_plugin;
  registrations.command_handler = start.command_handler;
  registrations.reads_kept_lists = start.reads_kept_lists;

  auto status = platform::run_application(*config, std::move(registrations));
  if (!status) {
    std::cerr << start.run_failure_text << ": " << status.error() << "\n";
    return startup_failed_status;
  }
  return *status;
}

}  // namespace

int run_program(const ProgramStart& start, const StartUpRecovery& recover) {
  bool fatal = true;
  const int status = run_program_once(start, recover, fatal);
  // A missing display clears fatal, so that case returns the status even when abort_on_failure is
  // set.
  if (status == startup_failed_status && fatal && start.abort_on_failure) {
    std::cerr.flush();
    // abort need not flush open C streams, so buffered output could be lost without this.
    std::fflush(nullptr);
    std::abort();
  }
  return status;
}

void start_program(const ProgramStart& start, const StartUpRecovery& recover) {
  const int status = run_program(start, recover);
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // _Exit skips static destructors and atexit handlers and flushes nothing itself, hence the three
  // flushes above.
  std::_Exit(status);
}

}  // namespace ledvik::program_kit
