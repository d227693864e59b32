#include "ledvik/platform/memory/large_block.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

// The hint changes no byte: a block already written keeps its bytes, whether
// the range is page-aligned, ragged at both ends or smaller than a page.
TEST(LargeBlock, MappingChangesNoByte) {
  constexpr std::size_t size = 3 << 20;
  std::unique_ptr<unsigned char[]> block(new unsigned char[size]);
  for (std::size_t i = 0; i < size; ++i) block[i] = static_cast<unsigned char>(i * 131 + 7);
  const std::vector<unsigned char> before(block.get(), block.get() + size);
  const std::pair<std::size_t, std::size_t> ranges[] = {{0, size}, {1, size - 2}, {4097, 100}, {12345, 1 << 20}};
  for (const auto& [offset, bytes] : ranges) {
    SCOPED_TRACE(::testing::Message() << offset << " + " << bytes);
    map_for_writing(block.get() + offset, bytes);
    EXPECT_EQ(std::memcmp(block.get(), before.data(), size), 0);
  }
}

// A fresh block mapped in parts from several threads reads as zero where
// nothing was written and holds what is written after.
TEST(LargeBlock, FreshBlockMappedInPartsSideBySide) {
  constexpr std::size_t size = 64 << 20;
  auto* block = static_cast<unsigned char*>(std::calloc(size, 1));
  ASSERT_NE(block, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t part = 0; part < 4; ++part) {
    threads.emplace_back([=] { map_for_writing(block + size * part / 4, size / 4); });
  }
  for (std::thread& t : threads) t.join();
  bool zero = true;
  for (std::size_t i = 0; i < size; i += 4093) zero = zero && block[i] == 0;
  EXPECT_TRUE(zero);
  block[size - 1] = 9;
  block[0] = 8;
  EXPECT_EQ(block[size - 1] + block[0], 17);
  std::free(block);
}

// Ranges with no whole page, no memory or no end are left alone.
TEST(LargeBlock, EmptyAndImpossibleRangesAreLeftAlone) {
  unsigned char small[16] = {1, 2, 3};
  map_for_writing(nullptr, 1 << 20);
  map_for_writing(small, 0);
  map_for_writing(small, sizeof small);
  map_for_writing(reinterpret_cast<void*>(UINTPTR_MAX - 10), 4096);
  EXPECT_EQ(small[0] + small[1] + small[2], 6);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
