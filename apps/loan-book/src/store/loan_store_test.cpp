// The loan store on disk through the real dispatcher: revisions, backups,
// conflicts, the waiting cross-process lock, the refusals of the stored
// text, preserved damaged copies and a write that fails part-way.

#include "store/loan_store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "ledvik/platform/files/file_lock.hpp"
#include "ledvik/program_kit/testing/two_process_saves.hpp"
#include "testing/loan_book_fixtures.hpp"

namespace ledvik::loan_book {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_file_text;
using platform::testing::write_text;
using testing::LoanBookFixture;

std::string doc(int revision) { return R"({"schemaVersion":1,"revision":)" + std::to_string(revision) + "}"; }

std::string write_args(int expected, const std::string& raw) {
  return R"({"expectedRevision":)" + std::to_string(expected) + R"(,"raw":)" + platform::json_quote(raw) + "}";
}

using LoanStoreFiles = LoanBookFixture;

TEST_F(LoanStoreFiles, EachSaveWritesTheNextRevisionAndKeepsTheStoredTextAsTheBackup) {
  // First save into an empty folder: revision 1, no backup.
  auto first = call("write_loan_store_if_revision", write_args(0, doc(1)));
  ASSERT_TRUE(first.ok) << first.json;
  EXPECT_EQ(first.json, "null");
  EXPECT_EQ(read_file_text(data() / "loans.json"), doc(1));
  EXPECT_FALSE(fs::exists(data() / "loans.json.bak"));
  EXPECT_TRUE(fs::exists(data() / ".ledvik-loans.lock"));
  EXPECT_FALSE(fs::exists(data() / "loans.tmp"));

  // Second: revision 2 against 1 keeps revision 1 as the backup in the same step.
  ASSERT_TRUE(call("write_loan_store_if_revision", write_args(1, doc(2))).ok);
  EXPECT_EQ(read_file_text(data() / "loans.json"), doc(2));
  EXPECT_EQ(read_file_text(data() / "loans.json.bak"), doc(1));

  auto read = call("read_loan_store");
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.json, R"({"active":)" + quoted(doc(2)) + R"(,"backup":)" + quoted(doc(1)) + "}");
  EXPECT_EQ(call("loan_store_location").json, quoted(data().string()));
}

TEST_F(LoanStoreFiles, ReadingAnEmptyFolderGivesTwoNulls) {
  auto read = call("read_loan_store");
  ASSERT_TRUE(read.ok);
  EXPECT_EQ(read.json, R"({"active":null,"backup":null})");
  EXPECT_TRUE(fs::is_directory(data())) << "the data folder is made when first needed";
}

TEST_F(LoanStoreFiles, TwoWindowsOnRevisionFiveTheSecondConflictsAndWritesNothing) {
  // The revision after other members, some of which hold their own.
  write_text(data() / "loans.json", R"({"schemaVersion":1,"loans":[{"revision":9}],"revision":5,"x":{"y":[1,2]}})");
  ASSERT_TRUE(call("write_loan_store_if_revision", write_args(5, doc(6))).ok);
  auto second = call("write_loan_store_if_revision", write_args(5, doc(6) + " "));
  EXPECT_FALSE(second.ok);
  EXPECT_EQ(second.json, quoted("LOAN_STORE_REVISION_CONFLICT"));
  EXPECT_EQ(read_file_text(data() / "loans.json"), doc(6));
  EXPECT_FALSE(fs::exists(data() / "loans.tmp"));
}

