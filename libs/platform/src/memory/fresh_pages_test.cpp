#include "ledvik/platform/memory/fresh_pages.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace ledvik::platform {
namespace {

// Supplying pages changes nothing in them: written memory keeps its bytes,
// memory never written still reads as zeros, and the edges of a range that
// starts and ends inside pages are left as they were.
TEST(FreshPages, SupplyingPagesChangesNothingInThem) {
  constexpr std::size_t kBytes = std::size_t{8} << 20;
  std::vector<unsigned char> written(kBytes);
  for (std::size_t i = 0; i < kBytes; ++i) written[i] = static_cast<unsigned char>(i * 31 + 7);
  supply_pages(written.data() + 123, kBytes - 1000);
  for (std::size_t i = 0; i < kBytes; ++i) {
    ASSERT_EQ(written[i], static_cast<unsigned char>(i * 31 + 7)) << i;
  }

  const std::unique_ptr<unsigned char, decltype(&std::free)> fresh(
      static_cast<unsigned char*>(std::calloc(kBytes, 1)), &std::free);
  ASSERT_NE(fresh, nullptr);
  supply_pages(fresh.get(), kBytes);
  for (std::size_t i = 0; i < kBytes; ++i) ASSERT_EQ(fresh.get()[i], 0) << i;

  supply_pages(nullptr, 0);
  supply_pages(written.data(), 0);
}

}  // namespace
}  // namespace ledvik::platform
