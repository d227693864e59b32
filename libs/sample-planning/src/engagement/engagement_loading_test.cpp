#include "ledvik/sample_planning/engagement/engagement_loading.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engagement/engagement_fixture.hpp"
#include "engagement/framed_digest.hpp"
#include "engagement/remembered_lists.hpp"
#include "ledvik/sample_planning/engagement/proved_engagements.hpp"
#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "testing/step_measure.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::sound;

std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct Loading : ::testing::Test {
  testing::Folder folder;
  EngagementLoadCache cache;
  Engagement engagement = testing::engagement();

  Result<LoadedEngagement> load(const std::filesystem::path& path) {
    return load_engagement_document(path, sound, cache);
  }
  std::filesystem::path stored(std::string_view name = "audit-engagement.json") {
    return folder.write(name, testing::stored_text(engagement));
  }
};

TEST_F(Loading, AnUnchangedFileDecodesOnceAndAChangedOneAgain) {
  const std::filesystem::path path = stored();
  auto first = load(path);
  ASSERT_TRUE(first) << first.error();
  auto second = load(path);
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(cache.decodes(), 1u);
  EXPECT_EQ(second->engagement, first->engagement);
  EXPECT_EQ(second->bytes, first->bytes);
  EXPECT_EQ(first->engagement, engagement);

  folder.write("audit-engagement.json", replaced(first->bytes, "Acme (Pty) Ltd", "Acme (Pty) Ltc"));
  auto tampered = load(path);
  ASSERT_FALSE(tampered);
  EXPECT_EQ(tampered.error(),
            "ENGAGEMENT_FINGERPRINT_MISMATCH: This engagement no longer matches its fingerprint; it has been changed "
            "outside Ledvik.");
  EXPECT_EQ(cache.decodes(), 2u);

  // The failure left the entry as it was: the original bytes still hit it.
  folder.write("audit-engagement.json", first->bytes);
  ASSERT_TRUE(load(path));
  EXPECT_EQ(cache.decodes(), 2u);
}

// A document past the stored-document limit (sparse files, so nothing is on
// disk) is refused from its size before a byte is read or decoded: the
// loader's memory stays where it was.
TEST_F(Loading, ADocumentPastTheLimitIsRefusedBeforeItIsRead) {
  for (const std::uintmax_t size : {std::uintmax_t{1} << 30 | 1, std::uintmax_t{8} << 30}) {
    SCOPED_TRACE(size);
    const std::filesystem::path path = stored();
    std::filesystem::resize_file(path, size);
    // In a child process: its resident peak, and whether it decoded.
    const auto step = sample_planning::testing::measure([] {}, [&] {
      auto loaded = load(path);
      return (loaded ? std::string("loaded") : loaded.error()) + (cache.decodes() == 0 ? "" : " (decoded)");
    });
    EXPECT_STREQ(step.note, "Cannot read 'audit-engagement.json': larger than 1073741824 bytes");
    EXPECT_LT(step.peak_mib, 64.0);
  }
}

TEST_F(Loading, TwoPathsWithTheSameBytesDoNotShareTheEntry) {
  const std::filesystem::path a = stored("a.json");
  const std::filesystem::path b = stored("b.json");
  for (const auto& path : {a, b, a}) ASSERT_TRUE(load(path));
  EXPECT_EQ(cache.decodes(), 3u);
}

TEST_F(Loading, RefusesWhatIsNotARegularFileByName) {
  const std::filesystem::path target = stored();
  const std::filesystem::path link = folder.path() / "link.json";
  std::filesystem::create_symlink(target, link);
  const std::filesystem::path fifo = folder.path() / "pipe.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path() / "folder.json");
  const std::pair<std::filesystem::path, std::string> cases[] = {
      {folder.path() / "missing.json", "Cannot read 'missing.json': No such file or directory"},
      {link, "'link.json' cannot be accessed through a symbolic link."},
      {fifo, "'pipe.json' is not a regular file."},
      {folder.path() / "folder.json", "'folder.json' is not a regular file."},
  };
  for (const auto& [path, text] : cases) {
    SCOPED_TRACE(text);
    auto loaded = load(path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), text);
  }
  EXPECT_EQ(cache.decodes(), 0u);
}

