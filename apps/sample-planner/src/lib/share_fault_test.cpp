/*
 * Calls the hook directly, without environment or storage, while its switch file is absent, then
 * written with two texts in turn, then removed. One hook object serves throughout, so a hook that
 * remembered an earlier read would fail.
 */
#include "lib/share_fault.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

TEST(ShareFault, FailsOnlyTheShareAndOnlyWhileItsFileExists) {
  platform::testing::TempFolder root;
  const fs::path file = root.path() / "share-fault";
  const auto hook = share_fault_hook(file);
  EXPECT_EQ(hook("share"), std::nullopt) << "no file, no fault";

  struct Case {
    const char* text;
    std::string reason;
  };
  // The first text loses its leading space and final newline; the second trims to nothing and gets
  // the default reason.
  const Case cases[] = {{" No space left on device\n", "No space left on device"}, {"\n", "Injected fault."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    platform::testing::write_text(file, c.text);
    EXPECT_EQ(hook("share"), c.reason);
    // Checked while the file exists, so only the step's name spares these.
    for (const char* step : {"temp", "preserve", "backup", "write", "digest"}) EXPECT_EQ(hook(step), std::nullopt) << step;
  }
  fs::remove(file);
  EXPECT_EQ(hook("share"), std::nullopt);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
