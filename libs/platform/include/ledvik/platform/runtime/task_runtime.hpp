#pragma once
// The process-wide asynchronous runtime: a small pool of task threads that
// run commands, and a larger pool for blocking work (file reading, workbook
// parsing, child processes) that grows on demand up to 64 threads, so the
// window thread never waits for either.
//
// A task or blocking job that throws, or that is dropped before it could
// run, never takes the process down. Its caller learns of it: through the
// `on_failure` callback given with the job, or, for run_blocking, by the
// exception reaching the waiting task again (whose own runner then reports
// it). The shell turns such a failure into step_stopped_message.
//
//   ledvik::platform::spawn_task(
//       [reply] {
//         auto text = ledvik::platform::run_blocking([] { return read_ledger(); });
//         reply(std::move(text));
//       },
//       [reply] { reply_error(ledvik::platform::step_stopped_message); });

#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ledvik::platform {

inline constexpr std::string_view step_stopped_message =
    "That step stopped before it finished. Nothing was changed, so please try it again.";

// Runs `task` on a task thread. `on_failure`, when given, is called exactly
// once if the task throws or is never run; it is not called on success.
void spawn_task(std::function<void()> task);
void spawn_task(std::function<void()> task, std::function<void()> on_failure);

// Runs `work` on the blocking pool; `on_failure` as for spawn_task.
void spawn_blocking(std::function<void()> work);
void spawn_blocking(std::function<void()> work, std::function<void()> on_failure);

// True on a thread of the blocking pool.
[[nodiscard]] bool on_blocking_thread();

// From a task: runs `f` on the blocking pool and waits for it, giving its
// value. What `f` throws is thrown again here; a job the pool dropped throws
// std::future_error. Called on a blocking thread it runs `f` in place, so
// nested calls cannot exhaust the pool.
template <class F>
auto run_blocking(F&& f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_blocking_thread()) return std::forward<F>(f)();
  auto promise = std::make_shared<std::promise<R>>();
  std::future<R> result = promise->get_future();
  // std::function needs a copyable callable; the job itself may be move-only.
  auto job = std::make_shared<std::decay_t<F>>(std::forward<F>(f));
  spawn_blocking([promise, job] {
    try {
      if constexpr (std::is_void_v<R>) {
        (*job)();
        promise->set_value();
      } else {
        promise->set_value((*job)());
      }
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  return result.get();
}

}  // namespace ledvik::platform