TEST_F(LoanStoreFiles, AWriteWaitsWhileAnotherHandleHoldsTheLockFileThenProceeds) {
  write_text(data() / "loans.json", doc(3));
  // Another handle (as another process's) holds the lock file exclusively.
  auto held = platform::try_lock_file(data() / ".ledvik-loans.lock", platform::LockMode::Exclusive);
  ASSERT_TRUE(held);
  std::atomic<bool> done{false};
  testing::Answer answer;
  std::thread writer([&] {
    answer = call("write_loan_store_if_revision", write_args(3, doc(4)));
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done.load()) << "the write must wait for the lock";
  EXPECT_EQ(read_file_text(data() / "loans.json"), doc(3));
  held->release();
  writer.join();
  EXPECT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(read_file_text(data() / "loans.json"), doc(4));
  // Released again after the write: the launcher's check sees no holder.
  EXPECT_EQ(platform::file_lock_held_elsewhere(data() / ".ledvik-loans.lock").value_or(true), false);
}

TEST_F(LoanStoreFiles, AStoredTextItCannotCheckIsRefusedUnlessItsCopyIsPreserved) {
  struct Case {
    const char* name;
    std::string stored;
    std::string refusal;
  };
  const Case cases[] = {
      {"no revision", R"({"schemaVersion":1})", "The stored Loan Book document has no revision."},
      {"revision as text", R"({"revision":"3"})", "The stored Loan Book document has no revision."},
      {"negative revision", R"({"revision":-3})", "The stored Loan Book document has no revision."},
      {"fractional revision", R"({"revision":3.5})", "The stored Loan Book document has no revision."},
      {"only a nested revision", R"({"loans":[{"revision":3}],"notes":{"revision":3}})",
       "The stored Loan Book document has no revision."},
      {"an array", R"([{"revision":3}])", "The stored Loan Book document has no revision."},
      {"not JSON", "{\"revision\":3", "The stored Loan Book document is not readable JSON: "},
      {"repeated key", R"({"revision":3,"revision":3})", "The stored Loan Book document is not readable JSON: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    write_text(data() / "loans.json", c.stored);
    auto refused = call("write_loan_store_if_revision", write_args(3, doc(4)));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.json.starts_with(quoted(c.refusal).substr(0, quoted(c.refusal).size() - 1))) << refused.json;
    EXPECT_EQ(read_file_text(data() / "loans.json"), c.stored);

    // Once the page has preserved the very text, the recovery write reaches the disk.
    auto kept = call("preserve_corrupt_loan_store", R"({"raw":)" + quoted(c.stored) + "}");
    ASSERT_TRUE(kept.ok) << kept.json;
    EXPECT_EQ(kept.json, quoted("loans.json.corrupt"));
    auto restored = call("write_loan_store_if_revision", write_args(0, doc(2)));
    EXPECT_TRUE(restored.ok) << restored.json;
    EXPECT_EQ(read_file_text(data() / "loans.json"), doc(2));
    EXPECT_EQ(read_file_text(data() / "corrupt" / "loans.json.corrupt"), c.stored);
  }
  // A preserved copy that differs by one byte does not count.
  fs::remove_all(data());
  write_text(data() / "loans.json", R"({"schemaVersion":1})");
  write_text(data() / "corrupt" / "loans.json.corrupt", R"({"schemaVersion":1} )");
  EXPECT_EQ(call("write_loan_store_if_revision", write_args(3, doc(4))).json,
            quoted("The stored Loan Book document has no revision."));
}

// Every damaged text preserved is kept under a name of its own: none is
// ever replaced, however many come (the twenty-first too), and the same
// text again is the copy already kept. A copy kept under an earlier
// version's name still lets the recovery write through.
TEST_F(LoanStoreFiles, EveryPreservedCopyKeepsItsOwnNameAndNoneIsReplaced) {
  for (int i = 0; i < 25; ++i) {
    auto kept = call("preserve_corrupt_loan_store", R"({"raw":"copy )" + std::to_string(i) + R"("})");
    ASSERT_TRUE(kept.ok) << kept.json;
    EXPECT_EQ(kept.json, quoted(i == 0 ? "loans.json.corrupt" : "loans.json.corrupt-" + std::to_string(i + 1)));
  }
  for (int i = 0; i < 25; ++i) {
    const std::string name = i == 0 ? "loans.json.corrupt" : "loans.json.corrupt-" + std::to_string(i + 1);
    EXPECT_EQ(read_file_text(data() / "corrupt" / name), "copy " + std::to_string(i)) << name;
  }
  auto again = call("preserve_corrupt_loan_store", R"({"raw":"copy 7"})");
  EXPECT_EQ(again.json, quoted("loans.json.corrupt-8"));
  EXPECT_EQ(std::distance(fs::directory_iterator(data() / "corrupt"), fs::directory_iterator()), 25);

  write_text(data() / "loans.json", R"({"schemaVersion":1})");
  write_text(data() / "corrupt" / "loans.json.corrupt.19", R"({"schemaVersion":1})");
  auto restored = call("write_loan_store_if_revision", write_args(0, doc(2)));
  EXPECT_TRUE(restored.ok) << restored.json;
  EXPECT_EQ(read_file_text(data() / "loans.json"), doc(2));
}

TEST_F(LoanStoreFiles, FolderAndReadFailuresAreTheirSentences) {
  // The roaming folder cannot be named.
  setting.roaming = [] { return Result<fs::path, std::string>(fail(std::string("no folder"))); };
  EXPECT_EQ(call("read_loan_store").json, quoted("Cannot resolve the Loan Book data directory: no folder"));
  // A file where the data folder should be.
  const fs::path blocked = temp.path() / "blocked";
  write_text(blocked, "x");
  setting.roaming = [blocked] { return Result<fs::path, std::string>(blocked); };
  EXPECT_TRUE(call("read_loan_store").json.starts_with(quoted("Cannot create the Loan Book data directory: ").substr(0, 40)));
  // loans.json is a folder: not a file to read.
  setting.roaming = [root = temp.path() / "roaming"] { return Result<fs::path, std::string>(root); };
  fs::create_directories(data() / "loans.json");
  auto read = call("read_loan_store");
  EXPECT_FALSE(read.ok);
  EXPECT_TRUE(read.json.starts_with(quoted("Cannot read " + (data() / "loans.json").string() + ": ").substr(0, 20)))
      << read.json;
  EXPECT_TRUE(read.json.ends_with(". No data was changed.\"")) << read.json;
}

// A store text larger than a store file is read is not written, as the active
// document or as the backup: both stay byte for byte and keep reading back.
TEST_F(LoanStoreFiles, AStoreLargerThanIsReadIsNotWrittenAndTheFilesKept) {
  ASSERT_TRUE(call("write_loan_store_if_revision", write_args(0, doc(1))).ok);
  ASSERT_TRUE(call("write_loan_store_backup", R"({"raw":)" + quoted(doc(1)) + "}").ok);
  ASSERT_TRUE(call("write_loan_store_if_revision", write_args(1, doc(2))).ok);
  // A store of revision 3 whose text is exactly `size` bytes.
  auto store_of_size = [](std::uint64_t size) {
    const std::string frame = R"({"schemaVersion":1,"revision":3,"pad":""})";
    return R"({"schemaVersion":1,"revision":3,"pad":")" + std::string(size - frame.size(), 'x') + R"("})";
  };
  const std::string over = store_of_size(store_file_limit + 1);
  const std::string refused =
      "The Loan Book document would be larger than 64 MiB, the largest Loan Book file the program reads. No data "
      "was saved.";
  auto active = write_loan_store_if_revision(data(), 2, over);
  ASSERT_FALSE(active.has_value());
  EXPECT_EQ(active.error(), refused);
  auto backup = write_loan_store_backup(data(), over);
  ASSERT_FALSE(backup.has_value());
  EXPECT_EQ(backup.error(), refused);
  EXPECT_EQ(store_too_large_text(), refused);
  EXPECT_EQ(read_file_text(data() / "loans.json"), doc(2));
  EXPECT_EQ(read_file_text(data() / "loans.json.bak"), doc(1));
  EXPECT_FALSE(fs::exists(data() / "loans.tmp"));
  EXPECT_FALSE(fs::exists(data() / "loans.json.tmp"));

  // One of exactly the limit is written and reads back whole.
  const std::string largest = store_of_size(store_file_limit);
  auto kept = write_loan_store_if_revision(data(), 2, largest);
  ASSERT_TRUE(kept.has_value()) << kept.error();
  auto back = read_loan_store(data());
  ASSERT_TRUE(back.has_value()) << back.error();
  ASSERT_TRUE(back->active.has_value());
  EXPECT_TRUE(*back->active == largest);
  EXPECT_EQ(back->backup, std::optional<std::string>(doc(2)));
}

// Every write names the revision its window read. Left out, null, of
// another type, stale, or 0 (read none) over a stored store: refused in
// words, and the store and its backup stay byte for byte.
TEST_F(LoanStoreFiles, AWriteWhoseRevisionIsMissingStaleOrOfAnotherTypeIsRefused) {
  ASSERT_TRUE(call("write_loan_store_if_revision", write_args(0, doc(1))).ok);
  ASSERT_TRUE(call("write_loan_store_if_revision", write_args(1, doc(2))).ok);
  const std::string raw = R"(,"raw":)" + quoted(doc(3)) + "}";
  struct Case {
    const char* name;
    std::string args;
    std::string refusal;  // the start of the words
  };
  const std::vector<Case> cases = {
      {"absent", "{" + raw.substr(1), "command write_loan_store_if_revision missing required key expectedRevision"},
      {"null", R"({"expectedRevision":null)" + raw, "invalid args `expectedRevision` for command `write_loan_store_if_revision`"},
      {"text", R"({"expectedRevision":"2")" + raw, "invalid args `expectedRevision` for command `write_loan_store_if_revision`"},
      {"negative", R"({"expectedRevision":-1)" + raw, "invalid args `expectedRevision` for command `write_loan_store_if_revision`"},
      {"stale", R"({"expectedRevision":1)" + raw, "LOAN_STORE_REVISION_CONFLICT"},
      {"read none", R"({"expectedRevision":0)" + raw, "LOAN_STORE_REVISION_CONFLICT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto refused = call("write_loan_store_if_revision", c.args);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.json.starts_with("\"" + c.refusal)) << refused.json;
    EXPECT_EQ(read_file_text(data() / "loans.json"), doc(2));
    EXPECT_EQ(read_file_text(data() / "loans.json.bak"), doc(1));
  }
}

