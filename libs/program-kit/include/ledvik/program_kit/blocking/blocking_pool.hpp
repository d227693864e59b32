#pragma once
// Running a command's long work on the blocking pool from its task.
//
//   LEDVIK_TRY(Book book, on_blocking_pool([&] { return read_book(path); }, workbook_read_failed()));
//
// The task waits for the work's result; a worker that stops without one
// (it threw, or the pool was shut down under it) answers `stopped` instead,
// so a command never hangs or answers half.

#include <type_traits>
#include <utility>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::program_kit {

// The audit programs' answer when a command's worker stopped without a
// result: BACKGROUND_WORKER_FAILED, "That step stopped before it finished.
// Nothing was changed on disk, so please try it again."
[[nodiscard]] CommandError background_worker_failed();

// `work` returns Result<T, CommandError> (or anything that converts to it
// when T is named); gives that result, or `stopped`.
template <class T = void, class F>
auto on_blocking_pool(F&& work, const CommandError& stopped) {
  using Out = std::conditional_t<std::is_void_v<T>, std::invoke_result_t<F&>, Result<T, CommandError>>;
  try {
    return Out(platform::run_blocking(std::forward<F>(work)));
  } catch (...) {
    return Out(fail(stopped));
  }
}

// `work`'s value, or `fallback` when the worker stops without one.
template <class F, class V>
auto on_blocking_pool_or(F&& work, V fallback) -> std::invoke_result_t<F&> {
  try {
    return platform::run_blocking(std::forward<F>(work));
  } catch (...) {
    return fallback;
  }
}

}  // namespace ledvik::program_kit
