/*
 * Checks that a workbook and its packet are published as one pair: whatever goes wrong, the
 * outputs end as the whole previous pair or the whole new one. A probe called at each step lets a
 * test go on, fail, crash or kill the process there, and the test then looks at the outputs, the
 * staging folder and the lock file. Until the commit, undoing brings back the previous pair; from
 * the commit on, the new pair stays. Other tests build a staging folder by hand, drop a
 * publication midway, or run several at once.
 */
#include "ledvik/program_kit/publication/publication.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "ledvik/core/files/testing/file_size_limit.hpp"
#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/program_kit/testing/pair_folder.hpp"

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

// Offers the same publication in three ways, so that the failure tests can show that neither the
// order of staging nor the handing over in pieces changes what is left behind.
class PublicationTest : public program_kit::test_support::PairFolderTest {
 protected:
  Result<void> publish(std::string_view workbook_bytes, std::string_view packet_bytes,
                       const PublicationProbe& probe = {}) {
    return publish_file_pair({workbook_, packet_, workbook_bytes, packet_bytes}, probe);
  }
  // The same publication in steps, the packet staged before the workbook.
  Result<void> publish_packet_first(std::string_view workbook_bytes, std::string_view packet_bytes,
                                    const PublicationProbe& probe = {}) {
    LEDVIK_TRY(PairPublication publication, PairPublication::begin(workbook_, packet_, probe));
    // An early return here drops the unfinished publication, which undoes it and lets the lock go.
    LEDVIK_TRY_VOID(publication.stage_packet(packet_bytes));
    LEDVIK_TRY_VOID(publication.stage_workbook(workbook_bytes));
    return publication.finish();
  }
  // The same, the packet handed over three bytes at a time.
  Result<void> publish_packet_in_pieces(std::string_view workbook_bytes, std::string_view packet_bytes,
                                        const PublicationProbe& probe = {}) {
    LEDVIK_TRY(PairPublication publication, PairPublication::begin(workbook_, packet_, probe));
    LEDVIK_TRY_VOID(publication.stage_packet_from([&](const files::PieceTaker& take) {
      // The 18 bytes of a test packet make six pieces; `substr` would shorten a last uneven one.
      for (std::size_t at = 0; at < packet_bytes.size(); at += 3) {
        // A refused piece ends the producer at once, and its false result fails the staging.
        if (!take(packet_bytes.substr(at, 3))) return false;
      }
      return true;
    }));
    LEDVIK_TRY_VOID(publication.stage_workbook(workbook_bytes));
    return publication.finish();
  }
  enum class Way : std::uint8_t { Whole, PacketFirst, PacketInPieces };
  Result<void> publish_by(Way way, std::string_view workbook_bytes, std::string_view packet_bytes,
                          const PublicationProbe& probe = {}) {
    switch (way) {
      case Way::Whole: return publish(workbook_bytes, packet_bytes, probe);
      case Way::PacketFirst: return publish_packet_first(workbook_bytes, packet_bytes, probe);
      // Leaves the switch for the return below, so every path returns a value.
      case Way::PacketInPieces: break;
    }
    return publish_packet_in_pieces(workbook_bytes, packet_bytes, probe);
  }
  static constexpr Way ways[] = {Way::Whole, Way::PacketFirst, Way::PacketInPieces};
  static std::string way_name(Way way) {
    return way == Way::Whole ? "whole" : way == Way::PacketFirst ? "packet first" : "packet in pieces";
  }
};

constexpr std::string_view new_packet = R"({"version": "new"})";
constexpr std::string_view old_packet = R"({"version": "old"})";

// Gives a probe that answers with the outcome at one step and lets the others go on. Both values
// are captured by copy, so the probe may outlive this call.
PublicationProbe stop_at(PublicationStep at, StepOutcome outcome) {
  return [at, outcome](PublicationStep s) { return s == at ? outcome : StepOutcome::Continue; };
}

TEST_F(PublicationTest, FirstPublicationLeavesOnlyThePair) {
  ASSERT_TRUE(publish("NEW-XLSX", new_packet));
  EXPECT_EQ(get(workbook_), "NEW-XLSX");
  EXPECT_EQ(get(packet_), std::string(new_packet));
  // Comparing the whole listing also shows that the staging folder and the lock file are gone.
  EXPECT_EQ(entries(), (std::set<std::string>{"cleaned-gl.xlsx", "cleaned-gl.interchange.json"}));
}