// A stored store that does not read is never kept as the backup: the save
// over it is refused and the readable backup stays; nor is a text that does
// not read ever written as the store or its backup.
TEST_F(LoanStoreFiles, ABackupIsNeverReplacedByATextThatDoesNotRead) {
  struct Case {
    const char* name;
    std::string text;
    const char* refusal;
  };
  const std::vector<Case> cases = {
      {"no revision", R"({"schemaVersion":1,"loans":[]})", "The stored Loan Book document has no revision."},
      {"a revision of -1", R"({"schemaVersion":1,"revision":-1})", "The stored Loan Book document has no revision."},
      {"a revision of 0", R"({"schemaVersion":1,"revision":0})", "The stored Loan Book document has no revision."},
      {"an object for the loans", R"({"schemaVersion":1,"revision":2,"loans":{"l1":{}}})",
       "The stored Loan Book document is not a loan store: the loans of the loan store is a record, not a list of "
       "records."},
      {"another version", R"({"schemaVersion":2,"revision":2})",
       "The stored Loan Book document is not a version 1 loan store."},
      {"cut", R"({"schemaVersion":1,"rev)", "The stored Loan Book document is not readable JSON: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    ASSERT_TRUE(call("write_loan_store_if_revision", write_args(0, doc(1))).ok);
    ASSERT_TRUE(call("write_loan_store_if_revision", write_args(1, doc(2))).ok);
    write_text(data() / "loans.json", c.text);
    auto refused = call("write_loan_store_if_revision", write_args(2, doc(3)));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.json.starts_with(quoted(c.refusal).substr(0, quoted(c.refusal).size() - 1))) << refused.json;
    EXPECT_EQ(read_file_text(data() / "loans.json"), c.text);
    EXPECT_EQ(read_file_text(data() / "loans.json.bak"), doc(1));

    // The same text sent as the backup, or as the store, is not written.
    write_text(data() / "loans.json", doc(2));
    auto as_backup = call("write_loan_store_backup", R"({"raw":)" + quoted(c.text) + "}");
    EXPECT_FALSE(as_backup.ok);
    EXPECT_TRUE(as_backup.json.starts_with(quoted("The Loan Book backup was not written: the document ").substr(0, 40)))
        << as_backup.json;
    auto as_store = call("write_loan_store_if_revision", write_args(2, c.text));
    EXPECT_FALSE(as_store.ok);
    EXPECT_TRUE(as_store.json.starts_with(quoted("The Loan Book document to save ").substr(0, 25))) << as_store.json;
    EXPECT_EQ(read_file_text(data() / "loans.json"), doc(2));
    EXPECT_EQ(read_file_text(data() / "loans.json.bak"), doc(1));
  }
}

