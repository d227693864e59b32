// Saving a stored document: the conflict check, the backup of the prior
// valid bytes, damaged copies set aside, the stale temporary file, the stored
// form, and what survives a failure at each step.
#include "ledvik/sample_planning/storage/document_storage.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "storage/testing/sidecar_test_fixture.hpp"

namespace ledvik::sample_planning::storage {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::write_text;
using sample_planning::testing::SidecarFolder;

std::string digest_of(const std::string& bytes) { return *core::source_sha256_hex(bytes); }

struct HookScope {
  explicit HookScope(testing::FaultHook hook) { testing::set_fault_hook(std::move(hook)); }
  ~HookScope() { testing::set_fault_hook(nullptr); }
};

testing::FaultHook failing_at(std::string step) {
  return [step](std::string_view at) -> std::optional<std::string> {
    if (at == step) return std::string("injected failure");
    return std::nullopt;
  };
}

TEST(SaveConflict, FollowsTheTableRowByRow) {
  SidecarFolder f;
  struct Row {
    const char* what;
    bool file;
    const char* entry;  // "equal", "different" or "none"
    bool backup;
    bool conflict;
  };
  const Row rows[] = {
      {"present, equal entry", true, "equal", false, false},
      {"present, different entry", true, "different", false, true},
      {"present, no entry", true, "none", false, true},
      {"absent, an entry", false, "equal", false, true},
      {"absent, no entry, a backup", false, "none", true, true},
      {"absent, no entry, no backup", false, "none", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove(f.path);
    fs::remove(project_file_path(f.path, "bak"));
    if (row.file) write_text(f.path, f.a_bytes);
    if (row.backup) write_text(project_file_path(f.path, "bak"), f.a_bytes);
    OpenDocumentRegistry registry;
    if (std::string(row.entry) == "equal") registry[f.path] = digest_of(f.a_bytes);
    if (std::string(row.entry) == "different") registry[f.path] = digest_of(f.b_bytes);
    auto checked = check_save_conflict(ledger_document, registry, f.path);
    EXPECT_EQ(checked.has_value(), !row.conflict);
    if (!checked) {
      EXPECT_EQ(checked.error(), (ErrorRecord{"AUDIT_LEDGER_SAVE_CONFLICT", std::string(save_conflict_message)}));
    }
  }
}

// The changes a kept digest must never outlive, of the file at `path` that
// holds `first`: each makes the change and gives what the file holds after it.
using FileChange = std::pair<std::string, std::function<std::string()>>;
std::vector<FileChange> changes_of_the_file(const fs::path& path, const std::string& first, const std::string& second) {
  const fs::path beside = path.parent_path() / "replacement.json";
  return {
      {"replaced by a file of the same size",
       [=] {
         write_text(beside, second);
         fs::rename(beside, path);
         return second;
       }},
      {"rewritten in place with the same size and later times",
       [=] {
         const auto before = fs::last_write_time(path);
         {
           std::ofstream out(path, std::ios::binary | std::ios::in | std::ios::out);
           out << first;
         }
         fs::last_write_time(path, before + std::chrono::seconds(1));
         return first;
       }},
      {"grown in place",
       [=] {
         {
           std::ofstream out(path, std::ios::binary | std::ios::app);
           out << " ";
         }
         return first + " ";
       }},
  };
}

// While a save keeps the digests it took, a file changed since is hashed
// again: replaced by a file of the same size, rewritten in place with the
// same size and later times, or grown; the conflict check then sees it.
TEST(SaveConflict, AKeptDigestNeverOutlivesAChangeOfTheFile) {
  SidecarFolder f;
  const std::string first = "{\"n\":1}";
  const std::string second = "{\"n\":2}";
  const KeptFileDigestScope kept;
  write_text(f.path, first);
  OpenDocumentRegistry registry;
  registry[f.path] = digest_of(first);
  ASSERT_EQ(file_digest(ledger_document, f.path).value_or(""), digest_of(first));
  ASSERT_EQ(file_digest(ledger_document, f.path).value_or(""), digest_of(first));
  EXPECT_TRUE(check_save_conflict(ledger_document, registry, f.path));

  const std::vector<FileChange> changes = changes_of_the_file(f.path, first, second);
  std::string held = first;
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    const std::string now = change();
    EXPECT_EQ(file_digest(ledger_document, f.path).value_or(""), digest_of(now));
    registry[f.path] = digest_of(held);
    EXPECT_FALSE(check_save_conflict(ledger_document, registry, f.path));
    held = now;
  }
}

// Beyond every scope (one command after another), a file hashed whole or
// written by a save is not read again while it stays the same file; any change
// of it is read through: replaced, rewritten in place with later times, grown.
TEST(SaveConflict, LaterCommandsMeetAnUnchangedFileWithoutReadingIt) {
  SidecarFolder f;
  const std::string first = "{\"n\":1}";
  const std::string second = "{\"n\":2}";
  write_text(f.path, first);
  ASSERT_EQ(file_digest(ledger_document, f.path).value_or(""), digest_of(first));
  std::uint64_t reads = files_hashed_whole();
  ASSERT_EQ(file_digest(ledger_document, f.path).value_or(""), digest_of(first));
  ASSERT_EQ(digest_if_regular_file(f.path).value_or(""), digest_of(first));
  EXPECT_EQ(files_hashed_whole(), reads);

  const std::vector<FileChange> changes = changes_of_the_file(f.path, first, second);
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    const std::string now = change();
    reads = files_hashed_whole();
    EXPECT_EQ(file_digest(ledger_document, f.path).value_or(""), digest_of(now));
    EXPECT_EQ(files_hashed_whole(), reads + 1);
    EXPECT_EQ(file_digest(ledger_document, f.path).value_or(""), digest_of(now));
    EXPECT_EQ(files_hashed_whole(), reads + 1);
  }