TEST_F(PublicationTest, ReplacesAPreviousPair) {
  put(workbook_, "OLD-XLSX");
  put(packet_, old_packet);
  ASSERT_TRUE(publish("NEW-XLSX", new_packet));
  EXPECT_EQ(get(workbook_), "NEW-XLSX");
  EXPECT_EQ(get(packet_), std::string(new_packet));
  EXPECT_EQ(entries().size(), 2u);
}

TEST_F(PublicationTest, RefusesAtOnceWhileAnotherPublicationHoldsTheLock) {
  put(workbook_, "OLD-XLSX");
  // Taken at the path the publication itself locks, so the test stands in for another publisher.
  auto held = platform::try_lock_file(lock_path_for(workbook_), platform::LockMode::Exclusive);
  ASSERT_TRUE(held);
  auto result = publish("NEW-XLSX", new_packet);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "another publication holds the lock");
  EXPECT_EQ(get(workbook_), "OLD-XLSX");
  // No packet and no staging folder: the refusal comes before anything is prepared.
  EXPECT_FALSE(fs::exists(packet_));
  EXPECT_FALSE(fs::exists(staging_folder_for(workbook_)));
}

// A crash after "ready" leaves a half-swapped pair and the previous pair aside.
TEST_F(PublicationTest, MarkedStagingIsRolledBackByteForByteBeforeTheNextPublication) {
  const fs::path staging = staging_folder_for(workbook_);
  struct Case {
    std::string_view name;
    bool old_packet_kept;
  };
  for (const Case& c : {Case{"previous pair", true}, Case{"previous workbook only", false}}) {
    SCOPED_TRACE(c.name);
    fs::create_directory(staging);
    // The length is given because of the NUL inside; a restore that treated the bytes as a C
    // string would stop after "OLD".
    put(staging / "old-workbook", std::string("OLD\0XLSX", 8));
    // Without this file the marked staging says that no packet existed before, so recovery must
    // delete the half-new one.
    if (c.old_packet_kept) put(staging / "old-packet", old_packet);
    put(staging / "ready", "anything");  // only its presence counts
    put(workbook_, "HALF-NEW");
    put(packet_, "HALF-NEW-PACKET");

    // The next publication recovers first; stop it right after recovery.
    auto stopped = publish("NEWER", new_packet, stop_at(PublicationStep::Recovered, StepOutcome::Fail));
    ASSERT_FALSE(stopped);
    EXPECT_EQ(get(workbook_), std::string("OLD\0XLSX", 8));
    if (c.old_packet_kept) {
      EXPECT_EQ(get(packet_), std::string(old_packet));
    } else {
      EXPECT_FALSE(fs::exists(packet_));
    }
    // Recovery ends by removing the staging folder, or the next publication would roll back again.
    EXPECT_FALSE(fs::exists(staging));

    ASSERT_TRUE(publish("NEWER", new_packet));
    EXPECT_EQ(get(workbook_), "NEWER");
    EXPECT_EQ(entries().size(), 2u);
  }
}

TEST_F(PublicationTest, UnmarkedStagingIsRemovedWithoutTouchingTheOutputs) {
  const fs::path staging = staging_folder_for(workbook_);
  fs::create_directory(staging);
  put(staging / "new-workbook", "PARTIAL");
  // Differs from the current workbook, so a restore from staging without its marker would show.
  put(staging / "old-workbook", "SOMETHING ELSE");
  put(workbook_, "CURRENT");
  put(packet_, old_packet);
  auto stopped = publish("NEWER", new_packet, stop_at(PublicationStep::Recovered, StepOutcome::Fail));
  ASSERT_FALSE(stopped);
  EXPECT_EQ(get(workbook_), "CURRENT");
  EXPECT_EQ(get(packet_), std::string(old_packet));
  EXPECT_FALSE(fs::exists(staging));
}

