/*
 * Checks the exact pairs that build_launch_environment returns, first over a table of complete,
 * partial and blank inputs, then for a root path whose bytes are not valid UTF-8.
 */
#include "ledvik/papers/launch/launch_environment.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ledvik::papers {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(LaunchEnvironment, AlwaysNamesTheRootAndTheEngagementOnlyWhenComplete) {
  const std::filesystem::path root = "/home/ana/Documents/Ledvik";
  // Every expected list starts with this pair, because the root is passed whatever else is
  // missing.
  const std::pair<std::string, std::string> root_pair{"LEDVIK_PAPERS_ROOT", root.string()};
  struct Case {
    const char* name;
    std::string client;
    std::string year_end;
    std::optional<std::string_view> kind;
    LaunchEnvironment expected;
  };
  const Case cases[] = {
      {"client and year end, trimmed", "  Acme Ltd\t", " 2025-02-28 ", std::nullopt,
       {root_pair,
        {"LEDVIK_ENGAGEMENT_CLIENT", "Acme Ltd"},
        {"LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28"}}},
      {"with a paper kind", "Acme", "2025-02-28", " revenue ",
       {root_pair,
        {"LEDVIK_ENGAGEMENT_CLIENT", "Acme"},
        {"LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28"},
        {"LEDVIK_STATEMENT_KIND", "revenue"}}},
      {"blank client", "   ", "2025-02-28", std::nullopt, {root_pair}},
      {"blank year end", "Acme", "", std::nullopt, {root_pair}},
      {"blank client keeps the kind", "", "2025-02-28", "ppe",
       {root_pair, {"LEDVIK_STATEMENT_KIND", "ppe"}}},
      {"blank kind left out", "Acme", "2025-02-28", "   ",
       {root_pair,
        {"LEDVIK_ENGAGEMENT_CLIENT", "Acme"},
        {"LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares whole lists, so an extra pair or a changed order fails as well as a wrong value.
    EXPECT_EQ(build_launch_environment(root, c.client, c.year_end, c.kind), c.expected);
  }
}

TEST(LaunchEnvironment, RootThatIsNotUtf8IsPassedWithReplacements) {
  // The byte E9 opens a three-byte sequence that never follows, so it becomes a single U+FFFD.
  // Empty client and year end with no kind leave the root as the only pair, which the size check
  // confirms before indexing.
  const auto pairs = build_launch_environment("/home/caf\xe9", "", "", std::nullopt);
  ASSERT_EQ(pairs.size(), 1U);
  EXPECT_EQ(pairs[0].second, "/home/caf\ufffd");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::papers
