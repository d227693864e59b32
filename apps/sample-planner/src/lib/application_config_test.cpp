/*
 * Checks the built configuration from two sides: its permissions against the command table, and
 * its identity, window and page policy against literals. The first test gathers command names from
 * the permissions, compares them with the table and the named set, then asks a gate made from the
 * same permissions for its verdicts. Because the values are written out here, a change to a
 * constant such as the version needs the same change in the second test.
 */
#include "lib/application_config.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "commands/command_table.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(PlannerConfiguration, GrantsAllFiftySevenCommandsAndNothingElseOfItsOwn) {
  const platform::AppConfig config = build_application_config();
  // The count matters beside the set comparison further down: a set drops repeats, so a command
  // granted twice would go unseen there.
  ASSERT_EQ(config.permissions.size(), 57u);
  std::set<std::string> commands;
  for (const auto& permission : config.permissions) {
    // An ASSERT, because front() on an empty list would be undefined.
    ASSERT_EQ(permission.commands.size(), 1u);
    const std::string& command = permission.commands.front();
    std::string hyphenated = command;
    std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
    // For example, configure_audit_expense_groups must be granted as
    // allow-configure-audit-expense-groups.
    EXPECT_EQ(permission.identifier, "allow-" + hyphenated);
    commands.insert(command);
    // Defining a permission is not enough for this test; the capability must list its identifier
    // too.
    EXPECT_NE(std::find(config.capability.permissions.begin(), config.capability.permissions.end(),
                        permission.identifier),
              config.capability.permissions.end());
  }
  std::set<std::string> table;
  for (const auto& command : planner_commands()) table.insert(std::string(command.name));
  EXPECT_EQ(commands, table);

  // The named set: 56 of them, every one but configure_audit_expense_groups.
  std::set<std::string> set(app_command_set().begin(), app_command_set().end());
  EXPECT_EQ(app_command_set().size(), 56u);
  // Shows that no name repeats: 56 entries with one of them doubled would leave 55 here.
  EXPECT_EQ(set.size(), 56u);
  set.insert("configure_audit_expense_groups");
  EXPECT_EQ(set, table);

  platform::CommandGate gate(config.permissions, config.capability, "main");
  for (const auto& name : table) EXPECT_EQ(gate.check(name), platform::GateVerdict::ProgramCommand) << name;
  EXPECT_EQ(gate.check("Planner_launch_target"), platform::GateVerdict::NotFound);
  EXPECT_EQ(gate.check("plugin:dialog|open"), platform::GateVerdict::ShellCommand);
}

TEST(PlannerConfiguration, DescribesItsOneWindowAndPagePolicy) {
  const platform::AppConfig config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik Sample Planner");
  // The page may collect the Blobs of its large requests once they are answered.
  EXPECT_EQ(config.extra_browser_arguments, "--js-flags=--expose-gc");
  EXPECT_EQ(config.version, "1.1.1");
  EXPECT_EQ(config.identifier, "com.ledvik.sampleplanner");
  EXPECT_EQ(config.package_name, "ledvik-sample-planner");
  // The label, the page and the maximized state are not set by build_application_config itself;
  // they come from what program_config fills in.
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Sample Planner");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(std::make_pair(config.window.width, config.window.height), std::make_pair(1180, 760));
  EXPECT_EQ(std::make_pair(config.window.min_width, config.window.min_height), std::make_pair(760, 620));
  EXPECT_TRUE(config.window.maximized);
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src 'self'");
  EXPECT_NE(config.assets, nullptr);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
