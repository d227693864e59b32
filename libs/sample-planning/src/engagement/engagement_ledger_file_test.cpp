// Loading a sidecar from disk: the path refusals, the read, the one-slot
// cache keyed by path and digest, and the decoding of the stored form.
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engagement/testing/sealed_ledger.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/project/active_ledger_value.hpp"
#include "ledvik/sample_planning/records/ledger/engagement_ledger_writer.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::TempFolder;
using platform::testing::write_text;

// The sidecar as the storage writes it: compact, its rows in the evidence store.
std::string stored_form(const EngagementLedger& ledger, const fs::path& scratch) {
  auto text = write_engagement_ledger_json(ledger);
  EXPECT_TRUE(text);
  EXPECT_TRUE(write_engagement_ledger_body_json(scratch, *text));
  return read_text(scratch);
}

TEST(EngagementLedgerFile, AnUnchangedFileIsDecodedOnceAndAChangedOneAgain) {
  TempFolder folder;
  const EngagementLedger ledger = sample_planning::testing::sealed_example_ledger();
  const fs::path path = folder / "ledger.json";
  const std::string bytes = stored_form(ledger, path);
  ASSERT_NE(bytes.find("\"evidenceStore\""), std::string::npos);

  const auto before = testing::engagement_ledger_decodes();
  auto first = load_engagement_ledger_file(path);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->ledger, ledger);
  EXPECT_EQ(first->bytes, bytes);
  // The same file through a "." component and a doubled separator is the
  // same path: answered from the cache, with the bytes of this read.
  auto second = load_engagement_ledger_file(folder.path() / "." / "" / "ledger.json");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(second->ledger, ledger);
  EXPECT_EQ(second->bytes, bytes);
  EXPECT_EQ(testing::engagement_ledger_decodes(), before + 1);
  // The cached copy shares its rows rather than copying every one.
  EXPECT_TRUE(second->ledger.accepted.import.rows.shares_with(first->ledger.accepted.import.rows));

  // The bytes handed back are those of each read: a second file's bytes
  // under the same path decode again (here: indented, same document).
  const std::string spaced = bytes + "\n";
  write_text(path, spaced);
  auto third = load_engagement_ledger_file(path);
  ASSERT_TRUE(third) << third.error();
  EXPECT_EQ(third->ledger, ledger);
  EXPECT_EQ(third->bytes, spaced);
  EXPECT_EQ(testing::engagement_ledger_decodes(), before + 2);
  write_text(path, bytes);
  ASSERT_TRUE(load_engagement_ledger_file(path));
  EXPECT_EQ(testing::engagement_ledger_decodes(), before + 3);

  // The same bytes under another name are decoded again.
  write_text(folder / "copy.json", bytes);
  ASSERT_TRUE(load_engagement_ledger_file(folder / "copy.json"));
  EXPECT_EQ(testing::engagement_ledger_decodes(), before + 4);

  // One changed byte inside the sealed content: decoded again and refused.
  std::string changed = bytes;
  changed.replace(changed.find("sheet GL."), 9, "sheet GL!");
  write_text(path, changed);
  auto refused = load_engagement_ledger_file(path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "AUDIT_LEDGER_FINGERPRINT_MISMATCH: This engagement ledger no longer matches its fingerprint; it has "
            "been changed outside Ledvik.");
  EXPECT_EQ(testing::engagement_ledger_decodes(), before + 5);

  // The failure left the slot as it was: copy.json is still answered from it,
  // and so it is after a refusal that never reaches the decoder.
  ASSERT_TRUE(load_engagement_ledger_file(folder / "copy.json"));
  EXPECT_EQ(testing::engagement_ledger_decodes(), before + 5);
  ASSERT_FALSE(load_engagement_ledger_file(folder / "missing.json"));
  auto still = load_engagement_ledger_file(folder / "copy.json");
  ASSERT_TRUE(still) << still.error();
  EXPECT_EQ(still->ledger, ledger);
  EXPECT_EQ(testing::engagement_ledger_decodes(), before + 5);
}