// Steps at which a failure must bring back the previous pair. The commit is left out because the
// new pair stays from there on; the crash test adds it for itself.
const std::vector<PublicationStep> failing_steps = {
    PublicationStep::StagingCreated,       PublicationStep::NewWorkbookStaged,  PublicationStep::NewPacketStaged,
    PublicationStep::PreviousWorkbookKept, PublicationStep::PreviousPacketKept, PublicationStep::Marked,
    PublicationStep::WorkbookMoved,        PublicationStep::PacketMoved};

TEST_F(PublicationTest, AFailureAtAnyStepRestoresThePreviousPair) {
  struct Previous {
    std::string_view name;
    std::optional<std::string> workbook;
    std::optional<std::string> packet;
  };
  // Three earlier states, three ways and eight steps make 72 runs.
  for (const Previous& previous : {Previous{"pair", "OLD-XLSX", std::string(old_packet)},
                                   Previous{"workbook only", "OLD-XLSX", std::nullopt},
                                   Previous{"nothing", std::nullopt, std::nullopt}}) {
    for (const Way way : ways) {
      for (PublicationStep step : failing_steps) {
        SCOPED_TRACE(std::string(previous.name) + ", " + way_name(way) + ", at step " +
                     std::to_string(static_cast<int>(step)));
        // Clears what the run before restored, since the next earlier state may have fewer files.
        fs::remove(workbook_);
        fs::remove(packet_);
        if (previous.workbook) put(workbook_, *previous.workbook);
        if (previous.packet) put(packet_, *previous.packet);
        auto result = publish_by(way, "NEW-XLSX", new_packet, stop_at(step, StepOutcome::Fail));
        ASSERT_FALSE(result);
        // Compared as optionals, so an output that did not exist before must be absent again.
        EXPECT_EQ(get(workbook_), previous.workbook);
        EXPECT_EQ(get(packet_), previous.packet);
        EXPECT_FALSE(fs::exists(staging_folder_for(workbook_)));
        EXPECT_FALSE(fs::exists(lock_path_for(workbook_)));
      }
    }
  }
}

TEST_F(PublicationTest, AFailureAfterTheCommitKeepsTheNewPair) {
  put(workbook_, "OLD-XLSX");
  put(packet_, old_packet);
  auto result = publish("NEW-XLSX", new_packet, stop_at(PublicationStep::Committed, StepOutcome::Fail));
  // The call reports an error although the new pair is in place, so an error by itself does not
  // prove that the outputs are unchanged.
  ASSERT_FALSE(result);
  EXPECT_EQ(get(workbook_), "NEW-XLSX");
  EXPECT_EQ(get(packet_), std::string(new_packet));
  EXPECT_EQ(entries().size(), 2u);
}

// Whatever moment a publication dies at, recovery gives one whole pair.
TEST_F(PublicationTest, ACrashAtAnyStepLeavesOneWholePair) {
  // A copy, so that the shared list stays without the commit for the other test.
  std::vector<PublicationStep> steps = failing_steps;
  steps.push_back(PublicationStep::Committed);
  for (const Way way : ways) {
    for (PublicationStep step : steps) {
      SCOPED_TRACE(way_name(way) + ", step " + std::to_string(static_cast<int>(step)));
      put(workbook_, "OLD-XLSX");
      put(packet_, old_packet);
      // Unlike `Fail`, `Crash` leaves the disk as it stands, with no undoing, as if the process
      // had died there.
      ASSERT_FALSE(publish_by(way, "NEW-XLSX", new_packet, stop_at(step, StepOutcome::Crash)));
      // Called directly so that its result can be seen; the next publication would otherwise
      // recover by itself first.
      ASSERT_TRUE(restore_publication(workbook_, packet_, staging_folder_for(workbook_)));
      const auto workbook = get(workbook_);
      const auto packet = get(packet_);
      const bool old_pair = workbook == "OLD-XLSX" && packet == std::string(old_packet);
      const bool new_pair = workbook == "NEW-XLSX" && packet == std::string(new_packet);
      EXPECT_TRUE(old_pair || new_pair) << workbook.value_or("(none)") << " / " << packet.value_or("(none)");
      // Only a crash at the commit may keep the new pair; even with both files already moved, an
      // earlier one rolls back.
      EXPECT_EQ(new_pair, step == PublicationStep::Committed);
      // The lock file a dead publication leaves is reused and then removed.
      ASSERT_TRUE(publish("NEWEST", new_packet));
      EXPECT_EQ(get(workbook_), "NEWEST");
      EXPECT_EQ(entries().size(), 2u);
    }
  }
}

