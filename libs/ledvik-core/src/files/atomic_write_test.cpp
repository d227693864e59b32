#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/files/atomic_stream.hpp"
#include "ledvik/core/files/testing/file_size_limit.hpp"
#include "ledvik/core/testing/permissions_bind.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ledvik::files {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ledvik-atomic-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  static std::string read_file(const fs::path& path) {
    std::string bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return "<missing>";
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
  }

  // Every ".tmp" file anywhere under the test folder.
  [[nodiscard]] std::vector<std::string> temporary_files() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.path().extension() == ".tmp") found.push_back(entry.path().string());
    }
    return found;
  }

  fs::path dir_;
};

TEST_F(AtomicWrite, CreatesMissingFoldersAndWritesTheBytes) {
  const fs::path target = dir_ / "a" / "b" / "c" / "doc.json";
  ASSERT_TRUE(write_file_atomic(target, "first").has_value());
  EXPECT_EQ(read_file(target), "first");

  // Replacing keeps only the new bytes, including binary ones.
  const std::string binary("x\0\xFF\n", 4);
  ASSERT_TRUE(write_file_atomic(target, binary).has_value());
  EXPECT_EQ(read_file(target), binary);

  // Empty bytes make an empty file.
  ASSERT_TRUE(write_file_atomic(target, "").has_value());
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(AtomicWrite, TemporaryNameIsTargetPidAndCounter) {
  EXPECT_EQ(temporary_path("/p/papers-root.json", 7).string(),
            "/p/papers-root.json." + std::to_string(::getpid()) + "-7.tmp");
  EXPECT_EQ(temporary_path("rel.json", 0).string(),
            "rel.json." + std::to_string(::getpid()) + "-0.tmp");
}

TEST_F(AtomicWrite, LeftoverTemporaryFileIsSkipped) {
  const fs::path target = dir_ / "doc.json";
  // Leftovers from a crashed process with our identifier occupy the next names.
  const std::uint64_t next = next_temporary_counter();
  const fs::path leftover1 = temporary_path(target, next);
  const fs::path leftover2 = temporary_path(target, next + 1);
  std::ofstream(leftover1) << "stale";
  std::ofstream(leftover2) << "stale";

  ASSERT_TRUE(write_file_atomic(target, "fresh").has_value());
  EXPECT_EQ(read_file(target), "fresh");
  // The writer does not touch files that are not its own.
  EXPECT_EQ(read_file(leftover1), "stale");
  EXPECT_EQ(read_file(leftover2), "stale");
  EXPECT_GE(next_temporary_counter(), next + 3);
}

// A writer killed just before its rename leaves its whole temporary file; the
// next write of that target removes it, and only files of dead writers.
TEST_F(AtomicWrite, TemporaryFileOfAKilledWriterIsRemovedByTheNextWrite) {
  const fs::path target = dir_ / "session.json";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const fs::path own = temporary_path(target, 0);
    std::FILE* f = std::fopen(own.c_str(), "wb");
    if (f != nullptr) {
      std::fputs("{\"whole\":\"session\"}", f);
      std::fclose(f);
    }
    ::raise(SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::string dead_name = "session.json." + std::to_string(child) + "-0.tmp";
  ASSERT_TRUE(fs::exists(dir_ / dead_name));

  // Kept: our own process's name, a live process's, another target's, a name
  // that only looks alike, and a folder of the pattern.
  const std::string own = "session.json." + std::to_string(::getpid()) + "-900.tmp";
  const std::vector<std::string> kept = {own, "session.json.1-0.tmp",
                                         "other.json." + std::to_string(child) + "-0.tmp",
                                         "session.json." + std::to_string(child) + "-x.tmp",
                                         "session.json." + std::to_string(child) + "-0.tmp.bak"};
  for (const auto& name : kept) std::ofstream(dir_ / name) << "keep";
  fs::create_directory(dir_ / ("session.json." + std::to_string(child) + "-1.tmp"));

  ASSERT_TRUE(write_file_atomic(target, "new"));
  EXPECT_FALSE(fs::exists(dir_ / dead_name));
  EXPECT_EQ(read_file(target), "new");
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  EXPECT_TRUE(fs::is_directory(dir_ / ("session.json." + std::to_string(child) + "-1.tmp")));
}

TEST(TemporaryOwner, ReadsOnlyTheTargetsOwnPattern) {
  struct Case {
    const char* entry;
    std::optional<std::uint64_t> owner;
  };
  const Case cases[] = {
      {"a.json.12-0.tmp", 12},   {"a.json.12-345.tmp", 12}, {"a.json.12.tmp", std::nullopt},
      {"a.json.-0.tmp", std::nullopt}, {"a.json.12-.tmp", std::nullopt},
      {"a.json12-0.tmp", std::nullopt}, {"b.json.12-0.tmp", std::nullopt},
      {"a.json.12-0.tmpx", std::nullopt}, {"a.json.1a-0.tmp", std::nullopt},
      {"a.json.x.12-0.tmp", std::nullopt}, {"a.json", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(temporary_owner(c.entry, "a.json"), c.owner) << c.entry;
  }
}

TEST(TemporaryOwner, AnyTargetsPatternIsReadInItsFolder) {
  struct Case {
    const char* entry;
    std::optional<std::uint64_t> owner;
  };
  const Case cases[] = {
      {"a.json.12-0.tmp", 12},          {"document.json.7-31.tmp", 7}, {"x.12-0.tmp", 12},
      {".12-0.tmp", std::nullopt},      {"a.json.12.tmp", std::nullopt}, {"a.json.12-x.tmp", std::nullopt},
      {"a.json.12-0.tmp.bak", std::nullopt}, {"12-0.tmp", std::nullopt}, {"a.json", std::nullopt},
      {".incoming-12-5-0.tmp", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(write_temporary_owner(c.entry), c.owner) << c.entry;
}

// What a killed writer left in a folder goes at the folder's sweep, whatever
// its target; a live process's, this process's and other files stay.
TEST_F(AtomicWrite, AFoldersSweepRemovesEveryTargetsTemporaryOfAGoneProcess) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string dead = std::to_string(child);
  const std::vector<std::string> gone = {"a.json." + dead + "-0.tmp", "lease_register.json." + dead + "-17.tmp"};
  const std::vector<std::string> kept = {"a.json." + std::to_string(::getpid()) + "-3.tmp", "a.json.1-0.tmp",
                                         "a.json", "notes." + dead + ".tmp"};
  for (const auto& name : gone) std::ofstream(dir_ / name) << "half";
  for (const auto& name : kept) std::ofstream(dir_ / name) << "keep";
  remove_stale_temporaries_in(dir_);
  for (const auto& name : gone) EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
}

TEST_F(AtomicWrite, RenameFailureKeepsTheTargetAndRemovesTheTemporaryFile) {
  // A target that is a folder cannot be replaced by a file.
  const fs::path target = dir_ / "doc.json";
  fs::create_directory(target);
  std::ofstream(target / "inside") << "kept";

  const Result<void> written = write_file_atomic(target, "bytes");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Cannot replace file: Is a directory");
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(read_file(target / "inside"), "kept");
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(AtomicWrite, FolderThatCannotBeMadeIsReported) {
  std::ofstream(dir_ / "plain") << "a file, not a folder";
  const Result<void> written = write_file_atomic(dir_ / "plain" / "sub" / "doc.json", "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Cannot create directory: Not a directory");
}

TEST_F(AtomicWrite, TemporaryFileThatCannotBeCreatedIsReported) {
  const fs::path locked = dir_ / "locked";
  fs::create_directory(locked);
  std::ofstream(locked / "doc.json") << "old";
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);

  // As root too: the folder's permissions bind while the write runs.
  ledvik::testing::PermissionsBind bind;
  ASSERT_TRUE(bind.ok()) << bind.error();
  const Result<void> written = write_file_atomic(locked / "doc.json", "new");
  bind.restore();
  fs::permissions(locked, fs::perms::owner_all);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Cannot write temp file: Permission denied");
  EXPECT_EQ(read_file(locked / "doc.json"), "old");
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(AtomicWrite, TemporaryNameTooLongIsReported) {
  // The target's own name fits the folder's limit, its temporary name does not.
  const fs::path target = dir_ / std::string(250, 'n');
  const Result<void> written = write_file_atomic(target, "x");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Cannot write temp file: File name too long");
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(AtomicWrite, PiecesReplaceTheTargetOnlyWhenCommitted) {
  const fs::path target = dir_ / "doc.json";
  std::ofstream(target) << "old";
  auto file = AtomicFileWriter::open(target);
  ASSERT_TRUE(file.has_value()) << file.error();
  for (std::string_view piece : {"[1,", "", "2,", "3]"}) ASSERT_TRUE(file->write(piece).has_value());
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(read_file(file->temporary()), "[1,2,3]");
  ASSERT_TRUE(std::move(*file).commit().has_value());
  EXPECT_EQ(read_file(target), "[1,2,3]");
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(AtomicWrite, RewindStartsTheTemporaryFileAgain) {
  const fs::path target = dir_ / "doc.json";
  auto file = AtomicFileWriter::open(target);
  ASSERT_TRUE(file.has_value()) << file.error();
  ASSERT_TRUE(file->write("a longer first attempt").has_value());
  ASSERT_TRUE(file->rewind().has_value());
  ASSERT_TRUE(file->write("second").has_value());
  ASSERT_TRUE(std::move(*file).commit().has_value());
  EXPECT_EQ(read_file(target), "second");
}

// A file longer than a few write-back runs, its pages handed to the disk as
// it grows: rewound part way, moved to another writer and committed, it holds
// exactly the bytes written after the rewind; dropped, it leaves the target.
TEST_F(AtomicWrite, ALongFileHandedToTheDiskAsItGrowsHoldsExactlyItsBytes) {
  const fs::path target = dir_ / "long.json";
  std::ofstream(target) << "old";
  const auto piece = [](std::size_t n, char c) {
    std::string bytes(n, c);
    for (std::size_t i = 0; i < n; i += 4099) bytes[i] = static_cast<char>('a' + i % 26);
    return bytes;
  };
  const std::size_t run = AtomicFileWriter::writeback_bytes;
  const std::string first = piece(run + 17, 'x');
  const std::vector<std::string> after = {piece(run - 1, 'y'), piece(1, 'z'), piece(2 * run + 5, 'w'), piece(3, 'v')};
  std::string expected;
  for (const std::string& p : after) expected += p;

  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit);
    auto opened = AtomicFileWriter::open(target);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    ASSERT_TRUE(opened->write(first).has_value());
    ASSERT_TRUE(opened->rewind().has_value());
    AtomicFileWriter file = std::move(*opened);
    for (const std::string& p : after) ASSERT_TRUE(file.write(p).has_value());
    EXPECT_EQ(read_file(file.temporary()), expected);
    EXPECT_EQ(read_file(target), "old");
    if (commit) {
      ASSERT_TRUE(std::move(file).commit().has_value());
      EXPECT_EQ(read_file(target), expected);
    }
  }
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(AtomicWrite, WriterDroppedBeforeCommitLeavesTheTargetAndNoTemporaryFile) {
  const fs::path target = dir_ / "doc.json";
  std::ofstream(target) << "old";
  {
    auto file = AtomicFileWriter::open(target);
    ASSERT_TRUE(file.has_value()) << file.error();
    ASSERT_TRUE(file->write("half of a new").has_value());
    AtomicFileWriter moved = std::move(*file);  // the moved-from writer owns nothing
    ASSERT_TRUE(moved.write(" text").has_value());
  }
  EXPECT_EQ(read_file(target), "old");
  EXPECT_TRUE(temporary_files().empty());
}

using files::testing::FileSizeLimit;

TEST_F(AtomicWrite, FailedPieceKeepsTheTargetWholeAndRemovesTheTemporaryFile) {
  const fs::path target = dir_ / "doc.json";
  const std::string old(6000, 'o');
  std::ofstream(target) << old;
  Result<void> second = ok();
  Result<void> committed = ok();
  {
    const FileSizeLimit limit(4096);
    auto file = AtomicFileWriter::open(target);
    ASSERT_TRUE(file.has_value()) << file.error();
    ASSERT_TRUE(file->write(std::string(3000, 'n')).has_value());
    const Result<void> first_failure = file->write(std::string(3000, 'n'));
    ASSERT_FALSE(first_failure.has_value());
    EXPECT_EQ(first_failure.error(), "Cannot write temp file: File too large");
    second = file->write("more");
    committed = std::move(*file).commit();
  }
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error(), "Cannot write temp file: File too large");
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error(), "Cannot write temp file: File too large");
  EXPECT_EQ(read_file(target), old);
  EXPECT_TRUE(temporary_files().empty());
}

// The bytes a producer hands over make the file, each piece in the
// temporary file as soon as it is handed over (none held back to the end).
TEST_F(AtomicWrite, BytesHandedOverMakeTheFileAsTheyCome) {
  const fs::path target = dir_ / "doc.json";
  std::ofstream(target) << "old";
  const std::vector<std::string> pieces = {"[1,", "", std::string(70000, 'x'), ",2", "]"};
  std::vector<std::string> seen;
  const Result<void> written = write_file_atomic_from(target, [&](const PieceTaker& put) {
    std::string so_far;
    for (const std::string& piece : pieces) {
      if (!put(piece)) return false;
      so_far += piece;
      const std::vector<std::string> temporaries = temporary_files();
      seen.push_back(temporaries.size() == 1 ? read_file(temporaries.front()) : "<no one temporary file>");
      EXPECT_EQ(seen.back(), so_far);
      EXPECT_EQ(read_file(target), "old");
    }
    return true;
  });
  ASSERT_TRUE(written.has_value()) << written.error();
  EXPECT_EQ(seen.size(), pieces.size());
  EXPECT_EQ(read_file(target), "[1," + std::string(70000, 'x') + ",2]");
  EXPECT_TRUE(temporary_files().empty());
}

// A producer that stops, because a piece could not be written or of its own
// accord, leaves the old file and no temporary file: the write's own failure
// is given, and the producer was told its piece was refused.
TEST_F(AtomicWrite, AProducerThatStopsLeavesTheTargetAsItWas) {
  struct Case {
    const char* name;
    bool limited;             // the file may not grow past 4096 bytes
    std::size_t stops_after;  // pieces handed over before it stops of itself
    const char* failure;
    std::vector<bool> taken;  // what `put` answered, piece by piece
  };
  const std::vector<Case> cases = {
      {"a piece not written", true, 10, "Cannot write temp file: File too large", {true, false}},
      {"stopped of itself", false, 1, "Cannot write temp file: the bytes were not all given", {true}},
      {"stopped before any piece", false, 0, "Cannot write temp file: the bytes were not all given", {}},
  };
  const fs::path target = dir_ / "doc.json";
  const std::string old(6000, 'o');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(target, std::ios::trunc) << old;
    std::vector<bool> taken;
    Result<void> written = ok();
    {
      std::optional<FileSizeLimit> limit;
      if (c.limited) limit.emplace(4096);
      written = write_file_atomic_from(target, [&](const PieceTaker& put) {
        for (std::size_t i = 0; i < c.stops_after; ++i) {
          taken.push_back(put(std::string(3000, 'n')));
          if (!taken.back()) return false;
        }
        return false;
      });
    }
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), c.failure);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(read_file(target), old);
    EXPECT_TRUE(temporary_files().empty());
  }
}

// The copy keeps the content it was given even once the file is replaced;
// where no link can be made, or the link is not the file meant, it is written
// from `content`, or not made.
TEST_F(AtomicWrite, KeptCopyHoldsTheContentBeforeTheNextWrite) {
  struct Case {
    const char* name;
    bool file_there;
    std::optional<std::string> content;
    bool kept;
    std::string copy_after;
    std::optional<bool> link_is_file = std::nullopt;
    // The copy's name is already a second name of the file (a save stopped
    // between the two steps of keeping its copy).
    bool copy_is_file = false;
  };
  const std::vector<Case> cases = {
      {"linked", true, std::nullopt, true, "first"},
      {"linked and accepted", true, std::string("given"), true, "first", true},
      {"link refused, written from content", true, std::string("given"), true, "given", false},
      {"link refused, nothing to write", true, std::nullopt, false, "earlier copy", false},
      {"written from content", false, std::string("given"), true, "given"},
      {"nothing to write", false, std::nullopt, false, "earlier copy"},
      {"copy already the same file", true, std::nullopt, true, "first", std::nullopt, true},
      {"copy already the same file, link accepted", true, std::string("given"), true, "first", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    const fs::path file = folder / "paper.json";
    const fs::path copy = folder / "paper.json.bak";
    ASSERT_TRUE(write_file_atomic(copy, "earlier copy"));
    if (c.file_there) {
      ASSERT_TRUE(write_file_atomic(file, "first"));
    }
    if (c.copy_is_file) {
      fs::remove(copy);
      fs::create_hard_link(file, copy);
      ASSERT_EQ(fs::hard_link_count(file), 2u);
    }
    std::function<bool(const fs::path&)> is_file;
    if (c.link_is_file) {
      is_file = [&](const fs::path& linked) {
        EXPECT_EQ(read_file(linked), "first");
        return *c.link_is_file;
      };
    }
    EXPECT_EQ(keep_file_copy(file, copy, [&] { return c.content; }, is_file), c.kept);
    ASSERT_TRUE(write_file_atomic(file, "second"));
    EXPECT_EQ(read_file(copy), c.copy_after);
    EXPECT_EQ(read_file(file), "second");
    EXPECT_TRUE(temporary_files().empty());
  }
}

TEST_F(AtomicWrite, JsonIsWrittenPrettyAndSorted) {
  const fs::path target = dir_ / "Shared" / "papers-root.json";
  json::Object doc;
  doc.emplace("schemaVersion", json::Value(std::uint64_t{1}));
  doc.emplace("papersRoot", json::Value("/home/ana/Papers"));
  doc.emplace("history", json::Value(json::Array{}));
  ASSERT_TRUE(write_json_atomic(target, json::Value(doc)).has_value());
  EXPECT_EQ(read_file(target),
            "{\n"
            "  \"history\": [],\n"
            "  \"papersRoot\": \"/home/ana/Papers\",\n"
            "  \"schemaVersion\": 1\n"
            "}");
  EXPECT_TRUE(temporary_files().empty());
}

TEST_F(AtomicWrite, SerialisationFailureTouchesNothing) {
  const fs::path target = dir_ / "new" / "doc.json";
  const json::Value bad(json::Array{json::Value(std::numeric_limits<double>::infinity())});
  const Result<void> written = write_json_atomic(target, bad);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "Serialisation error: JSON number is not finite");
  EXPECT_FALSE(fs::exists(dir_ / "new"));
}

TEST_F(AtomicWrite, ConcurrentWritersLeaveOneCompleteVersion) {
  const fs::path target = dir_ / "shared.json";
  std::vector<std::string> versions;
  for (char c = 'a'; c < 'i'; ++c) versions.push_back(std::string(64 * 1024, c));
  std::vector<std::thread> writers;
  std::vector<int> succeeded(versions.size(), 0);
  for (std::size_t i = 0; i < versions.size(); ++i) {
    writers.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        succeeded[i] += write_file_atomic(target, versions[i]).has_value() ? 1 : 0;
      }
    });
  }
  for (std::thread& t : writers) t.join();
  for (int count : succeeded) EXPECT_EQ(count, 5);
  const std::string final_text = read_file(target);
  EXPECT_NE(std::find(versions.begin(), versions.end(), final_text), versions.end());
  EXPECT_TRUE(temporary_files().empty());
}

