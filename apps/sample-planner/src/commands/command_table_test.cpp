/*
 * Holds the checked-in TypeScript command types to the text made from the command table, byte for
 * byte, and spot-checks the page types one command's arguments are given.
 */
#include "commands/command_table.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

// The page's command types are generated from the table; this fails when the
// checked-in file and the table differ (LEDVIK_WRITE_GENERATED=1 rewrites it).
TEST(PlannerCommandTable, PageCommandTypesMatchTheTable) {
  const std::filesystem::path file =
      std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/sample-planner/ui/src/generated/commandTable.ts";
  const std::string expected = page_command_table();
  // The rewrite comes before the read, so a run with the variable set compares the file it has
  // just written. The temporary stream closes at the end of its statement, so the text is on file
  // by then; binary mode keeps the line feeds as generated.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  auto actual = platform::read_regular_file(file, 1024 * 1024);
  ASSERT_TRUE(actual) << file;
  EXPECT_EQ(*actual, expected);
}

TEST(PlannerCommandTable, GivesEachArgumentItsPageType) {
  // The row's distance from the start of planner_commands() serves as the index into
  // planner_entries(), so both must keep the same order.
  const auto& entry = planner_entries()[static_cast<std::size_t>(&planner_command("pick_and_reconcile_trial_balance") -
                                                                 planner_commands().data())];
  ASSERT_EQ(entry.arguments.size(), 6u);
  EXPECT_EQ(entry.arguments[0], (program_kit::PageArgument{"project", "AuditProject"}));
  EXPECT_EQ(entry.arguments[1], (program_kit::PageArgument{"accountCodes", "string[] | null"}));
  EXPECT_EQ(entry.arguments[3], (program_kit::PageArgument{"selection", "Selection | null"}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
