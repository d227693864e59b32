#include "ledvik/program_kit/stored_files/damaged_file.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/testing/permissions_bind.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::program_kit {
namespace {

namespace fs = std::filesystem;

using platform::testing::read_text;
using platform::testing::write_text;

class DamagedFileTest : public ::testing::Test {
 protected:
  platform::testing::TempFolder temp_;
  fs::path folder_ = temp_.path();
};

// Each recovery of a file damaged anew keeps its own copy: the copy an
// earlier recovery kept is never written over, and the same damage seen
// twice is kept once. With Move the file leaves its place; with Copy it stays.
TEST_F(DamagedFileTest, KeepsEveryDamageOnceAndNeverReplacesAnEarlierCopy) {
  struct Case {
    DamagedFile how;
    bool stays;
  };
  for (const Case c : {Case{DamagedFile::Copy, true}, Case{DamagedFile::Move, false}}) {
    const fs::path folder = folder_ / (c.stays ? "copied" : "moved");
    fs::create_directories(folder);
    const fs::path file = folder / "state.json";
    const std::vector<std::pair<std::string, std::string>> damages = {
        {"{\"first", "state.json.corrupt"}, {"{\"second", "state.json.corrupt-2"},
        {"{\"first", "state.json.corrupt"}, {"{\"third", "state.json.corrupt-3"}};
    for (const auto& [bytes, name] : damages) {
      write_text(file, bytes);
      auto kept = keep_damaged_file(file, 1024, c.how);
      ASSERT_TRUE(kept.has_value()) << kept.error();
      ASSERT_TRUE(kept->has_value());
      EXPECT_EQ(**kept, folder / name) << bytes;
      EXPECT_EQ(fs::exists(file), c.stays) << bytes;
    }
    EXPECT_EQ(read_text(folder / "state.json.corrupt"), "{\"first");
    EXPECT_EQ(read_text(folder / "state.json.corrupt-2"), "{\"second");
    EXPECT_EQ(read_text(folder / "state.json.corrupt-3"), "{\"third");
  }
}

// A file past the limit is moved whole to the next free name, leaving the
// earlier copy as it was; no file at all is nothing to keep.
TEST_F(DamagedFileTest, MovesAFileTooLargeToReadAndAnswersNoneForNoFile) {
  const fs::path file = folder_ / "book.json";
  auto none = keep_damaged_file(file, 16, DamagedFile::Copy);
  ASSERT_TRUE(none.has_value()) << none.error();
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(fs::is_empty(folder_));

  write_text(folder_ / "book.json.corrupt", "earlier");
  const std::string large(64, 'x');
  write_text(file, large);
  auto moved = keep_damaged_file(file, 16, DamagedFile::Copy);
  ASSERT_TRUE(moved.has_value()) << moved.error();
  ASSERT_TRUE(moved->has_value());
  EXPECT_EQ(**moved, folder_ / "book.json.corrupt-2");
  EXPECT_EQ(read_text(folder_ / "book.json.corrupt-2"), large);
  EXPECT_EQ(read_text(folder_ / "book.json.corrupt"), "earlier");
  EXPECT_FALSE(fs::exists(file));
}

// A copy that cannot be written is a failure in the system's words, and the
// damaged file stays where it is, so the program writes nothing over it.
TEST_F(DamagedFileTest, ACopyThatCannotBeWrittenFailsAndLeavesTheFile) {
  const fs::path file = folder_ / "state.json";
  write_text(file, "{");
  fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  std::optional<std::string> failure;
  {
    ledvik::testing::PermissionsBind bind;
    ASSERT_TRUE(bind.ok()) << bind.error();
    for (const DamagedFile how : {DamagedFile::Copy, DamagedFile::Move}) {
      auto kept = keep_damaged_file(file, 1024, how);
      ASSERT_FALSE(kept.has_value());
      failure = kept.error();
    }
  }
  fs::permissions(folder_, fs::perms::owner_all);
  EXPECT_FALSE(failure.value_or("").empty());
  EXPECT_EQ(read_text(file), "{");
  EXPECT_FALSE(fs::exists(folder_ / "state.json.corrupt"));
}

}  // namespace
}  // namespace ledvik::program_kit