// Two windows (two processes) that read the same 8 MiB store write at once
// or a little apart, in both orders: exactly one is told it saved, a third
// window reads what it saved, and the backup is the store both read.
TEST_F(LoanStoreFiles, TwoProcessesWritingTheSameReadRevisionAreOneSavedOneRefused) {
  const std::string padding(std::size_t{8} << 20, 'x');
  auto large = [&](int revision, const std::string& name) {
    return R"({"schemaVersion":1,"revision":)" + std::to_string(revision) + R"(,"updatedAt":")" + name +
           R"(","pad":")" + padding + R"("})";
  };
  const std::string base = large(4, "base");
  const std::string alpha = large(5, "alpha");
  const std::string beta = large(5, "beta");
  for (const int delay : {0, 5, 20, 60, 300}) {
    for (const bool alpha_first : {true, false}) {
      SCOPED_TRACE(std::to_string(delay) + " ms apart, " + (alpha_first ? "alpha" : "beta") + " first");
      fs::remove_all(data());
      ASSERT_TRUE(write_loan_store_if_revision(data(), 0, base).has_value());
      auto writes = [&](const std::string& raw) {
        return [&, raw] { return write_loan_store_if_revision(data(), 4, raw).has_value(); };
      };
      const auto outcome = program_kit::testing::save_in_two_processes(
          writes(alpha_first ? alpha : beta), writes(alpha_first ? beta : alpha), std::chrono::milliseconds(delay));
      ASSERT_TRUE(outcome.reported);
      ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
      const bool alpha_saved = (outcome.first_saved == 1) == alpha_first;
      auto third = read_loan_store(data());
      ASSERT_TRUE(third.has_value()) << third.error();
      ASSERT_TRUE(third->active.has_value());
      EXPECT_TRUE(*third->active == (alpha_saved ? alpha : beta));
      ASSERT_TRUE(third->backup.has_value());
      EXPECT_TRUE(*third->backup == base);
    }
  }
}

