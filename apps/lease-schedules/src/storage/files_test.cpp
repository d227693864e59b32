/*
 * Checks the write-path guard and the two file writes on real folders, links and files inside a
 * test home that has a user folder, a temporary folder and a place outside both. The guard tests
 * run a table of paths through one helper, which expects either a pass or an exact refusal
 * sentence. The write tests then read the files back, to show what a successful, failed or refused
 * write leaves on disk. StorageHome comes first in each test, because the paths are built from it
 * and the guard reads the environment at each call.
 */
#include "storage/files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "ledvik/core/files/testing/file_size_limit.hpp"
#include "storage/storage_test_home.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::set_env;
using program_kit::test_support::write_text;
using testing::StorageHome;

// Stands for "no refusal" in the tables. It is recognised by being null, so it must never be
// compared as text.
constexpr const char* passes = nullptr;
// These five sentences are written out again here, not shared with the guard, so a change of
// wording there fails the tests.
constexpr const char* not_absolute = "Refused to write: the path must be an absolute path inside your user folder.";
constexpr const char* parent_segment = "Refused to write: the path may not contain \"..\" segments.";
constexpr const char* no_parent = "Refused to write: the path has no parent directory.";
constexpr const char* no_folder = "Refused to write: the destination folder does not exist or is not accessible.";
constexpr const char* outside = "Refused to write: the destination is outside your user and temporary folders.";

void expect_guard(const std::string& path, const char* refusal) {
  SCOPED_TRACE(path);
  auto checked = check_write_path(path);
  if (refusal == passes) {
    EXPECT_TRUE(checked.has_value()) << checked.error();
  } else {
    // ASSERT leaves only this helper, so the caller's loop goes on to its next path.
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), refusal);
  }
}

TEST(WriteGuard, AdmitsOnlyExistingFoldersInTheUserAndTemporaryFolders) {
  StorageHome home;
  const std::string user = home.home().string();
  const std::string temporary = home.temporary().string();
  fs::create_directories(home.home() / "docs");
  fs::create_directories(home.temporary() / "exports");
  write_text(home.home() / "docs" / "real.txt", "mine");
  write_text(home.home() / "plain.txt", "a file");
  fs::create_symlink("/etc/passwd", home.home() / "passwd-link");
  // A link in the middle of a path: resolving the parent folder turns etc-folder into /etc, which
  // is then refused as outside.
  fs::create_symlink("/etc", home.home() / "etc-folder");
  fs::create_symlink(home.home() / "docs" / "real.txt", home.home() / "real-link");
  // The ban on ".." applies to the path as given, not to a link's own text. This target resolves
  // from the link's folder to docs/real.txt and passes.
  fs::create_symlink("docs/../docs/real.txt", home.home() / "relative-link");
  // Its target folder does not exist, so the refusal is about the missing folder; whether it lies
  // outside is not reached.
  fs::create_symlink(home.outside() / "missing" / "x.txt", home.home() / "dangling-link");
  // The two links name each other, so the guard gives up after following 40 and answers that the
  // folder is not accessible.
  fs::create_symlink(home.home() / "loop-b", home.home() / "loop-a");
  fs::create_symlink(home.home() / "loop-a", home.home() / "loop-b");

  struct Case {
    std::string path;
    const char* refusal;
  };
  // Rows follow the guard's order, and the first rule broken decides the sentence. "//." has only
  // empty and "." components, so no name is left and it is refused like "/".
  const Case cases[] = {
      {"docs/report.csv", not_absolute},
      {"", not_absolute},
      {user + "/docs/../report.csv", parent_segment},
      {user + "/..", parent_segment},
      {"/", no_parent},
      {"//.", no_parent},
      {user + "/report.csv", passes},
      {user + "/./docs//report.csv", passes},
      {temporary + "/exports/report.csv", passes},
      {temporary + "/report.csv", passes},
      {user + "/not-yet/report.csv", no_folder},
      {user + "/plain.txt/report.csv", no_folder},
      {"/etc/ledvik-report.csv", outside},
      {home.outside().string() + "/report.csv", outside},
      {user + "/passwd-link", outside},
      {user + "/etc-folder/report.csv", outside},
      {user + "/real-link", passes},
      {user + "/relative-link", passes},
      {user + "/dangling-link", no_folder},
      {user + "/loop-a", no_folder},
  };
  for (const Case& c : cases) expect_guard(c.path, c.refusal);
}

