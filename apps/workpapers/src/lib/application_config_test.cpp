/*
 * Pins the configuration the program starts with and the title its main window takes. The first
 * two tests each build the configuration, then compare its fixed values or run its permissions
 * through a command gate. The other two call the window step directly and steer it through
 * LEDVIK_STATEMENT_KIND. That variable belongs to the whole process, so both unset it at the end,
 * and their EXPECT checks let the run reach that line even after a mismatch.
 */
#include "lib/application_config.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <sstream>

#include "commands/command_table.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(ApplicationConfig, HoldsTheProgramsFixedValues) {
  const auto config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik Workpapers");
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.identifier, "com.ledvik.papersuite.workpapers");
  EXPECT_EQ(config.package_name, "ledvik-workpapers");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Workpapers");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(config.window.width, 1280);
  EXPECT_EQ(config.window.height, 860);
  EXPECT_EQ(config.window.min_width, 880);
  EXPECT_EQ(config.window.min_height, 640);
  EXPECT_TRUE(config.window.maximized);
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "font-src 'self' data:; connect-src 'self'");
  EXPECT_EQ(config.bundle_icons.size(), 5u);
  // Asserted, not merely expected: the table is held by pointer, and a configuration without one
  // has no page to serve.
  ASSERT_NE(config.assets, nullptr);
}

// 55 permissions of one command each and five groups, 60 in all, granting
// the 97 commands to the main window alone.
TEST(ApplicationConfig, SixtyPermissionsGrantTheNinetySevenCommands) {
  const auto config = build_application_config();
  ASSERT_EQ(config.permissions.size(), 60u);
  // The groups cover 13 + 15 + 9 + 3 + 2 = 42 commands, and the 55 single ones bring that to 97.
  // Moving a command into or out of a group changes a count here as well as the 55 below.
  const std::map<std::string, std::size_t> groups = {
      {"allow-disclosure-checklist", 13}, {"allow-file-paper", 15}, {"allow-gl-analyser", 9},
      {"allow-import-trial-balance", 3},  {"allow-tool-route", 2},
  };
  std::size_t single = 0;
  for (const auto& p : config.permissions) {
    SCOPED_TRACE(p.identifier);
    if (auto g = groups.find(p.identifier); g != groups.end()) {
      EXPECT_EQ(p.commands.size(), g->second);
    } else {
      // Asserted because the next line reads the first command, which an empty list would not
      // have.
      ASSERT_EQ(p.commands.size(), 1u);
      EXPECT_EQ(p.identifier, platform::allow_permission_for(p.commands[0]));
      ++single;
    }
  }
  EXPECT_EQ(single, 55u);

  platform::CommandGate gate(config.permissions, config.capability, "main");
  using platform::GateVerdict;
  for (const auto& entry : workpapers_commands()) {
    EXPECT_EQ(gate.check(entry.name), GateVerdict::ProgramCommand) << entry.name;
  }
  // The verdicts differ by cause: a granted dialog command is ShellCommand, one that is not
  // granted is NotAllowed, and a name the gate does not know is NotFound.
  EXPECT_EQ(gate.check("plugin:dialog|open"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|save"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|message"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|ask"), GateVerdict::NotAllowed);
  EXPECT_EQ(gate.check("plugin:dialog|confirm"), GateVerdict::NotAllowed);
  // A name of another program is no command here.
  EXPECT_EQ(gate.check("open_audit_engagement_file"), GateVerdict::NotFound);
  // Same permissions and capability under another window label, so the label alone causes the
  // refusal.
  platform::CommandGate other(config.permissions, config.capability, "second");
  EXPECT_EQ(other.check("save_paper"), GateVerdict::NotAllowed);
}

TEST(ConfigureMainWindow, TitlesTheMainWindowOnly) {
  ::setenv("LEDVIK_STATEMENT_KIND", "debtors", 1);
  platform::WindowConfig main_window;
  main_window.label = "main";
  main_window.title = "Ledvik Workpapers";
  // The launch state is left at its defaults, so the debtors title can only come from the
  // variable.
  configure_main_window(LaunchState{}, main_window);
  EXPECT_EQ(main_window.title, "Ledvik Trade Debtors WP");

  platform::WindowConfig other;
  other.label = "second";
  other.title = "Ledvik Workpapers";
  configure_main_window(LaunchState{}, other);
  EXPECT_EQ(other.title, "Ledvik Workpapers");
  ::unsetenv("LEDVIK_STATEMENT_KIND");
}

// The start-up step as the program runs it: the launch state decided from
// the variable, then the main window titled by the paper kind it names.
TEST(ConfigureMainWindow, TitlesByThePaperKindTheVariableNames) {
  struct Case {
    const char* value;
    const char* title;
  };
  // A null value means the variable is unset, and the window then shows the configured title.
  const Case cases[] = {
      {"loans-from-group", "Loans from Group Companies"},
      {"creditors", "Ledvik Trade Creditors WP"},
      {"debtors", "Ledvik Trade Debtors WP"},
      {nullptr, "Ledvik Workpapers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    if (c.value == nullptr) {
      ::unsetenv("LEDVIK_STATEMENT_KIND");
    } else {
      ::setenv("LEDVIK_STATEMENT_KIND", c.value, 1);
    }
    std::ostringstream notices;
    platform::WindowConfig window = build_application_config().window;
    configure_main_window(decide_launch_state(notices), window);
    EXPECT_EQ(window.title, c.title);
    EXPECT_EQ(notices.str(), "");
  }
  ::unsetenv("LEDVIK_STATEMENT_KIND");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
