#pragma once
// The timing the snapshot benchmarks share: one warm-up, then the median of
// seven runs in seconds.

#include <algorithm>
#include <chrono>
#include <vector>

namespace ledvik::engagement_setup::opening_balance {

double median_seconds(auto&& work) {
  work();
  std::vector<double> times;
  for (int i = 0; i < 7; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace ledvik::engagement_setup::opening_balance
