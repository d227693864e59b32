#include "ledvik/platform/files/regular_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <utility>

#include "ledvik/core/testing/permissions_bind.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::platform {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_text;

TEST(RegularFile, ReadsUpToTheLimitAndRefusesOneByteMore) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string content;
    std::uint64_t limit;
    bool accepted;
  };
  const Case cases[] = {
      {"empty file", "", 0, true},
      {"under the limit", "abc", 10, true},
      {"exactly the limit", "abcdefghij", 10, true},
      {"one byte over", "abcdefghijk", 10, false},
      {"binary bytes", std::string("\0\xFF\r\n", 4), 4, true},
      {"limit zero, one byte", "a", 0, false},
      {"several pieces", std::string(200'000, 'x') + "end", 200'003, true},
      {"several pieces, one byte over", std::string(200'000, 'x') + "end", 200'002, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder / "data.bin";
    write_text(file, c.content);
    auto read = read_regular_file(file, c.limit);
    // The piecewise reader answers the same, its pieces joining to the file.
    std::string joined;
    bool small_pieces = true;
    auto pieces = read_regular_file_in_pieces(file, c.limit, FollowLinks::Yes, [&](std::string_view piece) {
      small_pieces = small_pieces && !piece.empty() && piece.size() <= 64 * 1024;
      joined.append(piece);
    });
    ASSERT_EQ(read.has_value(), c.accepted);
    ASSERT_EQ(pieces.has_value(), c.accepted);
    EXPECT_TRUE(small_pieces);
    if (c.accepted) {
      EXPECT_EQ(*read, c.content);
      EXPECT_EQ(joined, c.content);
    } else {
      EXPECT_EQ(read.error().kind, ReadFailure::TooLarge);
      EXPECT_EQ(read.error().message, "larger than " + std::to_string(c.limit) + " bytes");
      EXPECT_EQ(pieces.error().kind, ReadFailure::TooLarge);
      EXPECT_EQ(pieces.error().message, read.error().message);
    }
  }
}

TEST(RegularFile, CountsTheBytesReadNotTheReportedSize) {
  // Files under /proc report size 0 yet hold text: only the read can tell.
  auto whole = read_regular_file("/proc/self/status", 1 << 20);
  ASSERT_TRUE(whole);
  EXPECT_GT(whole->size(), 16u);
  auto limited = read_regular_file("/proc/self/status", 16);
  ASSERT_FALSE(limited);
  EXPECT_EQ(limited.error().kind, ReadFailure::TooLarge);
}

TEST(RegularFile, FollowsLinksButRefusesWhatIsNotARegularFile) {
  TempFolder folder;
  write_text(folder / "real.txt", "linked");
  fs::create_symlink(folder / "real.txt", folder / "link.txt");
  auto linked = read_regular_file(folder / "link.txt", 100);
  ASSERT_TRUE(linked);
  EXPECT_EQ(*linked, "linked");

  // A FIFO with no writer would block an ordinary open for ever.
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_directory(folder / "sub");
  fs::create_symlink(folder / "pipe", folder / "link-to-pipe");
  fs::create_symlink(folder / "gone", folder / "dangling");
  struct Case {
    const char* name;
    fs::path path;
    ReadFailure kind;
  };
  const Case cases[] = {
      {"FIFO", folder / "pipe", ReadFailure::NotRegular},
      {"link to a FIFO", folder / "link-to-pipe", ReadFailure::NotRegular},
      {"device", "/dev/zero", ReadFailure::NotRegular},
      {"folder", folder / "sub", ReadFailure::NotRegular},
      {"missing", folder / "missing.txt", ReadFailure::NotFound},
      {"dangling link", folder / "dangling", ReadFailure::NotFound},
      {"under a file", folder / "real.txt" / "x", ReadFailure::NotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_regular_file(c.path, 100);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, c.kind) << read.error().message;
  }
}

TEST(RegularFile, WithoutFollowingLinksRefusesALinkAtThePath) {
  TempFolder folder;
  write_text(folder / "real.txt", "plain");
  write_text(folder / "big.txt", std::string(101, 'x'));
  fs::create_symlink(folder / "real.txt", folder / "link.txt");
  fs::create_symlink(folder / "gone", folder / "dangling");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  fs::create_directory(folder / "sub");
  fs::create_symlink(folder / "sub", folder / "linked-sub");
  write_text(folder / "sub" / "inner.txt", "inner");

  auto plain = read_regular_file(folder / "real.txt", 100, FollowLinks::No);
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, "plain");
  // Only the last component is the file itself; a linked folder on the way is
  // the caller's path as given.
  auto inner = read_regular_file(folder / "linked-sub" / "inner.txt", 100, FollowLinks::No);
  ASSERT_TRUE(inner);
  EXPECT_EQ(*inner, "inner");

  struct Case {
    const char* name;
    fs::path path;
    ReadFailure kind;
  };
  const Case cases[] = {
      {"link to a regular file", folder / "link.txt", ReadFailure::NotRegular},
      {"dangling link", folder / "dangling", ReadFailure::NotRegular},
      {"FIFO", folder / "pipe", ReadFailure::NotRegular},
      {"folder", folder / "sub", ReadFailure::NotRegular},
      {"over the limit", folder / "big.txt", ReadFailure::TooLarge},
      {"missing", folder / "missing.txt", ReadFailure::NotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = read_regular_file(c.path, 100, FollowLinks::No);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, c.kind) << read.error().message;
  }
}

// A racer flips the name between a regular file and a link to a secret:
// each reader of a user-named file gets the file's bytes or a refusal,
// never the secret's, however the flips fall between its steps.
TEST(RegularFile, AUserNamedFileIsNeverReadThroughALinkSwappedIn) {
  TempFolder folder;
  write_text(folder / "secret.txt", "secret bytes");
  const fs::path name = folder / "chosen.txt";
  using Reader = std::function<Result<std::string, ReadError>()>;
  const std::pair<const char*, Reader> readers[] = {
      {"whole", [&] { return read_user_file(name, 100); }},
      {"in pieces",
       [&]() -> Result<std::string, ReadError> {
         std::string out;
         LEDVIK_TRY_VOID(read_user_file_in_pieces(name, 100, [&](std::string_view piece) { out.append(piece); }));
         return out;
       }},
      {"open", [&]() -> Result<std::string, ReadError> {
         LEDVIK_TRY(OpenUserFile file, open_user_file(name));
         std::string out(64, '\0');
         const ssize_t got = ::pread(file.descriptor(), out.data(), out.size(), 0);
         out.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
         return out;
       }},
  };
  for (const auto& [label, read] : readers) {
    SCOPED_TRACE(label);
    testing::NameFlipper flipper(name, "chosen bytes", folder / "secret.txt");
    int read_file = 0;
    int refused = 0;
    for (int i = 0; i < 1000; ++i) {
      auto got = read();
      if (got) {
        ASSERT_EQ(*got, "chosen bytes");
        ++read_file;
      } else {
        ASSERT_EQ(got.error().kind, ReadFailure::NotRegular) << got.error().message;
        ++refused;
      }
    }
    EXPECT_EQ(read_file + refused, 1000);
    EXPECT_GT(flipper.flips(), 0);
  }
}

TEST(RegularFile, UnreadableFileIsAnotherFailure) {
  TempFolder folder;
  write_text(folder / "secret.txt", "x");
  fs::permissions(folder / "secret.txt", fs::perms::none);
  // As root too: the file's permissions bind while it is read.
  ledvik::testing::PermissionsBind bind;
  ASSERT_TRUE(bind.ok()) << bind.error();
  auto read = read_regular_file(folder / "secret.txt", 100);
  bind.restore();
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, ReadFailure::Other);
  EXPECT_EQ(read.error().message, "Permission denied");
}

