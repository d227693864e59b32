#include "ledvik/platform/random/random_bytes.hpp"

#include <gtest/gtest.h>

#include <array>

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(RandomBytes, FillsEveryByteAndWritesLowerHex) {
  std::array<std::uint8_t, 32> first{};
  std::array<std::uint8_t, 32> second{};
  ASSERT_TRUE(fill_random_bytes(first).has_value());
  ASSERT_TRUE(fill_random_bytes(second).has_value());
  // Two draws of 256 bits agree only by a failure of the source.
  EXPECT_NE(first, second);
  const std::array<std::uint8_t, 4> bytes{0x00, 0x9f, 0xa0, 0xff};
  EXPECT_EQ(lower_hex(bytes), "009fa0ff");
  EXPECT_EQ(lower_hex(first).size(), 64U);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