TEST_F(Loading, ReportsTheStoreParserAndReaderFailures) {
  const std::string text = testing::stored_text(engagement);
  const std::string units_key = "\"" + std::string(64, 'd') + "\":";
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  const Case cases[] = {
      {"a stored list missing", replaced(text, units_key, "\"" + std::string(64, 'e') + "\":"),
       "AUDIT_STORED_EVIDENCE_MISSING: this file records population units under fingerprint " + std::string(64, 'd') +
           ", but the file's own evidence store does not hold it. The file is incomplete; open the most recent "
           "backup instead."},
      {"a key repeated deep inside", replaced(text, R"("entityName":)", R"("preparer":"X","entityName":)"),
       "AUDIT_ENGAGEMENT_DECODE_FAILED: Duplicate JSON object key is not supported"},
      {"not JSON", text.substr(0, text.size() - 1), "AUDIT_ENGAGEMENT_DECODE_FAILED: EOF while parsing an object"},
      {"a stored entry of the wrong kind", replaced(text, units_key + "[", units_key + "[5,"),
       "AUDIT_ENGAGEMENT_DECODE_FAILED: invalid type: integer `5`, expected struct PopulationUnit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = load(folder.write("audit-engagement.json", c.bytes));
    ASSERT_FALSE(loaded);
    EXPECT_THAT(loaded.error(), StartsWith(c.expected));
  }
}

TEST_F(Loading, AStringEvidenceStoreIsNoStore) {
  const std::string inline_text = testing::stored_text(engagement, false);
  auto with_inline_lists = load(folder.write("inline.json", replaced(inline_text, "{", R"({"evidenceStore":"x",)")));
  ASSERT_TRUE(with_inline_lists) << with_inline_lists.error();
  EXPECT_EQ(with_inline_lists->engagement, engagement);

  json::Value counts = *json::read_strict_json_value(testing::stored_text(engagement));
  counts.as_object()->insert_or_assign("evidenceStore", json::Value("x"));
  const std::string counts_only = *json::to_compact_text(counts);
  auto refused = load(folder.write("counts.json", counts_only));
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), StartsWith("AUDIT_ENGAGEMENT_DECODE_FAILED: missing field `rows` at line 1 column "));
}

TEST_F(Loading, EqualListsShareOneInstanceAndUnnamedStoreEntriesAreDropped) {
  const std::string text = testing::stored_text(engagement);
  const std::string extra = replaced(text, R"("evidenceStore":{)", R"("evidenceStore":{"unused":[1,2,3],)");
  auto loaded = load(folder.write("audit-engagement.json", extra));
  ASSERT_TRUE(loaded) << loaded.error();
  const project::AuditProject& p = *loaded->engagement.accounts.front().project;
  ASSERT_EQ(p.finalised_snapshots.size(), 2u);
  EXPECT_EQ(p.accepted_import->import.rows->size(), 3u);
  EXPECT_TRUE(p.accepted_import->import.rows.shares_with(p.finalised_snapshots[0].accepted_import.import.rows));
  EXPECT_TRUE(p.finalised_snapshots[0].accepted_import.import.rows.shares_with(
      p.finalised_snapshots[1].accepted_import.import.rows));
  EXPECT_TRUE(p.population->units.shares_with(p.finalised_snapshots[1].population.units));
}

