#include "ledvik/sample_planning/workbook/row_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace ledvik::sample_planning::workbook {
namespace {

TEST(RowBlocks, CountGrowsWithTheRowsUpToFourAndTheMachine) {
  const std::size_t machine = std::max(1U, std::thread::hardware_concurrency());
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {0, 1}, {1, 1}, {16383, 1}, {32767, 1}, {32768, 2}, {49152, 3}, {65536, 4}, {10000000, 4}};
  for (const auto& [rows, wanted] : cases) {
    SCOPED_TRACE(rows);
    EXPECT_EQ(row_block_count(rows), std::min(wanted, machine));
  }
}

// Every row is in exactly one block, the blocks are consecutive and in
// order, and each block runs once.
TEST(RowBlocks, EveryRowOnceInConsecutiveBlocks) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {0, 1}, {0, 3}, {5, 1}, {5, 3}, {3, 4}, {7, 4}, {100000, 4}, {9, 0}};
  for (const auto& [rows, blocks] : cases) {
    SCOPED_TRACE(testing::Message() << rows << " rows in " << blocks << " blocks");
    std::vector<std::atomic<int>> seen(rows);
    std::mutex guard;
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> ranges;
    run_row_blocks(rows, blocks, [&](std::size_t block, std::size_t begin, std::size_t end) {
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

}  // namespace
}  // namespace ledvik::sample_planning::workbook

namespace ledvik::sample_planning::workbook {
namespace {

// A block that throws stops no other block, and its exception reaches the
// caller once all are done, as if the work had run on the caller alone.
TEST(RowBlocks, WhatABlockThrowsReachesTheCaller) {
  for (const std::size_t failing : {0, 2, 3}) {
    SCOPED_TRACE(failing);
    std::atomic<std::size_t> done{0};
    try {
      run_row_blocks(400, 4, [&](std::size_t block, std::size_t, std::size_t) {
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

}  // namespace
}  // namespace ledvik::sample_planning::workbook

namespace ledvik::sample_planning::workbook {
namespace {

struct Item {
  std::string text;
  std::vector<int> numbers;
  int mark = 7;
};

// However many blocks fill it, the list holds `count` default-made items,
// each of which can be filled by its block.
TEST(RowBlocks, ListForBlocksHoldsDefaultItems) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {{0, 1}, {0, 4}, {3, 1}, {3, 4}, {70000, 1}, {70000, 4}};
  for (const auto& [count, blocks] : cases) {
    SCOPED_TRACE(testing::Message() << count << " items in " << blocks << " blocks");
    std::vector<Item> items = list_for_blocks<Item>(count, blocks);
    ASSERT_EQ(items.size(), count);
    EXPECT_TRUE(std::all_of(items.begin(), items.end(),
                            [](const Item& i) { return i.text.empty() && i.numbers.empty() && i.mark == 7; }));
    run_row_blocks(count, blocks, [&](std::size_t, std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) items[i].text = "row " + std::to_string(i) + " of a long ledger sheet";
    });
    for (std::size_t i = 0; i < count; i += 997) EXPECT_EQ(items[i].text, "row " + std::to_string(i) + " of a long ledger sheet");
  }
}

}  // namespace
}  // namespace ledvik::sample_planning::workbook

namespace ledvik::sample_planning::workbook {
namespace {

// Taken a chunk at a time, every row is still worked exactly once, in
// chunks of at most the size asked, by the blocks asked for.
TEST(RowBlocks, ChunksCoverEveryRowOnce) {
  struct Case {
    std::size_t rows, blocks, chunk;
  };
  const std::vector<Case> cases = {{0, 4, 16}, {1, 4, 16},    {5, 1, 2},      {5, 3, 0},
                                   {100, 0, 7}, {4096, 4, 4096}, {70001, 4, 2048}, {70000, 3, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, " << c.blocks << " blocks, chunks of " << c.chunk);
    std::vector<std::atomic<int>> seen(c.rows);
    std::atomic<bool> oversized{false};
    std::atomic<bool> unknown_block{false};
    run_row_chunks(c.rows, c.blocks, c.chunk, [&](std::size_t block, std::size_t begin, std::size_t end) {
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
TEST(RowBlocks, WhatAChunkThrowsReachesTheCaller) {
  std::atomic<std::size_t> worked{0};
  try {
    run_row_chunks(1000, 4, 10, [&](std::size_t, std::size_t begin, std::size_t end) {
      if (begin == 500) throw std::runtime_error("chunk at 500");
      worked += end - begin;
    });
    ADD_FAILURE() << "nothing was thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "chunk at 500");
  }
  EXPECT_EQ(worked.load(), 990u);  // every other chunk is still worked
}

}  // namespace
}  // namespace ledvik::sample_planning::workbook