  // A save's own file: the next save's conflict check takes the digest it wrote.
  OpenDocumentRegistry registry;
  fs::remove(f.path);
  ASSERT_TRUE(save_engagement_ledger(registry, f.path, f.a));
  reads = files_hashed_whole();
  EXPECT_TRUE(check_save_conflict(ledger_document, registry, f.path));
  EXPECT_EQ(files_hashed_whole(), reads);
  ASSERT_TRUE(save_engagement_ledger(registry, f.path, f.b));
  EXPECT_EQ(f.text("ledger.json"), f.b_bytes);
  EXPECT_EQ(f.text("ledger.json.bak"), f.a_bytes);
  EXPECT_EQ(files_hashed_whole(), reads);
}

TEST(SaveDocument, WritesANewDocumentThenBacksUpTheOldBytesExactly) {
  SidecarFolder f;
  OpenDocumentRegistry registry;
  auto first = save_engagement_ledger(registry, f.path, f.a);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_FALSE(first->prior_valid_backup_written);
  EXPECT_FALSE(first->corrupt_active_preserved_as);
  EXPECT_TRUE(first->trial_balance_handoff.empty());
  EXPECT_FALSE(f.has("ledger.json.bak"));
  EXPECT_EQ(f.text("ledger.json"), f.a_bytes);
  EXPECT_EQ(registry.at(f.path), digest_of(f.a_bytes));

  // The stored form: compact, keys in byte order, rows in the evidence store,
  // no final line break.
  const std::string stored = f.text("ledger.json");
  auto value = json::read_strict_json_value(stored);
  ASSERT_TRUE(value);
  EXPECT_EQ(*json::to_compact_text(*value), stored);
  // Objects read back in key order, so equality also shows the keys were sorted.
  EXPECT_EQ(stored.find('\n'), std::string::npos);
  EXPECT_NE(stored.find("\"evidenceStore\":{"), std::string::npos);

  // The second save finds the digest the first recorded.
  auto second = save_engagement_ledger(registry, f.path, f.b);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_TRUE(second->prior_valid_backup_written);
  EXPECT_EQ(f.text("ledger.json.bak"), f.a_bytes);
  EXPECT_EQ(f.text("ledger.json"), f.b_bytes);
}

