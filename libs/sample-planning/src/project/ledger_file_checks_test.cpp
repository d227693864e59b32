/*
 * Checks that a sealed ledger file reads back unchanged and that a damaged one is refused with one
 * exact issue. A ledger is built over the example import, sealed and written to text; most of the
 * refusal cases then edit that text and leave the stored fingerprint alone. The expected codes,
 * messages and fields are spelled out, so a change in wording or in the order of the checks shows
 * here.
 */
#include "ledvik/sample_planning/project/ledger_file_checks.hpp"

#include <gtest/gtest.h>

#include <string>

#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

using engagement::EngagementLedger;

// A ledger sealed over the example import, and its file as the writer makes it.
EngagementLedger sealed() {
  sample_planning::testing::ExampleLedger example;
  auto import = run_ledger_import(example.input);
  EXPECT_TRUE(import);
  // A failed import is recorded by the expectation above; the empty result stands in for it so
  // that the helper never dereferences a missing value.
  auto accepted = accept_import_record(import ? *import : ImportResult{}, "Ana",
                                       *records::parse_rfc3339("2025-03-01T09:30:00Z"));
  EXPECT_TRUE(accepted);
  EngagementLedger ledger;
  ledger.ledger_id = "ledger-aaaaaaaaaaaaaaaa";
  ledger.engagement_id = "eng-1";
  ledger.read_disclosure = {"Rows were read from sheet GL."};
  ledger.accepted = accepted ? *accepted : AcceptedImport{};
  // Set last, because the seal covers what was filled in before it: the disclosure case below
  // changes one character and no longer matches.
  ledger.fingerprint = *engagement::engagement_ledger_fingerprint(ledger);
  return ledger;
}

// A failed write is recorded as a test failure and gives empty text, since a helper that returns a
// value cannot use ASSERT.
std::string file_of(const EngagementLedger& ledger) {
  auto bytes = engagement::write_engagement_ledger_json(ledger);
  EXPECT_TRUE(bytes);
  return bytes ? *bytes : std::string();
}

// Replaces the first match only. Text that is not found fails the test, so a case cannot pass on
// to its check with an unedited file unnoticed.
std::string replaced(std::string text, const std::string& find, const std::string& with) {
  const std::size_t at = text.find(find);
  EXPECT_NE(at, std::string::npos) << find;
  if (at != std::string::npos) text.replace(at, find.size(), with);
  return text;
}

TEST(LedgerFileChecks, ASealedFileReadsBackAndItsFramedFingerprintIsPinned) {
  const EngagementLedger ledger = sealed();
  // The literal holds the fingerprint for these fixed inputs. A change to how the ledger is framed
  // shows here even when writer and reader still agree with each other.
  EXPECT_EQ(ledger.fingerprint, "81c9654e143a5b7822b7a9e22cd8bfc8ce27d5f0f797acd36234044a080456d6");
  const std::string file = file_of(ledger);
  auto checked = check_engagement_ledger_file(file);
  ASSERT_TRUE(checked) << join_error_texts(checked.error());
  EXPECT_EQ(*checked, ledger);
  // An extra key is ignored and never enters the fingerprint.
  auto extra = check_engagement_ledger_file(replaced(file, "{", R"({"note":{"x":[1,2]},)"));
  // The first brace in the file opens the document, so the extra key lands at the top level, ahead
  // of the ledger's own keys.
  ASSERT_TRUE(extra) << join_error_texts(extra.error());
  EXPECT_EQ(*extra, ledger);
}

