/*
 * Runs the lock wait against locks taken in a temporary engagement folder, with a second set
 * opened in the same process standing in for another window. The cases cover a free lock, one
 * released during the wait, one held past the limit and a failure that is not a held lock. The
 * last test checks the staged name and the error text without touching a lock.
 */
#include "ledvik/papers/sample_handoff/sample_handoff.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "papers_test_support.hpp"

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Engagement {
  papers::testing::TempFolder temp;
  // Built from `temp`, so it must stay declared after it.
  fs::path folder = papers::engagement_folder(temp / "Ledvik", "Acme", "2025-02-28").value();
  Engagement() { fs::create_directories(folder); }
};

TEST(SampleHandoffLock, TakesAFreeLockAtOnce) {
  Engagement e;
  auto locks = wait_for_document_lock(e.folder);
  ASSERT_TRUE(locks.has_value()) << locks.error();
  EXPECT_EQ(locks->locks().size(), 2u);
}

TEST(SampleHandoffLock, WaitsWhileAnotherWindowSaves) {
  Engagement e;
  auto other = papers::open_engagement_locks(e.folder);
  ASSERT_TRUE(other.has_value());
  std::thread release([&] {
    std::this_thread::sleep_for(300ms);
    other->release();
  });
  // Passes only while the default limit is longer than the 300 ms the other holder keeps its
  // locks.
  auto locks = wait_for_document_lock(e.folder);
  // Joined before the scope ends: the thread uses `other` by reference, and destroying a joinable
  // std::thread ends the program.
  release.join();
  EXPECT_TRUE(locks.has_value()) << locks.error();
}

TEST(SampleHandoffLock, GivesUpWithTheBeingSavedMessageAfterItsLimit) {
  Engagement e;
  auto other = papers::open_engagement_locks(e.folder);
  ASSERT_TRUE(other.has_value());
  auto locks = wait_for_document_lock(e.folder, 250ms);
  ASSERT_FALSE(locks.has_value());
  EXPECT_EQ(locks.error(), papers::being_saved_message);
}

TEST(SampleHandoffLock, StopsAtOnceOnAnyOtherLockFailure) {
  // A folder without a parent can never be locked: waiting would not help.
  const auto started = std::chrono::steady_clock::now();
  auto locks = wait_for_document_lock("/", 60s);
  ASSERT_FALSE(locks.has_value());
  EXPECT_NE(locks.error(), papers::being_saved_message);
  // Half the 60 s limit: a wait run to its deadline would fail this, while a slow machine still
  // has room.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s) << "it retried a failure that is not a held lock";
}

TEST(SampleHandoff, NamesTheStagedWorkbookAndTheWriteFailure) {
  EXPECT_EQ(staged_workbook_path("/papers/Acme/sample.xlsx"),
            fs::path("/papers/Acme/sample.xlsx." + std::to_string(::getpid()) + ".staged"));
  EXPECT_FALSE(sample_workbook_write_error(std::nullopt).has_value());
  EXPECT_EQ(sample_workbook_write_error(std::string("disk full")),
            "The sample Excel workbook could not be written: disk full");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
