/*
 * Builds small command tables and checks the permissions made from them: their names, their order
 * and the commands each one holds.
 */
#include "ledvik/program_kit/command_table.hpp"

#include <gtest/gtest.h>

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

// Six entries become four permissions. file_paper_save is the fifth entry but joins the second
// permission, because its group was opened by file_paper_open; the ungrouped save_paper between
// them keeps its own place.
TEST(PermissionTable, GroupsNamedPermissionsWhereTheirFirstEntryStands) {
  const std::vector<CommandEntry> entries = {
      command<NoArguments>("load_paper", RunsOn::BlockingPool, "void"),
      grouped_command<NoArguments>("file_paper_open", RunsOn::BlockingPool, "void", "allow-file-paper"),
      command<NoArguments>("save_paper", RunsOn::BlockingPool, "void"),
      grouped_command<NoArguments>("tool_route", RunsOn::BlockingPool, "void", "allow-tool-route"),
      grouped_command<NoArguments>("file_paper_save", RunsOn::BlockingPool, "void", "allow-file-paper"),
      grouped_command<NoArguments>("tool_context", RunsOn::BlockingPool, "void", "allow-tool-route"),
  };
  const auto table = permission_table(entries);
  struct Expected {
    std::string identifier;
    std::vector<std::string> commands;
  };
  const std::vector<Expected> expected = {
      {"allow-load-paper", {"load_paper"}},
      {"allow-file-paper", {"file_paper_open", "file_paper_save"}},
      {"allow-save-paper", {"save_paper"}},
      {"allow-tool-route", {"tool_route", "tool_context"}},
  };
  // The sizes must match before the loop, which indexes both lists.
  ASSERT_EQ(table.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].identifier);
    EXPECT_EQ(table[i].identifier, expected[i].identifier);
    EXPECT_EQ(table[i].commands, expected[i].commands);
  }
}

// Without a named permission the identifier comes from the command name, with allow- in front and
// hyphens for underscores. Where a command runs makes no difference, so the window-thread entry
// gets its own permission too.
TEST(PermissionTable, UngroupedEntriesKeepOnePermissionEach) {
  const std::vector<CommandEntry> entries = {
      command<NoArguments>("restore_paper_from_backup", RunsOn::BlockingPool, "void"),
      command<NoArguments>("statement_kind", RunsOn::WindowThread, "string"),
  };
  const auto table = permission_table(entries);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].identifier, "allow-restore-paper-from-backup");
  EXPECT_EQ(table[0].commands, std::vector<std::string>{"restore_paper_from_backup"});
  EXPECT_EQ(table[1].identifier, "allow-statement-kind");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
