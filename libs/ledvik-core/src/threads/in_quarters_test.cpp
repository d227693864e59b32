#include "ledvik/core/threads/in_quarters.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ledvik::core {
namespace {

// Every position is worked exactly once, in ranges that do not overlap,
// whatever the count's remainder by four.
TEST(RunInQuarters, EveryPositionOnceForEachRemainder) {
  for (std::size_t count : {0u, 1u, 3u, 4u, 5u, 7u, 1001u, 40'002u}) {
    SCOPED_TRACE(count);
    std::vector<int> seen(count, 0);
    run_in_quarters(count, [&](std::size_t from, std::size_t to) {
      ASSERT_LE(from, to);
      for (std::size_t i = from; i < to; ++i) ++seen[i];
    });
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(seen[i], 1) << i;
  }
}

}  // namespace
}  // namespace ledvik::core
