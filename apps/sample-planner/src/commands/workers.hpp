#pragma once
// Running a command body's long work on the blocking pool, and what the call
// answers when that worker stops without a result (it threw, or the pool
// dropped it).
//
//   auto outcome = run_worker([&] { return build_population(project); });
//   if (!outcome) return worker_stopped_answer(command.worker, outcome.error());

#include <exception>
#include <future>
#include <string>
#include <type_traits>
#include <utility>

#include "commands/command_table.hpp"
#include "errors/audit_error.hpp"
#include "ledvik/core/json/written.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"

namespace ledvik::sample_planner {

// How the worker stopped, in the runtime's words: "task panicked with
// message \"...\"", "task panicked" or "task was cancelled".
struct WorkerStopped {
  std::string description;
};

[[nodiscard]] WorkerStopped describe_stopped_worker(const std::exception_ptr& failure);

// The worker's own result, or how it stopped.
template <class F>
auto run_worker(F&& work) -> Result<std::invoke_result_t<F>, WorkerStopped> {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
      platform::run_blocking(std::forward<F>(work));
      return ok();
    } else {
      return platform::run_blocking(std::forward<F>(work));
    }
  } catch (...) {
    return fail(describe_stopped_worker(std::current_exception()));
  }
}

// A call's answer: the JSON text it resolves with (vouched for when its
// writer vouched for it), or the record it rejects with.
using CommandAnswer = Result<json::JsonText, CommandError>;

// A text answer as it stands, vouched for by no writer (checked when sent).
[[nodiscard]] inline CommandAnswer text_answer(Result<std::string, CommandError> text) {
  if (!text) return fail(std::move(text).error());
  return std::move(*text);
}

// The answer for a stopped worker, by the command's worker column: the
// labelled or fixed error record, or null.
[[nodiscard]] CommandAnswer worker_stopped_answer(const WorkerFailure& worker, const WorkerStopped& stopped);

// Answers the call once: a resolution, or a rejection with the record's JSON.
// The answer's text is handed on, not copied: an evidence answer can be
// hundreds of MiB.
void answer_call(const platform::Responder& responder, CommandAnswer answer);

}  // namespace ledvik::sample_planner