// A saved ledger is left in the loader's slot under the digest of the bytes
// written: the next open of an unchanged file decodes nothing and gives what a
// decoding of those bytes gives; any other bytes at the path are decoded.
TEST(SaveDocument, LeavesTheSavedLedgerInTheLoadersSlotOnlyForTheBytesItWrote) {
  sample_planning::testing::ExampleLedger example;
  auto import = run_ledger_import(example.input);
  ASSERT_TRUE(import);
  engagement::EngagementLedger draft;
  draft.ledger_id = "ledger-bbbbbbbbbbbbbbbb";
  draft.engagement_id = "eng-1";
  draft.read_disclosure = {"Version C."};
  auto sealed = engagement::seal_engagement_ledger(draft, *import, "Ana", *records::parse_rfc3339("2025-03-01T09:30:00Z"));
  ASSERT_TRUE(sealed);

  struct Row {
    const char* what;
    bool sealed;            // saved through the sealed overload
    const char* afterwards;  // "" (left as written), "other" (another ledger's bytes), "spaced" (a byte added)
    bool from_slot;
  };
  const Row rows[] = {
      {"plain, unchanged", false, "", true},
      {"sealed, unchanged", true, "", true},
      {"plain, replaced by another ledger", false, "other", false},
      {"sealed, a byte added", true, "spaced", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SidecarFolder f;
    OpenDocumentRegistry registry;
    const engagement::EngagementLedger& saved_ledger = row.sealed ? sealed->get() : f.a;
    auto saved = row.sealed ? save_engagement_ledger(registry, f.path, *sealed)
                            : save_engagement_ledger(registry, f.path, f.a);
    ASSERT_TRUE(saved) << saved.error().message;
    const std::string written = f.text("ledger.json");
    std::string now_there = written;
    if (std::string(row.afterwards) == "other") now_there = f.b_bytes;
    if (std::string(row.afterwards) == "spaced") now_there = written + " ";
    if (now_there != written) write_text(f.path, now_there);

    const auto before = engagement::testing::engagement_ledger_decodes();
    auto loaded = engagement::load_engagement_ledger_file(f.path);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(engagement::testing::engagement_ledger_decodes(), before + (row.from_slot ? 0 : 1));
    EXPECT_EQ(loaded->bytes, now_there);
    // What a decoding of the bytes at the path gives (under another name, so
    // the slot cannot answer).
    write_text(f.folder / "decoded.json", now_there);
    auto decoded = engagement::load_engagement_ledger_file(f.folder / "decoded.json");
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(engagement::testing::engagement_ledger_decodes(), before + (row.from_slot ? 1 : 2));
    EXPECT_EQ(loaded->ledger, decoded->ledger);
    EXPECT_EQ(loaded->ledger, std::string(row.afterwards) == "other" ? f.b : saved_ledger);
  }
}

TEST(SaveDocument, SetsDamagedVersionsAsideUnderTheFirstFreeName) {
  SidecarFolder f;
  OpenDocumentRegistry registry;
  const char* expected[] = {"ledger.json.corrupt", "ledger.json.corrupt.1", "ledger.json.corrupt.2"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i]);
    // A document this process recorded that its reader now refuses.
    const std::string damaged = "{\"damaged\":" + std::to_string(i) + "}";
    write_text(f.path, damaged);
    registry[f.path] = digest_of(damaged);
    auto saved = save_engagement_ledger(registry, f.path, f.a);
    ASSERT_TRUE(saved) << saved.error().message;
    EXPECT_EQ(saved->corrupt_active_preserved_as, std::string(expected[i]));
    EXPECT_FALSE(saved->prior_valid_backup_written);
    EXPECT_EQ(f.text(expected[i]), damaged);
    EXPECT_EQ(f.text("ledger.json"), f.a_bytes);
  }
  EXPECT_FALSE(f.has("ledger.json.bak"));
}

