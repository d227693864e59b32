/*
 * Checks the working-paper opening steps against real temporary folders and stand-alone callbacks.
 * The folder tests build an engagement under a papers root and then break one condition at a time,
 * so each expected message points to one check. The opening test counts calls to a fake opener to
 * prove that refusal comes first, then follows the path, notice and error through to the caller.
 */
#include "ledvik/sample_planning/working_paper/working_paper_opening.hpp"

#include <gtest/gtest.h>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::working_paper {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

// The near misses differ by a capital, a space on either side, or by giving the kind "otherIncome"
// in place of its destination. None is trimmed or folded into a match.
TEST(WorkingPaperKind, MatchesDestinationsExactly) {
  const std::vector<std::pair<std::string, std::string>> known = {
      {"revenue", "revenue"},           {"other-income", "otherIncome"},   {"investment-income", "investmentIncome"},
      {"operating-gains", "operatingGains"}, {"finance-cost", "financeCost"}, {"cost-of-sales", "costOfSales"},
      {"operating-expenses", "operatingExpenses"}, {"ppe", "ppe"},         {"cash-and-bank", "cash-and-bank"}};
  for (const auto& [destination, kind] : known) EXPECT_EQ(working_paper_kind(destination).value(), kind);
  for (const std::string destination : {"Revenue", " revenue", "revenue ", "otherIncome", ""}) {
    SCOPED_TRACE(destination);
    EXPECT_EQ(working_paper_kind(destination).error(), "Choose one of the supported working papers.");
  }
}

TEST(SavedEngagementCheck, TheEngagementMustResolveInsideThePapersRoot) {
  platform::testing::TempFolder temp;
  // The check returns a resolved path, so the root is resolved here as well. Otherwise a temporary
  // folder reached through a link would make the equality below fail.
  const fs::path root = fs::canonical(temp.path()) / "papers";
  const std::string client = "Acme (Pty) Ltd";
  const fs::path folder = papers::engagement_folder(root, client, "2024-02-29").value();
  platform::testing::write_text(folder / "engagement.json",
                                R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2024-02-29"})");
  EXPECT_EQ(check_saved_engagement(root, client, "2024-02-29").value(), folder);

  const std::string invalid = "Choose a valid saved engagement before opening its working paper.";
  const std::string gone =
      "The saved engagement is no longer in this Ledvik folder. Reopen the correct client from Ledvik Audit.";
  // An unpadded month, a day that does not exist and a blank client share one message. The
  // engagement does exist for this client, so only the input can be at fault.
  EXPECT_EQ(check_saved_engagement(root, client, "2024-2-29").error(), invalid);
  EXPECT_EQ(check_saved_engagement(root, client, "2024-02-30").error(), invalid);
  EXPECT_EQ(check_saved_engagement(root, "   ", "2024-02-29").error(), invalid);
  // A valid date without a folder and a papers root that does not exist both count as gone, not as
  // invalid input.
  EXPECT_EQ(check_saved_engagement(root, client, "2025-02-28").error(), gone);
  EXPECT_EQ(check_saved_engagement(temp / "elsewhere", client, "2024-02-29").error(), gone);

  // A folder that links outside the papers root.
  const fs::path outside = temp / "outside";
  platform::testing::write_text(outside / "engagement.json", R"({"clientName":"Beta","yearEnd":"2024-02-29"})");
  // The link stands exactly where Beta's own folder would be, and its target holds a matching
  // client and year. Only the location check can therefore refuse it.
  fs::create_directory_symlink(outside, papers::engagement_folder(root, "Beta", "2024-02-29").value());
  EXPECT_EQ(check_saved_engagement(root, "Beta", "2024-02-29").error(),
            "The saved engagement does not resolve inside this Ledvik folder.");

  // The identity check's own message comes through unchanged.
  platform::testing::write_text(folder / "engagement.json", R"({"clientName":"Other","yearEnd":"2024-02-29"})");
  // The folder is still in place and only the client name in its document has changed, so the
  // earlier checks pass and the identity check answers.
  EXPECT_EQ(check_saved_engagement(root, client, "2024-02-29").error(),
            "The selected folder belongs to a different engagement. Reopen the correct client.");
}

