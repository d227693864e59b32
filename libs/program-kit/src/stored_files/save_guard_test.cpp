/*
 * Exercises the saving of a program's own files against real folders, forked processes and stops
 * injected at chosen steps. The tests cover who may save, by revision, what is refused before
 * anything is written, how backups are kept, and whether a set of two files can ever be found
 * mixed. Each test works in its own folder, and most read the files back from disk instead of
 * relying on the returned result alone.
 */
#include "ledvik/program_kit/stored_files/save_guard.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/program_kit/testing/two_process_saves.hpp"

namespace ledvik::program_kit {
namespace {

namespace fs = std::filesystem;

// A file of this test's own kind: "own:" and then anything.
std::optional<std::string> own_fault(std::string_view bytes) {
  // An empty file fails this check as well, which one of the damage cases relies on.
  if (bytes.starts_with("own:")) return std::nullopt;
  return std::string("it does not begin with own:");
}

// Gives an empty string for a file that cannot be opened, so comparing with the expected text also
// catches a missing file.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Writes in place, going round the guard, to plant content that a save would refuse.
void write_all(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Gives each test an empty folder and short ways to describe a file, fetch its revision and list
// what lies there.
class SaveGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / ("save-guard-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run under the same id may have left, since a stored file would turn a
    // first save into a stale one.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The limit is 64 MiB, well above the 8 MiB contents written below, so only a test that lowers
  // it meets the size refusal.
  OwnFile own(std::string_view name) const {
    return OwnFile{folder_ / std::string(name), 64U << 20, own_fault, backup_path_for(folder_ / std::string(name))};
  }
  // Goes through a load, so it also settles any stopped save before answering.
  std::string revision(const std::vector<OwnFile>& files) const {
    auto loaded = load_own_files(files, revision_by_digest);
    EXPECT_TRUE(loaded.has_value());
    return loaded ? loaded->revision.value_or("") : "";
  }
  // Sorted, because a directory is listed in no set order. Hidden names are included, which lets a
  // test see leftover marks and staged files.
  std::vector<std::string> folder_entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// A composer that ignores what is stored, for tests where only the new bytes matter.
ComposeFile replace_with(std::string bytes) {
  return [bytes = std::move(bytes)](const std::optional<std::string>&) -> Result<std::string, std::string> {
    return bytes;
  };
}

TEST_F(SaveGuardTest, RevisionRulesRefuseAStaleOrMissingRevisionAndWriteNothing) {
  const OwnFile file = own("book.json");
  // A window that read no file saves the first file.
  auto first = save_own_file(file, revision_by_digest, std::nullopt, replace_with("own:1"));
  ASSERT_TRUE(first.has_value()) << first.error().reason;
  EXPECT_EQ(read_all(file.path), "own:1");

  struct Case {
    const char* name;
    std::optional<std::string> read_revision;
  };
  // The empty revision differs from none: it claims that a file was read, yet matches no digest.
  const std::vector<Case> refused = {
      {"no revision while a file is stored", std::nullopt},
      {"an empty revision", std::string()},
      {"another revision", std::string(64, '0')},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    auto saved = save_own_file(file, revision_by_digest, c.read_revision, replace_with("own:lost"));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, SaveRefusal::Stale);
    EXPECT_EQ(read_all(file.path), "own:1");
    // No backup either: the refusal comes before the step that would write one.
    EXPECT_FALSE(fs::exists(*file.backup));
  }

  auto second = save_own_file(file, revision_by_digest, *first, replace_with("own:2"));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(read_all(file.path), "own:2");
  // The backup holds what was stored just before the save, one step behind the file.
  EXPECT_EQ(read_all(*file.backup), "own:1");
  // The revision a save returns must equal the one a later load works out, or the next save from
  // the same window would be refused.
  EXPECT_EQ(*second, revision(std::vector<OwnFile>{file}));

  // A window holding a revision when the file has gone is told so too.
  fs::remove(file.path);
  // The file is missing, so the stored revision is none, which does not match the one held.
  auto gone = save_own_file(file, revision_by_digest, *second, replace_with("own:3"));
  ASSERT_FALSE(gone.has_value());
  EXPECT_EQ(gone.error().kind, SaveRefusal::Stale);
}

TEST_F(SaveGuardTest, ADamagedFileIsKeptAndNeverBecomesTheBackup) {
  const OwnFile file = own("book.json");
  // A readable backup that each refused save must leave alone; it is also the target of the link
  // case.
  write_all(*file.backup, "own:readable backup");
  struct Case {
    const char* name;
    std::function<void()> damage;
  };
  // The first two cases give bytes that fail own_fault; the link and the folder are not plain
  // files and give no bytes at all.
  const std::vector<Case> cases = {
      {"wrong content", [&] { write_all(file.path, "{\"not\": \"own\"}"); }},
      {"cut to nothing", [&] { write_all(file.path, ""); }},
      {"a link to the backup", [&] { fs::create_symlink(*file.backup, file.path); }},
      {"a folder", [&] { fs::create_directory(file.path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the link itself and not what it points to, so the backup survives the link case.
    fs::remove_all(file.path);
    c.damage();
    auto loaded = load_own_file(file, revision_by_digest);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->faults.front().has_value());
    // Uses the revision just loaded, so staleness cannot be the cause: the refusal must come from
    // the damage.
    auto saved = save_own_file(file, revision_by_digest, loaded->revision, replace_with("own:new"));
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error().kind, SaveRefusal::StoredDamaged);
    EXPECT_EQ(read_all(*file.backup), "own:readable backup");
    // The backup must still be a plain file after the case in which the active file was a link to
    // it.
    EXPECT_FALSE(fs::is_symlink(*file.backup));
  }
}

TEST_F(SaveGuardTest, BytesThatWouldNotReadBackAreRefusedBeforeAnythingIsWritten) {
  const OwnFile file = own("book.json");
  auto first = save_own_file(file, revision_by_digest, std::nullopt, replace_with("own:1"));
  ASSERT_TRUE(first.has_value());
  auto bad = save_own_file(file, revision_by_digest, *first, replace_with("not own"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().kind, SaveRefusal::WouldNotRead);
  // With a limit of 8 bytes the stored "own:1", at 5, still reads, while the new 16 bytes do not
  // fit. The new bytes begin with own:, so size alone refuses them.
  OwnFile small = file;
  small.limit = 8;
  auto large = save_own_file(small, revision_by_digest, *first, replace_with("own:far too long"));
  ASSERT_FALSE(large.has_value());
  EXPECT_EQ(large.error().kind, SaveRefusal::TooLarge);
  EXPECT_EQ(read_all(file.path), "own:1");
  // Checks run before backups are written, so two refused saves leave none.
  EXPECT_FALSE(fs::exists(*file.backup));
}

TEST_F(SaveGuardTest, TheBackupIsACopyNotASecondName) {
  const OwnFile file = own("vault.bin");
  auto first = save_own_file(file, revision_by_digest, std::nullopt, replace_with("own:1"));
  ASSERT_TRUE(first.has_value());
  auto second = save_own_file(file, revision_by_digest, *first, replace_with("own:2"));
  ASSERT_TRUE(second.has_value());
  struct stat active {};
  struct stat backup {};
  ASSERT_EQ(::stat(file.path.c_str(), &active), 0);
  ASSERT_EQ(::stat(file.backup->c_str(), &backup), 0);
  // Different inode numbers mean two separate files; a hard link would share one, and a write in
  // place would then change both.
  EXPECT_NE(active.st_ino, backup.st_ino);
  // A link count of 1 shows that no other name points at the active file.
  EXPECT_EQ(active.st_nlink, 1U);
}

// The steps a save of two files passes, with every way it can stop there.
TEST_F(SaveGuardTest, TwoFilesAreNeverMixedWhereverASaveStops) {
  const std::vector<OwnFile> pair = {own("project.json"), own("project.vault")};
  const auto compose_pair = [](std::string a, std::string b) -> ComposeFiles {
    return [a, b](const StoredBytes&) -> Result<std::vector<std::string>, std::string> {
      return std::vector<std::string>{a, b};
    };
  };
  const std::vector<SaveStep> steps = {SaveStep::Locked, SaveStep::Checked, SaveStep::BackupsKept, SaveStep::Staged,
                                       SaveStep::Marked, SaveStep::Moved,   SaveStep::Committed};
  // Runs each step with both indexes and both kinds of stop. Only Staged and Moved are taken file
  // by file, so with index 1 the probe never matches the other steps and the save goes through;
  // the last branch below covers that.
  for (const SaveStep step : steps) {
    for (const std::size_t index : {std::size_t{0}, std::size_t{1}}) {
      for (const SaveStepOutcome outcome : {SaveStepOutcome::Crash, SaveStepOutcome::DiskFull}) {
        SCOPED_TRACE(::testing::Message() << "step " << int(step) << " file " << index << " outcome " << int(outcome));
        for (const auto& entry : fs::directory_iterator(folder_)) fs::remove_all(entry.path());
        // Two full saves come first, so both backups exist whatever step the third one stops at,
        // and the expected folder list is the same for each case.
        auto seed = save_own_files(pair, revision_by_digest, std::nullopt, compose_pair("own:a0", "own:b0"));
        ASSERT_TRUE(seed.has_value());
        auto first = save_own_files(pair, revision_by_digest, *seed, compose_pair("own:a1", "own:b1"));
        ASSERT_TRUE(first.has_value());
        auto stopped = save_own_files(pair, revision_by_digest, *first, compose_pair("own:a2", "own:b2"),
                                      [&](SaveStep at, std::size_t i) {
                                        return at == step && i == index ? outcome : SaveStepOutcome::Continue;
                                      });
        // This load is the recovery under test: it finishes or clears the stopped save before it
        // reads.
        auto loaded = load_own_files(pair, revision_by_digest);
        ASSERT_TRUE(loaded.has_value());
        const std::string a = loaded->bytes[0].value_or("");
        const std::string b = loaded->bytes[1].value_or("");
        // Only these two pairs are allowed; a1 with b2, or a2 with b1, would be a mixed set.
        const bool earlier = a == "own:a1" && b == "own:b1";
        const bool later = a == "own:a2" && b == "own:b2";
        EXPECT_TRUE(earlier || later) << a << " / " << b;
        if (!stopped) {
          // A save stopped before its commit mark leaves the earlier pair;
          // after the mark, the next reader finishes it.
          const bool after_mark = step == SaveStep::Marked || step == SaveStep::Moved || step == SaveStep::Committed;
          // Committed counts as after the mark even though the mark is gone by then: both files
          // are already in place when the probe stops the save.
          EXPECT_EQ(later, after_mark);
        } else {
          EXPECT_TRUE(later);
        }
        // Nothing of the stopped save is left beside the files.
        EXPECT_EQ(folder_entries(), (std::vector<std::string>{".project.json.lock", "project.json",
                                                              "project.json.bak", "project.vault",
                                                              "project.vault.bak"}));
      }
    }
  }
}

TEST_F(SaveGuardTest, TwoFilesStayTheEarlierPairWhenTheSecondCannotBeWritten) {
  const std::vector<OwnFile> pair = {own("project.json"), own("project.vault")};
  auto first = save_own_files(pair, revision_by_digest, std::nullopt,
                              [](const StoredBytes&) -> Result<std::vector<std::string>, std::string> {
                                return std::vector<std::string>{"own:a1", "own:b1"};
                              });
  ASSERT_TRUE(first.has_value());
  // In a child whose files may not grow past 1 MiB, as on a disk that fills
  // up: the project's new bytes fit, the vault's do not.
  const pid_t child = ::fork();
  // The limit is set in a child so that it cannot affect the test process, which has to go on
  // writing files.
  if (child == 0) {
    // Going past the limit raises a signal that kills the process by default. Ignored, it lets the
    // write fail with an error that the save can report.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1U << 20, 1U << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    auto refused = save_own_files(pair, revision_by_digest, *first,
                                  [](const StoredBytes&) -> Result<std::vector<std::string>, std::string> {
                                    // The first file is staged in full; the second, at just over 2
                                    // MiB, breaks the 1 MiB limit while being staged, before any
                                    // mark is written.
                                    return std::vector<std::string>{"own:a2", "own:" + std::string(2U << 20, 'v')};
                                  });
    ::_exit(refused.has_value() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal would prove nothing about the refusal, so a normal exit is required
  // first.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save was not refused";
  EXPECT_EQ(read_all(folder_ / "project.json"), "own:a1");
  EXPECT_EQ(read_all(folder_ / "project.vault"), "own:b1");
  // The failed save tidies up by itself; no load has run since that could have cleared these
  // names.
  EXPECT_FALSE(fs::exists(folder_ / ".project.json.staged"));
  EXPECT_FALSE(fs::exists(folder_ / ".project.vault.staged"));
  EXPECT_FALSE(fs::exists(folder_ / ".project.json.commit"));
}

// Two processes that read the same revision save in the same tick, or one
// a little after the other, either first: exactly one is told it saved, and
// what it saved is what a third reader finds.
TEST_F(SaveGuardTest, TwoProcessesSavingAtOnceAcknowledgeExactlyOne) {
  const OwnFile file = own("book.json");
  // 8 MiB makes each write take long enough for the two saves to overlap.
  const std::string large(8U << 20, 'x');
  auto seeded = save_own_file(file, revision_by_digest, std::nullopt, replace_with("own:seed"));
  ASSERT_TRUE(seeded.has_value());
  // The short delays aim at a second save arriving while the first is at work, the longest at one
  // arriving later.
  for (const int delay_ms : {0, 5, 20, 60, 300}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(::testing::Message() << "delay " << delay_ms << " ms, round " << round);
      // Read once per round and given to both savers, so whichever takes the lock second finds a
      // changed digest and is refused.
      const std::string read = revision(std::vector<OwnFile>{file});
      const auto save_as = [&](char who) {
        return [&, who] {
          auto saved = save_own_file(file, revision_by_digest, read,
                                     [&](const std::optional<std::string>& stored) -> Result<std::string, std::string> {
                                       // The saver's letter comes straight after "own:", at index
                                       // 4, where the check below looks for it. Delay and round
                                       // make the bytes differ from one round to the next.
                                       return "own:" + std::string(1, who) + std::to_string(delay_ms) + "/" +
                                              std::to_string(round) + large + stored.value_or("").substr(0, 16);
                                     });
          return saved.has_value();
        };
      };
      // Even rounds start with A and odd ones with B, so the winner cannot depend on the letter.
      const auto order = round % 2 == 0 ? std::pair{'A', 'B'} : std::pair{'B', 'A'};
      const testing::TwoSaves outcome =
          testing::save_in_two_processes(save_as(order.first), save_as(order.second), std::chrono::milliseconds(delay_ms));
      ASSERT_TRUE(outcome.reported);
      // Adds two truth values: 2 would mean a save lost without a word, 0 that both were turned
      // away.
      ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1) << "first " << outcome.first_saved << " second "
                                                               << outcome.second_saved;
      const char winner = outcome.first_saved ? order.first : order.second;
      const std::string stored = read_all(file.path);
      ASSERT_GE(stored.size(), 5U);
      // The file must hold the bytes of the process that was told it saved.
      EXPECT_EQ(stored[4], winner);
    }
  }
}

TEST_F(SaveGuardTest, AProgramsOwnStepRunsUnderTheLockAndAnswersItsOwnValueOrSentence) {
  const OwnFile file = own("book.json");
  const auto words = [](const SaveFailure& failure) { return "words: " + failure.reason; };
  // While the step runs, another process cannot take the lock.
  auto answered = answer_with_own_files_locked<int>(
      {file},
      [&]() -> Result<int, std::string> {
        // A separate process asks for the lock, since the question is whether others are kept out.
        const pid_t child = ::fork();
        if (child == 0) {
          // Exit code 1 means that the child got the lock, so 0 is the good answer.
          auto held = platform::try_lock_file(guard_lock_path(file.path), platform::LockMode::Exclusive);
          ::_exit(held ? 1 : 0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A failure inside the step travels back as its own sentence and is printed by the
        // assertion below.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(std::string("the lock was free"));
        return 7;
      },
      words);
  ASSERT_TRUE(answered.has_value()) << answered.error();
  EXPECT_EQ(*answered, 7);
  // An error from the step itself must come back bare, without the "words: " that marks failures
  // of the guard.
  auto refused = answer_with_own_files_locked<int>(
      {file}, []() -> Result<int, std::string> { return fail(std::string("the program's own sentence")); }, words);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "the program's own sentence");
  // A lock that cannot be taken (its token a folder) is told in the program's words.
  fs::remove(guard_lock_path(file.path));
  // A folder with something inside stands where the lock file belongs, so the lock cannot be
  // opened as a file.
  fs::create_directories(guard_lock_path(file.path) / "inside");
  auto unlocked = answer_with_own_files_locked<int>(
      {file}, []() -> Result<int, std::string> { return 1; }, words);
  ASSERT_FALSE(unlocked.has_value());
  // Finding the prefix at position 0 shows that the failure went through the given wording
  // function and that the step's value was not returned.
  EXPECT_EQ(unlocked.error().rfind("words: ", 0), 0u) << unlocked.error();
}

}  // namespace
}  // namespace ledvik::program_kit