TEST(SaveDocument, RemovesAStaleTemporaryFileAndRefusesAFolderOfThatName) {
  SidecarFolder f;
  write_text(f.folder / "ledger.tmp", "half a document");
  OpenDocumentRegistry registry;
  ASSERT_TRUE(save_engagement_ledger(registry, f.path, f.a));
  EXPECT_FALSE(f.has("ledger.tmp"));

  fs::create_directory(f.folder / "audit-engagement.tmp");
  auto refused = remove_stale_temp(engagement_document, f.engagement);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), (ErrorRecord{"AUDIT_ENGAGEMENT_TEMP_NOT_REGULAR_FILE",
                                          "'audit-engagement.tmp' is not a regular file."}));
  EXPECT_TRUE(fs::is_directory(f.folder / "audit-engagement.tmp"));

  // A name without an extension, and one whose only dot leads it.
  EXPECT_EQ(stale_temp_path("/a/ledger"), fs::path("/a/ledger.tmp"));
  EXPECT_EQ(stale_temp_path("/a/.ledger"), fs::path("/a/.ledger.tmp"));
  EXPECT_EQ(project_file_path("/a/", "bak"), fs::path("/a/sample-planner-project.json.bak"));
}

TEST(SaveDocument, AFailureAtEachStepLeavesWhatTheSaveSaysSurvives) {
  struct Case {
    const char* step;
    bool damaged;  // the document on disk is one the reader refuses
    ErrorRecord error;
    bool document_is_new;  // else it is as it was
    const char* backup;    // "old", "none"
  };
  const Case cases[] = {
      {"temp", false, {"AUDIT_LEDGER_TEMP_CLEANUP_FAILED", "Cannot remove the stale project temporary file: injected failure"},
       false, "none"},
      {"preserve", true, {"AUDIT_LEDGER_CORRUPT_PRESERVATION_FAILED", "Damaged project evidence could not be preserved: injected failure"},
       false, "none"},
      {"backup", false, {"AUDIT_LEDGER_BACKUP_WRITE_FAILED",
                         "The prior valid backup was not written: The engagement ledger could not be written safely: "
                         "injected failure"},
       false, "none"},
      {"write", false, {"AUDIT_LEDGER_ATOMIC_WRITE_FAILED", "The project could not be written safely: injected failure"},
       false, "old"},
      {"digest", false, {"AUDIT_LEDGER_READ_FAILED", "injected failure"}, true, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    SidecarFolder f;
    const std::string old = c.damaged ? std::string("{\"damaged\":true}") : f.a_bytes;
    write_text(f.path, old);
    write_text(f.folder / "ledger.tmp", "stale");
    OpenDocumentRegistry registry;
    registry[f.path] = digest_of(old);
    {
      HookScope hook(failing_at(c.step));
      auto saved = save_engagement_ledger(registry, f.path, f.b);
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), c.error);
    }
    EXPECT_EQ(f.text("ledger.json"), c.document_is_new ? f.b_bytes : old);
    if (std::string(c.backup) == "old") {
      EXPECT_EQ(f.text("ledger.json.bak"), old);
    } else {
      EXPECT_FALSE(f.has("ledger.json.bak"));
    }
    EXPECT_FALSE(f.has("ledger.json.corrupt"));
    // Nothing half-written is left beside the document.
    for (const auto& entry : fs::directory_iterator(f.folder)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "ledger.json" || name == "ledger.json.bak" || name == "ledger.tmp") << name;
    }
    // The registry keeps the old digest: a save after a failed digest step
    // reports a conflict, any other saves now.
    auto again = save_engagement_ledger(registry, f.path, f.b);
    EXPECT_EQ(again.has_value(), std::string(c.step) != "digest");
    if (!again) {
      EXPECT_EQ(again.error().code, "AUDIT_LEDGER_SAVE_CONFLICT");
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::storage