// A caller's own temporary names: a name that exists is passed over for the
// next attempt, and after the last attempt nothing is written.
TEST_F(AtomicWrite, NamedTemporariesSkipTakenNamesAndGiveUpAfterTheirAttempts) {
  const fs::path target = dir_ / "out" / "a.json";
  fs::create_directories(target.parent_path());
  std::ofstream(target.parent_path() / ".tmp-0") << "someone's";
  std::vector<std::uint64_t> tried;
  const TemporaryNaming naming{[&](std::uint64_t attempt) {
                                 tried.push_back(attempt);
                                 return ".tmp-" + std::to_string(attempt);
                               },
                               3};
  ASSERT_TRUE(write_file_atomic_named(target, "new", naming));
  EXPECT_EQ(read_file(target), "new");
  EXPECT_EQ(tried, (std::vector<std::uint64_t>{0, 1}));
  EXPECT_FALSE(fs::exists(target.parent_path() / ".tmp-1"));
  EXPECT_EQ(read_file(target.parent_path() / ".tmp-0"), "someone's");

  const TemporaryNaming always_taken{[](std::uint64_t) { return std::string(".tmp-0"); }, 65536};
  auto refused = write_file_atomic_named(target, "newer", always_taken);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().step, AtomicStep::CreateTemporary);
  EXPECT_EQ(refused.error().cause, "too many temporary files exist");
  EXPECT_EQ(read_file(target), "new");
}

