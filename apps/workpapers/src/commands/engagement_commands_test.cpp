/*
 * Checks the engagement commands in scratch home folders, mostly by calling the file functions
 * directly with a papers root; the listing test goes through dispatch_command instead. Results are
 * flattened to one string, so a success and the exact wording of a refusal are compared the same
 * way. Steps within a test build on the files left by earlier ones, so their order matters.
 */
#include "commands/engagement_commands.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>

#include "commands/dispatch.hpp"
#include "engagement/engagement_file.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

// Compared word for word, so a change to the refusal's wording must be made here too.
const std::string stale_message =
    "This engagement has been changed since you opened it. Please open the latest version before continuing.";

// Revision 9 is there to be replaced: a create must turn it into 1, and a test that expects a save
// to succeed sets the stored revision itself.
Engagement engagement_of(std::string client, std::string year_end) {
  Engagement e;
  e.client_name = std::move(client);
  e.year_end = std::move(year_end);
  e.prepared_on = "2026-03-01";
  e.revision = 9;
  return e;
}

// A success reads "rev 1", a refusal "CODE|message".
std::string outcome(const Result<Engagement, program_kit::CommandError>& r) {
  if (!r) return r.error().code + "|" + r.error().message;
  return "rev " + std::to_string(r->revision);
}

