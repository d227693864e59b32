// Benchmark (one run, not a test): adopting a two-sided sample packet of
// 100,000 selected items (50,000 a side, with account evidence and run
// provenance on each side), against the strict JSON reader reading the same
// bytes alone, in the same run. Each figure is the median of five rounds.
//
//   build/bin/adoption_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "audit_sample/adoption.hpp"
#include "audit_sample/testing/large_packet.hpp"
#include "ledvik/core/json/reader.hpp"

namespace {

using namespace ledvik;
using Clock = std::chrono::steady_clock;

constexpr int kItemsPerSide = 50000;

template <class Work>
double median_seconds(Work work) {
  std::vector<double> rounds;
  for (int r = 0; r < 5; ++r) {
    const auto start = Clock::now();
    if (!work()) {
      std::fprintf(stderr, "a round failed\n");
      std::exit(1);
    }
    rounds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[2];
}

}  // namespace

int main() {
  const std::string text = workpapers::testing::large_packet_text(kItemsPerSide);
  auto check = workpapers::adopt_planner_sample(text, false, "revenue");
  if (!check || check->debits.size() + check->credits.size() != 2 * kItemsPerSide) {
    std::fprintf(stderr, "the packet was not adopted whole\n");
    return 1;
  }
  const double strict = median_seconds([&] { return bool(json::read_strict_json_value(text)); });
  const double adopt = median_seconds([&] { return bool(workpapers::adopt_planner_sample(text, false, "revenue")); });
  std::printf("two-sided packet of %d items, %zu bytes\n", 2 * kItemsPerSide, text.size());
  std::printf("strict JSON read alone (baseline): %.1f ms\n", strict * 1000);
  std::printf("adopt_planner_sample: %.1f ms (%.2f x baseline)\n", adopt * 1000, adopt / strict);
  return 0;
}
