/*
 * Tests the growth rule on plain numbers, then the real effect on this process. The table pins the
 * edges of a step, measured from the command's start and from the last return; the other tests
 * fill the heap with touched blocks and read the resident size before and after. Those sizes come
 * from the whole process, so the checks leave a wide margin.
 */
#include "ledvik/program_kit/memory/memory_return.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

constexpr std::uint64_t mib = std::uint64_t{1} << 20;

TEST(MemoryReturn, PagesGoBackOnlyOnceTheProcessGrewByAStep) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> at_start, at_end;
    std::uint64_t floor;
    bool returns;
  };
  const std::uint64_t step = memory_return_step;
  // In the adding-up case the command itself grew by 5 MiB, but the end lies exactly one step
  // above the floor; raising the floor by one byte turns the answer.
  const Case cases[] = {
      {"a small command on a settled process", 500 * mib, 501 * mib, 500 * mib, false},
      {"no growth at all", 500 * mib, 500 * mib, 500 * mib, false},
      {"the process shrank over the command", 600 * mib, 500 * mib, 500 * mib, false},
      {"grew one byte short of a step over the command", 500 * mib, 500 * mib + step - 1, 500 * mib, false},
      {"grew exactly a step over the command", 500 * mib, 500 * mib + step, 500 * mib, true},
      {"a big command, well over a step", 500 * mib, 3000 * mib, 500 * mib, true},
      {"small steps that add up to one since the last return", 560 * mib, 565 * mib, 565 * mib - step, true},
      {"one byte short of a step since the last return", 560 * mib, 565 * mib, 565 * mib - step + 1, false},
      {"a floor above the process after it shrank", 100 * mib, 120 * mib, 900 * mib, false},
      {"the first command of a process that never gave back", 90 * mib, 91 * mib, 0, true},
      {"the start size unknown", std::nullopt, 500 * mib, 500 * mib, true},
      {"the end size unknown", 500 * mib, std::nullopt, 500 * mib, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(should_return_memory(c.at_start, c.at_end, c.floor), c.returns) << c.what;
  }
}

// Small blocks stay on the heap (not mapped on their own); the last one,
// kept, stops the allocator giving the freed run before it back by itself.
struct TouchedBlocks {
  std::vector<char*> blocks;
  explicit TouchedBlocks(std::uint64_t bytes) {
    constexpr std::size_t block = 4096;
    // The `<=` makes one block more than the size needs: 96 MiB gives 24577 blocks, and there is
    // at least one even for zero.
    for (std::uint64_t made = 0; made <= bytes; made += block) {
      blocks.push_back(static_cast<char*>(std::malloc(block)));
      // Writing to the block makes its pages resident; malloc alone need not.
      std::memset(blocks.back(), 1, block);
    }
  }
  void free_all_but_last() {
    for (std::size_t i = 0; i + 1 < blocks.size(); ++i) std::free(blocks[i]);
    // The freed pointers are dropped so that the destructor frees only the last block.
    blocks.erase(blocks.begin(), blocks.end() - 1);
  }
  ~TouchedBlocks() {
    for (char* b : blocks) std::free(b);
  }
};

TEST(MemoryReturn, ResidentSizeCountsTouchedPages) {
  const auto before = resident_bytes();
  ASSERT_TRUE(before.has_value());
  TouchedBlocks blocks(96 * mib);
  const auto after = resident_bytes();
  ASSERT_TRUE(after.has_value());
  EXPECT_GE(*after, *before + 80 * mib);
}

TEST(MemoryReturn, ACommandThatGrewTheProcessGivesItsFreedPagesBack) {
  // Made before the blocks, so its start size leaves them out.
  MemoryReturn watch;
  TouchedBlocks blocks(160 * mib);
  blocks.free_all_but_last();
  // Read after the frees and before `finish`, so the drop measured below comes from `finish`.
  const auto freed = resident_bytes();
  ASSERT_TRUE(freed.has_value());
  watch.finish();
  const auto returned = resident_bytes();
  ASSERT_TRUE(returned.has_value());
  EXPECT_LE(*returned + 120 * mib, *freed);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
