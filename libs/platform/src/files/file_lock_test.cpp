/*
 * Exercises the file locks between handles of one process, between threads and between processes.
 * For the last, the test program starts a copy of itself, filtered to one helper test, which
 * reports over a pipe whether it got the lock and keeps it until its standard input is closed.
 * Temporary folders keep the lock files of the tests apart. The final test inspects /proc to see
 * which descriptors a started child really holds.
 */
#include "ledvik/platform/files/file_lock.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdlib>

#include "ledvik/platform/folders/known_folders.hpp"
#include "ledvik/platform/process/child_process.hpp"
#include "ledvik/platform/testing/helper_process.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::TempFolder;

const char* mode_name(LockMode mode) { return mode == LockMode::Shared ? "shared" : "exclusive"; }

// Both handles come from this process, which conflicts only because the locks belong to open
// descriptions; with classic POSIX record locks the second request would be granted.
TEST(FileLock, ModesConflictBetweenTwoHandlesOfOneProcess) {
  TempFolder folder;
  const fs::path file = folder / "engagement.lock";
  struct Case {
    LockMode first;
    LockMode second;
    bool second_granted;
  };
  const Case cases[] = {
      {LockMode::Shared, LockMode::Shared, true},
      {LockMode::Shared, LockMode::Exclusive, false},
      {LockMode::Exclusive, LockMode::Shared, false},
      {LockMode::Exclusive, LockMode::Exclusive, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(mode_name(c.first)) + " then " + mode_name(c.second));
    auto first = try_lock_file(file, c.first);
    ASSERT_TRUE(first) << first.error().message;
    {
      // The inner block ends a granted second lock before the first is released, so the later
      // attempt meets no leftover holder.
      auto second = try_lock_file(file, c.second);
      EXPECT_EQ(second.has_value(), c.second_granted);
      if (!second) {
        EXPECT_EQ(second.error().kind, LockFailure::HeldElsewhere);
      }
    }
    first->release();
    EXPECT_FALSE(first->held());
    auto after = try_lock_file(file, c.second);
    EXPECT_TRUE(after) << "a released lock must not stay held";
  }
}

TEST(FileLock, TheWaitingFormWaitsForTheHolderAndExcludesTheOtherForm) {
  TempFolder folder;
  const fs::path file = folder / ".ledvik-loans.lock";
  auto held = try_lock_file(file, LockMode::Exclusive);
  ASSERT_TRUE(held);
  // Shared between the two threads, hence atomic.
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    auto lock = wait_for_exclusive_lock(file);
    // A failed ASSERT in a lambda leaves only the lambda. `taken` then stays false, and the check
    // after the join reports it too.
    ASSERT_TRUE(lock) << lock.error().message;
    taken = true;
    // Held by the waiting form: the probe and the non-waiting form see it.
    EXPECT_EQ(file_lock_held_elsewhere(file).value_or(false), true);
    EXPECT_FALSE(try_lock_file(file, LockMode::Shared));
  });
  // Gives the waiter time to reach its blocking call. A slow thread start cannot make the next
  // check fail, since `taken` can only be set once the lock is released.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(taken.load()) << "the waiting form must wait while another handle holds the lock";
  // Has to come before the join, or the waiter would sleep on this lock and the join would not
  // return.
  held->release();
  waiter.join();
  EXPECT_TRUE(taken.load());
  EXPECT_TRUE(try_lock_file(file, LockMode::Exclusive)) << "released when the waiter's lock ended";
  // A folder cannot be locked: a failure, not a wait.
  auto refused = wait_for_exclusive_lock(folder.path());
  // Opening a folder for writing fails, so the function returns before it gets to the blocking
  // lock call.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, LockFailure::Other);
}

TEST(FileLock, MovingKeepsTheLockAndDestructionReleasesIt) {
  TempFolder folder;
  const fs::path file = folder / "store.lock";
  {
    auto taken = try_lock_file(file, LockMode::Exclusive);
    ASSERT_TRUE(taken);
    FileLock moved = std::move(*taken);
    // The move took the descriptor out of the object inside the result, though the result itself
    // still has a value.
    EXPECT_FALSE(taken->held());
    taken->release();  // a moved-from lock releases nothing
    EXPECT_FALSE(try_lock_file(file, LockMode::Shared));
    FileLock assigned;
    // Assigning over an empty lock: its release() finds no descriptor and does nothing before the
    // new one is taken over.
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.held());
    EXPECT_FALSE(try_lock_file(file, LockMode::Shared));
  }
  // The block's end destroyed `assigned`, the last owner, and that gave the lock up.
  EXPECT_TRUE(try_lock_file(file, LockMode::Exclusive));
  EXPECT_TRUE(fs::exists(file)) << "lock files are never deleted";
}