// A save verifies what it writes and reads the file back: inside a proving
// scope the read-back that decodes to the very engagement verified is not
// verified again and holds the verified lists; a changed row, a decimal
// written with another scale, another validator or a closed scope is
// verified in full.
TEST_F(Loading, AVerifiedEngagementIsNotVerifiedAgainOnlyWhereItDecodesTheSame) {
  int validations = 0;
  const ProjectValidator counting = [&](const project::AuditProject&) {
    ++validations;
    return std::vector<ValidationIssue>{};
  };
  const std::string text = testing::stored_text(engagement);
  const std::filesystem::path path = folder.write("audit-engagement.json", text);
  const auto load_fresh = [&](const std::filesystem::path& at, const ProjectValidator& validate) {
    EngagementLoadCache fresh;
    return load_engagement_document(at, validate, fresh);
  };
  const std::string mismatch =
      "ENGAGEMENT_FINGERPRINT_MISMATCH: This engagement no longer matches its fingerprint; it has been changed "
      "outside Ledvik.";
  Engagement written = engagement;
  {
    const ProvedEngagementScope proving;
    ASSERT_TRUE(verify_engagement_proving(written, counting));
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(proved_engagement_count(), 1u);

    auto back = load_fresh(path, counting);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(validations, 1);
    EXPECT_EQ(back->engagement, engagement);
    const project::AuditProject& read = *back->engagement.accounts.front().project;
    const project::AuditProject& verified = *written.accounts.front().project;
    EXPECT_TRUE(read.accepted_import->import.rows.shares_with(verified.accepted_import->import.rows));
    EXPECT_TRUE(read.population->units.shares_with(verified.population->units));
    EXPECT_TRUE(read.finalised_snapshots[1].accepted_import.import.rows.shares_with(
        verified.finalised_snapshots[1].accepted_import.import.rows));

    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"café 1\"", "cafe 1\""}, {"\"100000.00\"", "\"100000.0\""}}) {
      SCOPED_TRACE(from);
      auto changed = load_fresh(folder.write("changed.json", replaced(text, from, to)), counting);
      ASSERT_FALSE(changed);
      EXPECT_EQ(changed.error(), mismatch);
    }

    int others = 0;
    const ProjectValidator another = [&](const project::AuditProject&) {
      ++others;
      return std::vector<ValidationIssue>{};
    };
    ASSERT_TRUE(load_fresh(path, another));
    EXPECT_EQ(others, 1);
  }
  EXPECT_EQ(proved_engagement_count(), 0u);
  ASSERT_TRUE(load_fresh(path, counting));
  EXPECT_EQ(validations, 2);
}

// An engagement this process sealed, sent back as it was (its very lists), is
// verified without its fingerprint computed again, inside a proving scope
// only; a copy with a list built anew, a member changed since the seal, or a
// fingerprint of its own is verified in full (and a changed one refused).
TEST_F(Loading, ASealedEngagementSentBackAsItWasIsNotFingerprintedAgain) {
  Engagement sealed = engagement;
  sealed.details.preparer = "Ben";
  ASSERT_TRUE(seal_engagement_fingerprint(sealed));
  const std::string mismatch = "ENGAGEMENT_FINGERPRINT_MISMATCH";
  struct Case {
    std::string what;
    std::function<void(Engagement&)> change;
    bool computed;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"the very engagement sealed", [](Engagement&) {}, false, ""},
      {"its rows an equal list built anew",
       [](Engagement& e) {
         AcceptedImport& accepted = *e.accounts.front().project->accepted_import;
         accepted.import.rows = SharedRows(std::vector<ImportedRow>(accepted.import.rows.get()));
       },
       true, ""},
      {"a member changed since the seal", [](Engagement& e) { e.details.preparer = "Ana"; }, true, mismatch},
      {"a fingerprint of its own", [](Engagement& e) { e.fingerprint = std::string(64, 'a'); }, true, mismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Engagement sent = sealed;
    c.change(sent);
    const ProvedEngagementScope proving;
    const std::uint64_t before = engagement_fingerprints_computed();
    auto verified = verify_engagement_proving(sent, sound);
    EXPECT_EQ(engagement_fingerprints_computed(), before + (c.computed ? 1 : 0));
    EXPECT_EQ(verified ? std::string() : verified.error().code, c.refusal);
  }
  Engagement outside = sealed;
  const std::uint64_t before = engagement_fingerprints_computed();
  EXPECT_TRUE(verify_engagement_proving(outside, sound));
  EXPECT_EQ(engagement_fingerprints_computed(), before + 1);
}