TEST(CreateEngagement, YearEndsAndConfirmation) {
  struct Case {
    const char* year_end;
    bool confirmed;
    std::string answer;
  };
  // The dates sit at the edges of the rules: 2023 has no 29 February, the 1899 and 2200 rows are
  // calendar days that are still refused, and 28 February ends the month in 2023 but not in 2024.
  const Case cases[] = {
      {"2023-02-29", true, "YEAR_END_INVALID|2023-02-29 is not a real date. Enter the year end as a real calendar date."},
      {"1899-12-31", true, "YEAR_END_INVALID|1899-12-31 is not a real date. Enter the year end as a real calendar date."},
      {"2200-01-31", true, "YEAR_END_INVALID|2200-01-31 is not a real date. Enter the year end as a real calendar date."},
      {"2024-02-29", false, "month end"},
      {"2023-02-28", false, "month end"},
      {"2024-02-28", false,
       "YEAR_END_NOT_CONFIRMED|2024-02-28 is not a month-end date. Confirm that it is the entity's actual financial "
       "year-end before continuing."},
      {"2024-02-28", true, "confirmed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year_end);
    Engagement e = engagement_of("Acme", c.year_end);
    // Attached in all rows, so the month-end rows also show that an unneeded confirmation is
    // dropped.
    e.year_end_confirmation = YearEndConfirmation{c.confirmed, "n"};
    auto checked = checked_new_engagement(e);
    if (!checked) {
      EXPECT_EQ(checked.error().code + "|" + checked.error().message, c.answer);
      continue;
    }
    EXPECT_EQ(checked->year_end_confirmation.has_value() ? "confirmed" : "month end", c.answer);
  }
  Engagement noted = engagement_of("Acme", "2024-02-28");
  // Three spaces, then 600 letters: the first 500 after trimming are all x. Cutting before
  // trimming would leave 497.
  noted.year_end_confirmation = YearEndConfirmation{true, "   " + std::string(550, 'x') + std::string(50, 'y')};
  auto checked = checked_new_engagement(noted);
  ASSERT_TRUE(checked);
  EXPECT_EQ(checked->year_end_confirmation->note, std::string(500, 'x'));
}

TEST(CreateEngagement, WritesRevisionOneOnceAndAgainAfterADamagedFileWasSetAside) {
  ScratchHome home{"workpapers"};
  const fs::path root = home.papers();
  EXPECT_EQ(outcome(create_engagement_in(root, engagement_of("Acme Ltd", "2025-02-28"))), "rev 1");
  const fs::path file = root / "engagements" / "Acme-Ltd-2025-02-28" / "engagement.json";
  // Kept to show that the refused second create leaves the file as it was.
  const std::string written = read_text(file).value_or("");
  EXPECT_EQ(outcome(create_engagement_in(root, engagement_of("Acme Ltd", "2025-02-28"))),
            "ENGAGEMENT_REVISION_CONFLICT|A paper for this client and year end already exists on this machine. Open "
            "it instead of starting a new one.");
  EXPECT_EQ(read_text(file).value_or(""), written);
  // The next create fails on this file but sets it aside under a .corrupt name, which clears the
  // place for the create after that.
  write_text(file, "{damaged");
  EXPECT_EQ(create_engagement_in(root, engagement_of("Acme Ltd", "2025-02-28")).error().code,
            "ENGAGEMENT_DECODE_FAILED");
  EXPECT_TRUE(fs::exists(file.string() + ".corrupt"));
  EXPECT_EQ(outcome(create_engagement_in(root, engagement_of("Acme Ltd", "2025-02-28"))), "rev 1");
}

TEST(SaveEngagement, OneSavePerRevisionAndTheStoredConfirmationStays) {
  ScratchHome home{"workpapers"};
  const fs::path root = home.papers();
  Engagement e = engagement_of("Acme", "2024-02-28");
  e.year_end_confirmation = YearEndConfirmation{true, "stored"};
  ASSERT_EQ(outcome(create_engagement_in(root, e)), "rev 1");
  EXPECT_EQ(outcome(save_engagement_in(root, engagement_of("Acme", "2024-02-27"))),
            "ENGAGEMENT_REVISION_CONFLICT|" + stale_message)
      << "no file";
  // The create worked on a copy, so e still holds 9 and needs the stored revision set by hand.
  e.revision = 1;
  e.year_end_confirmation = YearEndConfirmation{true, "changed"};
  auto first = save_engagement_in(root, e);
  EXPECT_EQ(outcome(first), "rev 2");
  EXPECT_EQ(first->year_end_confirmation->note, "stored");
  // e still carries 1, while the first save left 2 in the file.
  EXPECT_EQ(outcome(save_engagement_in(root, e)), "ENGAGEMENT_REVISION_CONFLICT|" + stale_message);

  // A lock held elsewhere refuses at once.
  auto folder = papers::engagement_folder(root, "Acme", "2024-02-28");
  auto held = papers::open_engagement_locks(*folder);
  ASSERT_TRUE(held);
  // 2 matches the stored revision, which leaves the held lock as the reason for the refusal.
  e.revision = 2;
  EXPECT_EQ(outcome(save_engagement_in(root, e)), "ENGAGEMENT_REVISION_CONFLICT|" + stale_message);
}

// A save of an engagement that is not stored (no folder for its year end, a
// link in its folder's place) is refused in its words with nothing made.
TEST(SaveEngagement, AnEngagementThatIsNotStoredGetsNoLockFile) {
  struct Case {
    const char* what;
    std::string year_end;
    bool link;
  };
  const Case cases[] = {{"a year end with no folder", "2024-02-27", false},
                        {"a link where the folder belongs", "2024-02-29", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchHome home{"workpapers"};
    const fs::path root = home.papers();
    ASSERT_EQ(outcome(create_engagement_in(root, engagement_of("Acme", "2024-02-28"))), "rev 1");
    const fs::path stored = papers::engagement_folder(root, "Acme", "2024-02-28").value();
    // The link leads to a real engagement at revision 1, the revision being saved, so a revision
    // check made through it would not refuse the save.
    if (c.link) fs::create_directory_symlink(stored, papers::engagement_folder(root, "Acme", c.year_end).value());
    // Covers the whole scratch home, so a stray file outside the engagement folders would show
    // too. The iterator does not follow directory links, so a link counts as one name.
    const auto everything = [&] {
      std::set<std::string> names;
      for (const auto& entry : fs::recursive_directory_iterator(home.root())) names.insert(entry.path());
      return names;
    };
    // Clears what the create above left behind, before the first listing, so that lock files made
    // by the save would show up as new names.
    fs::remove_all(root / "engagements" / ".locks");
    const std::set<std::string> before = everything();
    Engagement e = engagement_of("Acme", c.year_end);
    e.revision = 1;
    EXPECT_EQ(outcome(save_engagement_in(root, e)), "ENGAGEMENT_REVISION_CONFLICT|" + stale_message);
    EXPECT_EQ(everything(), before) << "no lock file or folder";
  }
}

TEST(OpenEngagement, ByClientAndByPath) {
  ScratchHome home{"workpapers"};
  const fs::path root = home.papers();
  const std::string no_paper =
      "ENGAGEMENT_DECODE_FAILED|No saved paper was found for this client and year end on this machine. Check the "
      "name and date match the paper you saved.";
  EXPECT_EQ(outcome(open_engagement_by_client_in(root, "Acme", "2025-02-28")), no_paper);
  // Refused for its shape, with the same answer as a missing paper.
  EXPECT_EQ(outcome(open_engagement_by_client_in(root, "Acme", "../../x")), no_paper);
  ASSERT_EQ(outcome(create_engagement_in(root, engagement_of("Acme", "2025-02-28"))), "rev 1");
  EXPECT_EQ(outcome(open_engagement_by_client_in(root, "Acme", "2025-02-28")), "rev 1");

  const fs::path folder = root / "engagements" / "Acme-2025-02-28";
  const std::string not_permitted =
      "PATH_NOT_PERMITTED|That location is not one you can save to. Please choose a folder the tool is allowed to "
      "write to.";
  // Valid JSON but no engagement, to reach the branch that reads a file of another name.
  write_text(folder / "revenue-paper.json", R"({"not":"an engagement"})");
  fs::create_directories(home.documents());
  struct Case {
    fs::path path;
    std::string answer;
  };
  // The folder and its document open alike. The ".." path is refused although it leads back to the
  // same folder. The documents folder exists but lies outside the root, while the missing folder
  // lies inside it and so gives not found.
  const Case cases[] = {
      {folder, "rev 1"},
      {folder / "engagement.json", "rev 1"},
      {folder / ".." / "Acme-2025-02-28", not_permitted},
      {home.documents(), not_permitted},
      {root / "engagements" / "Not-Yet-2025-02-28",
       "ENGAGEMENT_DECODE_FAILED|No engagement was found at that location. Please check you picked the right folder."},
      {folder / "revenue-paper.json",
       "ENGAGEMENT_DECODE_FAILED|The engagement file could not be read. It may be incomplete or damaged, so please "
       "save a new one rather than opening this one."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    EXPECT_EQ(outcome(open_engagement_at(root, c.path)), c.answer);
  }
  EXPECT_EQ(read_text(folder / "revenue-paper.json").value_or(""), R"({"not":"an engagement"})")
      << "a paper opened by path stays where it is";
}

platform::BridgeAnswer answer_of(std::string name, std::string args) {
  // A std::promise cannot be copied; sharing it lets the callback be copied and keeps the promise
  // alive as long as the callback.
  auto promise = std::make_shared<std::promise<platform::BridgeAnswer>>();
  auto future = promise->get_future();
  platform::CommandCall call{std::move(name), std::move(args),
                             platform::Responder([promise](platform::BridgeAnswer a) { promise->set_value(a); })};
  EXPECT_TRUE(dispatch_command(call));
  EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  return future.get();
}

TEST(ListEngagements, ByFileOrFolderNameSortedWithoutRepeats) {
  ScratchHome home{"workpapers"};
  const fs::path root = home.papers();
  // The command looks up the papers root itself, so the scratch root is passed through the
  // environment.
  program_kit::test_support::set_env("LEDVIK_PAPERS_ROOT", root.string());
  EXPECT_EQ(answer_of("list_engagements", "{}").json, "[]");
  ASSERT_EQ(outcome(create_engagement_in(root, engagement_of("acme", "2025-02-28"))), "rev 1");
  ASSERT_EQ(outcome(create_engagement_in(root, engagement_of("Acme", "2024-02-29"))), "rev 1");
  // A second folder naming the same engagement, and folders named by the folder only.
  const fs::path copy = root / "engagements" / "Copy-2020-01-31";
  fs::create_directories(copy);
  // Listed by what the file says, acme at 2025-02-28, and not by the folder name, so it merges
  // with the original.
  fs::copy_file(root / "engagements" / "acme-2025-02-28" / "engagement.json", copy / "engagement.json");
  // With no file inside, client and date come from the folder name, and the client keeps its
  // hyphen.
  fs::create_directories(root / "engagements" / "Acme-Ltd-2024-02-29");
  // A date without a client and, below, a client without a date are left out of the list.
  fs::create_directories(root / "engagements" / "2024-02-29");
  fs::create_directories(root / "engagements" / "Acme");
  const platform::BridgeAnswer listed = answer_of("list_engagements", "{}");
  ASSERT_TRUE(listed.ok) << listed.json;
  // acme comes before Acme-Ltd, so case does not decide the order: comparing bytes would put the
  // capital first.
  EXPECT_EQ(listed.json,
            R"([{"clientName":"Acme","yearEnd":"2024-02-29"},{"clientName":"acme","yearEnd":"2025-02-28"},)"
            R"({"clientName":"Acme-Ltd","yearEnd":"2024-02-29"}])");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