TEST(FileLock, OtherFailuresAreNotReportedAsHeldElsewhere) {
  TempFolder folder;
  fs::create_directory(folder / "sub");
  struct Case {
    const char* name;
    fs::path path;
    bool create;
  };
  const Case cases[] = {
      {"a folder", folder / "sub", true},
      {"missing folder", folder / "no-such-folder" / "x.lock", true},
      {"missing file without create", folder / "absent.lock", false},
  };
  // Each row fails in open, before a lock is asked for, so none of them can be taken for a
  // conflict.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lock = try_lock_file(c.path, LockMode::Exclusive, c.create);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().kind, LockFailure::Other);
    EXPECT_FALSE(lock.error().message.empty());
  }
  // The refused attempt without create must not have left a file behind, while the next call,
  // relying on the default, does create one.
  EXPECT_FALSE(fs::exists(folder / "absent.lock"));
  EXPECT_TRUE(try_lock_file(folder / "created.lock", LockMode::Shared));
  EXPECT_TRUE(fs::is_regular_file(folder / "created.lock"));
}

TEST(FileLock, TheProbeSeesEveryHolderAndChangesNothing) {
  TempFolder folder;
  const fs::path file = folder / "tool.lock";
  // The probe opens without creating, so a missing file is a failure and not the answer "not
  // held".
  EXPECT_EQ(file_lock_held_elsewhere(file).error().kind, LockFailure::Other);
  EXPECT_FALSE(fs::exists(file));
  testing::write_text(file, "");
  ::chmod(file.c_str(), 0444);
  EXPECT_FALSE(file_lock_held_elsewhere(file).value());
  for (LockMode mode : {LockMode::Shared, LockMode::Exclusive}) {
    SCOPED_TRACE(mode_name(mode));
    auto held = try_lock_file(file, mode);
    ASSERT_TRUE(held);
    // The probe opens a description of its own, so a holder in this same process counts as
    // elsewhere. It asks about an exclusive lock, which is why a shared holder shows up as well.
    EXPECT_TRUE(file_lock_held_elsewhere(file).value());
    held->release();
    EXPECT_FALSE(file_lock_held_elsewhere(file).value());
  }
  EXPECT_TRUE(try_lock_file(file, LockMode::Exclusive));
  EXPECT_EQ(fs::file_size(file), 0u);
}

// Run by the tests below in a child copy of this program: takes the lock
// named in the environment, says so on descriptor 3, and holds it until its
// standard input ends. Registered only in that child.
[[maybe_unused]] const bool lock_helper = testing::register_helper_process(
    "FileLockHelper", "HoldsALockForTheParent", "LEDVIK_LOCK_HELPER_FILE", [](const char* file) {
      const char* mode = std::getenv("LEDVIK_LOCK_HELPER_MODE");
      // Anything other than "shared", including an unset variable, means exclusive.
      const bool shared = mode != nullptr && std::string(mode) == "shared";
      auto lock = try_lock_file(file, shared ? LockMode::Shared : LockMode::Exclusive);
      const std::string answer = lock ? "locked" : "refused";
      ASSERT_TRUE(write_all(3, answer));
      ::close(3);
      // Blocks until the parent closes the pipe and read returns 0. A refused helper waits here
      // too, so the parent can end both kinds in the same way. The lock goes when the lambda
      // returns.
      char byte = 0;
      while (::read(0, &byte, 1) > 0) {
      }
    });

// Keeps the running child together with its one-word report, "locked" or "refused".
struct Helper {
  ChildProcess child;
  std::string answer;
};