// A name holding a NUL would reach the system cut at the NUL, naming another
// file than its text (here the target already there, so that every temporary
// name would be "taken"): each writer refuses it at once and touches nothing.
TEST_F(AtomicWrite, PathsHoldingANulAreRefusedBeforeAnythingIsMade) {
  const fs::path target = dir_ / "acme.json";
  ASSERT_TRUE(write_file_atomic(target, "kept"));
  const std::string refusal = "Cannot write temp file: the file name holds a NUL character";
  for (const std::string& tail : {std::string("\0", 1), std::string("\0x", 2), std::string("\0/sub/b.json", 12)}) {
    const fs::path hostile = target.string() + tail;
    SCOPED_TRACE(hostile.string().size());
    auto plain = write_file_atomic(hostile, "lost");
    ASSERT_FALSE(plain);
    EXPECT_EQ(plain.error(), refusal);
    auto opened = AtomicFileWriter::open(hostile);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), refusal);
    const TemporaryNaming naming{[](std::uint64_t) { return std::string(".t"); }, 3};
    auto named = write_file_atomic_named(hostile, "lost", naming);
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().step, AtomicStep::CreateTemporary);
    EXPECT_EQ(atomic_failure_text(named.error()), refusal);
    EXPECT_FALSE(keep_file_copy(target, hostile, [] { return std::string("lost"); }));
    EXPECT_FALSE(keep_file_copy(hostile, dir_ / "copy.json", [] { return std::string("lost"); }));
  }
  const TemporaryNaming nul_temporary{[](std::uint64_t) { return std::string("acme.json\0.t", 12); }, 3};
  auto named = write_file_atomic_named(dir_ / "other.json", "lost", nul_temporary);
  ASSERT_FALSE(named);
  EXPECT_EQ(named.error().cause, "the file name holds a NUL character");
  EXPECT_EQ(read_file(target), "kept");
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir_), fs::directory_iterator()),
            std::vector<fs::path>{target});
}