// A publication killed at each of its steps, in a child process: both files
// of the previous pair are on disk at the moment it dies, and the recovery
// leaves that whole pair with no staging folder and no lock file.
TEST_F(PublicationTest, AKilledPublicationNeverLeavesAFileOfThePairAbsent) {
  const auto last = static_cast<int>(PublicationStep::Committed);
  for (const Way way : ways) {
    // Counts through the enumerators from `Locked` to `Committed`; a value that no step reports
    // would let the child exit normally and fail the signal check below.
    for (int at = static_cast<int>(PublicationStep::Locked); at <= last; ++at) {
      SCOPED_TRACE(way_name(way) + ", killed at step " + std::to_string(at));
      put(workbook_, "OLD-XLSX");
      put(packet_, old_packet);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      // The child must leave through `_exit`, or it would go on running the tests as a second copy
      // of the parent.
      if (child == 0) {
        (void)publish_by(way, "NEW-XLSX", new_packet, [at](PublicationStep s) {
          // SIGKILL cannot be caught, so no destructor gets to tidy up.
          if (static_cast<int>(s) == at) ::kill(::getpid(), SIGKILL);
          return StepOutcome::Continue;
        });
        ::_exit(0);
      }
      int status = 0;
      // Waiting first makes sure the child is gone, and its open files closed, before the folder
      // is read.
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

      const auto dead_workbook = get(workbook_);
      const auto dead_packet = get(packet_);
      // Each output may be old or new by itself, and the two may not match yet; what may not
      // happen is a missing or partly written one.
      EXPECT_TRUE(dead_workbook == "OLD-XLSX" || dead_workbook == "NEW-XLSX") << dead_workbook.value_or("(none)");
      EXPECT_TRUE(dead_packet == std::string(old_packet) || dead_packet == std::string(new_packet))
          << dead_packet.value_or("(none)");

      ASSERT_TRUE(recover_publication(workbook_, packet_));
      // Only the last step, the commit, makes the new pair the one to keep.
      const bool new_pair = at == last;
      EXPECT_EQ(get(workbook_), new_pair ? "NEW-XLSX" : "OLD-XLSX");
      EXPECT_EQ(get(packet_), std::string(new_pair ? new_packet : old_packet));
      EXPECT_EQ(entries(), (std::set<std::string>{"cleaned-gl.xlsx", "cleaned-gl.interchange.json"}));
    }
  }
}

// A publication in steps dropped before its end, however far it got: the
// previous pair as it was, no staging folder, no lock file, and the next
// publication goes ahead.
TEST_F(PublicationTest, APublicationGivenUpLeavesThePreviousPair) {
  struct Case {
    std::string_view name;
    int staged;  // 0: none, 1: the packet, 2: the packet and the workbook
    bool moved_away;  // the publication moved into another object first
  };
  for (const Case& c : {Case{"begun", 0, false}, Case{"packet staged", 1, false}, Case{"both staged", 2, false},
                        Case{"moved, then dropped", 1, true}}) {
    SCOPED_TRACE(c.name);
    put(workbook_, "OLD-XLSX");
    put(packet_, old_packet);
    {
      auto begun = PairPublication::begin(workbook_, packet_);
      ASSERT_TRUE(begun);
      // Destroyed at the end of this block without `finish`, and that alone must undo the work.
      PairPublication publication = std::move(begun).value();
      if (c.staged >= 1) {
        ASSERT_TRUE(publication.stage_packet(new_packet));
      }
      if (c.staged >= 2) {
        ASSERT_TRUE(publication.stage_workbook("NEW-XLSX"));
      }
      EXPECT_TRUE(fs::exists(staging_folder_for(workbook_)));
      if (c.moved_away) {
        // The new owner dies at the end of this inner block and undoes the publication; the
        // emptied one dies later and must not disturb the result.
        PairPublication other = std::move(publication);
        EXPECT_TRUE(other.stage_workbook("NEW-XLSX"));
        EXPECT_FALSE(publication.finish());  // NOLINT(bugprone-use-after-move): the moved-from one refuses
      }
    }
    EXPECT_EQ(get(workbook_), "OLD-XLSX");
    EXPECT_EQ(get(packet_), std::string(old_packet));
    EXPECT_EQ(entries(), (std::set<std::string>{"cleaned-gl.xlsx", "cleaned-gl.interchange.json"}));
    ASSERT_TRUE(publish("NEWEST", new_packet));
    EXPECT_EQ(get(workbook_), "NEWEST");
  }
  // Once given up, it does nothing more.
  auto begun = PairPublication::begin(workbook_, packet_);
  ASSERT_TRUE(begun);
  // The object stays alive after giving up, so its later calls can be tried and the lock is seen
  // to go before it is destroyed.
  begun->abandon();
  EXPECT_FALSE(begun->stage_packet(new_packet));
  EXPECT_FALSE(begun->finish());
  EXPECT_EQ(get(workbook_), "NEWEST");
  EXPECT_FALSE(fs::exists(lock_path_for(workbook_)));
}