TEST(WriteGuard, UserFolderIsUserProfileElseHome) {
  StorageHome home;
  const std::string in_home = (home.home() / "report.csv").string();
  const std::string in_temporary = (home.temporary() / "report.csv").string();
  struct Case {
    const char* name;
    // No value means the variable is unset, an empty string that it is set to nothing. The guard
    // treats both as absent.
    std::optional<std::string> profile;
    std::optional<std::string> home_folder;
    const char* home_refusal;
  };
  // In the last row HOME alone would admit the path, but a USERPROFILE that is set decides even
  // when its folder is missing, so the answer is outside.
  const Case cases[] = {
      {"profile empty, home set", std::string(), home.home().string(), passes},
      {"profile names the home folder", home.home().string(), std::nullopt, passes},
      {"both unset", std::nullopt, std::nullopt, outside},
      {"both empty", std::string(), std::string(), outside},
      {"profile that does not resolve", (home.home() / "gone").string(), home.home().string(), outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_env("USERPROFILE", c.profile);
    set_env("HOME", c.home_folder);
    expect_guard(in_home, c.home_refusal);
    // The temporary folder does not depend on either variable, so it stays open even when no user
    // folder can be found.
    expect_guard(in_temporary, passes);
  }
}

TEST(FileWrite, CreatesFoldersAndReplacesTheFile) {
  StorageHome home;
  const fs::path deep = home.home() / "new" / "deeper" / "report.csv";
  ASSERT_TRUE(write_file_bytes(deep, "a,b\r\n").has_value());
  EXPECT_EQ(read_text(deep), "a,b\r\n");
  // Shorter than the first text, so leftover bytes of the old content would show.
  ASSERT_TRUE(write_file_bytes(deep, "c").has_value());
  EXPECT_EQ(read_text(deep), "c");

  write_text(home.home() / "plain.txt", "a file");
  // The parent is a regular file, so making the folders fails before the writer is reached.
  auto blocked = write_file_bytes(home.home() / "plain.txt" / "report.csv", "x");
  ASSERT_FALSE(blocked.has_value());
  EXPECT_TRUE(blocked.error().starts_with("Cannot create directory: ")) << blocked.error();
  EXPECT_EQ(read_text(home.home() / "plain.txt"), "a file");

  // Here the parent exists and the name itself is a folder, so the failure comes from the writer
  // and carries the other prefix.
  auto onto_folder = write_file_bytes(home.home() / "new", "x");
  ASSERT_FALSE(onto_folder.has_value());
  EXPECT_TRUE(onto_folder.error().starts_with("Cannot write file: ")) << onto_folder.error();
}

TEST(FileWrite, AFailingWriteLeavesTheEarlierFileByteForByte) {
  StorageHome home;
  const fs::path chosen = home.home() / "Audit_Trail.csv";
  const std::string earlier = "timestamp,action\r\n2026-05-29,createLease\r\n";
  write_text(chosen, earlier);
  // Declared outside the block so that both results can be checked once the limit object is gone.
  Result<void> plain = ok();
  Result<void> guarded = ok();
  {
    // The earlier text is 42 bytes and fits under 64, while the 4096 bytes of either write do not,
    // so both fail partway.
    const files::testing::FileSizeLimit limit(64);
    plain = write_file_bytes(chosen, std::string(4096, 'x'));
    guarded = write_guarded_file(chosen.string(), std::string(4096, 'y'));
  }
  ASSERT_FALSE(plain.has_value());
  EXPECT_EQ(plain.error(), "Cannot write file: File too large");
  ASSERT_FALSE(guarded.has_value());
  EXPECT_EQ(guarded.error(), "Cannot write file: File too large");
  EXPECT_EQ(read_text(chosen), earlier);
  // The writer goes through a temporary file; a failed write must not leave one beside the user's
  // file.
  for (const auto& entry : fs::directory_iterator(home.home())) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

TEST(GuardedWrite, ALinkIsWrittenAtItsTargetOnlyInsideTheAllowedFolders) {
  StorageHome home;
  fs::create_directories(home.home() / "docs");
  write_text(home.home() / "docs" / "real.txt", "old");
  fs::create_symlink(home.home() / "docs" / "real.txt", home.home() / "link.txt");
  ASSERT_TRUE(write_guarded_file((home.home() / "link.txt").string(), "new").has_value());
  EXPECT_EQ(read_text(home.home() / "docs" / "real.txt"), "new");
  // The new bytes went to docs/real.txt, and the link was not replaced by a regular file.
  EXPECT_TRUE(fs::is_symlink(home.home() / "link.txt"));

  write_text(home.outside() / "theirs.txt", "not yours");
  fs::create_symlink(home.outside() / "theirs.txt", home.home() / "theirs-link.txt");
  auto refused = write_guarded_file((home.home() / "theirs-link.txt").string(), "overwritten");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), outside);
  // The refusal must come before any write, so the file outside still has its own text.
  EXPECT_EQ(read_text(home.outside() / "theirs.txt"), "not yours");

  auto relative = write_guarded_file("docs/real.txt", "x");
  ASSERT_FALSE(relative.has_value());
  EXPECT_EQ(relative.error(), not_absolute);
  EXPECT_EQ(read_text(home.home() / "docs" / "real.txt"), "new");

  // A plain write through a link also lands in the file it names.
  ASSERT_TRUE(write_file_bytes(home.home() / "link.txt", "plain").has_value());
  EXPECT_EQ(read_text(home.home() / "docs" / "real.txt"), "plain");
  EXPECT_TRUE(fs::is_symlink(home.home() / "link.txt"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