// A sealed engagement is remembered only while some work holds its lists. A
// finalised project holds its rows again in its snapshot: both references are
// the memory's own, so once nothing else holds the rows the next seal lets
// the engagement go (and with it the rows), while one whose lists work still
// holds is kept.
TEST_F(Loading, ASealedEngagementIsLetGoOnceOnlyMemoriesHoldItsLists) {
  for (const bool work_holds : {true, false}) {
    SCOPED_TRACE(work_holds ? "work holds the lists" : "only memories hold the lists");
    std::optional<Engagement> sealed = testing::engagement(4, 2, 1);
    project::AuditProject& p = *sealed->accounts.front().project;
    p.finalised_snapshots.front().accepted_import.import.rows = p.accepted_import->import.rows;
    ASSERT_TRUE(seal_engagement_fingerprint(*sealed));
    // The test looks at the rows through a remembered reference of its own.
    const RememberedList watching{RememberedEvidence(p.accepted_import->import.rows)};
    const auto& rows = std::get<SharedRows>(watching.get());
    const long remembered = remembered_references(rows.handle());
    EXPECT_GE(remembered, 3);  // the watch and the project's and snapshot's slots of the sealed form
    if (!work_holds) sealed.reset();
    Engagement next;  // no project: nothing of its own remembered
    next.engagement_id = "E2";
    next.details = testing::details();
    ASSERT_TRUE(seal_engagement_fingerprint(next));
    (void)framing::kept_list_length(records::SharedKey{});  // the kept lengths look too
    EXPECT_EQ(remembered_references(rows.handle()), work_holds ? remembered : 1);
    EXPECT_EQ(rows.holders(), work_holds ? remembered + 2 : 1);  // and the engagement's two slots
  }
}

