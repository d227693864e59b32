/*
 * Checks the block count at its thresholds, and checks that filling a list in chunks from several
 * blocks touches each item exactly once, after it has been constructed.
 */
#include "ledvik/sample_planning/workbook/row_blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace ledvik::sample_planning::workbook {
namespace {
namespace LEDVIK_UNITY_ID {

// Only full blocks of 16384 rows count, so 32767 rows still give one and 32768 give two. The
// wanted figure is capped by the machine's threads, so the test also holds on fewer than four.
TEST(RowBlocks, CountGrowsWithTheRowsUpToFourAndTheMachine) {
  const std::size_t machine = std::max(1U, std::thread::hardware_concurrency());
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {0, 1}, {1, 1}, {16383, 1}, {32767, 1}, {32768, 2}, {49152, 3}, {65536, 4}, {10000000, 4}};
  for (const auto& [rows, wanted] : cases) {
    SCOPED_TRACE(rows);
    EXPECT_EQ(row_block_count(rows), std::min(wanted, machine));
  }
}

// The non-zero default mark shows that an item was constructed before it was filled.
struct Item {
  std::string text;
  std::vector<int> numbers;
  int mark = 7;
};

// Filled a chunk at a time while the list is still being made, every item
// is filled once, in its place and only once made (it still holds its
// default marks), whatever the blocks, chunks and count.
TEST(RowBlocks, ListFilledInChunksFillsEachMadeItemOnce) {
  struct Case {
    std::size_t count;
    std::size_t blocks;
    std::size_t chunk;
  };
  // Covers no items, fewer items than blocks, one item past a full chunk, chunks that do not
  // divide the count, and a chunk size of 0.
  const std::vector<Case> cases = {{0, 1, 16},   {0, 4, 16},   {5, 4, 16},      {16, 4, 16},    {17, 4, 16},
                                   {1000, 1, 7}, {1000, 4, 1}, {70000, 4, 2048}, {70001, 3, 999}, {40000, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " items in " << c.blocks << " blocks of chunks of " << c.chunk);
    // Atomic because blocks may fill at the same time; a doubled fill then shows as 2 rather than
    // being lost.
    std::vector<std::atomic<int>> fills(c.count);
    std::vector<Item> items = fill_list_in_chunks<Item>(
        c.count, c.blocks, c.chunk, [&](std::size_t, std::size_t begin, std::size_t end, Item* first) {
          for (std::size_t i = begin; i < end; ++i) {
            // The index is the item's place in the whole list, so first points at the list's
            // start, not the chunk's.
            Item& item = first[i];
            // The mark changes only on an item still holding its defaults; one filled before it
            // was made would usually fail the mark check below.
            if (item.mark == 7 && item.text.empty() && item.numbers.empty()) item.mark = static_cast<int>(i % 1000);
            item.text = "row " + std::to_string(i) + " of a long ledger sheet";
            ++fills[i];
          }
        });
    ASSERT_EQ(items.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(fills[i].load(), 1) << i;
      ASSERT_EQ(items[i].mark, static_cast<int>(i % 1000)) << i;
      ASSERT_EQ(items[i].text, "row " + std::to_string(i) + " of a long ledger sheet") << i;
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::workbook
