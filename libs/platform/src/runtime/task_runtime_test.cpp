/*
 * Submits jobs to the task pool and the blocking pool and polls with eventually until the atomics
 * those jobs change reach the expected values. The cases cover plain completion, throwing jobs,
 * run_blocking called from a task and from a blocking thread, and jobs that need many threads at
 * once. Expectations on plain variables come only after an atomic flag has shown that the job
 * wrote them.
 */
#include "ledvik/platform/runtime/task_runtime.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::eventually;

TEST(TaskRuntime, TasksAndBlockingJobsRun) {
  std::atomic<int> tasks{0};
  std::atomic<int> blocking{0};
  std::atomic<int> failures{0};
  // 200 jobs exceed the thread limit of either pool (at most 8 and 64), so threads have to take
  // more than one job.
  for (int i = 0; i < 200; ++i) {
    spawn_task([&] { ++tasks; }, [&] { ++failures; });
    spawn_blocking([&] { ++blocking; }, [&] { ++failures; });
  }
  EXPECT_TRUE(eventually([&] { return tasks == 200 && blocking == 200; }));
  EXPECT_EQ(failures, 0) << "success is not reported as failure";
}

TEST(TaskRuntime, AThrowingJobIsReportedAndThePoolsGoOn) {
  struct Case {
    const char* name;
    void (*spawn)(std::function<void()>, std::function<void()>);
  };
  const Case cases[] = {{"task", &spawn_task}, {"blocking", &spawn_blocking}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> failed{0};
    std::atomic<bool> later_ran{false};
    c.spawn([] { throw std::runtime_error("disk gone"); }, [&] { ++failed; });
    c.spawn([] { throw 42; }, [&] { ++failed; });  // not even an exception type
    // With an empty on_failure the throw is swallowed without a report, so failed stops at 2 for
    // three throwing jobs.
    c.spawn([] { throw std::runtime_error("nobody listening"); }, {});
    EXPECT_TRUE(eventually([&] { return failed == 2; }));
    c.spawn([&] { later_ran = true; }, {});
    EXPECT_TRUE(eventually([&] { return later_ran.load(); }));
  }
}

TEST(TaskRuntime, RunBlockingFromATaskGivesTheValueFromTheBlockingPool) {
  std::atomic<bool> done{false};
  std::string value;
  // Both flags start opposite to the expected value, so a job that never wrote them fails the
  // test.
  bool task_thread_was_blocking = true;
  bool job_thread_was_blocking = false;
  spawn_task([&] {
    task_thread_was_blocking = on_blocking_thread();
    auto owned = std::make_unique<std::string>("ledger");  // move-only job
    value = run_blocking([owned = std::move(owned), &job_thread_was_blocking] {
      job_thread_was_blocking = on_blocking_thread();
      return *owned + " read";
    });
    // Stored last: seeing true here guarantees that the test thread also sees the plain string and
    // both bools.
    done = true;
  });
  ASSERT_TRUE(eventually([&] { return done.load(); }));
  EXPECT_EQ(value, "ledger read");
  EXPECT_FALSE(task_thread_was_blocking);
  EXPECT_TRUE(job_thread_was_blocking);
}

TEST(TaskRuntime, AThrowingBlockingStepFailsTheTaskThatWaitedForIt) {
  std::atomic<bool> reported{false};
  std::atomic<bool> continued{false};
  spawn_task(
      [&] {
        // The exception has to come out of run_blocking on the task's own thread; it then skips
        // the next line and makes the job call on_failure.
        run_blocking([]() -> int { throw std::runtime_error("workbook damaged"); });
        continued = true;
      },
      [&] { reported = true; });
  EXPECT_TRUE(eventually([&] { return reported.load(); }));
  EXPECT_FALSE(continued);
}

TEST(TaskRuntime, NestedRunBlockingRunsInPlace) {
  std::atomic<int> result{0};
  spawn_blocking([&] { result = run_blocking([] { return run_blocking([] { return 7; }) * 6; }); });
  EXPECT_TRUE(eventually([&] { return result == 42; }));
}

TEST(TaskRuntime, BlockingPoolGrowsForJobsThatWaitOnEachOther) {
  // Each job waits until all have started: too few threads would leave the
  // latch short for ever (the guard below then fails instead of hanging).
  constexpr int jobs = 40;
  // Shared ownership keeps the latch and the counter alive for jobs that are still running when
  // the test body ends.
  auto started = std::make_shared<std::latch>(jobs);
  auto finished = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < jobs; ++i) {
    spawn_blocking([started, finished] {
      started->count_down();
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (!started->try_wait() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (started->try_wait()) ++*finished;
    });
  }
  // The 40 seconds outlast each job's own 30-second deadline.
  EXPECT_TRUE(eventually([&] { return *finished == jobs; }, std::chrono::seconds(40)));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