// A packet whose producer stops, because a piece cannot be written or of its
// own accord, fails the publication: the previous pair as it was, no staging
// folder, no lock file.
TEST_F(PublicationTest, APacketProducerThatStopsLeavesThePreviousPair) {
  struct Case {
    std::string_view name;
    bool limited;  // no file may grow past 16 bytes
    std::string_view why;
    // The answers expected from the taker. With a limit of 16 bytes the first piece of 10 fits and
    // the second, reaching 20, is refused; without a limit all three are taken and the producer
    // then stops.
    std::vector<bool> taken;
  };
  for (const Case& c : {Case{"a piece not written", true, "File too large", {true, false}},
                        Case{"stopped of itself", false, "the bytes were not all given", {true, true, true}}}) {
    SCOPED_TRACE(c.name);
    put(workbook_, "OLD-XLSX");
    put(packet_, old_packet);
    std::vector<bool> taken;
    // Kept outside the block, so the checks run after the publication has been dropped.
    Result<void> staged = ok();
    {
      auto begun = PairPublication::begin(workbook_, packet_);
      ASSERT_TRUE(begun);
      // Declared after the publication, so it is destroyed first and the undoing runs without the
      // limit.
      std::optional<files::testing::FileSizeLimit> limit;
      if (c.limited) limit.emplace(16);
      staged = begun->stage_packet_from([&](const files::PieceTaker& take) {
        for (int i = 0; i < 3; ++i) {
          taken.push_back(take("0123456789"));
          if (!taken.back()) return false;
        }
        // False even though every piece was taken: the producer says that its packet is not
        // complete.
        return false;
      });
    }
    ASSERT_FALSE(staged);
    EXPECT_EQ(staged.error(),
              "cannot write " + (staging_folder_for(workbook_) / "new-packet").string() + ": " + std::string(c.why));
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(get(workbook_), "OLD-XLSX");
    EXPECT_EQ(get(packet_), std::string(old_packet));
    EXPECT_EQ(entries(), (std::set<std::string>{"cleaned-gl.xlsx", "cleaned-gl.interchange.json"}));
  }
}

// An output that is a link to a file elsewhere is kept by what it names; a
// failed publication puts those bytes back at the output and never writes
// through the link to the file it named.
TEST_F(PublicationTest, AnOutputNamingAFileElsewhereIsRestoredWithoutTouchingThatFile) {
  const fs::path elsewhere = folder_ / "elsewhere";
  fs::create_directory(elsewhere);
  put(elsewhere / "target.xlsx", "OLD-XLSX");
  fs::create_symlink(elsewhere / "target.xlsx", workbook_);
  put(packet_, old_packet);
  // One stop comes before the workbook is replaced and one after, so the second needs the old
  // bytes put back where the link was.
  for (PublicationStep step : {PublicationStep::PreviousPacketKept, PublicationStep::WorkbookMoved}) {
    SCOPED_TRACE(static_cast<int>(step));
    ASSERT_FALSE(publish("NEW-XLSX", new_packet, stop_at(step, StepOutcome::Fail)));
    EXPECT_EQ(get(workbook_), "OLD-XLSX");
    EXPECT_EQ(get(packet_), std::string(old_packet));
    EXPECT_EQ(get(elsewhere / "target.xlsx"), "OLD-XLSX");
    EXPECT_FALSE(fs::exists(staging_folder_for(workbook_)));
  }
  ASSERT_TRUE(publish("NEW-XLSX", new_packet));
  EXPECT_EQ(get(workbook_), "NEW-XLSX");
  // A publication that succeeds replaces the output itself and leaves the linked file's bytes
  // alone.
  EXPECT_EQ(get(elsewhere / "target.xlsx"), "OLD-XLSX");
}

