/*
 * Checks that a move takes a free name and refuses a taken one, leaving both sides as they were.
 * One table of cases drives check_cases, which builds a fresh folder for each case, moves a file
 * and looks at both names afterwards. The table runs twice: once with the system call as the
 * platform offers it, and once in a child process where renameat2 is made to fail, so that the
 * link and unlink path runs.
 */
#include "ledvik/platform/files/rename.hpp"

#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ledvik/platform/testing/system_call_filter.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::TempFolder;

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class AtTarget { Nothing, File, Folder, DanglingLink };

struct Case {
  const char* name;
  AtTarget at_target;
  // What the move returns: 0 for success, otherwise an errno value.
  int answer;
};
constexpr Case cases[] = {
    {"a free name", AtTarget::Nothing, 0},
    {"a file", AtTarget::File, EEXIST},
    {"a folder", AtTarget::Folder, EEXIST},
    {"a dangling link", AtTarget::DanglingLink, EEXIST},
};

void place(const fs::path& target, AtTarget at_target) {
  switch (at_target) {
    case AtTarget::Nothing: return;
    case AtTarget::File: write(target, "kept"); return;
    case AtTarget::Folder: fs::create_directory(target); return;
    case AtTarget::DanglingLink: fs::create_symlink("nowhere", target); return;
  }
}

// Each case on both ways of moving; `moves` runs the move and gives its answer.
void check_cases(int (*moves)(const fs::path&, const fs::path&)) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const fs::path from = folder / "paper.json";
    const fs::path to = folder / "paper.json.corrupt";
    write(from, "moved");
    place(to, c.at_target);
    EXPECT_EQ(moves(from, to), c.answer);
    if (c.answer == 0) {
      EXPECT_FALSE(fs::exists(from));
      EXPECT_EQ(read(to), "moved");
    } else {
      EXPECT_EQ(read(from), "moved");
      // What had the name is still there, as it was.
      switch (c.at_target) {
        case AtTarget::File: EXPECT_EQ(read(to), "kept"); break;
        case AtTarget::Folder: EXPECT_TRUE(fs::is_directory(to)); break;
        // is_symlink looks at the link itself; fs::exists would follow it and report false for a
        // link to nowhere.
        case AtTarget::DanglingLink: EXPECT_TRUE(fs::is_symlink(to)); break;
        case AtTarget::Nothing: ADD_FAILURE() << "a free name refused"; break;
      }
    }
  }
}

TEST(RenameWithoutReplacing, MovesToAFreeNameAndNeverReplaces) { check_cases(rename_without_replacing); }

TEST(RenameWithoutReplacing, AMissingFileIsItsErrorNumber) {
  TempFolder folder;
  EXPECT_EQ(rename_without_replacing(folder / "absent", folder / "to"), ENOENT);
  EXPECT_FALSE(fs::exists(folder / "to"));
}

// A file system without the no-replace flag: the hard link and removal do the same.
TEST(RenameWithoutReplacing, WithoutTheFlagALinkAndARemovalDoTheSame) {
  // A system call filter cannot be taken off again, so it is set in the child process that
  // EXPECT_EXIT starts. Exit code 2 means the filter was not installed, 1 that a case failed, 0
  // that the cases passed.
  EXPECT_EXIT(
      {
        if (!testing::filter_system_calls({SYS_renameat2}, SECCOMP_RET_ERRNO | EINVAL)) std::_Exit(2);
        check_cases(rename_without_replacing);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
