#include "ledvik/core/threads/in_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace ledvik::core {
namespace {
namespace LEDVIK_UNITY_ID {

// Every row is in exactly one block, the blocks are consecutive and in
// order, and each block runs once.
TEST(RunInBlocks, EveryRowOnceInConsecutiveBlocks) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {0, 1}, {0, 3}, {5, 1}, {5, 3}, {3, 4}, {7, 4}, {100000, 4}, {9, 0}};
  for (const auto& [rows, blocks] : cases) {
    SCOPED_TRACE(::testing::Message() << rows << " rows in " << blocks << " blocks");
    std::vector<std::atomic<int>> seen(rows);
    std::mutex guard;
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> ranges;
    run_in_blocks(rows, blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
      std::lock_guard lock(guard);
      ranges.emplace_back(block, begin, end);
    });
    std::sort(ranges.begin(), ranges.end());
    const std::size_t expected_blocks = std::max<std::size_t>(1, blocks);
    ASSERT_EQ(ranges.size(), expected_blocks);
    std::size_t next = 0;
    for (std::size_t b = 0; b < ranges.size(); ++b) {
      EXPECT_EQ(std::get<0>(ranges[b]), b);
      EXPECT_EQ(std::get<1>(ranges[b]), next);
      next = std::get<2>(ranges[b]);
    }
    EXPECT_EQ(next, rows);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; }));
  }
}

// A block that throws stops no other block, and its exception reaches the
// caller once all are done, as if the work had run on the caller alone.
TEST(RunInBlocks, WhatABlockThrowsReachesTheCaller) {
  for (const std::size_t failing : {0, 2, 3}) {
    SCOPED_TRACE(failing);
    std::atomic<std::size_t> done{0};
    try {
      run_in_blocks(400, 4, [&](std::size_t block, std::size_t, std::size_t) {
        if (block == failing) throw std::runtime_error("block " + std::to_string(block));
        ++done;
      });
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "block " + std::to_string(failing));
    }
    EXPECT_EQ(done.load(), 3u);
  }
}

// Taken a chunk at a time, every row is still worked exactly once, in
// chunks of at most the size asked, by the blocks asked for.
TEST(RunInBlocks, ChunksCoverEveryRowOnce) {
  struct Case {
    std::size_t rows, blocks, chunk;
  };
  const std::vector<Case> cases = {{0, 4, 16}, {1, 4, 16},    {5, 1, 2},      {5, 3, 0},
                                   {100, 0, 7}, {4096, 4, 4096}, {70001, 4, 2048}, {70000, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " rows, " << c.blocks << " blocks, chunks of " << c.chunk);
    std::vector<std::atomic<int>> seen(c.rows);
    std::atomic<bool> oversized{false};
    std::atomic<bool> unknown_block{false};
    run_in_chunks(c.rows, c.blocks, c.chunk, [&](std::size_t block, std::size_t begin, std::size_t end) {
      if (end <= begin || end - begin > std::max<std::size_t>(1, c.chunk)) oversized = true;
      if (block >= std::max<std::size_t>(1, c.blocks)) unknown_block = true;
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    EXPECT_FALSE(oversized.load());
    EXPECT_FALSE(unknown_block.load());
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const std::atomic<int>& n) { return n == 1; }));
  }
}

// What a chunk throws reaches the caller once every block has ended, and
// the blocks still take every other chunk.
TEST(RunInBlocks, WhatAChunkThrowsReachesTheCaller) {
  std::atomic<std::size_t> worked{0};
  try {
    run_in_chunks(1000, 4, 10, [&](std::size_t, std::size_t begin, std::size_t end) {
      if (begin == 500) throw std::runtime_error("chunk at 500");
      worked += end - begin;
    });
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "chunk at 500");
  }
  EXPECT_EQ(worked.load(), 990u);  // every other chunk is still worked
}

// Every position is worked exactly once, in ranges that do not overlap,
// whatever the count's remainder by four.
TEST(RunInBlocks, QuartersCoverEveryPositionOnceForEachRemainder) {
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

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::core
