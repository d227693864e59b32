/*
 * Checks the built configuration, the calls it lets the window make and the end of a start that
 * fails. The permission test puts the configuration's own permissions and capability through a
 * command gate, so it tests the verdicts as well as the lists. The start test swaps the builder
 * for one that throws and reads the exit status and standard error.
 */
#include "lib/application_config.hpp"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

#include "commands/command_table.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(ApplicationConfig, HoldsTheProgramsFixedValues) {
  auto config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik Records Review WP");
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.identifier, "com.ledvik.papersuite.recordsreview");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Records Review WP");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_TRUE(config.window.maximized);
  EXPECT_EQ(config.window.width, 1280);
  EXPECT_EQ(config.window.height, 860);
  EXPECT_EQ(config.window.min_width, 880);
  EXPECT_EQ(config.window.min_height, 640);
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "font-src 'self' data:; connect-src 'self'");
  ASSERT_NE(config.assets, nullptr);
}

TEST(ApplicationConfig, TheWindowMayCallItsTwentyOneCommandsAndThreeDialogsOnly) {
  auto config = build_application_config();
  platform::CommandGate gate(config.permissions, config.capability, "main");
  using platform::GateVerdict;
  // One permission per command, named allow- and the name with hyphens.
  ASSERT_EQ(config.permissions.size(), 21u);
  std::set<std::string> identifiers;
  for (const program_kit::CommandEntry& entry : records_review_commands()) {
    std::string expected = "allow-" + std::string(entry.name);
    // A command named load_paper is expected under the permission allow-load-paper.
    for (char& c : expected) c = c == '_' ? '-' : c;
    identifiers.insert(expected);
    EXPECT_EQ(gate.check(entry.name), GateVerdict::ProgramCommand) << entry.name;
  }
  std::set<std::string> granted;
  for (const auto& permission : config.permissions) {
    EXPECT_EQ(permission.commands.size(), 1u) << permission.identifier;
    granted.insert(permission.identifier);
  }
  // With the size check above, equal sets mean one permission for each command, with none extra
  // and none repeated.
  EXPECT_EQ(granted, identifiers);
  EXPECT_EQ(config.capability.windows, std::vector<std::string>{"main"});
  EXPECT_EQ(config.capability.permissions.front(), "core:default");
  EXPECT_EQ(gate.check("plugin:dialog|open"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|save"), GateVerdict::ShellCommand);
  EXPECT_EQ(gate.check("plugin:dialog|message"), GateVerdict::ShellCommand);
  // Only the three dialogs before this one are granted; a further dialog command is turned away.
  EXPECT_EQ(gate.check("plugin:dialog|ask"), GateVerdict::NotAllowed);
  // Names match by exact case, so this is an unknown command rather than a forbidden one.
  EXPECT_EQ(gate.check("Load_paper"), GateVerdict::NotFound);
  // The permissions are the same, but the capability lists only the main window, so another label
  // is refused a command that main may call.
  platform::CommandGate other(config.permissions, config.capability, "second");
  EXPECT_EQ(other.check("load_paper"), GateVerdict::NotAllowed);
}

TEST(ProgramStart, AConfigurationThatCannotBeBuiltEndsWith101AndOneLine) {
  program_kit::ProgramStart start = program_start();
  EXPECT_TRUE(start.dialog_plugin);
  // Only the builder is replaced; the rest of the start stays as the program gives it.
  start.build_config = []() -> platform::AppConfig { throw std::runtime_error("the asset table is missing"); };
  ::testing::internal::CaptureStderr();
  // The exception must not leave run_program: it becomes the status and a single line that ends
  // with its message.
  const int status = program_kit::run_program(start);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_EQ(said, "The generated application context failed fatally during creation: the asset table is missing\n");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
