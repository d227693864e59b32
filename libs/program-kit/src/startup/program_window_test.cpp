/*
 * Checks program_config field by field, using one shared ProgramWindow from named_window. The
 * tests cover values carried over from the program, values the function adds itself, the defaults
 * of a ProgramWindow that leaves fields out, and agreement with a direct call to grant_commands.
 */
#include "ledvik/program_kit/startup/program_window.hpp"

#include <gtest/gtest.h>

#include "ledvik/program_kit/startup/startup.hpp"

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

// Leaves icon_folder out, so the tests that use this window unchanged see its default. The
// permissions are listed with allow-b before allow-a, so that any sorting on the way would show.
ProgramWindow named_window() {
  return {.product_name = "Ledvik Example",
          .version = "1.2.3",
          .identifier = "com.ledvik.example",
          .package_name = "ledvik-example",
          .title = "Ledvik Example Window",
          .width = 1280,
          .height = 860,
          .min_width = 880,
          .min_height = 640,
          .maximized = true,
          .content_security_policy = program_content_security_policy,
          .assets = &platform::empty_asset_table(),
          .permissions = {{"allow-b", {"b"}}, {"allow-a", {"a"}}},
          .shell_permissions = file_dialog_permissions};
}

TEST(ProgramConfig, TakesTheProgramsValuesAndAddsTheSuitesOwn) {
  const platform::AppConfig config = program_config(named_window());
  EXPECT_EQ(config.product_name, "Ledvik Example");
  EXPECT_EQ(config.version, "1.2.3");
  EXPECT_EQ(config.identifier, "com.ledvik.example");
  EXPECT_EQ(config.package_name, "ledvik-example");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Example Window");
  EXPECT_EQ(config.window.page, "index.html");
  // Comparing the four sizes as one list, each with a different number, makes a swap such as width
  // for min_width fail.
  EXPECT_EQ((std::vector<int>{config.window.width, config.window.height, config.window.min_width,
                              config.window.min_height}),
            (std::vector<int>{1280, 860, 880, 640}));
  EXPECT_TRUE(config.window.maximized);
  EXPECT_EQ(config.content_security_policy, program_content_security_policy);
  EXPECT_EQ(config.assets, &platform::empty_asset_table());
  // The folder here is the default of icon_folder. Each path is that folder, a slash and a fixed
  // file name, in the order of the list in program_config.
  EXPECT_EQ(config.bundle_icons,
            (std::vector<std::string>{"../engagement-setup/icons/icon-1024.png", "../engagement-setup/icons/32x32.png",
                                      "../engagement-setup/icons/128x128.png",
                                      "../engagement-setup/icons/128x128@2x.png",
                                      "../engagement-setup/icons/icon.ico"}));
  // What the program does not name stays the shell's.
  EXPECT_EQ(config.page_lookup, platform::PageLookup::Exact);
  EXPECT_TRUE(config.script_hashes.empty());
  EXPECT_TRUE(config.extra_browser_arguments.empty());
  EXPECT_EQ(config.whole_answer_limit, platform::whole_answer_limit);
}

TEST(ProgramConfig, GrantsTheCommandsAsGrantCommandsDoes) {
  platform::AppConfig granted;
  // The label has to be set before the call, since grant_commands copies it into
  // capability.windows, which is compared below.
  granted.window.label = "main";
  grant_commands(granted, {{"allow-b", {"b"}}, {"allow-a", {"a"}}}, file_dialog_permissions);
  const platform::AppConfig config = program_config(named_window());
  EXPECT_EQ(config.capability.identifier, granted.capability.identifier);
  EXPECT_EQ(config.capability.windows, granted.capability.windows);
  // The order is part of the result: core:default, then the shell permissions, then the program's
  // own in the order given, with allow-b still ahead of allow-a.
  EXPECT_EQ(config.capability.permissions,
            (std::vector<std::string>{"core:default", "dialog:allow-message", "dialog:allow-open", "dialog:allow-save",
                                      "allow-b", "allow-a"}));
  // An ASSERT stops the test here on a wrong size, so the index below cannot read past the end.
  ASSERT_EQ(config.permissions.size(), 2u);
  EXPECT_EQ(config.permissions[1].identifier, "allow-a");
}

// The designated initializers skip the sizes, maximized, the policy, the icon folder and the shell
// permissions, so what is checked below comes from ProgramWindow's default member values.
TEST(ProgramConfig, WhatAProgramDoesNotNameIsTheAuditProgramsWindow) {
  const platform::AppConfig config = program_config({.product_name = "Ledvik Example",
                                                     .version = "1.2.3",
                                                     .identifier = "com.ledvik.example",
                                                     .package_name = "ledvik-example",
                                                     .title = "Ledvik Example Window",
                                                     .assets = &platform::empty_asset_table(),
                                                     .permissions = {{"allow-a", {"a"}}}});
  const platform::AppConfig named = program_config(named_window());
  EXPECT_EQ((std::vector<int>{config.window.width, config.window.height, config.window.min_width,
                              config.window.min_height}),
            (std::vector<int>{1280, 860, 880, 640}));
  EXPECT_TRUE(config.window.maximized);
  EXPECT_EQ(config.content_security_policy, program_content_security_policy);
  // Both windows leave the folder out, so this only shows that they agree; the first test spells
  // out the paths.
  EXPECT_EQ(config.bundle_icons, named.bundle_icons);
  // The three dialog permissions come from the default of shell_permissions, followed by the
  // single command permission named above.
  EXPECT_EQ(config.capability.permissions,
            (std::vector<std::string>{"core:default", "dialog:allow-message", "dialog:allow-open", "dialog:allow-save",
                                      "allow-a"}));
}

TEST(ProgramConfig, AProgramWithItsOwnIconsNamesTheirFolder) {
  ProgramWindow window = named_window();
  // Only the folder part changes: "icons" and "32x32.png" give "icons/32x32.png", while the five
  // file names stay the same.
  window.icon_folder = "icons";
  // Differs from the default of true, so the check below fails if program_config does not carry
  // the value over.
  window.maximized = false;
  const platform::AppConfig config = program_config(std::move(window));
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/icon-1024.png", "icons/32x32.png",
                                                           "icons/128x128.png", "icons/128x128@2x.png",
                                                           "icons/icon.ico"}));
  EXPECT_FALSE(config.window.maximized);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
