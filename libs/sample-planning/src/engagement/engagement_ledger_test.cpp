// The engagement-ledger sidecar: its framed, streamed fingerprint, the check
// that guards it and the writer that refuses anything the check refuses.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = records;

// Builds the ledger the tests below start from: the example import is run, accepted and wrapped,
// and the fingerprint is worked out last. A failed import or acceptance is recorded by EXPECT_TRUE
// and an empty record stands in, so that no failed result is dereferenced.
EngagementLedger sealed_ledger() {
  sample_planning::testing::ExampleLedger example;
  auto import = run_ledger_import(example.input);
  EXPECT_TRUE(import);
  // The time carries microseconds ending in zeros, and the writer test expects exactly
  // "00.001500Z" back in the text.
  auto accepted = accept_import_record(import ? *import : ImportResult{}, "auditor@firm",
                                       *r::parse_rfc3339("2024-03-01T10:15:00.001500Z"));
  EXPECT_TRUE(accepted);
  EngagementLedger ledger;
  // "ledger-" and sixteen letters make 23 bytes, the 0x17 that the framing test expects before the
  // id; a longer or shorter id must change that byte too.
  ledger.ledger_id = "ledger-" + std::string(16, 'a');
  // The quotes inside the id have to be escaped in JSON, so the hashed and written texts both go
  // through escaping.
  ledger.engagement_id = "eng-\"1\"";
  ledger.read_disclosure = {"Rows were read from sheet GL.", "Amounts use the debit/credit columns."};
  ledger.accepted = accepted ? *accepted : AcceptedImport{};
  // Must stay the last assignment: the hash takes in the members set above, and changing one of
  // them afterwards breaks the seal.
  ledger.fingerprint = *engagement_ledger_fingerprint(ledger);
  return ledger;
}

// Rebuilds the hashed input by hand. It is three parts, the domain, the ledger id and the ledger's
// text, each behind its length as eight big-endian bytes, so that bytes cannot shift from one part
// to the next and still hash alike.
TEST(EngagementLedgerFingerprint, FramesDomainIdAndUnsealedTextAndStreamsWhatItHashes) {
  const EngagementLedger ledger = sealed_ledger();
  auto input = engagement_ledger_fingerprint_input(ledger);
  ASSERT_TRUE(input) << input.error().message;
  // 0x26 is 38, the length of the domain text. The explicit count of 8 is needed because a string
  // built from the literal alone would end at its first zero byte.
  const std::string domain = std::string("\0\0\0\0\0\0\0\x26", 8) + "audit-engagement-ledger-fingerprint-v1";
  ASSERT_EQ(input->substr(0, domain.size()), domain);
  const std::string id = std::string("\0\0\0\0\0\0\0\x17", 8) + ledger.ledger_id;
  ASSERT_EQ(input->substr(domain.size(), id.size()), id);

  // The third part is the compact text with the fingerprint emptied.
  EngagementLedger unsealed = ledger;
  unsealed.fingerprint.clear();
  const std::string text = *r::to_compact_text(unsealed);
  // The 17 characters are the emptied fingerprint member and the closing brace, which also shows
  // that the fingerprint is the last member of the text.
  EXPECT_EQ(text.substr(text.size() - 17), R"("fingerprint":""})");
  std::string frame(8, '\0');
  // The lowest byte goes to the end of the frame: a text of 300 bytes, 0x012c, gives frame[7] =
  // 0x2c and frame[6] = 0x01, with zeros before them.
  for (int i = 0; i < 8; ++i) frame[7 - i] = static_cast<char>((text.size() >> (8 * i)) & 0xff);
  EXPECT_EQ(input->substr(domain.size() + id.size()), frame + text);

  // Hashing the assembled input in one go must give what the ledger's own fingerprint function
  // gives, so the two cannot drift apart.
  EXPECT_EQ(*engagement_ledger_fingerprint(ledger), *core::source_sha256_hex(*input));
  EXPECT_EQ(ledger.fingerprint.size(), 64U);
  // The stored fingerprint takes no part in it.
  EngagementLedger other = ledger;
  other.fingerprint = "0";
  EXPECT_EQ(*engagement_ledger_fingerprint(other), ledger.fingerprint);
}

