/*
 * Exercises the reading and writing of the pointer on real files, each test in a scratch home of
 * its own. The first test writes the file by hand, so the reader is checked apart from the writer.
 * The second goes through the writer and compares both the exact text and the value read back. The
 * third makes the folder read-only and shows that a refused write changes nothing.
 */
#include "gl_analyser/installed_pointer/installed_pointer.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/testing/permissions_bind.hpp"
#include "ledvik/program_kit/testing/scratch_home.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using program_kit::test_support::read_text;
using program_kit::test_support::ScratchHome;
using program_kit::test_support::write_text;

TEST(DisclosureLibraryPointer, ReadsAnythingDamagedAsTheBuiltInChecklist) {
  ScratchHome home("workpapers");
  const fs::path library = home.root() / "library";
  const fs::path file = library / "disclosure-checklist" / "pointer.json";
  const std::string a(64, 'a');
  const std::string b(64, 'b');
  EXPECT_EQ(read_installed_pointer(library), LibraryPointer{}) << "no pointer file";
  struct Case {
    const char* name;
    std::string text;
    LibraryPointer expected;
  };
  // One bad member spoils the whole record: with a good `current` and an object for `previous`,
  // the expected pointer is empty, not {a, null}. An absent or unknown member does no such harm,
  // so "current only" still gives a.
  const Case cases[] = {
      {"both", R"({"current":")" + a + R"(","previous":")" + b + R"("})", {a, b}},
      {"current only", R"({"current":")" + a + R"("})", {a, std::nullopt}},
      {"nulls", R"({"current":null,"previous":null})", {}},
      {"unknown members ignored", R"({"current":")" + a + R"(","note":[1,2]})", {a, std::nullopt}},
      {"current a number", R"({"current":7,"previous":")" + b + R"("})", {}},
      {"previous an object", R"({"current":")" + a + R"(","previous":{}})", {}},
      {"repeated key", R"({"current":")" + a + R"(","current":")" + b + R"("})", {}},
      {"not an object", R"([")" + a + R"("])", {}},
      {"not JSON", "{\"current\":", {}},
      {"text after the value", R"({"current":")" + a + R"("} x)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(file, c.text);
    EXPECT_EQ(read_installed_pointer(library), c.expected);
  }
  // The file has to go first, since a folder cannot be made under a name a file still holds.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(read_installed_pointer(library), LibraryPointer{}) << "a folder in its place";
}

TEST(DisclosureLibraryPointer, WritesPrettyAndReadsBack) {
  ScratchHome home("workpapers");
  const fs::path library = home.root() / "library";
  const fs::path file = library / "disclosure-checklist" / "pointer.json";
  ASSERT_TRUE(write_installed_pointer(library, {}).has_value());
  EXPECT_TRUE(fs::is_directory(library / "disclosure-checklist"));
  // The whole text is compared, so the two-space indent, the member order and the lack of a
  // closing newline are all fixed here.
  EXPECT_EQ(read_text(file), "{\n  \"current\": null,\n  \"previous\": null\n}");

  const LibraryPointer next{std::string(64, 'c'), std::nullopt};
  ASSERT_TRUE(write_installed_pointer(library, next).has_value());
  EXPECT_EQ(read_text(file), "{\n  \"current\": \"" + std::string(64, 'c') + "\",\n  \"previous\": null\n}");
  EXPECT_EQ(read_installed_pointer(library), next);
  // `previous` takes the version that was current in the write before, as an install would leave
  // it.
  const LibraryPointer rolled{std::string(64, 'd'), std::string(64, 'c')};
  ASSERT_TRUE(write_installed_pointer(library, rolled).has_value());
  EXPECT_EQ(read_installed_pointer(library), rolled);
}

TEST(DisclosureLibraryPointer, AFailedWriteKeepsTheOldFile) {
  ScratchHome home("workpapers");
  const fs::path library = home.root() / "library";
  const fs::path folder = library / "disclosure-checklist";
  const LibraryPointer old{std::string(64, 'a'), std::nullopt};
  ASSERT_TRUE(write_installed_pointer(library, old).has_value());
  const auto before = read_text(folder / "pointer.json");
  // Without write permission the folder can still be listed and entered, but no new file can be
  // made in it, so the write stops at its temp file.
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  // As root too: the folder's permissions bind while the write runs.
  ledvik::testing::PermissionsBind bind;
  ASSERT_TRUE(bind.ok()) << bind.error();
  auto refused = write_installed_pointer(library, {});
  // Permissions are put back before the result is checked, because a failing ASSERT leaves the
  // test at once and the folder would stay read-only.
  bind.restore();
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Cannot write temp file: Permission denied");
  EXPECT_EQ(read_text(folder / "pointer.json"), before);
  EXPECT_EQ(read_installed_pointer(library), old);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