// Returns only after the helper has written its answer and closed descriptor 3, so by then the
// lock attempt is over and callers need no sleep.
Helper start_helper(const fs::path& file, LockMode mode) {
  auto folder = current_exe_dir();
  EXPECT_TRUE(folder);
  int report[2];
  // Both ends are close-on-exec; the helper gets the write end only through the explicit mapping
  // to descriptor 3 below.
  EXPECT_EQ(::pipe2(report, O_CLOEXEC), 0);
  ChildSpec spec;
  spec.program = (*folder / "ledvik_platform_tests").string();
  spec.args = {"--gtest_filter=FileLockHelper.HoldsALockForTheParent"};
  spec.extra_environment = {{"LEDVIK_LOCK_HELPER_FILE", file.string()},
                            {"LEDVIK_LOCK_HELPER_MODE", mode_name(mode)}};
  spec.stdin_mode = ChildStdio::Pipe;
  spec.extra_fds = {{3, report[1]}};
  auto child = start_child(spec);
  ::close(report[1]);
  EXPECT_TRUE(child) << child.error();
  // End of file arrives only when no write end is left open, which is why the parent's own copy is
  // closed before this read.
  auto answer = read_until_end(report[0], 100);
  ::close(report[0]);
  EXPECT_TRUE(answer);
  return {std::move(*child), answer.value_or("")};
}

TEST(FileLock, ModesConflictBetweenProcesses) {
  TempFolder folder;
  const fs::path file = folder / "engagement.lock";
  {
    auto mine = try_lock_file(file, LockMode::Shared);
    ASSERT_TRUE(mine);
    // Both helpers run while this process holds its shared lock: the shared one joins it, the
    // exclusive one is refused.
    Helper shared = start_helper(file, LockMode::Shared);
    EXPECT_EQ(shared.answer, "locked");
    Helper exclusive = start_helper(file, LockMode::Exclusive);
    EXPECT_EQ(exclusive.answer, "refused");
    for (Helper* helper : {&shared, &exclusive}) {
      // End of input is the helper's signal to finish; waiting first would leave each side waiting
      // for the other.
      helper->child.close_stdin();
      EXPECT_EQ(helper->child.wait_for(std::nullopt).value(), std::optional(0));
    }
  }
  // Now the roles are reversed: the helper holds the lock and this process is the one refused.
  Helper holder = start_helper(file, LockMode::Exclusive);
  ASSERT_EQ(holder.answer, "locked");
  auto refused = try_lock_file(file, LockMode::Shared);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, LockFailure::HeldElsewhere);
  holder.child.close_stdin();
  EXPECT_EQ(holder.child.wait_for(std::nullopt).value(), std::optional(0));
  EXPECT_TRUE(try_lock_file(file, LockMode::Exclusive)) << "the helper's lock ends with it";
}

TEST(FileLock, AStartedChildInheritsNoLockDescriptor) {
  TempFolder folder;
  const fs::path file = folder / "engagement.lock";
  auto lock = try_lock_file(file, LockMode::Exclusive);
  ASSERT_TRUE(lock);
  // The lock's own descriptor is close-on-exec, so that no child reaches it
  // whoever starts that child.
  int lock_fd = -1;
  // The lock does not show its descriptor here, so it is found by the path that its /proc link
  // points to.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    // With the error argument, an unreadable link gives an empty path, which matches nothing,
    // instead of throwing.
    if (fs::read_symlink(entry, error) == file)
      lock_fd = std::stoi(entry.path().filename().string());
  }
  ASSERT_GE(lock_fd, 0);
  EXPECT_NE(::fcntl(lock_fd, F_GETFD) & FD_CLOEXEC, 0);

  // A descriptor this process got without close-on-exec (as one inherited
  // from whoever started it) must not reach the child either.
  const fs::path marker = folder / "marker";
  const int marker_fd = ::open(marker.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(marker_fd, 0);

  ChildSpec spec;
  spec.program = "sleep";
  // Long enough for the child to be still alive while its descriptors are listed; it is killed at
  // the end.
  spec.args = {"30"};
  auto child = start_child(spec);
  ::close(marker_fd);
  ASSERT_TRUE(child) << child.error();
  // The child has already passed exec when start_child returns.
  std::vector<std::string> open;
  for (const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(child->pid()) + "/fd")) {
    std::error_code error;
    open.push_back(fs::read_symlink(entry, error).string());
  }
  for (const fs::path& forbidden : {file, marker}) {
    EXPECT_EQ(std::count(open.begin(), open.end(), forbidden.string()), 0)
        << forbidden << " reached the child: " << ::testing::PrintToString(open);
  }

  lock->release();
  EXPECT_TRUE(try_lock_file(file, LockMode::Exclusive)) << "the child must not keep the lock";
  ASSERT_TRUE(child->kill());
  // A child ended by a signal reports 128 plus the signal number, as shells do: SIGKILL is 9,
  // which gives 137.
  EXPECT_EQ(child->wait_for(std::nullopt).value(), std::optional(128 + SIGKILL));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