// The recovery a program runs when it starts never examines a staging folder
// that a live publication owns, and makes nothing when there is nothing to do.
TEST_F(PublicationTest, RecoveryOutsideAPublicationLeavesALivePublicationAlone) {
  // In an empty folder, recovery succeeds and leaves no lock file behind.
  ASSERT_TRUE(recover_publication(workbook_, packet_));
  EXPECT_TRUE(entries().empty());

  const fs::path staging = staging_folder_for(workbook_);
  fs::create_directory(staging);
  put(staging / "old-workbook", "OLD-XLSX");
  // A marked staging folder would be rolled back if the lock were free, so a workbook that still
  // reads "NEW-XLSX" shows that recovery kept away.
  put(staging / "ready", "rollback");
  put(workbook_, "NEW-XLSX");
  auto held = platform::try_lock_file(lock_path_for(workbook_), platform::LockMode::Exclusive);
  ASSERT_TRUE(held);
  auto refused = recover_publication(workbook_, packet_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "another publication holds the lock");
  EXPECT_EQ(get(workbook_), "NEW-XLSX");
  EXPECT_TRUE(fs::exists(staging / "ready"));
}

TEST_F(PublicationTest, AFailedRecoveryKeepsTheMarkedStagingAndTheOutputs) {
  const fs::path staging = staging_folder_for(workbook_);
  fs::create_directory(staging);
  // Marked, but with neither previous file kept, so rolling back means deleting both outputs.
  put(staging / "ready", "rollback");
  put(workbook_, "HALF");
  fs::create_directory(packet_);  // a packet path that cannot be deleted as a file
  put(packet_ / "inside", "x");
  auto result = publish("NEW", new_packet);
  ASSERT_FALSE(result);
  // The marker has to survive a failed recovery, so that a later one can still tell that the
  // outputs need rolling back.
  EXPECT_TRUE(fs::exists(staging / "ready"));
  // The workbook is not deleted when the packet cannot be, so the outputs stay as they were found.
  EXPECT_EQ(get(workbook_), "HALF");
  EXPECT_TRUE(fs::exists(lock_path_for(workbook_)));
}

// Many publications to one path at once: never two inside at the same time.
TEST_F(PublicationTest, ConcurrentPublicationsNeverOverlap) {
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::atomic<int> succeeded{0};
  PublicationProbe probe = [&](PublicationStep s) {
    if (s == PublicationStep::Locked) {
      // `fetch_add` gives the count from before, so anything but zero means that another
      // publication is inside.
      if (inside.fetch_add(1) != 0) overlapped = true;
      // Holding the lock a little longer gives the other threads time to run into it.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The count goes down only at the commit, so a publication that failed between the two steps
    // would make the next one look like an overlap.
    if (s == PublicationStep::Committed) inside.fetch_sub(1);
    return StepOutcome::Continue;
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        // A held lock refuses at once instead of waiting, so many of the 160 tries may fail; only
        // one success is required below.
        if (publish("NEW", new_packet, probe)) ++succeeded;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_FALSE(overlapped);
  EXPECT_GT(succeeded.load(), 0);
  EXPECT_EQ(entries().size(), 2u);
}

TEST(PublicationPaths, StagingAndLockSitBesideTheWorkbook) {
  EXPECT_EQ(staging_folder_for("/c/cleaned-gl.xlsx"), fs::path("/c/.cleaned-gl.xlsx.publication"));
  EXPECT_EQ(lock_path_for("/c/cleaned-gl.xlsx"), fs::path("/c/cleaned-gl.xlsx.lock"));
  // A bare name has no folder part, so the staging path is given one, `./`.
  EXPECT_EQ(staging_folder_for("gl.xlsx"), fs::path("./.gl.xlsx.publication"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