// Each case breaks one thing in a sound ledger and expects the same issue from the check and from
// both JSON writers.
TEST(EngagementLedgerFingerprint, TheCheckRefusesEachBrokenSealWithItsIssue) {
  struct Case {
    const char* what;
    std::function<void(EngagementLedger&)> change;
    ProjectError issue;
  };
  const std::string mismatch =
      "This engagement ledger no longer matches its fingerprint; it has been changed outside Ledvik.";
  // The schema case is not resealed, so its text no longer hashes to the stored fingerprint
  // either; that it reports the schema issue shows the version being checked before the
  // fingerprints are compared.
  const Case cases[] = {
      {"one character of the engagement id", [](EngagementLedger& l) { l.engagement_id[0] = 'E'; },
       {"AUDIT_LEDGER_FINGERPRINT_MISMATCH", mismatch, "fingerprint"}},
      {"a disclosure sentence", [](EngagementLedger& l) { l.read_disclosure[1] += " "; },
       {"AUDIT_LEDGER_FINGERPRINT_MISMATCH", mismatch, "fingerprint"}},
      {"the stored fingerprint", [](EngagementLedger& l) { l.fingerprint[0] = l.fingerprint[0] == 'a' ? 'b' : 'a'; },
       {"AUDIT_LEDGER_FINGERPRINT_MISMATCH", mismatch, "fingerprint"}},
      {"schema 2 without a signed population", [](EngagementLedger& l) { l.schema_version = 2; },
       {"AUDIT_LEDGER_SCHEMA_UNSUPPORTED", "Engagement ledger schema version 2 is unsupported; expected 1.",
        "schemaVersion"}},
      {"another fingerprint version", [](EngagementLedger& l) { l.fingerprint_version = "v0"; },
       {"AUDIT_LEDGER_FINGERPRINT_VERSION_UNSUPPORTED",
        "Engagement ledger fingerprint version 'v0' is unsupported; expected "
        "'audit-engagement-ledger-fingerprint-v1'.",
        "fingerprintVersion"}},
      // Resealed, so that only the accepted import's own check can refuse.
      {"a blank acceptor",
       [](EngagementLedger& l) {
         // One space rather than an empty text: the actor must be nonblank, not merely present.
         l.accepted.accepted_by = " ";
         l.fingerprint = *engagement_ledger_fingerprint(l);
       },
       {"AUDIT_REQUIRED_VALUE_MISSING", "A nonblank accepted import actor is required.", std::nullopt}},
      {"an older accepted import",
       [](EngagementLedger& l) {
         l.accepted.accepted_import_version = "audit-accepted-import-v1";
         l.fingerprint = *engagement_ledger_fingerprint(l);
       },
       {"AUDIT_IMPORT_ARCHIVE_VERSION_UNSUPPORTED",
        "Accepted import version 'audit-accepted-import-v1' is unsupported; expected 'audit-accepted-import-v2'.",
        "acceptedImport.acceptedImportVersion"}},
      {"an import that no longer matches its full-import fingerprint",
       [](EngagementLedger& l) {
         // The value has the length and the digits of a real SHA-256 text, so the refusal comes
         // from comparing it with the evidence and not from its form.
         l.accepted.full_import_fingerprint = std::string(64, 'c');
         l.fingerprint = *engagement_ledger_fingerprint(l);
       },
       {"AUDIT_IMPORT_FINGERPRINT_MISMATCH", "The accepted full-import evidence no longer matches its fingerprint.",
        "acceptedImport.fullImportFingerprint"}},
  };
  const EngagementLedger sound = sealed_ledger();
  // The unchanged ledger has to pass first; otherwise the refusals below would say nothing about
  // the changes made.
  ASSERT_TRUE(verify_engagement_ledger_fingerprint(sound));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one case's change from reaching the next.
    EngagementLedger changed = sound;
    c.change(changed);
    auto checked = verify_engagement_ledger_fingerprint(changed);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), c.issue);
    // The writers report one code of their own and put the issue's code in front of its message,
    // as in "AUDIT_REQUIRED_VALUE_MISSING: A nonblank accepted import actor is required."; the
    // issue's path is not passed on.
    const DocumentWriteError refused{"AUDIT_LEDGER_VALIDATION_FAILED", c.issue.code + ": " + c.issue.message};
    auto written = write_engagement_ledger_json(changed);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), refused);
    auto stored = write_engagement_ledger_stored_json(changed);
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error(), refused);
  }
}