// What was let go is read from the file again, byte for byte, wherever the
// pass stands: before the first page ends, mid-way, at the end, and twice.
TEST(MappedFile, ReadsTheFileInPlaceAndAgainAfterItsPagesAreLetGo) {
  TempFolder folder;
  const fs::path path = folder.path() / "long.json";
  std::string content;
  for (int i = 0; content.size() < 3000000; ++i) content += "line " + std::to_string(i) + "\n";
  write_text(path, content);

  auto mapped = MappedFile::open(path);
  ASSERT_TRUE(mapped.has_value()) << mapped.error();
  ASSERT_EQ(mapped->text(), content);
  const char* start = mapped->text().data();
  for (const std::size_t at : {std::size_t{100}, content.size() / 3, content.size() / 3, content.size() - 1,
                               content.size()}) {
    SCOPED_TRACE(at);
    mapped->let_go_before(start + at);
    EXPECT_EQ(mapped->text(), content);
  }
  // Positions outside the text are no positions in it.
  mapped->let_go_before(start - 1);
  mapped->let_go_before(start + content.size() + 1);
  EXPECT_EQ(mapped->text(), content);

  // A moved file keeps its bytes; the one moved from holds none.
  MappedFile moved = std::move(*mapped);
  EXPECT_EQ(moved.text(), content);
  EXPECT_TRUE(mapped->text().empty());
}

// Only a regular file of at least one byte is seen in place; a FIFO is
// refused by its kind without waiting for a writer.
TEST(MappedFile, RefusesWhatIsNoRegularFileWithBytes) {
  TempFolder folder;
  write_text(folder.path() / "empty.json", "");
  fs::create_directory(folder.path() / "folder");
  ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string reason;
  };
  const Case cases[] = {
      {"missing.json", "No such file or directory"},
      {"empty.json", "empty"},
      {"folder", "not a regular file"},
      {"fifo", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mapped = MappedFile::open(folder.path() / c.name);
    ASSERT_FALSE(mapped.has_value());
    EXPECT_EQ(mapped.error(), c.reason);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::platform
