// The publication lock: one holder at a time, and a lock file that is gone
// when the holder finishes.
#include "ledvik/papers/publication/publication_lock.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace ledvik::papers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

TEST(PublicationLockTest, ASecondHandleIsRefusedAndTheFileIsRemovedAtTheEnd) {
  char pattern[] = "/tmp/ledvik-lock-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  const fs::path path = folder / "deeper" / "gl.xlsx.lock";
  auto first = lock_publication(path);
  ASSERT_TRUE(first);
  auto second = lock_publication(path);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), LockRefusal::HeldElsewhere);
  first->remove_and_release();
  EXPECT_FALSE(fs::exists(path));
  auto third = lock_publication(path);
  EXPECT_TRUE(third);
  fs::remove_all(folder);
}

TEST(PublicationLockTest, TheLockSitsBesideTheWorkbook) {
  EXPECT_EQ(publication_lock_path("/c/cleaned-gl.xlsx"), fs::path("/c/cleaned-gl.xlsx.lock"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::papers
