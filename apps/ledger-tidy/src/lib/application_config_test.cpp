/*
 * Pins the built configuration value by value and runs its permission tables through the command
 * gate, so a changed default or a widened permission fails a test. Each test builds its own
 * configuration.
 */
#include "lib/application_config.hpp"

#include <gtest/gtest.h>

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(ApplicationConfig, HoldsTheProgramsFixedValues) {
  auto config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik Ledger Tidy");
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.identifier, "com.ledvik.papersuite.ledgertidy");
  EXPECT_EQ(config.package_name, "ledvik-ledger-tidy");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Ledger Tidy");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(config.window.width, 1280);
  EXPECT_EQ(config.window.height, 860);
  EXPECT_EQ(config.window.min_width, 880);
  EXPECT_EQ(config.window.min_height, 640);
  EXPECT_TRUE(config.window.maximized);
  // Compared as one exact string, so even a reordered directive fails; adjacent literals are
  // joined by the compiler.
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src "
            "'self' data:; font-src 'self' data:; connect-src 'self'");
  // Only the presence of the asset table is checked, not its content.
  ASSERT_NE(config.assets, nullptr);
}

TEST(ApplicationConfig, WindowMayCallItsCommandsAndThreeDialogsOnly) {
  auto config = build_application_config();
  // The gate uses the configuration's own tables, with the label the first test expects for the
  // window.
  ledvik::platform::CommandGate gate(config.permissions, config.capability, "main");
  using ledvik::platform::GateVerdict;
  // Walks the whole table, so a newly added command is covered without editing this test; the
  // streamed name shows which one failed.
  for (const auto& permission : config.permissions) {
    for (const auto& command : permission.commands) {
      EXPECT_EQ(gate.check(command), GateVerdict::ProgramCommand) << command;
    }
  }
  EXPECT_EQ(gate.check("plugin:dialog|open"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|save"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|message"), GateVerdict::ShellCommand);
  // Dialog commands are granted one by one: these two share the plug-in prefix and are still
  // refused.
  EXPECT_EQ(gate.check("plugin:dialog|ask"), GateVerdict::NotAllowed);
  EXPECT_EQ(gate.check("plugin:dialog|confirm"), GateVerdict::NotAllowed);
  // No other window is granted anything.
  ledvik::platform::CommandGate other(config.permissions, config.capability, "second");
  EXPECT_EQ(other.check("launch_target"), GateVerdict::NotAllowed);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
