/*
 * Checks the dialog start folder under scoped environment variables: one resolved folder, and two
 * refusals that share a code but differ in their message.
 */
#include "commands/dialog_start.hpp"

#include <gtest/gtest.h>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

using platform::testing::ScopedVariable;
using platform::testing::TempFolder;

TEST(DialogStart, AnswersTheFolderOrACodedRefusal) {
  TempFolder temp;
  ScopedVariable papers("LEDVIK_PAPERS_ROOT", (temp.path() / "papers").string());
  ScopedVariable client("LEDVIK_ENGAGEMENT_CLIENT", "Acme");
  ScopedVariable year_end("LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28");
  {
    ScopedVariable test_root("LEDVIK_TEST_SESSION_ROOT", std::nullopt);
    auto folder = documents_client_root_in(temp.path() / "Documents");
    ASSERT_TRUE(folder) << folder.error().message;
    // The folder name joins client and year end, \"Acme\" and \"2025-02-28\". With a papers root
    // set, the Documents folder passed in does not appear in the path.
    EXPECT_EQ(*folder, temp.path() / "papers" / "engagements" / "Acme-2025-02-28");

    // No Documents folder: refused, even with the papers root set.
    auto none = documents_client_root_in(std::nullopt);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), CommandError("AUDIT_LEDVIK_FOLDER_UNAVAILABLE", "The Documents folder could not be found."));
  }
  // A papers root that cannot be resolved: the resolver's own sentence.
  ScopedVariable test_root("LEDVIK_TEST_SESSION_ROOT", "");
  // Here the session root variable is set but empty, and that alone turns the call that succeeded
  // above into a refusal; nullopt and an empty text are therefore not interchangeable in this
  // test.
  auto refused = documents_client_root_in(temp.path() / "Documents");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_LEDVIK_FOLDER_UNAVAILABLE");
  EXPECT_EQ(refused.error().message, "Test isolation must be validated before storage access.");
  EXPECT_TRUE(refused.error().issues.empty());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
