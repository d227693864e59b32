/*
 * Tests the order of permissions that grant_commands produces and the order of steps in
 * run_program. Failures that return are checked by status and captured standard error. Steps that
 * must or must not be reached are checked in child processes, where each outcome has its own exit
 * code.
 */
#include "ledvik/program_kit/startup/startup.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <stdexcept>

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(GrantCommands, TheMainWindowHoldsTheShellPermissionsThenEveryCommand) {
  platform::AppConfig config;
  config.window.label = "main";
  constexpr std::string_view shell[] = {"dialog:allow-open", "dialog:allow-save"};
  grant_commands(config, {{"allow-b", {"b"}}, {"allow-a", {"a"}}}, shell);
  EXPECT_EQ(config.capability.identifier, "default");
  EXPECT_EQ(config.capability.windows, (std::vector<std::string>{"main"}));
  EXPECT_EQ(config.capability.permissions,
            (std::vector<std::string>{"core:default", "dialog:allow-open", "dialog:allow-save", "allow-b", "allow-a"}));
  ASSERT_EQ(config.permissions.size(), 2u);
  EXPECT_EQ(config.permissions[0].identifier, "allow-b");

  // Puts the granted lists to use. "a" belongs to allow-a and is a program command, and dialog
  // open was granted through the shell list. Dialog message is a shell command left out of that
  // list, so it is NotAllowed, while "c" is in no permission and is NotFound.
  platform::CommandGate gate(config.permissions, config.capability, "main");
  EXPECT_EQ(gate.check("a"), platform::GateVerdict::ProgramCommand);
  EXPECT_EQ(gate.check("plugin:dialog|open"), platform::GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|message"), platform::GateVerdict::NotAllowed);
  EXPECT_EQ(gate.check("c"), platform::GateVerdict::NotFound);
}

TEST(RunProgram, AConfigurationThatFailsEndsStartUpWith101AndItsReason) {
  ProgramStart start;
  // The exception does not escape run_program: it comes back as a configuration error whose
  // message is the exception's text. Building is the first step, so no later step can add to the
  // output.
  start.build_config = []() -> platform::AppConfig { throw std::runtime_error("no icons"); };
  start.command_handler = [](platform::CommandCall&) { return false; };
  ::testing::internal::CaptureStderr();
  const int status = run_program(start);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  // Comparing the whole text also proves that nothing else was written to standard error.
  EXPECT_EQ(said, "The generated application context failed fatally during creation: no icons\n");
}

// A recovery step that fails ends start-up before the window: status 101,
// its text alone on standard error, and the window set-up never runs.
TEST(RunProgram, AFailingRecoveryEndsStartUpWith101AndItsText) {
  bool configured = false;
  ProgramStart start;
  start.build_config = [] { return platform::AppConfig{}; };
  start.command_handler = [](platform::CommandCall&) { return false; };
  // Without this, an environment that marks a test session would end start-up before the recovery
  // is reached.
  start.refuse_test_sessions = false;
  start.configure_window = [&](platform::WindowConfig&) { configured = true; };
  ::testing::internal::CaptureStderr();
  const int status =
      run_program(start, []() -> Result<void> { return fail("Cannot create backups directory: Permission denied"); });
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_EQ(said, "Cannot create backups directory: Permission denied\n");
  EXPECT_FALSE(configured);
}

// The program's recovery touches files, so it runs only once the process
// may start: never for a refused test session.
TEST(RunProgram, RecoveryRunsOnlyWhenTheProgramMayStart) {
  // The threadsafe style runs the test binary again for each child, so the environment change and
  // the _Exit calls stay out of the process running the tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool test_session : {true, false}) {
    SCOPED_TRACE(test_session);
    EXPECT_EXIT(
        {
          if (test_session) ::setenv("LEDVIK_TEST_SESSION_ROOT", "", 1);
          else ::unsetenv("LEDVIK_TEST_SESSION_ROOT");
          ProgramStart start;
          start.build_config = [] { return platform::AppConfig{}; };
          start.command_handler = [](platform::CommandCall&) { return false; };
          (void)run_program(start, [] { std::_Exit(7); });  // before any window
          std::_Exit(8);
        },
        ::testing::ExitedWithCode(test_session ? 8 : 7), "");
  }
}

// The window set-up step decides what the window serves, which may write a
// notice: it runs only once the process may start, and its change reaches
// the window the shell opens.
TEST(RunProgram, WindowSetUpRunsAfterTheRefusalOnTheBuiltConfiguration) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool test_session : {true, false}) {
    SCOPED_TRACE(test_session);
    EXPECT_EXIT(
        {
          if (test_session) ::setenv("LEDVIK_TEST_SESSION_ROOT", "", 1);
          else ::unsetenv("LEDVIK_TEST_SESSION_ROOT");
          ProgramStart start;
          start.build_config = [] {
            platform::AppConfig config;
            config.window.title = "Configured";
            return config;
          };
          start.command_handler = [](platform::CommandCall&) { return false; };
          start.configure_window = [](platform::WindowConfig& window) {
            // Exits from inside the step, so no window is opened. Code 9 means the step received
            // the window from build_config, 10 that it received another one, and 8 below that
            // run_program returned without calling it.
            std::_Exit(window.title == "Configured" ? 9 : 10);
          };
          (void)run_program(start);
          std::_Exit(8);
        },
        ::testing::ExitedWithCode(test_session ? 8 : 9), "");
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
