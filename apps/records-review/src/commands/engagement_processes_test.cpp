// Saves of one engagement from two real processes: copies of this test
// program that the tests below start, each saving through its own
// dispatcher or holding the engagement's locks the way another window does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_fixtures.hpp"
#include "commands/helper_processes.hpp"
#include "commands/engagement_commands.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/testing/helper_process.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;

// Run in a child copy of this program: waits for a byte on its standard
// input, then saves the engagement given in the environment through the
// dispatcher and writes the answer's record to descriptor 3.
[[maybe_unused]] const bool save_helper = platform::testing::register_helper_process(
    "EngagementSaveHelper", "SavesForTheParent", "LEDVIK_RR_SAVE_HELPER_ARGS", [](const char* args) {
      char go = 0;
      ASSERT_EQ(::read(0, &go, 1), 1);
      Answer answer = dispatch("save_engagement", args);
      ASSERT_TRUE(platform::write_all(3, (answer.ok ? "ok " : "refused ") + answer.json));
      ::close(3);
    });

// Run in a child copy: takes the locks of the engagement folder named in the
// environment, says so on descriptor 3 and holds them until its standard input ends.
[[maybe_unused]] const bool locks_helper = platform::testing::register_helper_process(
    "EngagementLocksHelper", "HoldsTheLocksForTheParent", "LEDVIK_RR_LOCK_HELPER_FOLDER", [](const char* folder) {
      auto held = papers::open_engagement_locks(folder);
      ASSERT_TRUE(platform::write_all(3, held ? "locked" : held.error()));
      ::close(3);
      char byte = 0;
      while (::read(0, &byte, 1) > 0) {
      }
    });

TEST(EngagementProcesses, TwoProcessesSavingOneEngagementStoreOneAndRefuseTheOther) {
  ScratchHome home;
  home.use_papers_variable();
  ASSERT_TRUE(dispatch("create_engagement", engagement_args(engagement_json("Acme", "2025-02-28"))).ok);
  const fs::path file = home.folder("Acme-2025-02-28") / "engagement.json";

  // Both prepared from revision 1, by different preparers.
  std::vector<Helper> savers;
  for (const char* day : {"2025-03-02", "2025-03-03"}) {
    std::string document = engagement_json("Acme", "2025-02-28", 1);
    document.replace(document.find("2025-03-01"), 10, day);
    savers.push_back(start_helper("EngagementSaveHelper.SavesForTheParent", "LEDVIK_RR_SAVE_HELPER_ARGS",
                                  engagement_args(document)));
  }
  for (Helper& saver : savers) ASSERT_TRUE(platform::write_all(saver.child.stdin_fd(), "g"));
  std::vector<std::string> answers;
  for (Helper& saver : savers) answers.push_back(read_report(saver));
  for (Helper& saver : savers) finish(saver);

  int stored = 0;
  int refused = 0;
  std::string winner_day;
  for (const std::string& answer : answers) {
    SCOPED_TRACE(answer);
    if (answer.rfind("ok ", 0) == 0) {
      ++stored;
      EXPECT_NE(answer.find(R"("revision":2)"), std::string::npos);
      winner_day = answer.find("2025-03-02") != std::string::npos ? "2025-03-02" : "2025-03-03";
    } else {
      ++refused;
      EXPECT_EQ(answer, "refused " + program_kit::code_message_json(revision_conflict()));
    }
  }
  EXPECT_EQ(stored, 1);
  EXPECT_EQ(refused, 1);
  // The file is the one stored save, over a backup of revision 1.
  const std::string now = read_text(file).value_or("");
  EXPECT_NE(now.find("\"revision\": 2"), std::string::npos) << now;
  EXPECT_NE(now.find(winner_day), std::string::npos) << now;
  EXPECT_NE(read_text(file.parent_path() / "engagement.json.bak").value_or("").find("\"revision\": 1"),
            std::string::npos);
}

TEST(EngagementProcesses, ALockHeldByAnotherProcessIsARevisionConflictAtOnce) {
  ScratchHome home;
  home.use_papers_variable();
  ASSERT_TRUE(dispatch("create_engagement", engagement_args(engagement_json("Acme", "2025-02-28"))).ok);
  const fs::path folder = home.folder("Acme-2025-02-28");
  const std::string before = read_text(folder / "engagement.json").value_or("");

  Helper holder = start_helper("EngagementLocksHelper.HoldsTheLocksForTheParent", "LEDVIK_RR_LOCK_HELPER_FOLDER",
                               folder.string());
  ASSERT_EQ(read_report(holder), "locked");
  const auto started = std::chrono::steady_clock::now();
  const std::string request = engagement_args(engagement_json("Acme", "2025-02-28", 1));
  Answer refused = dispatch("save_engagement", request);
  EXPECT_EQ(failure_code(refused), "ENGAGEMENT_REVISION_CONFLICT");
  EXPECT_EQ(failure_message(refused), revision_conflict().message);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "never waited for";
  EXPECT_EQ(read_text(folder / "engagement.json"), before);
  EXPECT_FALSE(fs::exists(folder / "engagement.json.bak"));

  // Once the other window is done the save goes through.
  finish(holder);
  Answer saved = dispatch("save_engagement", request);
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_NE(saved.json.find(R"("revision":2)"), std::string::npos);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
