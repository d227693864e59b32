/*
 * Exercises opening a working paper in two ways: as a JSON command through the planner, and by
 * calling launch_working_paper directly with a chosen program folder. The fixture points the
 * process environment at a temporary papers root with one saved engagement, and a stub shell
 * script stands in for the real program. The stub dumps its environment to launched.env beside
 * itself, so that file shows which copy ran and what it was given. Refusals are checked by their
 * exact code and message.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/handoff_commands.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "testing/planner_calls.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;

constexpr std::string_view launch_failed = "AUDIT_WORKING_PAPER_LAUNCH_FAILED";

// A papers root holding the engagement Acme / 2025-02-28, and a stub
// workpapers program that writes the environment it was started with.
class WorkingPaperLaunch : public ::testing::Test {
 protected:
  // Must stay the first member: the initialisers below call temp.path(), and members are built in
  // declaration order and destroyed in reverse.
  TempFolder temp;
  ScopedVariable profile{"USERPROFILE", (temp.path() / "profile").string()};
  ScopedVariable papers{"LEDVIK_PAPERS_ROOT", (temp.path() / "papers").string()};
  ScopedVariable client{"LEDVIK_ENGAGEMENT_CLIENT", std::nullopt};
  ScopedVariable year{"LEDVIK_ENGAGEMENT_YEAR_END", std::nullopt};
  // Preset to a value that no test expects, so a launch that merely passed on the parent's
  // environment would fail the statement kind checks.
  ScopedVariable kind{"LEDVIK_STATEMENT_KIND", "inherited"};
  fs::path engagement = temp.path() / "papers" / "engagements" / "Acme-2025-02-28";

  void SetUp() override {
    write_text(engagement / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  }

  // A stub at `folder/ledvik_workpapers` that records its environment in `folder/launched.env`.
  static void install_stub(const fs::path& folder) {
    const fs::path program = folder / std::string(workpapers_program_name);
    // The dump goes to launched.tmp and is then renamed, so launched.env appears only once it is
    // complete and a polling reader cannot see half of it. Using dirname of $0 ties the file to
    // the folder of the stub that ran.
    write_text(program, "#!/bin/sh\nenv > \"$(dirname \"$0\")/launched.tmp\" && mv \"$(dirname \"$0\")/launched.tmp\" \"$(dirname \"$0\")/launched.env\"\n");
    fs::permissions(program, fs::perms::owner_all);
  }

  // The recorded environment once the stub has run.
  static std::string recorded(const fs::path& folder) {
    // EXPECT rather than ASSERT, because ASSERT macros need a function returning void. If the wait
    // fails, the test is marked failed but still goes on to the read.
    EXPECT_TRUE(platform::testing::eventually([&] { return fs::exists(folder / "launched.env"); }));
    return platform::testing::read_text(folder / "launched.env");
  }

  // The defaults name the engagement written by SetUp, so a test overrides only what it wants
  // refused. The folder is wrapped in a Result because launch_working_paper also accepts a failed
  // folder lookup.
  [[nodiscard]] Result<std::string, CommandError> launch(std::string_view destination, const fs::path& own_folder,
                                                         std::string_view client_name = "Acme",
                                                         std::string_view year_end = "2025-02-28") const {
    return launch_working_paper(destination, client_name, year_end, Result<fs::path>(own_folder));
  }
};

TEST_F(WorkingPaperLaunch, RefusesAPaperOrEngagementBeforeLookingForTheProgram) {
  struct Case {
    std::string args;
    std::string answer;
  };
  // Each row departs from a valid request in one field. Destinations match exactly, so "Revenue"
  // and "cost of sales" are refused where "revenue" and "cost-of-sales" are accepted. The date
  // needs its zero padding and no leading space. "Beta" is well formed but has no saved
  // engagement, hence the different message.
  const Case cases[] = {
      {R"({"destination":"Revenue","clientName":"Acme","yearEnd":"2025-02-28"})",
       testing::error_json("AUDIT_WORKING_PAPER_DESTINATION_UNSUPPORTED", "Choose one of the supported working papers.")},
      {R"({"destination":"cost of sales","clientName":"Acme","yearEnd":"2025-02-28"})",
       testing::error_json("AUDIT_WORKING_PAPER_DESTINATION_UNSUPPORTED", "Choose one of the supported working papers.")},
      {R"({"destination":"revenue","clientName":"Acme","yearEnd":"2025-2-28"})",
       testing::error_json(launch_failed, "Choose a valid saved engagement before opening its working paper.")},
      {R"({"destination":"revenue","clientName":"Acme","yearEnd":" 2025-02-28"})",
       testing::error_json(launch_failed, "Choose a valid saved engagement before opening its working paper.")},
      {R"({"destination":"revenue","clientName":"   ","yearEnd":"2025-02-28"})",
       testing::error_json(launch_failed, "Choose a valid saved engagement before opening its working paper.")},
      {R"({"destination":"revenue","clientName":"Beta","yearEnd":"2025-02-28"})",
       testing::error_json(launch_failed,
                  "The saved engagement is no longer in this Ledvik folder. Reopen the correct client from Ledvik Audit.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto answer = testing::call_planner("open_sample_working_paper", c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, c.answer);
  }
}

TEST_F(WorkingPaperLaunch, WithoutADocumentsFolderOnlyTheDestinationIsChecked) {
  // Shadows the fixture's profile for this test. The byte 0xFF never occurs in valid UTF-8, while
  // LEDVIK_PAPERS_ROOT stays set, so the folder error below comes from the profile alone.
  ScopedVariable unnamed("USERPROFILE", "/home/\xff");
  const auto refused = testing::call_planner("open_sample_working_paper",
                                             R"({"destination":"Revenue","clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_EQ(refused.json,
            testing::error_json("AUDIT_WORKING_PAPER_DESTINATION_UNSUPPORTED", "Choose one of the supported working papers."));
  // Differs from the call above only in the case of the destination, which shows that the
  // destination is checked before the folder is needed.
  const auto missing = testing::call_planner("open_sample_working_paper",
                                             R"({"destination":"revenue","clientName":"Acme","yearEnd":"2025-02-28"})");
  EXPECT_EQ(missing.json, testing::error_json("AUDIT_LEDVIK_FOLDER_UNAVAILABLE", "The Ledvik folder could not be found."));
}

TEST_F(WorkingPaperLaunch, StartsThePaperWithTheEngagementInItsEnvironment) {
  struct Case {
    std::string_view destination;
    std::string_view statement_kind;
  };
  // Of these three, only "cost-of-sales" reaches the program under another spelling,
  // "costOfSales"; the other two are passed on unchanged.
  const Case cases[] = {{"cost-of-sales", "costOfSales"}, {"cash-and-bank", "cash-and-bank"}, {"revenue", "revenue"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    // A folder for each case keeps a launched.env left by an earlier case from satisfying the wait
    // in this one.
    const fs::path bin = temp.path() / ("bin-" + std::string(c.destination));
    install_stub(bin);
    auto launched = launch(c.destination, bin, " Acme");
    // The client name is checked as given: " Acme" names no saved engagement.
    ASSERT_FALSE(launched);
    launched = launch(c.destination, bin);
    ASSERT_TRUE(launched) << launched.error().message;
    EXPECT_EQ(*launched, "launched");
    // The leading newline lets the first variable match too. Searching for newline, name, value,
    // newline compares whole lines, so "Acme" would not match a longer value such as "Acme Ltd".
    const std::string env = "\n" + recorded(bin);
    EXPECT_NE(env.find("\nLEDVIK_STATEMENT_KIND=" + std::string(c.statement_kind) + "\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nLEDVIK_ENGAGEMENT_CLIENT=Acme\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nLEDVIK_ENGAGEMENT_YEAR_END=2025-02-28\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nLEDVIK_PAPERS_ROOT=" + (temp.path() / "papers").string() + "\n"), std::string::npos) << env;
  }
}

TEST_F(WorkingPaperLaunch, AHeldEngagementLockRefusesAtOnceUntilItIsReleased) {
  const fs::path bin = temp.path() / "bin";
  install_stub(bin);
  // The test holds the engagement's locks itself until release_file_locks below. Both launches use
  // the same arguments, so the lock is the only thing that separates the refusal from the success.
  auto held = papers::open_engagement_locks(engagement);
  ASSERT_TRUE(held) << held.error();
  auto refused = launch("revenue", bin);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, launch_failed);
  EXPECT_EQ(refused.error().message, papers::being_saved_message);
  EXPECT_FALSE(fs::exists(bin / "launched.env"));
  papers::release_file_locks(*held);
  auto launched = launch("revenue", bin);
  ASSERT_TRUE(launched) << launched.error().message;
  EXPECT_NE(recorded(bin).find("LEDVIK_STATEMENT_KIND=revenue"), std::string::npos);
}

TEST_F(WorkingPaperLaunch, FindsOnlyAProgramThatLivesInItsInstalledFolder) {
  const fs::path elsewhere = temp.path() / "elsewhere";
  install_stub(elsewhere);
  const fs::path linked = temp.path() / "linked";
  fs::create_directories(linked);
  // The link leads to a runnable stub, so the refusal is about where the program resolves to, not
  // whether it exists.
  fs::create_symlink(elsewhere / std::string(workpapers_program_name), linked / std::string(workpapers_program_name));
  const fs::path folder_named = temp.path() / "folder-named";
  // A directory bearing the program's name must count as not installed.
  fs::create_directories(folder_named / std::string(workpapers_program_name));
  const fs::path capital_debug = temp.path() / "capital" / "Debug";
  // The folder is "Debug" with a capital, and a working stub sits in the sibling "release". The
  // expected refusal shows that the switch from "debug" to "release" depends on the exact
  // lower-case name.
  fs::create_directories(capital_debug);
  install_stub(temp.path() / "capital" / "release");

  const std::string not_installed =
      "The working-paper application is not installed beside Sample Planner. Open it from Ledvik Audit after "
      "installing the working-paper application.";
  struct Case {
    fs::path own_folder;
    std::string message;
  };
  const Case cases[] = {
      {linked, "The working-paper application resolves outside its installed folder."},
      {folder_named, not_installed},
      {temp.path() / "empty", not_installed},
      {capital_debug, not_installed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.own_folder.string());
    auto refused = launch("revenue", c.own_folder);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code, launch_failed);
    EXPECT_EQ(refused.error().message, c.message);
  }
  // The lookup's own error text, "no /proc", is replaced by a fixed message for the user.
  auto missing_own = launch_working_paper("revenue", "Acme", "2025-02-28", fail(std::string("no /proc")));
  ASSERT_FALSE(missing_own);
  EXPECT_EQ(missing_own.error().message, "The Sample Planner application folder could not be found.");
}

TEST_F(WorkingPaperLaunch, ADebugBuildStartsTheReleaseBesideIt) {
  const fs::path debug = temp.path() / "out" / "debug";
  const fs::path release = temp.path() / "out" / "release";
  // A runnable copy in the debug folder as well proves that the release one is preferred, not just
  // used as a fallback.
  install_stub(debug);
  install_stub(release);
  auto launched = launch("ppe", debug);
  ASSERT_TRUE(launched) << launched.error().message;
  // Waiting for the release stub's record first means a launch has finished before the debug
  // folder is checked for a record of its own.
  EXPECT_NE(recorded(release).find("LEDVIK_STATEMENT_KIND=ppe"), std::string::npos);
  EXPECT_FALSE(fs::exists(debug / "launched.env"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
