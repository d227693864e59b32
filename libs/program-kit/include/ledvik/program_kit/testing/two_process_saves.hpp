#pragma once
// For tests of a program's stores: two saves run in two processes, started
// in the same tick or one `delay` after the other, as two windows of the
// program saving the same files would.
//
//   auto outcome = testing::save_in_two_processes([&] { return save(a).has_value(); },
//                                                 [&] { return save(b).has_value(); }, 20ms);
//   EXPECT_EQ(outcome.first_saved + outcome.second_saved, 1);
//
// Each save runs in a child forked from the test (so it holds its own open
// files and locks, as another process does) and reports only whether it was
// told it saved. A child that fails to report counts as a failure of the
// test, never as a refused save.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace ledvik::program_kit::testing {

struct TwoSaves {
  int first_saved = 0;
  int second_saved = 0;
  bool reported = true;  // both children ended and said whether they saved
};

namespace detail {
// Starts a child that waits until every write end of its go pipe is closed;
// it closes the write ends it inherited (its own and the other child's).
inline pid_t start_waiting_child(int go_read, const int (&write_ends)[2], const std::function<bool()>& save) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  for (const int end : write_ends) ::close(end);
  char token = 0;
  // The go: one byte, or the end of the pipe.
  (void)!::read(go_read, &token, 1);
  const bool saved = save();
  ::_exit(saved ? 0 : 1);
}

inline int saved_of(pid_t pid, bool& reported) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    reported = false;
    return 0;
  }
  return WEXITSTATUS(status) == 0 ? 1 : 0;
}
}  // namespace detail

inline TwoSaves save_in_two_processes(const std::function<bool()>& first, const std::function<bool()>& second,
                                      std::chrono::milliseconds delay) {
  int go_first[2];
  int go_second[2];
  TwoSaves outcome;
  if (::pipe(go_first) != 0) return {0, 0, false};
  if (::pipe(go_second) != 0) {
    ::close(go_first[0]);
    ::close(go_first[1]);
    return {0, 0, false};
  }
  const int write_ends[2] = {go_first[1], go_second[1]};
  const pid_t a = detail::start_waiting_child(go_first[0], write_ends, first);
  const pid_t b = detail::start_waiting_child(go_second[0], write_ends, second);
  ::close(go_first[0]);
  ::close(go_second[0]);
  // Both children are waiting on their pipes: closing the pipe lets one go.
  ::close(go_first[1]);
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
  ::close(go_second[1]);
  outcome.first_saved = detail::saved_of(a, outcome.reported);
  outcome.second_saved = detail::saved_of(b, outcome.reported);
  return outcome;
}

}  // namespace ledvik::program_kit::testing