// The populations are added one after the other to the same ledger, so version 3 is shown here for
// an import that carries both.
TEST(EngagementLedgerFingerprint, TheSchemaVersionFollowsThePopulationsTheImportCarries) {
  EngagementLedger ledger = sealed_ledger();
  EXPECT_EQ(expected_ledger_schema_version(ledger.accepted), 1U);
  ledger.accepted.import.signed_source_population.emplace();
  EXPECT_EQ(expected_ledger_schema_version(ledger.accepted), 2U);
  ledger.accepted.import.legacy_alignment_population.emplace();
  EXPECT_EQ(expected_ledger_schema_version(ledger.accepted), 3U);
  // Version 1 was right for the ledger as sealed; with the populations added the check expects 3,
  // and says so although the fingerprint is out of date as well.
  ledger.schema_version = 1;
  EXPECT_EQ(verify_engagement_ledger_fingerprint(ledger).error().message,
            "Engagement ledger schema version 1 is unsupported; expected 3.");
}

TEST(EngagementLedgerWriter, WritesTheCheckedSidecarIndentedAndItReadsBackSealed) {
  EngagementLedger ledger = sealed_ledger();
  ledger.read_disclosure.clear();
  // The disclosure is part of the hashed text, so emptying it calls for a new fingerprint; with
  // the old one the writer would refuse the ledger.
  ledger.fingerprint = *engagement_ledger_fingerprint(ledger);
  auto bytes = write_engagement_ledger_json(ledger);
  ASSERT_TRUE(bytes) << bytes.error().message;
  // rfind with position 0 can match only at the very start, so this fixes the first members, their
  // order and the two-space indent.
  EXPECT_EQ(bytes->rfind("{\n  \"schemaVersion\": 1,\n  \"ledgerId\": \"ledger-aaaaaaaaaaaaaaaa\",\n", 0), 0U);
  EXPECT_NE(bytes->find("\n  \"readDisclosure\": [],\n"), std::string::npos);
  EXPECT_NE(bytes->find("\n    \"acceptedAt\": \"2024-03-01T10:15:00.001500Z\",\n"), std::string::npos);
  // The text ends at the closing brace, with no newline after it.
  EXPECT_EQ(bytes->back(), '}');
  auto back = r::read_record_from_text<EngagementLedger>(*bytes);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, ledger);
  EXPECT_TRUE(verify_engagement_ledger_fingerprint(*back));
  // Writing what was read gives the same bytes, and the compact text agrees
  // with its counted length.
  EXPECT_EQ(*write_engagement_ledger_json(*back), *bytes);
  EXPECT_EQ(*r::compact_length(*back), r::to_compact_text(*back)->size());
  // An unknown member of the file is passed over and stays outside the seal.
  json::Value value = *json::read_strict_json_value(*bytes);
  value.as_object()->insert_or_assign("addedLater", json::Value(true));
  auto extended = r::read_record_from_value<EngagementLedger>(value);
  ASSERT_TRUE(extended) << extended.error();
  EXPECT_TRUE(verify_engagement_ledger_fingerprint(*extended));
}

// The stored bytes as the evidence-store writer makes them of the indented
// text: what the sidecar's files held before the one-pass writer.
std::string stored_by_way_of_text(const EngagementLedger& ledger) {
  platform::testing::TempFolder folder;
  const auto path = folder / "ledger.json";
  // Written straight from the record, because write_engagement_ledger_json checks the seal and
  // would refuse the ledgers that the cases below change without resealing.
  auto text = r::to_pretty_text(ledger);
  EXPECT_TRUE(text);
  auto written = write_engagement_ledger_body_json(path, text ? *text : std::string());
  EXPECT_TRUE(written) << written.error().message;
  return platform::testing::read_text(path);
}

// 300 rows copied from the first, each after the hundredth with a long
// description (and the last with a signed-source occurrence when `signed_last`).
void many_rows(std::vector<ImportedRow>& rows, bool signed_last) {
  // A copy, not a reference: assign replaces the vector's elements, and its value must not be one
  // of them.
  const ImportedRow first = rows.front();
  rows.assign(300, first);
  // Rows 100 to 299 get descriptions of 2100 to 2299 characters. The stored writer estimates its
  // buffer from the first 64 rows, all short ones, so the text outgrows that estimate and must
  // still come out right.
  for (std::size_t i = 100; i < rows.size(); ++i) rows[i].normalized.description = std::string(2000 + i, 'd');
  // The occurrence sits in row 299, so the writer has already put out the other rows when it meets
  // it and has to start again with every array in place.
  if (signed_last) rows.back().normalized.source_signed_occurrence.emplace();
}

