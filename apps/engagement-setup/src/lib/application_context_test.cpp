// The constant application context and the start-up that builds it.

#include "lib/application_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>

#include "commands/command_table.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::engagement_setup {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

TEST(SetupContext, DescribesTheProgramAndItsOneWindow) {
  const platform::AppConfig config = build_application_context();
  EXPECT_EQ(config.product_name, "Ledvik Audit");
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.identifier, "com.ledvik.audit");
  EXPECT_EQ(config.package_name, "ledvik-engagement-setup");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Audit");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(std::make_pair(config.window.width, config.window.height), std::make_pair(1280, 860));
  EXPECT_EQ(std::make_pair(config.window.min_width, config.window.min_height), std::make_pair(880, 640));
  EXPECT_TRUE(config.window.maximized);
  // Spelled out again instead of taken from the constant, so a change to the policy has to be made
  // here as well.
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src 'self'");
  EXPECT_EQ(config.page_lookup, platform::PageLookup::PageFallback);
  ASSERT_NE(config.assets, nullptr);
  // Icon paths are resolved against the program's own source folder.
  for (const auto& icon : config.bundle_icons) {
    EXPECT_TRUE(fs::exists(fs::path(LEDVIK_SOURCE_DIR) / "apps/engagement-setup" / icon)) << icon;
  }
}

TEST(SetupContext, GrantsEachOwnCommandAndTheDialogDefaultSet) {
  const platform::AppConfig config = build_application_context();
  ASSERT_EQ(config.permissions.size(), 43u);
  std::set<std::string> commands;
  for (const auto& permission : config.permissions) {
    ASSERT_EQ(permission.commands.size(), 1u);
    // Underscores become hyphens after the `allow-` prefix: `launch_ppe_wp` is granted by
    // `allow-launch-ppe-wp`.
    std::string hyphenated = permission.commands.front();
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    EXPECT_EQ(permission.identifier, "allow-" + hyphenated);
    commands.insert(permission.commands.front());
  }
  std::set<std::string> table;
  for (const auto& c : setup_commands()) table.insert(std::string(c.entry.name));
  // Equal sets mean that no command lacks a permission and no permission names a command outside
  // the table.
  EXPECT_EQ(commands, table);
  EXPECT_EQ(config.capability.identifier, "default");
  EXPECT_EQ(config.capability.windows, std::vector<std::string>{"main"});
  EXPECT_EQ(std::vector<std::string>(config.capability.permissions.begin(), config.capability.permissions.begin() + 4),
            (std::vector<std::string>{"core:default", "dialog:allow-message", "dialog:allow-open", "dialog:allow-save"}));
  // The four entries above plus one for each of the 43 commands.
  EXPECT_EQ(config.capability.permissions.size(), 47u);

  // Runs the real gate over the built tables, so a permission that exists but does not let its
  // command through is caught too.
  platform::CommandGate gate(config.permissions, config.capability, "main");
  for (const auto& name : table) EXPECT_EQ(gate.check(name), platform::GateVerdict::ProgramCommand) << name;
  EXPECT_EQ(gate.check("plugin:dialog|open"), platform::GateVerdict::ShellCommand);
  // `confirm` is not among the dialog entries granted above, and the next name differs from a real
  // command only by its capital, so both are refused as not allowed.
  EXPECT_EQ(gate.check("plugin:dialog|confirm"), platform::GateVerdict::NotAllowed);
  EXPECT_EQ(gate.check("Launch_ppe_wp"), platform::GateVerdict::NotAllowed);
}

TEST(SetupStartUp, AContextThatCannotBeBuiltEndsWith101BeforeAnyWindow) {
  platform::testing::TempFolder temp;
  // The substitute browser does nothing but create this file, so its absence at the end shows that
  // no window was started.
  const fs::path marker = temp / "browser-started";
  const fs::path browser = temp / "browser.sh";
  platform::testing::write_text(browser, "#!/bin/sh\n: > '" + marker.string() + "'\n");
  // Without the execute right the script could not run, and the marker would be absent whatever
  // happened.
  fs::permissions(browser, fs::perms::owner_all);
  platform::testing::ScopedVariable chosen("LEDVIK_BROWSER", browser.string());
  platform::testing::ScopedVariable headless("LEDVIK_BROWSER_HEADLESS", "1");

  program_kit::ProgramStart start = program_start();
  EXPECT_FALSE(start.refuse_test_sessions);
  EXPECT_TRUE(start.dialog_plugin);
  // Only the builder is replaced; the rest of the start is the program's own. The thrown text must
  // come back at the end of the line on standard error.
  start.build_config = []() -> platform::AppConfig { throw std::runtime_error("the asset table is missing"); };
  ::testing::internal::CaptureStderr();
  // Hands the status back, whereas start_application does not return, so the test can check it and
  // look for the marker afterwards.
  const int status = program_kit::run_program(start);
  const std::string stderr_text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 101);
  EXPECT_EQ(stderr_text,
            "The generated application context failed fatally during creation: the asset table is missing\n");
  EXPECT_FALSE(fs::exists(marker));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup
