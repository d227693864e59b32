// Opening a stored document with recovery from its backup, the preflight,
// the engagement folder's identity, and the locks against another process.
#include "ledvik/sample_planning/storage/document_opening.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/papers/engagement/engagement_locks.hpp"
#include "storage/testing/sidecar_test_fixture.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::write_text;
using sample_planning::testing::SidecarFolder;

// The fault hook is shared by the whole process, so the destructor clears it even when a failed
// ASSERT returns from the test early; left installed, it would run inside later tests. A hook that
// gives a text makes its step fail with that text, and one that gives nullopt lets the step go on.
// The destructor sets no hook rather than the previous one, so scopes must not be nested.
struct HookScope {
  explicit HookScope(testing::FaultHook hook) { testing::set_fault_hook(std::move(hook)); }
  ~HookScope() { testing::set_fault_hook(nullptr); }
};

TEST(OpenWithRecovery, EachStateOfTheDocumentAndItsBackup) {
  const std::string damaged = "{\"schemaVersion\":1,";
  const std::string damaged_backup = "[1,";
  struct Case {
    const char* what;
    std::optional<std::string> active;  // bytes, or none for a missing file ("A": the stored form of a)
    std::optional<std::string> backup;
    std::optional<ErrorRecord> error;   // a whole refusal ...
    std::string error_start;            // ... or its code with the start of its message
    // Set just for the rows that restore from the backup. It also decides the expected
    // recovered_from_backup flag, so a new row must not set it for a plain open.
    std::optional<std::string> notice;
    std::optional<std::string> corrupt;
  };
  const std::string missing_notice = "The active project was missing. Ledvik restored the last valid backup.";
  const std::string damaged_notice =
      "The active project was damaged. Ledvik restored the last valid backup and preserved the damaged file as "
      "'ledger.json.corrupt'.";
  // The repeated key is refused even beside a good backup, unlike text that is merely cut off. In
  // {"a":1,"a":1} the second key spans columns 8 to 10, so the reported column 10 is its closing
  // quote.
  const Case cases[] = {
      {"both missing", std::nullopt, std::nullopt,
       ErrorRecord{"AUDIT_LEDGER_FILE_NOT_FOUND", "The selected Sample Planner project does not exist."}, "", {}, {}},
      {"missing, good backup", std::nullopt, "A", std::nullopt, "", missing_notice, {}},
      {"damaged, good backup", damaged, "A", std::nullopt, "", damaged_notice, "ledger.json.corrupt"},
      {"damaged, no backup", damaged, std::nullopt, std::nullopt,
       "AUDIT_LEDGER_ACTIVE_INVALID_NO_BACKUP The active project is invalid and no valid backup is available. "
       "AUDIT_LEDGER_DECODE_FAILED: ",
       {}, {}},
      {"both damaged", damaged, damaged_backup, std::nullopt,
       "AUDIT_LEDGER_ACTIVE_AND_BACKUP_INVALID Neither active project nor backup is valid. Active: "
       "AUDIT_LEDGER_DECODE_FAILED: ",
       {}, {}},
      {"missing, damaged backup", std::nullopt, damaged_backup, std::nullopt,
       "AUDIT_LEDGER_BACKUP_INVALID The active project is missing and its backup is invalid. "
       "AUDIT_LEDGER_DECODE_FAILED: ",
       {}, {}},
      {"a repeated key, good backup", "{\"a\":1,\"a\":1}", "A",
       ErrorRecord{"AUDIT_JSON_INVALID", "Duplicate JSON object key is not supported at line 1 column 10"}, "", {}, {}},
      {"good", "A", std::nullopt, std::nullopt, "", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each row, so that a backup or a preserved file left by one row cannot
    // decide the outcome of the next.
    SidecarFolder f;
    const auto bytes = [&](const std::string& given) { return given == "A" ? f.a_bytes : given; };
    if (c.active) write_text(f.path, bytes(*c.active));
    if (c.backup) write_text(f.folder / "ledger.json.bak", bytes(*c.backup));
    auto opened = f.open();
    // A row expects a refusal when either form of the error is given. The prefix form is for
    // messages that end in the decoder's own detail, which this test leaves open.
    const bool refused = c.error || !c.error_start.empty();
    // This has to be an ASSERT: the code below reads either the error or the opened value, and the
    // wrong one of the two would not be there.
    ASSERT_EQ(opened.has_value(), !refused) << (opened ? "" : opened.error().code + " " + opened.error().message);
    if (refused) {
      if (c.error) {
        EXPECT_EQ(opened.error(), *c.error) << opened.error().message;
      } else {
        const std::string got = opened.error().code + " " + opened.error().message;
        // Cutting the text to the expected length compares the prefix alone. A message shorter
        // than the prefix is simply unequal, because substr from 0 does not throw.
        EXPECT_EQ(got.substr(0, c.error_start.size()), c.error_start);
      }
      // A refusal changes nothing.
      if (c.active) {
        EXPECT_EQ(f.text("ledger.json"), bytes(*c.active));
      } else {
        EXPECT_FALSE(f.has("ledger.json"));
      }
      EXPECT_FALSE(f.has("ledger.json.corrupt"));
      continue;
    }
    EXPECT_EQ(opened->document, f.a);
    EXPECT_EQ(opened->recovery_notice, c.notice);
    EXPECT_EQ(opened->recovered_from_backup, c.notice.has_value());
    EXPECT_EQ(opened->corrupt_evidence_file_name, c.corrupt);
    // Holds for the restored rows and the untouched one alike, since the only good document in the
    // table is a.
    EXPECT_EQ(f.text("ledger.json"), f.a_bytes);
    if (c.corrupt) {
      EXPECT_EQ(f.text(*c.corrupt), bytes(*c.active));
    }
    if (c.backup) {
      EXPECT_EQ(f.text("ledger.json.bak"), bytes(*c.backup));  // never changed by an open
    }
    // The open recorded what is on disk: a save right after it succeeds.
    auto saved = f.save(f.b);
    ASSERT_TRUE(saved) << saved.error().message;
    // A save gives the prior valid version the backup's name before it replaces the document, so a
    // is now the backup, even in the row that began without one.
    EXPECT_EQ(f.text("ledger.json.bak"), f.a_bytes);
  }
}

TEST(OpenWithRecovery, BytesPutBackByAnotherProcessOpenFromTheCacheAndSave) {
  SidecarFolder f;
  write_text(f.path, f.a_bytes);
  ASSERT_TRUE(f.open());       // decodes a and caches it
  ASSERT_TRUE(f.save(f.b));    // this process now knows b
  write_text(f.path, f.a_bytes);  // another window saves a again
  // The registry still holds the digest of b from the last save while the file holds a. The
  // conflict check compares digests, so it refuses even though this process once opened these very
  // bytes.
  auto saved_unopened = f.save(f.b);
  ASSERT_FALSE(saved_unopened);
  EXPECT_EQ(saved_unopened.error().code, "AUDIT_LEDGER_SAVE_CONFLICT");
  auto opened = f.open();      // answered from the cache
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->document, f.a);
  // The open put the digest of a back into the registry, so the same save that was refused above
  // now passes the conflict check. An open answered from the cache must still record what it
  // found.
  auto saved = f.save(f.b);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(f.text("ledger.json.bak"), f.a_bytes);
}

TEST(OpenWithRecovery, ASidecarOfAnotherFingerprintOpensThenIsRefused) {
  SidecarFolder f;
  write_text(f.path, "not json");
  write_text(f.folder / "ledger.json.bak", f.a_bytes);
  // The backup is valid but is no longer the ledger the reference names, so the open gets through
  // recovery and stops at the comparison.
  f.reference.ledger_fingerprint = std::string(64, '0');
  auto opened = f.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), (ErrorRecord{"AUDIT_LEDGER_SIDECAR_MISMATCH",
                                         "The ledger file next to this engagement is not the one the engagement "
                                         "recorded. Re-import the GL."}));
  // It recovered first: the restoration stays.
  EXPECT_EQ(f.text("ledger.json"), f.a_bytes);
  EXPECT_EQ(f.text("ledger.json.corrupt"), "not json");
}

TEST(Preflight, ABrokenFileThatChangesBetweenItsReadsIsRefused) {
  SidecarFolder f;
  write_text(f.path, "{\"being\":\"written");
  write_text(f.folder / "ledger.json.bak", f.a_bytes);
  // Declared after the folder, so the hook, which refers to f, is removed before f is destroyed.
  HookScope hook([&](std::string_view step) -> std::optional<std::string> {
    // Plays a writer that finishes its file between the two reads: the first read sees an unclosed
    // string, the second a complete object. Treating the first read as damage would restore the
    // backup over a document that was just being written.
    if (step == "preflight") write_text(f.path, "{\"being\":\"written\"}");
    return std::nullopt;
  });
  auto opened = f.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), (ErrorRecord{"AUDIT_JSON_PREFLIGHT_CHANGED", std::string(preflight_changed_message)}));
  EXPECT_FALSE(f.has("ledger.json.corrupt"));
}

TEST(Preflight, RefusesUnparsableSignedEvidenceRatherThanRecoveringOverIt) {
  SidecarFolder f;
  struct Case {
    const char* what;
    std::string active;
    std::string backup;
  };
  // Either the unparsable file or its backup is enough to cause the refusal. Both files are
  // rewritten for every row, so one folder can serve them all.
  const Case cases[] = {
      {"the file shows the boundary", "{\"schemaVersion\": 9, ", f.a_bytes},
      {"its backup shows it", "{\"x\":", "{\"signedSourcePopulation\":{}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(f.path, c.active);
    write_text(f.folder / "ledger.json.bak", c.backup);
    auto checked = json_preflight(ledger_document, f.path, true);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().code, "AUDIT_JSON_INVALID");
  }
  // A plain damaged file passes to the opening's own decoding.
  write_text(f.path, "{\"x\":");
  write_text(f.folder / "ledger.json.bak", f.a_bytes);
  auto plain = json_preflight(ledger_document, f.path, true);
  ASSERT_TRUE(plain);
  // Success with false: the preflight did not refuse, yet the file is still damaged. A caller must
  // not take a successful result alone as proof of a sound document.
  EXPECT_FALSE(*plain);
}

TEST(EngagementFolderIdentity, LocksAManagedFolderAndComparesItsClientExactly) {
  SidecarFolder managed(true);
  const fs::path document = managed.engagement;
  struct Case {
    const char* what;
    std::optional<EngagementIdentity> expected;
    std::optional<std::string> message;
  };
  const Case cases[] = {
      {"no identity asked", std::nullopt, std::nullopt},
      {"the same client", EngagementIdentity{"Acme", "2025-02-28"}, std::nullopt},
      {"the client in other case", EngagementIdentity{"ACME", "2025-02-28"}, std::string(different_engagement_message)},
      {"another year end", EngagementIdentity{"Acme", "2024-02-29"}, std::string(different_engagement_message)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The result lives for one row, so whatever it holds on the folder is given up before the next
    // row asks again.
    auto checked = check_engagement_folder_identity(engagement_document, document, c.expected);
    ASSERT_EQ(checked.has_value(), !c.message);
    if (c.message) {
      EXPECT_EQ(checked.error(), (ErrorRecord{"AUDIT_ENGAGEMENT_ENGAGEMENT_CHANGED", *c.message}));
    } else {
      // The inner value is present even in the row that asks for no identity: leaving out the
      // expected client skips the comparison, not the hold on the folder.
      EXPECT_TRUE(checked->has_value());
    }
  }
  // Outside a folder named "engagements" nothing is locked or read.
  SidecarFolder plain;
  // An empty identity would match no real client, so passing here shows that nothing was compared.
  auto unmanaged = check_engagement_folder_identity(engagement_document, plain.engagement, EngagementIdentity{});
  ASSERT_TRUE(unmanaged);
  EXPECT_FALSE(unmanaged->has_value());
  // An engagement.json over the stored-document limit (a sparse file) is
  // refused as too large to read.
  fs::resize_file(managed.folder / "engagement.json", (std::uintmax_t{1} << 30) + 1);
  // 1 << 30 is 1073741824, so the file of 1073741825 bytes is one byte over the limit. The refusal
  // comes although no identity is asked for, because a managed folder's file is read anyway.
  auto too_large = check_engagement_folder_identity(engagement_document, document, std::nullopt);
  ASSERT_FALSE(too_large);
  EXPECT_EQ(too_large.error(),
            (ErrorRecord{"AUDIT_ENGAGEMENT_READ_FAILED", "Cannot read 'engagement.json': larger than 1073741824 bytes"}));
  // In a managed folder a missing engagement.json stops the open.
  fs::remove(managed.folder / "engagement.json");
  // The ledger itself is good, so the refusal below can come only from the missing
  // engagement.json. Its code carries the ledger's prefix because the ledger is what was being
  // opened.
  write_text(managed.path, managed.a_bytes);
  auto opened = managed.open();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), (ErrorRecord{"AUDIT_LEDGER_ENGAGEMENT_CHANGED", std::string(engagement_unreadable_message)}));
}

// A child that holds a lock until told to go: `hold` runs in the child.
class LockHolder {
 public:
  // Forks a child and returns once the child has reported whether it got the lock. `ready` carries
  // that one byte to the parent; `go` carries no data, and closing its write end is the signal to
  // leave. Since `hold` runs after the fork, the lock belongs to the child's process and not to
  // the test's.
  template <class Hold>
  explicit LockHolder(Hold hold) {
    int ready[2];
    int go[2];
    if (::pipe(ready) != 0 || ::pipe(go) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go[1]);
      const bool held = hold();
      const char byte = held ? 'y' : 'n';
      // The child leaves through _exit, so it runs none of the exit handlers or static destructors
      // it inherited from the test process.
      if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
      // Blocks until the parent closes its end of `go`, when the read returns 0. That also happens
      // if the parent dies, so the child is not left behind holding the lock.
      char ignored = 0;
      (void)::read(go[0], &ignored, 1);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go[0]);
    go_ = go[1];
    char byte = 0;
    // A child that dies before writing gives end of file, a read of 0, which counts as not held.
    held_ = ::read(ready[0], &byte, 1) == 1 && byte == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() { release(); }
  [[nodiscard]] bool held() const { return held_; }
  void release() {
    // Makes a second call harmless: the destructor calls this again after an explicit release, and
    // the descriptor must not be closed twice.
    if (pid_ <= 0) return;
    ::close(go_);
    // The lock goes only when the child exits. Without this wait, an open right after release()
    // could still find it held.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool held_ = false;
};

TEST(DocumentLocks, AnotherProcessHoldingALockStopsOpenAndSaveAtOnceUntilItExits) {
  // A managed folder, because outside one no engagement lock is taken and the second row would
  // have nothing to collide with.
  SidecarFolder f(true);
  write_text(f.path, f.a_bytes);
  // What the child locks lives until the child exits.
  static std::optional<platform::FileLock> document_lock;
  // Static, because a local of the lambda would drop the lock as soon as `hold` returned. The fork
  // gives the child its own copy to fill; the parent's stays empty.
  static std::optional<papers::HeldLocks> engagement_locks;
  struct Case {
    const char* what;
    std::function<bool()> hold;  // in the child
    std::string open_code;
    std::string save_code;
  };
  const Case cases[] = {
      {"the document lock",
       [&] {
         auto lock = papers::acquire_document_lock(f.path, platform::LockMode::Exclusive);
         if (lock) document_lock.emplace(std::move(lock).value());
         return document_lock.has_value();
       },
       "AUDIT_LEDGER_STORAGE_LOCK_UNAVAILABLE", "AUDIT_LEDGER_STORAGE_LOCK_UNAVAILABLE"},
      {"the engagement lock",
       [&] {
         auto locks = papers::open_engagement_locks(f.folder);
         if (locks) engagement_locks.emplace(std::move(locks).value());
         return engagement_locks.has_value();
       },
       "AUDIT_LEDGER_ENGAGEMENT_CHANGED", "AUDIT_LEDGER_ENGAGEMENT_CHANGED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(f.open());  // recorded, so a save would go through
    LockHolder holder(c.hold);
    ASSERT_TRUE(holder.held());
    const std::string before = f.text("ledger.json");
    auto opened = f.open();
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), (ErrorRecord{c.open_code, std::string(papers::being_saved_message)}));
    auto saved = f.save(f.b);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error(), (ErrorRecord{c.save_code, std::string(papers::being_saved_message)}));
    EXPECT_EQ(f.text("ledger.json"), before);
    holder.release();
    ASSERT_TRUE(f.open());
    ASSERT_TRUE(f.save(f.b));
    // Puts a back, so the next row starts from the same document.
    ASSERT_TRUE(f.save(f.a));
  }
}

TEST(DocumentLocks, AHolderThatFailsPoisonsTheStorageLockForGood) {
  SidecarFolder f;
  write_text(f.path, f.a_bytes);
  // Runs in a process of its own, since the poisoned lock is a static that would refuse every
  // later test here. The exit codes tell the failures apart: 2 the first open failed, 3 the save
  // did not throw, 4 a later open was not refused as expected, 5 the document changed.
  EXPECT_EXIT(
      {
        testing::set_fault_hook([](std::string_view step) -> std::optional<std::string> {
          // Thrown rather than returned: a returned text would become an ordinary write error,
          // while an exception unwinds through the held storage lock and poisons it.
          if (step == "write") throw std::runtime_error("a failure inside the save");
          return std::nullopt;
        });
        if (!f.open()) std::exit(2);
        try {
          (void)f.save(f.b);
          std::exit(3);
        } catch (const std::runtime_error&) {
        }
        testing::set_fault_hook(nullptr);
        for (int i = 0; i < 2; ++i) {
          // Tried twice with the hook already removed, so the refusal comes from the lock itself
          // and a refused attempt does not clear it.
          auto opened = f.open();
          if (opened || opened.error() != ErrorRecord{"AUDIT_LEDGER_STORAGE_LOCK_UNAVAILABLE",
                                                      std::string(storage_busy_message)}) {
            std::exit(4);
          }
        }
        std::exit(f.text("ledger.json") == f.a_bytes ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

// A child saving the two versions in turn is killed at random moments; after
// each kill the document is one of them byte for byte, opens, and saves.
TEST(CrashSafety, AKilledSaverLeavesAWholeDocumentThatOpensAndSavesAgain) {
  SidecarFolder f;
  write_text(f.path, f.a_bytes);
  const std::set<std::string> versions = {f.a_bytes, f.b_bytes};
  // The fixed seed repeats the same pauses, of up to 15 ms, on each run; where in a save the kill
  // lands still depends on scheduling.
  std::mt19937 random(20250228);
  std::uniform_int_distribution<int> pause_us(0, 15000);
  int recovered = 0;
  for (int kill = 0; kill < 200; ++kill) {
    SCOPED_TRACE(kill);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      // The child must open first, because a save over a file that differs from its registry is
      // refused as a conflict.
      if (!f.open()) ::_exit(3);
      for (std::uint64_t i = 0;; ++i) {
        // The loop has no end of its own: the child leaves by the kill or through an exit code
        // that names the failed step.
        if (!f.save(i % 2 == 0 ? f.b : f.a)) ::_exit(4);
        // After the first save the kill may come: it lands among the later ones.
        if (i == 0 && ::write(ready[1], "r", 1) != 1) ::_exit(5);
      }
    }
    ::close(ready[1]);
    char byte = 0;
    // Waits for the child's first finished save; a child that failed earlier closes the pipe, and
    // the read gives 0 instead of 1.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(pause_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // An exit of the child's own accord means an open, save or write failed, and the round would
    // have tested no kill.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver stopped by itself with " << WEXITSTATUS(status);
    ASSERT_TRUE(versions.count(f.text("ledger.json"))) << "the document is neither version";
    if (f.has("ledger.json.bak")) {
      ASSERT_TRUE(versions.count(f.text("ledger.json.bak")));
    }
    auto opened = f.open();
    ASSERT_TRUE(opened) << opened.error().message;
    if (opened->recovered_from_backup) ++recovered;
    // Saves whichever version is not on disk, so the document changes each round. It also shows
    // that the killed process left no lock behind.
    auto saved = f.save(opened->document == f.a ? f.b : f.a);
    ASSERT_TRUE(saved) << saved.error().code << " " << saved.error().message;
  }
  // The atomic writer never leaves a damaged document behind, so nothing was
  // ever restored; and no temporary file of a killed writer outlives the next save.
  EXPECT_EQ(recovered, 0);
  for (const auto& entry : fs::directory_iterator(f.folder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "ledger.json" || name == "ledger.json.bak" || name == "ledger.json.lock") << name;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage
