#pragma once
// Starting a program of the suite: its configuration, the test-session
// refusal, the shell's registrations, then the window until it closes.
//
//   [[noreturn]] void start_application() {
//     program_kit::start_program({build_application_config, dispatch_command});
//   }
//
// The configuration is built on its own thread with an 8 MiB stack; the
// program's recovery and its window set-up step run after the test-session
// refusal. Start-up fails with status 101, the reason on standard error, when
// that thread cannot be made or the build fails, when the process was started
// for a test session it may not use, when the recovery step fails, or when
// the shell cannot show the window.

#include <concepts>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "ledvik/core/result.hpp"

#include "ledvik/platform/shell/application.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::program_kit {

inline constexpr int startup_failed_status = 101;

// The page's policy every program window uses: its own files, inline styles,
// images and fonts from data addresses, no other origin.
inline constexpr const char* program_content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data:; font-src 'self' data:; connect-src 'self'";

// The stand-alone tools' policy (the launcher's and the lease program's): as
// above, without fonts from data addresses.
inline constexpr const char* tool_content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "connect-src 'self'";

struct ProgramStart {
  // Builds the configuration; runs on the start-up thread with the large stack.
  std::function<platform::AppConfig()> build_config;
  platform::CommandHandler command_handler;
  bool dialog_plugin = true;
  // plugin:shell|open and the page's _blank links to web, mail and phone addresses.
  bool shell_plugin = false;
  // A program that never serves a test session skips the refusal.
  bool refuse_test_sessions = true;
  // What standard error says before the shell's reason when the window
  // cannot be shown or its event loop fails.
  std::string_view run_failure_text = "An error occurred while running the application";
  // A fatal start-up error aborts the process (after the reason on standard
  // error) instead of ending it with status 101. A session with no display
  // is not such an error: the reason says how to start the program under a
  // virtual display, and the program ends with status 101.
  bool abort_on_failure = false;
  // The window set-up step: runs once the process may start (after the
  // test-session refusal and the recovery), before the window opens, and may
  // change the configured window (its title: the shell cannot retitle an
  // open window).
  std::function<void(platform::WindowConfig&)> configure_window = nullptr;
  // The commands whose calls the handler reads with their kept lists of
  // bytes (platform::CommandBridge); none when not given.
  std::function<bool(std::string_view)> reads_kept_lists = nullptr;
};

// Finishes what an earlier run of the program left unfinished on disk (an
// interrupted publication), or prepares what the commands need (a loaded
// workspace); runs once the process may start, before the window opens. A
// step that answers a failure ends start-up with status 101, its text on
// standard error, and no window opens.
//
//   program_kit::start_program(start, [] { settle_restore_at_start(); });     // cannot fail
//   program_kit::start_program(start, []() -> Result<void> { return load(); });  // may fail
class StartUpRecovery {
 public:
  StartUpRecovery() = default;
  template <class Step>
    requires(std::invocable<Step&> && !std::same_as<std::remove_cvref_t<Step>, StartUpRecovery>)
  StartUpRecovery(Step step) {  // NOLINT: a step is given as a plain callable
    if constexpr (std::is_void_v<std::invoke_result_t<Step&>>) {
      run_ = [step = std::move(step)]() mutable -> Result<void> {
        step();
        return ok();
      };
    } else {
      run_ = [step = std::move(step)]() mutable -> Result<void> { return step(); };
    }
  }
  explicit operator bool() const { return static_cast<bool>(run_); }
  // Nothing given is a step that succeeds.
  [[nodiscard]] Result<void> operator()() const { return run_ ? run_() : Result<void>(ok()); }

 private:
  std::function<Result<void>()> run_;
};

// Grants the program's commands to its main window: `permissions` become the
// configuration's permission tables, and the window's capability holds
// core:default, the shell permissions given (e.g. "dialog:allow-open") and
// every command permission in table order.
void grant_commands(platform::AppConfig& config, std::vector<platform::Permission> permissions,
                    std::span<const std::string_view> shell_permissions);

// The process's exit status: the shell's when the window closes, 101 when
// start-up fails.
[[nodiscard]] int run_program(const ProgramStart& start, const StartUpRecovery& recover = {});

// Runs the program and ends the process with its status, without running
// static destructors under worker threads that may still be parked.
[[noreturn]] void start_program(const ProgramStart& start, const StartUpRecovery& recover = {});

}  // namespace ledvik::program_kit
