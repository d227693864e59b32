/*
 * Runs small lambdas through both pool helpers and checks what comes back when the work returns a
 * value, returns its own error or throws.
 */
#include "ledvik/program_kit/blocking/blocking_pool.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

const CommandError stopped{"WORKBOOK_READ_FAILED", "The workbook could not be read."};

TEST(OnBlockingPool, GivesTheWorksResultOrTheStoppedErrorWhenTheWorkerStops) {
  auto value = on_blocking_pool([]() -> Result<int, CommandError> { return 7; }, stopped);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 7);

  // The work's own error comes back as SOURCE_CHANGED, not replaced by the stopped error.
  const CommandError refused{"SOURCE_CHANGED", "changed"};
  auto failed = on_blocking_pool([&]() -> Result<int, CommandError> { return fail(refused); }, stopped);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), refused);

  // An exception does not reach the caller: it becomes the stopped error passed as the second
  // argument.
  auto thrown = on_blocking_pool([]() -> Result<int, CommandError> { throw std::runtime_error("gone"); }, stopped);
  ASSERT_FALSE(thrown);
  EXPECT_EQ(thrown.error(), stopped);

  // A named reply type takes work whose value converts to it.
  auto named = on_blocking_pool<std::string>([] { return Result<std::string, CommandError>("text"); }, stopped);
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, "text");
}

TEST(OnBlockingPoolOr, GivesTheFallbackOnlyWhenTheWorkerStops) {
  EXPECT_TRUE(on_blocking_pool_or([] { return true; }, false));
  // False can come only from the fallback here, since the lambda throws before returning.
  EXPECT_FALSE(on_blocking_pool_or([]() -> bool { throw std::runtime_error("gone"); }, false));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