TEST_F(Loading, AMarkerWrittenWithEscapesIsRefusedAsThePlainMarkerIs) {
  // A marker in a stored row, plain and with one of its letters escaped: the
  // file's bytes then never show the marker, and the load must still refuse
  // it as it refuses the plain one.
  const std::string text = testing::stored_text(engagement);
  const std::string row_start = R"({"classification":)";
  ASSERT_NE(text.find(row_start), std::string::npos);
  struct Case {
    const char* name;
    std::string plain;
    std::string escaped;
    std::string refusal;
  };
  const Case cases[] = {
      {"a legacy key", R"("legacyAlignmentPopulation":{},)", R"("l\u0065gacyAlignmentPopulation":{},)",
       "Legacy evidence occurs outside a supported complete import."},
      {"a signed key", R"("signedSourcePopulation":{},)", R"("s\u0069gnedSourcePopulation":{},)",
       std::string(core::signed_artifacts_message)},
      {"a signed schema", R"("schema":"ledvik-gl-signed-amount-basis-1",)",
       R"("schema":"ledvik-gl-s\u0069gned-amount-basis-1",)",
       std::string(core::signed_artifacts_message)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngagementLoadCache plain_cache;
    EngagementLoadCache escaped_cache;
    auto plain = load_engagement_document(
        folder.write("plain.json", replaced(text, row_start, "{" + c.plain + row_start.substr(1))), sound, plain_cache);
    auto escaped = load_engagement_document(
        folder.write("escaped.json", replaced(text, row_start, "{" + c.escaped + row_start.substr(1))), sound,
        escaped_cache);
    ASSERT_FALSE(plain);
    ASSERT_FALSE(escaped);
    EXPECT_EQ(plain.error(), c.refusal);
    EXPECT_EQ(escaped.error(), c.refusal);
  }
}

// The load reads a stored document with a store in one pass, each list
// straight from its text; whatever that pass cannot take is read again the
// full way. Either way the answer is the one the full reading gives.
TEST_F(Loading, TheOnePassReadingAnswersAsTheFullReadingDoes) {
  const std::string text = testing::stored_text(engagement);
  const std::string store_open = R"("evidenceStore":{)";
  const std::string units_key = "\"" + std::string(64, 'd') + "\":";
  const std::string row_start = R"({"classification":)";
  // The store moved before every other member.
  json::Value value = *json::read_strict_json_value(text);
  const std::string store = *json::to_compact_text(value.as_object()->at("evidenceStore"));
  value.as_object()->erase("evidenceStore");
  const std::string store_first = "{" + store_open.substr(0, store_open.size() - 1) + store + "," +
                                  json::to_compact_text(value)->substr(1);
  struct Case {
    const char* name;
    std::string bytes;
    std::string refusal;  // empty: loads as the engagement
  };
  const Case cases[] = {
      {"as written", text, ""},
      {"spaced", replaced(text, store_open, "\"evidenceStore\" :\n { ") + "\n", ""},
      {"the store first", store_first, ""},
      {"a stored list nothing names", replaced(text, store_open, store_open + R"("unused":[1,2],)"), ""},
      {"a stored row naming a legacy ledger floor",
       replaced(text, row_start, R"({"accepted":{"import":{}},"schemaVersion":3,"classification":)"),
       "Legacy ledger evidence and reader floor must be retained together."},
      {"a stored row naming a legacy project floor",
       replaced(text, row_start, R"({"acceptedImport":{},"schemaVersion":10,"classification":)"),
       "Legacy project evidence and reader floor must be retained together."},
      {"a fingerprint repeated in the store", replaced(text, store_open, store_open + units_key + "[],"),
       "AUDIT_ENGAGEMENT_DECODE_FAILED: Duplicate JSON object key is not supported"},
      {"a member repeated in a stored row", replaced(text, row_start, R"({"issues":[],"classification":)"),
       "AUDIT_ENGAGEMENT_DECODE_FAILED: Duplicate JSON object key is not supported"},
      {"a member repeated at the top", replaced(text, "{", R"({"fingerprint":"",)"),
       "AUDIT_ENGAGEMENT_DECODE_FAILED: Duplicate JSON object key is not supported"},
      {"text after the document", text + " x", "AUDIT_ENGAGEMENT_DECODE_FAILED: trailing characters"},
      {"a stored row changed", replaced(text, R"("sheetName":"General Ledger")", R"("sheetName":"General Ledgex")"),
       "ENGAGEMENT_FINGERPRINT_MISMATCH: This engagement no longer matches its fingerprint; it has been changed "
       "outside Ledvik."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngagementLoadCache fresh;
    auto loaded = load_engagement_document(folder.write("audit-engagement.json", c.bytes), sound, fresh);
    if (c.refusal.empty()) {
      ASSERT_TRUE(loaded) << loaded.error();
      EXPECT_EQ(loaded->engagement, engagement);
      EXPECT_EQ(loaded->bytes, c.bytes);
      const project::AuditProject& p = *loaded->engagement.accounts.front().project;
      EXPECT_TRUE(p.accepted_import->import.rows.shares_with(p.finalised_snapshots[1].accepted_import.import.rows));
    } else {
      ASSERT_FALSE(loaded);
      EXPECT_THAT(loaded.error(), StartsWith(c.refusal));
    }
  }
}

TEST(EngagementDecoding, TheInlineFormDecodesToTheSameSharedEngagement) {
  const Engagement engagement = testing::engagement();
  auto decoded = decode_engagement_document(testing::stored_text(engagement, false), sound);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, engagement);
  const project::AuditProject& p = *decoded->accounts.front().project;
  EXPECT_TRUE(p.accepted_import->import.rows.shares_with(p.finalised_snapshots[1].accepted_import.import.rows));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