TEST(LedgerFileChecks, RefuseTheFirstFaultAsOneIssue) {
  const EngagementLedger ledger = sealed();
  const std::string file = file_of(ledger);
  // The comma before the key goes with it, so the text stays valid JSON and the fault is met by
  // the record decoder, not the JSON reader.
  std::string no_fingerprint = replaced(file, ",\n  \"fingerprint\": \"" + ledger.fingerprint + "\"", "");
  EngagementLedger signed_one = ledger;
  // Only the signed population is set; the stored fingerprint stays as it was for the unsigned
  // ledger.
  signed_one.accepted.import.signed_source_population.emplace();
  auto signed_text = records::to_compact_text(signed_one);
  ASSERT_TRUE(signed_text);
  struct Case {
    const char* what;
    std::string bytes;
    ValidationIssue issue;
  };
  // Columns count from 1. The cut-off text is 20 characters long and fails at column 20; the
  // repeated key is reported at column 26, the closing quote of the second key. The two version
  // cases keep the old fingerprint too, yet must name the version and not a mismatch, so versions
  // are judged first.
  const Case cases[] = {
      {"not JSON", "{\"schemaVersion\": 1,", {"AUDIT_LEDGER_DECODE_FAILED", "EOF while parsing a value at line 1 column 20", std::nullopt}},
      {"repeated key", R"({"ledgerId":"a","ledgerId":"a"})",
       {"AUDIT_LEDGER_DECODE_FAILED", "Duplicate JSON object key is not supported at line 1 column 26", std::nullopt}},
      {"no fingerprint", no_fingerprint,
       {"AUDIT_LEDGER_DECODE_FAILED",
        "This file is not a readable engagement ledger: missing field `fingerprint` at line " +
            std::to_string(std::count(no_fingerprint.begin(), no_fingerprint.end(), '\n') + 1) + " column 1",
        std::nullopt}},
      // Signed evidence without its sources and reader floor is refused by the
      // retention rule before the seal is looked at.
      {"signed evidence not retained", *signed_text,
       {"SIGNED_SOURCE_INVALID", "Signed ledger evidence and its reader floor must be retained together.",
        std::nullopt}},
      {"schema 0", replaced(file, "\"schemaVersion\": 1", "\"schemaVersion\": 0"),
       {"AUDIT_LEDGER_SCHEMA_UNSUPPORTED", "Engagement ledger schema version 0 is unsupported; expected 1.",
        "schemaVersion"}},
      {"another fingerprint version", replaced(file, "audit-engagement-ledger-fingerprint-v1", "v2"),
       {"AUDIT_LEDGER_FINGERPRINT_VERSION_UNSUPPORTED",
        "Engagement ledger fingerprint version 'v2' is unsupported; expected "
        "'audit-engagement-ledger-fingerprint-v1'.",
        "fingerprintVersion"}},
      {"one disclosure character changed", replaced(file, "sheet GL.", "sheet GL!"),
       {"AUDIT_LEDGER_FINGERPRINT_MISMATCH",
        "This engagement ledger no longer matches its fingerprint; it has been changed outside Ledvik.", "fingerprint"}},
      {"another stored fingerprint", replaced(file, ledger.fingerprint, std::string(64, '0')),
       {"AUDIT_LEDGER_FINGERPRINT_MISMATCH",
        "This engagement ledger no longer matches its fingerprint; it has been changed outside Ledvik.", "fingerprint"}},
      {"a number", "7", {"AUDIT_LEDGER_DECODE_FAILED",
                         "This file is not a readable engagement ledger: invalid type: integer `7`, expected struct "
                         "EngagementLedger at line 1 column 1",
                         std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto checked = check_engagement_ledger_file(c.bytes);
    ASSERT_FALSE(checked);
    // Asserted before front() is used below; it also holds the rule that checking stops at the
    // first fault.
    ASSERT_EQ(checked.error().size(), 1u);
    EXPECT_EQ(checked.error().front().code, c.issue.code);
    EXPECT_EQ(checked.error().front().message, c.issue.message);
    EXPECT_EQ(checked.error().front().field, c.issue.field);
  }
  // This issue has no field, and the joined text is its code, a colon and its message.
  auto joined = check_engagement_ledger_file("[");
  ASSERT_FALSE(joined);
  EXPECT_EQ(join_error_texts(joined.error()), "AUDIT_LEDGER_DECODE_FAILED: EOF while parsing a list at line 1 column 1");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