TEST(SavedEngagementCheck, TheLaunchEnvironmentSetsClientAndYearTogether) {
  using Env = std::map<std::string, std::string>;
  // The spaces around the client and after the year are trimmed before they are stored.
  EXPECT_EQ(working_paper_launch_environment("/papers", " Acme ", "2024-02-29 ", "ppe"),
            (Env{{"LEDVIK_ENGAGEMENT_CLIENT", "Acme"},
                 {"LEDVIK_ENGAGEMENT_YEAR_END", "2024-02-29"},
                 {"LEDVIK_PAPERS_ROOT", "/papers"},
                 {"LEDVIK_STATEMENT_KIND", "ppe"}}));
  // A blank year drops the client too, and a blank kind gets no entry, which leaves only the
  // papers root.
  EXPECT_EQ(working_paper_launch_environment("/papers", "Acme", " ", " "), (Env{{"LEDVIK_PAPERS_ROOT", "/papers"}}));
}

TEST(OpenEngagementFile, RefusesTheSharedPaperBeforeOpeningAndJoinsNotices) {
  int opened = 0;
  EngagementOpener opener;
  opener.reject_shared_client_paper = [](const fs::path& path) -> Result<void, errors::CommandError> {
    if (path.filename() == "engagement.json") {
      return fail(errors::CommandError("AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE", "That file is the shared client paper."));
    }
    return ok();
  };
  // Leaves `path` unset, so the value checked later must come from open_project_at_path. The
  // notice ends in two spaces to exercise the trimming.
  opener.open_with_recovery = [&](const fs::path&) -> Result<EngagementOpenResult, errors::CommandError> {
    ++opened;
    EngagementOpenResult result;
    result.engagement = json::Value(json::Object{});
    result.recovery_notice = "Restored from the backup.  ";
    result.recovered_from_backup = true;
    return result;
  };
  EXPECT_EQ(open_project_at_path("/papers/engagement.json", opener).error().code,
            "AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE");
  // Still zero: the shared paper was refused before the opener was called.
  EXPECT_EQ(opened, 0);

  auto result = open_project_at_path("/papers/audit-engagement\xff.json", opener).value();
  // The single byte FF becomes the three bytes of U+FFFD, while the text on both sides is kept.
  EXPECT_EQ(result.path, "/papers/audit-engagement\xEF\xBF\xBD.json");
  add_recovery_notice(result, "A Tidy interchange is beside this engagement.");
  // The two trailing spaces are gone and exactly one space joins the sentences.
  EXPECT_EQ(result.recovery_notice, "Restored from the backup. A Tidy interchange is beside this engagement.");
  // A notice of spaces only is replaced, not joined, so "Second." has nothing in front of it.
  result.recovery_notice = "   ";
  add_recovery_notice(result, "Second.");
  EXPECT_EQ(result.recovery_notice, "Second.");

  // This opener fails with an issue attached. The expected error below has the same code and
  // message but no issue, so equality shows that the issue was left behind.
  opener.open_with_recovery = [](const fs::path&) -> Result<EngagementOpenResult, errors::CommandError> {
    return fail(errors::CommandError("AUDIT_STORAGE_BUSY", "Document storage is busy.",
                                     {{"X", "an issue", std::nullopt}}));
  };
  const auto busy = open_project_at_path("/papers/audit-engagement.json", opener);
  // Stops the test on an unexpected success, since error() may only be read from a failed result.
  ASSERT_FALSE(busy.has_value());
  EXPECT_EQ(busy.error(), errors::CommandError("AUDIT_STORAGE_BUSY", "Document storage is busy."));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::working_paper
