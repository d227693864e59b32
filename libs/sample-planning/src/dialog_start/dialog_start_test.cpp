/*
 * Checks which folder is chosen for each mix of launch values, and how proposed file names are
 * tidied. The folder tests steer the code through environment variables held by scoped objects,
 * with a temporary folder standing in for the user's own. The test that adopts a client changes
 * process-wide state, so the folder tests that rely on the environment come before it.
 */
#include "ledvik/sample_planning/dialog_start/dialog_start.hpp"

#include <gtest/gtest.h>

#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning {
namespace {
namespace LEDVIK_UNITY_ID {

using platform::testing::ScopedVariable;
using platform::testing::TempFolder;

// An empty optional leaves the variable unset, which differs from a value that is set but blank.
// Both must lead to the plain engagements folder.
struct LaunchCase {
  const char* label;
  std::optional<std::string> client;
  std::optional<std::string> year_end;
  std::string expected;  // relative to the papers root
};

TEST(ClientDocumentsRoot, NamesTheLaunchEngagementFolderOrTheEngagementsFolder) {
  TempFolder temp;
  const auto root = temp.path() / "papers";
  ScopedVariable papers("LEDVIK_PAPERS_ROOT", root.string());
  ScopedVariable test_root("LEDVIK_TEST_SESSION_ROOT", std::nullopt);
  const std::vector<LaunchCase> cases = {
      {"both set", "Acme Trading", "2025-02-28", "engagements/Acme-Trading-2025-02-28"},
      {"both set and padded", "  Acme Trading ", " 2025-02-28 ", "engagements/Acme-Trading-2025-02-28"},
      {"client only", "Acme Trading", std::nullopt, "engagements"},
      {"year end only", std::nullopt, "2025-02-28", "engagements"},
      {"client blank", "   ", "2025-02-28", "engagements"},
      {"neither", std::nullopt, std::nullopt, "engagements"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // These are built anew on each pass, so a value from one case cannot leak into the next.
    ScopedVariable client("LEDVIK_ENGAGEMENT_CLIENT", c.client);
    ScopedVariable year_end("LEDVIK_ENGAGEMENT_YEAR_END", c.year_end);
    auto folder = client_documents_root(temp.path() / "Documents");
    ASSERT_TRUE(folder) << folder.error();
    EXPECT_EQ(*folder, root / c.expected);
    // Asking for the folder must not create it.
    EXPECT_FALSE(std::filesystem::exists(*folder));
  }

}

TEST(ClientDocumentsRoot, DefaultsToTheLedvikFolderInDocuments) {
  TempFolder temp;
  ScopedVariable papers("LEDVIK_PAPERS_ROOT", std::nullopt);
  // Pointed into the temporary folder so that nothing reading it can reach the real user profile.
  ScopedVariable local("LOCALAPPDATA", (temp.path() / "local").string());
  ScopedVariable test_root("LEDVIK_TEST_SESSION_ROOT", std::nullopt);
  // Clearing the client alone is enough here, because a year end without a client is not used.
  ScopedVariable client("LEDVIK_ENGAGEMENT_CLIENT", std::nullopt);
  auto folder = client_documents_root(temp.path() / "Documents");
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, temp.path() / "Documents" / "Ledvik" / "engagements");
}

TEST(ClientDocumentsRoot, RefusesWithoutDocumentsOrWhenNoFolderCanBeNamed) {
  TempFolder temp;
  ScopedVariable papers("LEDVIK_PAPERS_ROOT", (temp.path() / "papers").string());
  ScopedVariable test_root("LEDVIK_TEST_SESSION_ROOT", std::nullopt);
  {
    ScopedVariable client("LEDVIK_ENGAGEMENT_CLIENT", std::nullopt);
    // The refusal comes although LEDVIK_PAPERS_ROOT names a root: the missing Documents folder is
    // tested before the root is resolved.
    auto folder = client_documents_root(std::nullopt);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error(), "The Documents folder could not be found.");
  }
  // A year end that would climb out of the engagements folder names nothing.
  ScopedVariable client("LEDVIK_ENGAGEMENT_CLIENT", "Acme");
  ScopedVariable year_end("LEDVIK_ENGAGEMENT_YEAR_END", "../../etc");
  // With both values set, the refusal of the engagement folder is returned as it is. Falling back
  // to the engagements folder would hide the bad year end.
  EXPECT_FALSE(client_documents_root(temp.path() / "Documents"));
}

// Last in this file: the adopted client stays for the rest of the process.
TEST(ClientDocumentsRoot, TakesAnAdoptedClientOverTheLaunchEnvironment) {
  TempFolder temp;
  const auto root = temp.path() / "papers";
  ScopedVariable papers("LEDVIK_PAPERS_ROOT", root.string());
  ScopedVariable test_root("LEDVIK_TEST_SESSION_ROOT", std::nullopt);
  // The environment names a different client and year end, so the expected Beta-Ltd-2026-06-30 can
  // only have come from the adopted pair.
  ScopedVariable client("LEDVIK_ENGAGEMENT_CLIENT", "Other Client");
  ScopedVariable year_end("LEDVIK_ENGAGEMENT_YEAR_END", "2024-12-31");
  core::set_launch_override({"Beta Ltd", "2026-06-30"});
  auto folder = client_documents_root(temp.path() / "Documents");
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(*folder, root / "engagements/Beta-Ltd-2026-06-30");
}

TEST(SafeFileName, ProposesOnePlainNameWithTheExtension) {
  struct Case {
    std::string suggested;
    std::string name;
  };
  const std::string long_stem(200, 'a');
  const std::string accented = "\xC3\xA9";  // one character, two bytes
  std::string many_accents;
  // 160 accented letters take 320 bytes and must be cut to 150 letters, or 300 bytes. A limit
  // counted in bytes would stop at 75 letters and fail.
  for (int i = 0; i < 160; ++i) many_accents += accented;
  std::string cut_accents;
  for (int i = 0; i < 150; ++i) cut_accents += accented;
  // In the third case the literal is broken before "d" because d is a hex digit and would be read
  // into the \x90 escape. Its tab, 0x7F and U+0090 all part words, giving "a b c d". The name
  // ".json" is nothing but a suffix, so it ends up empty and takes the fallback stem.
  const Case cases[] = {
      {"audit-engagement.json", "audit-engagement.json"},
      {"Client: 2025?", "Client 2025.json"},
      {"  a\tb  \x7f c\xC2\x90" "d ", "a b c d.json"},
      {"report.JSON", "report.json"},
      {"report.Json", "report.Json.json"},
      {"<>|*\"/\\", "Sample Planner engagement.json"},
      {".json", "Sample Planner engagement.json"},
      {"", "Sample Planner engagement.json"},
      {long_stem, std::string(150, 'a') + ".json"},
      {many_accents, cut_accents + ".json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(safe_file_name(c.suggested, "Sample Planner engagement", "json"), c.name);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning
