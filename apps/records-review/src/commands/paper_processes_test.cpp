// The paper's writers against a second real process: one that holds the
// engagement's locks the way another window does (the helper of
// engagement_processes_test.cpp), and one that saves the paper over and
// over while this process loads it.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/command_fixtures.hpp"
#include "commands/helper_processes.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/testing/helper_process.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace testing;

constexpr int saves_by_the_other_process = 1000;

// Journals enough that a save is not one small write.
std::string busy_paper(unsigned revision) {
  std::string journals;
  for (int i = 0; i < 40; ++i) {
    journals += (i == 0 ? "" : ",") + std::string(R"({"id":"j)") + std::to_string(i) +
                R"(","documentNo":"D","postingDate":"2025-01-31","userId":"u","lines":[)"
                R"({"postingDate":"2025-01-31","sourceCode":"GJ","documentNo":"D","accountNo":"1000",)"
                R"("description":"Accrual reversed at the year end","userId":"u","debit":"1250.00","credit":"0"}],)"
                R"("balanced":false,"ticks":["a"],"comment":"Agreed to support"})";
  }
  return paper_json(revision,
                    R"({"buckets":[{"bucket":"material","journals":[)" + journals +
                        R"(]}],"sourceFileName":"journal-sample.v1.json","importedAt":"2025-03-01","routineCount":0})");
}

// Run in a child copy of this program: waits for a byte on its standard
// input, then saves Acme's paper (stored at revision 1) the given number of
// times through its own dispatcher, each at the revision the last returned,
// and reports "done" or the first refusal on descriptor 3.
[[maybe_unused]] const bool saver_helper = platform::testing::register_helper_process(
    "PaperSaveHelper", "SavesForTheParent", "LEDVIK_RR_PAPER_SAVES", [](const char* count) {
      char go = 0;
      ASSERT_EQ(::read(0, &go, 1), 1);
      std::string report = "done";
      const int saves = std::atoi(count);
      for (int i = 0; i < saves; ++i) {
        Answer saved = dispatch("save_paper", save_paper_args("Acme", "2025-02-28", busy_paper(1u + unsigned(i))));
        if (!saved.ok) {
          report = "save " + std::to_string(i) + " refused: " + saved.json;
          break;
        }
      }
      ASSERT_TRUE(platform::write_all(3, report));
      ::close(3);
    });

bool report_ready(const Helper& helper) {
  pollfd ready{helper.report, POLLIN, 0};
  return ::poll(&ready, 1, 0) == 1;
}

TEST(PaperProcesses, WhileAnotherProcessSavesAThousandTimesLoadsNeverMeetADamagedFile) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  ASSERT_TRUE(dispatch("save_paper", save_paper_args("Acme", "2025-02-28", busy_paper(0))).ok);

  Helper saver = start_helper("PaperSaveHelper.SavesForTheParent", "LEDVIK_RR_PAPER_SAVES",
                              std::to_string(saves_by_the_other_process));
  ASSERT_TRUE(platform::write_all(saver.child.stdin_fd(), "g"));
  int loads = 0;
  std::uint32_t last_seen = 1;
  while (!report_ready(saver)) {
    Answer loaded = dispatch("load_paper", client_args("Acme", "2025-02-28"));
    ASSERT_TRUE(loaded.ok) << "load " << loads << ": " << loaded.json;
    auto paper = paper_from_value(reply_value(loaded));
    ASSERT_TRUE(paper) << loaded.json;
    // Whole saves only, and never one older than a save already seen.
    EXPECT_GE(paper->revision, last_seen);
    last_seen = paper->revision;
    ++loads;
  }
  EXPECT_EQ(read_report(saver), "done");
  finish(saver);

  EXPECT_GT(loads, 0);
  EXPECT_FALSE(fs::exists(folder / "paper.json.corrupt"));
  Answer last = dispatch("load_paper", client_args("Acme", "2025-02-28"));
  EXPECT_NE(last.json.find(R"("revision":)" + std::to_string(saves_by_the_other_process + 1) + "}"),
            std::string::npos);
  std::cout << "[ loads    ] " << loads << " while the other process saved\n";
}

TEST(PaperProcesses, ALockHeldByAnotherProcessRefusesEveryWriterAtOnceAndNothingMoves) {
  ScratchHome home;
  const fs::path folder = home.acme_engagement();
  ASSERT_TRUE(dispatch("save_paper", save_paper_args("Acme", "2025-02-28", paper_json(0))).ok);
  ASSERT_TRUE(dispatch("save_paper", save_paper_args("Acme", "2025-02-28", paper_json(1))).ok);
  write_text(folder / "paper.json", "{damaged");
  const std::string backup = read_text(folder / "paper.json.bak").value_or("");

  Helper holder = start_helper("EngagementLocksHelper.HoldsTheLocksForTheParent", "LEDVIK_RR_LOCK_HELPER_FOLDER",
                               folder.string());
  ASSERT_EQ(read_report(holder), "locked");
  const auto started = std::chrono::steady_clock::now();
  const std::string acme = client_args("Acme", "2025-02-28");
  struct Case {
    const char* command;
    std::string args;
  };
  const Case cases[] = {
      {"save_paper", save_paper_args("Acme", "2025-02-28", paper_json(2))},
      {"restore_paper_from_backup", acme},
      {"start_new_paper_after_damage", acme},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Answer refused = dispatch(c.command, c.args);
    EXPECT_EQ(failure_code(refused), "ENGAGEMENT_REVISION_CONFLICT");
    EXPECT_EQ(failure_message(refused), revision_conflict().message);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "never waited for";
  EXPECT_EQ(read_text(folder / "paper.json"), "{damaged");
  EXPECT_EQ(read_text(folder / "paper.json.bak"), backup);
  EXPECT_FALSE(fs::exists(folder / "paper.json.corrupt"));

  // Once the other window is done the restore goes through.
  finish(holder);
  Answer restored = dispatch("restore_paper_from_backup", acme);
  ASSERT_TRUE(restored.ok) << restored.json;
  EXPECT_NE(restored.json.find(R"("revision":1})"), std::string::npos);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
