#pragma once
// Work over positions 0 to count split into four quarters, each on its own
// thread (three beside the caller's), for work whose positions share
// nothing they write:
//
//   core::run_in_quarters(rows.size(), [&](std::size_t from, std::size_t to) {
//     for (std::size_t i = from; i < to; ++i) check(rows[i]);
//   });
//
// Built on run_beside: a quarter whose thread cannot start runs on the
// caller's, and every thread is joined before this returns.

#include <cstddef>

#include "ledvik/core/threads/run_beside.hpp"

namespace ledvik::core {

template <class Work>
void run_in_quarters(std::size_t count, const Work& work) {
  const std::size_t quarter = count / 4;
  run_beside([&] { work(3 * quarter, count); }, [&] {
    run_beside([&] { work(2 * quarter, 3 * quarter); }, [&] {
      run_beside([&] { work(quarter, 2 * quarter); }, [&] { work(0, quarter); });
    });
  });
}

}  // namespace ledvik::core