// A folder in which every name the writer would try is taken ends the write
// with an error after its bound, not a loop that never returns; the target
// stays as it was and the next write, past the taken names, succeeds.
TEST_F(AtomicWrite, EveryTemporaryNameTakenEndsTheWriteWithAnError) {
  const fs::path target = dir_ / "doc.json";
  ASSERT_TRUE(write_file_atomic(target, "old"));
  const std::uint64_t next = next_temporary_counter();
  for (std::uint64_t n = next; n < next + 10000; ++n) std::ofstream(temporary_path(target, n)) << "";
  auto refused = write_file_atomic(target, "new");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Cannot write temp file: too many temporary files exist");
  EXPECT_EQ(read_file(target), "old");
  EXPECT_EQ(next_temporary_counter(), next + 10000);
  ASSERT_TRUE(write_file_atomic(target, "new"));
  EXPECT_EQ(read_file(target), "new");
}

// Each failing step is named, and write_file_atomic's texts are those steps'.
TEST_F(AtomicWrite, NamedWritesSayWhichStepFailed) {
  std::ofstream(dir_ / "plain") << "x";
  const TemporaryNaming naming{[](std::uint64_t) { return std::string(".tmp-x"); }, 1};
  auto no_folder = write_file_atomic_named(dir_ / "plain" / "sub" / "a.json", "b", naming);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error().step, AtomicStep::CreateFolder);
  EXPECT_EQ(atomic_failure_text(no_folder.error()), "Cannot create directory: " + no_folder.error().cause);
  fs::create_directories(dir_ / "target-folder" / "inner");
  std::ofstream(dir_ / "target-folder" / "inner" / "f") << "x";
  auto over_folder = write_file_atomic_named(dir_ / "target-folder", "b", naming);
  ASSERT_FALSE(over_folder);
  EXPECT_EQ(over_folder.error().step, AtomicStep::Replace);
  EXPECT_FALSE(fs::exists(dir_ / ".tmp-x"));
  // A producer that stops: the write step, in both forms, and the target kept.
  for (const bool stepped : {false, true}) {
    auto opened = AtomicFileWriter::open(dir_ / "plain", naming);
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->write_from([](const PieceTaker&) { return false; }));
    if (stepped) {
      auto committed = std::move(*opened).commit_stepped();
      ASSERT_FALSE(committed);
      EXPECT_EQ(committed.error().step, AtomicStep::WriteTemporary);
      EXPECT_EQ(committed.error().cause, "the bytes were not all given");
    } else {
      auto committed = std::move(*opened).commit();
      ASSERT_FALSE(committed);
      EXPECT_EQ(committed.error(), "Cannot write temp file: the bytes were not all given");
    }
    EXPECT_EQ(read_file(dir_ / "plain"), "x");
  }
  EXPECT_EQ(atomic_failure_text({AtomicStep::FlushTemporary, "e"}), "Cannot flush temp file to disk: e");
  EXPECT_EQ(atomic_failure_text({AtomicStep::CreateTemporary, "e"}), "Cannot write temp file: e");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::files