TEST(EngagementLedgerStoredBytes, AreTheBytesTheEvidenceStoreWriterMakesOfTheIndentedText) {
  const EngagementLedger sound = sealed_ledger();
  // With more than one row the commas between rows are compared too.
  ASSERT_GT(sound.accepted.import.rows->size(), 1U);
  struct Case {
    const char* what;
    std::function<void(EngagementLedger&)> change;
    bool rows_in_store;
  };
  // Edits a copy of the rows and gives the ledger a new shared list, so the list that the other
  // copies of the ledger share stays as it was.
  const auto with_rows = [](EngagementLedger& l, const std::function<void(std::vector<ImportedRow>&)>& edit) {
    std::vector<ImportedRow> rows = l.accepted.import.rows.get();
    edit(rows);
    l.accepted.import.rows = SharedRows(std::move(rows));
  };
  // The changed ledgers are not resealed, which works because engagement_ledger_stored_bytes does
  // not check the seal. A signed-source population alone keeps the arrays in place; a
  // legacy-alignment population alone does not.
  const Case cases[] = {
      {"a sealed ledger: its rows move to the store", [](EngagementLedger&) {}, true},
      {"texts to escape and beyond ASCII",
       [](EngagementLedger& l) { l.read_disclosure = {"Tab\there, \"quoted\", caf\u00e9 \u20ac", std::string("\x01", 1)}; },
       true},
      {"no rows", [&](EngagementLedger& l) { with_rows(l, [](std::vector<ImportedRow>& rows) { rows.clear(); }); }, true},
      {"a row holding a signed-source occurrence: nothing moves",
       [&](EngagementLedger& l) {
         with_rows(l, [](std::vector<ImportedRow>& rows) { rows.back().normalized.source_signed_occurrence.emplace(); });
       },
       false},
      {"a signed-source population: nothing moves",
       [](EngagementLedger& l) { l.accepted.import.signed_source_population.emplace(); }, false},
      {"no full-import fingerprint: the rows stay in the import",
       [](EngagementLedger& l) { l.accepted.full_import_fingerprint.clear(); }, false},
      {"a legacy-alignment population", [](EngagementLedger& l) { l.accepted.import.legacy_alignment_population.emplace(); },
       true},
      {"many rows, the later ones far longer than the first",
       [&](EngagementLedger& l) { with_rows(l, [](std::vector<ImportedRow>& rows) { many_rows(rows, false); }); }, true},
      {"many rows, a late one holding a signed-source occurrence: nothing moves",
       [&](EngagementLedger& l) { with_rows(l, [](std::vector<ImportedRow>& rows) { many_rows(rows, true); }); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EngagementLedger ledger = sound;
    c.change(ledger);
    auto stored = engagement_ledger_stored_bytes(ledger);
    ASSERT_TRUE(stored) << stored.error().message;
    EXPECT_EQ(*stored, stored_by_way_of_text(ledger));
    // A ledger without rows still has a store, since its empty array is moved there like a full
    // one.
    EXPECT_EQ(stored->find(R"("evidenceStore":)") != std::string::npos, c.rows_in_store);
  }
}

// The ledger's own members, to be sealed again.
EngagementLedger draft_of(const EngagementLedger& sound) {
  // The accepted import and the fingerprint are left unset; seal_engagement_ledger supplies them
  // from the import, the actor and the time it is given.
  EngagementLedger draft;
  draft.ledger_id = sound.ledger_id;
  draft.engagement_id = sound.engagement_id;
  draft.read_disclosure = sound.read_disclosure;
  return draft;
}

TEST(EngagementLedgerStoredBytes, ASealedLedgerIsWrittenWithoutItsChecksAgainButItsActorStillCounts) {
  const EngagementLedger sound = sealed_ledger();
  sample_planning::testing::ExampleLedger example;
  auto import = run_ledger_import(example.input);
  ASSERT_TRUE(import);
  const EngagementLedger draft = draft_of(sound);
  // Takes the acceptance time of the sound ledger, since any other time would make the two records
  // and their fingerprints differ.
  auto sealed = seal_engagement_ledger(draft, *import, "auditor@firm", sound.accepted.accepted_at);
  ASSERT_TRUE(sealed) << sealed.error().message;
  EXPECT_EQ(sealed->get(), sound);
  auto stored = write_engagement_ledger_stored_json(*sealed);
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(*stored, *write_engagement_ledger_stored_json(sound));
  EXPECT_EQ(*stored, stored_by_way_of_text(sound));

  // Sealing accepts a blank actor; the refusal comes only when the ledger is written, so a
  // successful seal does not mean that the ledger can be stored.
  auto unsigned_by_anyone = seal_engagement_ledger(draft, *import, "  ", sound.accepted.accepted_at);
  ASSERT_TRUE(unsigned_by_anyone);
  auto refused = write_engagement_ledger_stored_json(*unsigned_by_anyone);
  ASSERT_FALSE(refused);
  // The same record as a plain ledger goes through the full check, and both ways must end in the
  // same error.
  auto plain = write_engagement_ledger_json(unsigned_by_anyone->get());
  ASSERT_FALSE(plain);
  EXPECT_EQ(refused.error(), plain.error());
  EXPECT_EQ(refused.error().message.rfind("AUDIT_REQUIRED_VALUE_MISSING: ", 0), 0U);
}

// A sealed ledger's rows are not looked through for markers again only when
// they are the very list its acceptance found unsigned; rows not so checked
// are still looked through, and one holding a marker keeps every array in
// place.
TEST(EngagementLedgerStoredBytes, OnlyRowsTheAcceptanceFoundUnsignedAreNotLookedThroughAgain) {
  sample_planning::testing::ExampleLedger example;
  auto import = run_ledger_import(example.input);
  ASSERT_TRUE(import);
  const EngagementLedger sound = sealed_ledger();
  const EngagementLedger draft = draft_of(sound);
  auto sealed = seal_engagement_ledger(draft, *import, "auditor@firm", sound.accepted.accepted_at);
  ASSERT_TRUE(sealed) << sealed.error().message;
  ASSERT_TRUE(sealed->rows_found_unsigned());
  // A copy keeps the finding about its rows, so writing the copy skips the scan as writing the
  // original would.
  const SealedEngagementLedger copy = *sealed;
  EXPECT_TRUE(copy.rows_found_unsigned());
  auto stored = engagement_ledger_stored_bytes(copy);
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(*stored, stored_by_way_of_text(sound));
  EXPECT_NE(stored->find(R"("evidenceStore":)"), std::string::npos);

  // The sealed ledger's record copied out, its rows then changed: a plain
  // ledger, looked through.
  EngagementLedger changed = sealed->get();
  std::vector<ImportedRow> rows = changed.accepted.import.rows.get();
  rows.back().normalized.source_signed_occurrence.emplace();
  changed.accepted.import.rows = SharedRows(std::move(rows));
  // This overload takes a plain ledger and scans its rows while writing; the marker in the last
  // row ends the first attempt, and the second leaves the rows in the import.
  auto changed_stored = engagement_ledger_stored_bytes(changed);
  ASSERT_TRUE(changed_stored) << changed_stored.error().message;
  EXPECT_EQ(*changed_stored, stored_by_way_of_text(changed));
  EXPECT_EQ(changed_stored->find(R"("evidenceStore":)"), std::string::npos);

  // An import whose rows hold a marker is refused by its acceptance, so no
  // ledger sealed from it claims its rows unsigned; a signed-source
  // population's rows are not looked through by its acceptance, and so
  // are by its writer.
  ImportResult marked = *import;
  std::vector<ImportedRow> marked_rows = marked.rows.get();
  marked_rows.back().normalized.source_signed_occurrence.emplace();
  marked.rows = SharedRows(std::move(marked_rows));
  EXPECT_FALSE(seal_engagement_ledger(draft, marked, "auditor@firm", sound.accepted.accepted_at));
  // The same marked rows under a signed-source population: the rule against markers no longer
  // applies to them, so acceptance cannot vouch for their absence.
  marked.signed_source_population.emplace();
  EXPECT_FALSE(import_rows_refuse_markers(marked));
  EXPECT_TRUE(import_rows_refuse_markers(*import));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
