/*
 * Pins the configuration from build_application_config to literal values, then feeds its
 * permissions and capability to a CommandGate to see which commands a window may call. A
 * deliberate change to the config or the command table has to be repeated here.
 */
#include "lib/application_config.hpp"

#include <gtest/gtest.h>

#include <set>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::journal_picker {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(ApplicationConfig, HoldsTheProgramsFixedValues) {
  auto config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik Journal Picker");
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.identifier, "com.ledvik.papersuite.journalpicker");
  // The label, page, sizes and content policy below are not passed in by build_application_config;
  // they come from program_kit::program_config, so a change there shows up here too.
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Journal Picker");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(config.window.width, 1280);
  EXPECT_EQ(config.window.height, 860);
  EXPECT_EQ(config.window.min_width, 880);
  EXPECT_EQ(config.window.min_height, 640);
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "font-src 'self' data:; connect-src 'self'");
  ASSERT_NE(config.assets, nullptr);
}

TEST(ApplicationConfig, TheWindowMayCallItsNineCommandsAndThreeDialogsOnly) {
  auto config = build_application_config();
  // The gate is built for one window label, and "main" is the label the first test expects in the
  // config.
  ledvik::platform::CommandGate gate(config.permissions, config.capability, "main");
  using ledvik::platform::GateVerdict;
  std::set<std::string> granted;
  for (const auto& permission : config.permissions) {
    for (const auto& command : permission.commands) {
      EXPECT_EQ(gate.check(command), GateVerdict::ProgramCommand) << command;
      // The set holds identifiers of permissions with at least one command, so comparing it whole
      // catches an extra permission as well as a missing one.
      granted.insert(permission.identifier);
    }
  }
  EXPECT_EQ(granted, (std::set<std::string>{"allow-set-papers-root", "allow-papers-root-status",
                                            "allow-adopt-launcher-client", "allow-launcher-client-changed",
                                            "allow-save-engagement-backup", "allow-save-sample-copy",
                                            "allow-save-sample-to-engagement", "allow-read-engagement-sample",
                                            "allow-read-journal-report-grid"}));
  EXPECT_EQ(gate.check("plugin:dialog|open"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|save"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|message"), GateVerdict::ShellCommand);
  // NotAllowed is the answer for a command the gate knows but this window was not granted.
  EXPECT_EQ(gate.check("plugin:dialog|ask"), GateVerdict::NotAllowed);
  // No shell plug-in: its commands do not exist here.
  EXPECT_EQ(gate.check("plugin:shell|open"), GateVerdict::NotFound);
  // Same permissions and capability, different label: the grants belong to the window, not to the
  // program as a whole.
  ledvik::platform::CommandGate other(config.permissions, config.capability, "second");
  EXPECT_EQ(other.check("papers_root_status"), GateVerdict::NotAllowed);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::journal_picker