TEST(EngagementLedgerFile, RefusesWithOneMessageAndNoCodeOfItsOwn) {
  TempFolder folder;
  const EngagementLedger ledger = sample_planning::testing::sealed_example_ledger();
  const std::string bytes = stored_form(ledger, folder / "good.json");
  fs::create_directory(folder / "folder.json");
  fs::create_symlink(folder / "good.json", folder / "link.json");
  // The store emptied: the document still refers to its rows by fingerprint.
  json::Value value = *json::read_strict_json_value(bytes);
  std::string fingerprint = ledger.accepted.full_import_fingerprint;
  value.as_object()->insert_or_assign("evidenceStore", json::Value(json::Object{}));
  write_text(folder / "incomplete.json", *json::to_compact_text(value));
  write_text(folder / "broken.json", "{\"schemaVersion\":");
  // A FIFO with no writer: refused at once, never opened for a read that waits.
  ASSERT_EQ(::mkfifo((folder / "pipe.json").c_str(), 0600), 0);
  // Past the 1 GiB limit (sparse, so nothing is written): refused before reading.
  write_text(folder / "huge.json", "{");
  fs::resize_file(folder / "huge.json", (std::uintmax_t{1} << 30) + 1);

  struct Case {
    const char* name;
    std::string message;  // the whole message, or its start with `prefix_only`
    bool prefix_only = false;
  };
  const Case cases[] = {
      {"folder.json", "'folder.json' is not a regular file."},
      {"link.json", "'link.json' cannot be accessed through a symbolic link."},
      {"pipe.json", "'pipe.json' is not a regular file."},
      {"huge.json", "Cannot read 'huge.json': the file is larger than 1 GiB"},
      {"missing.json", "Cannot read 'missing.json': No such file or directory"},
      {"broken.json", "AUDIT_LEDGER_DECODE_FAILED: ", true},
      {"incomplete.json", "AUDIT_STORED_EVIDENCE_MISSING: this file records imported rows under fingerprint " +
                              fingerprint + ", but the file's own evidence store does not hold it. The file is "
                              "incomplete; open the most recent backup instead."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = load_engagement_ledger_file(folder / c.name);
    ASSERT_FALSE(loaded);
    if (c.prefix_only) {
      EXPECT_EQ(loaded.error().substr(0, c.message.size()), c.message);
      EXPECT_GT(loaded.error().size(), c.message.size());
    } else {
      EXPECT_EQ(loaded.error(), c.message);
    }
  }
}

// A sidecar with a store is read in one pass, its rows straight from their
// text; whatever that pass cannot take is read again the full way. Either way
// the answer is the one the full reading gives.
TEST(EngagementLedgerFile, TheOnePassReadingAnswersAsTheFullReadingDoes) {
  TempFolder folder;
  const EngagementLedger ledger = sample_planning::testing::sealed_example_ledger();
  const std::string bytes = stored_form(ledger, folder / "scratch.json");
  const std::string store_open = R"("evidenceStore":{)";
  const std::string row_start = R"({"classification":)";
  const std::size_t store_at = bytes.find(store_open);
  ASSERT_NE(store_at, std::string::npos);
  const auto in_store = [&](std::string_view from, std::string_view to) {
    std::string text = bytes;
    const std::size_t at = text.find(from, store_at);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  json::Value value = *json::read_strict_json_value(bytes);
  const std::string store = *json::to_compact_text(value.as_object()->at("evidenceStore"));
  value.as_object()->erase("evidenceStore");
  const std::string store_first = "{\"evidenceStore\":" + store + "," + json::to_compact_text(value)->substr(1);
  std::string changed_row = bytes;
  const std::size_t row_number = changed_row.find("\"originalRowNumber\":", store_at);
  ASSERT_NE(row_number, std::string::npos);
  char& digit = changed_row[row_number + std::string_view("\"originalRowNumber\":").size()];
  digit = digit == '9' ? '8' : static_cast<char>(digit + 1);

  struct Case {
    const char* name;
    std::string bytes;
    std::string refusal;  // empty: loads as the ledger; else the message's start
    bool one_pass = false;  // loads through the one pass alone
  };
  const Case cases[] = {
      {"as written", bytes, "", true},
      {"spaced", in_store(store_open, "\"evidenceStore\" :\n { ") + "\n", "", true},
      {"the store first", store_first, "", true},
      {"a stored list nothing names", in_store(store_open, store_open + R"("unused":[],)"), "", true},
      // Not rows: the one pass gives up, the full reading drops what nothing names.
      {"a stored list nothing names that is no list of rows", in_store(store_open, store_open + R"("unused":[1],)"),
       ""},
      {"a stored row naming a legacy ledger floor",
       in_store(row_start, R"({"accepted":{"import":{}},"schemaVersion":3,"classification":)"),
       "Legacy ledger evidence and reader floor must be retained together."},
      {"a member repeated in a stored row", in_store(row_start, R"({"issues":[],"classification":)"),
       "AUDIT_LEDGER_DECODE_FAILED: Duplicate JSON object key is not supported"},
      {"text after the document", bytes + " x", "AUDIT_LEDGER_DECODE_FAILED: trailing characters"},
      {"a stored row changed", changed_row,
       "AUDIT_LEDGER_FINGERPRINT_MISMATCH: This engagement ledger no longer matches its fingerprint; it has been "
       "changed outside Ledvik."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder / (std::string(c.name) + ".json");
    write_text(path, c.bytes);
    auto loaded = load_engagement_ledger_file(path);
    auto quick = read_engagement_ledger_quickly(path);
    if (c.refusal.empty()) {
      ASSERT_TRUE(loaded) << loaded.error();
      EXPECT_EQ(loaded->ledger, ledger);
      EXPECT_EQ(loaded->bytes, c.bytes);
      ASSERT_EQ(quick.has_value(), c.one_pass);
      if (c.one_pass) {
        EXPECT_EQ(quick->first, ledger);
        EXPECT_EQ(quick->second, *core::source_sha256_hex(c.bytes));
      }
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.error().substr(0, c.refusal.size()), c.refusal) << loaded.error();
      EXPECT_FALSE(quick);
    }
  }
}

TEST(EngagementLedgerFile, LoadsOnSeveralThreadsEachGetTheirOwnFile) {
  TempFolder folder;
  const EngagementLedger ledger = sample_planning::testing::sealed_example_ledger();
  EngagementLedger other = ledger;
  other.ledger_id = "ledger-other";
  other.fingerprint = *engagement_ledger_fingerprint(other);
  const fs::path paths[] = {folder / "one.json", folder / "two.json"};
  stored_form(ledger, paths[0]);
  stored_form(other, paths[1]);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const int which = (t + i) % 2;
        auto loaded = load_engagement_ledger_file(paths[which]);
        if (!loaded || loaded->ledger != (which == 0 ? ledger : other)) wrong.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(ActiveLedgerFromValue, DecodesAStoredValueAndReloadsAValueWithoutStore) {
  TempFolder folder;
  const EngagementLedger ledger = sample_planning::testing::sealed_example_ledger();
  const fs::path path = folder / "ledger.json";
  const std::string bytes = stored_form(ledger, path);

  auto from_value = project::load_active_ledger_from_value(*json::read_strict_json_value(bytes), path);
  ASSERT_TRUE(from_value) << from_value.error().message;
  EXPECT_EQ(*from_value, ledger);

  // Without a store the value is dropped and the file is loaded: here the
  // file is damaged, so the loader's failure tells the two paths apart.
  write_text(path, "[");
  auto inline_value = *json::read_strict_json_value(*records::to_compact_text(ledger));
  auto reloaded = project::load_active_ledger_from_value(std::move(inline_value), path);
  ASSERT_FALSE(reloaded);
  EXPECT_EQ(reloaded.error().code, "AUDIT_LEDGER_DECODE_FAILED");
  EXPECT_EQ(reloaded.error().message.substr(0, 28), "AUDIT_LEDGER_DECODE_FAILED: ");

  // A changed disclosure in a stored value: the seal's issue, in the loader's words.
  json::Value changed = *json::read_strict_json_value(bytes);
  (*changed.as_object())["readDisclosure"] = json::Value(json::Array{json::Value(std::string("other"))});
  auto refused = project::load_active_ledger_from_value(std::move(changed), path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_LEDGER_FINGERPRINT_MISMATCH");
  EXPECT_EQ(refused.error().message,
            "AUDIT_LEDGER_FINGERPRINT_MISMATCH: This engagement ledger no longer matches its fingerprint; it has "
            "been changed outside Ledvik.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