TEST(LoanStoreWrite, TemporaryNamesAndAFailedFlushLeavesTheTargetWhole) {
  EXPECT_EQ(temporary_sibling("/d/loans.json"), fs::path("/d/loans.tmp"));
  EXPECT_EQ(temporary_sibling("/d/loans.json.bak"), fs::path("/d/loans.json.tmp"));
  EXPECT_EQ(temporary_sibling("/d/corrupt/loans.json.corrupt"), fs::path("/d/corrupt/loans.json.tmp"));
  EXPECT_EQ(temporary_sibling("/d/corrupt/loans.json.corrupt.7"), fs::path("/d/corrupt/loans.json.corrupt.tmp"));
  EXPECT_EQ(temporary_sibling("/d/.lock"), fs::path("/d/.lock.tmp"));
  EXPECT_EQ(temporary_sibling("/d/plain"), fs::path("/d/plain.tmp"));

  platform::testing::TempFolder folder;
  const fs::path target = folder / "loans.json";
  write_text(target, doc(1));
  // A refused flush keeps the document and leaves no temporary file; a full
  // disk is said to be one.
  const std::vector<std::pair<int, std::string>> refusals = {
      {EIO, "Cannot flush the Loan Book document to disk: Input/output error. No data was saved."},
      {ENOSPC,
       "Cannot flush the Loan Book document to disk: the disk is full. Free some space on it, then save again. No "
       "data was saved."},
      {EDQUOT,
       "Cannot flush the Loan Book document to disk: the disk is full. Free some space on it, then save again. No "
       "data was saved."},
  };
  for (const auto& [code, words] : refusals) {
    SCOPED_TRACE(words);
    auto failed = write_store_text_atomically(target, doc(2), [code = code](int) { return code; });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), words);
    EXPECT_EQ(read_file_text(target), doc(1));
    EXPECT_FALSE(fs::exists(folder / "loans.tmp"));
  }
  ASSERT_TRUE(write_store_text_atomically(target, doc(2)));
  EXPECT_EQ(read_file_text(target), doc(2));
  EXPECT_FALSE(fs::exists(folder / "loans.tmp"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::loan_book
