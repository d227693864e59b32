/*
 * Fixes the stored form of a trial-balance reconciliation byte by byte. Fixture records are
 * written and compared with JSON spelled out here, then read back from text and from a parsed
 * value. Further cases cover input that is accepted but rewritten in a shorter form, input that is
 * refused with an exact message, and the fingerprint taken over the compact text. Files already
 * saved depend on this form, so member order, nulls and omitted members all matter.
 */
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recon_records_fixture.hpp"
#include "records_test_support.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

using sample_planning::testing::expect_refusals;
using sample_planning::testing::expect_round_trip;
using sample_planning::testing::Refusal;
using sample_planning::testing::at_end_of;

// The text of small_report from the fixture. Its "reconciles" member is false, in step with the
// account that differs by 0.5.
const std::string kReport =
    R"({"version":"audit-trial-balance-v1","accounts":[{"accountCode":"1000","accountName":"Land","trialBalance":"100.5",)"
    R"("ledgerMovement":"100","difference":"0.5","outcome":"differs"}],"trialBalanceTotal":"100.5",)"
    R"("ledgerMovementTotal":"100","differenceTotal":"0.5","reconciles":false})";
// Holds the members without the outer braces, so a case can put others before or after them. That
// matters because the reading reference and the evidence are written ahead of the report, and the
// remaining optional members after the actor.
const std::string kRequired = R"("report":)" + kReport +
                              R"(,"sourceFile":"/papers/tb.xlsx","sheetName":"TB",)"
                              R"("reconciledAt":"2025-03-01T14:05:09.123+02:00","actor":"A. Auditor")";

// Uses the same writer as the fingerprint, which lets a later test hash this text and compare the
// two.
std::string compact(const StoredTrialBalanceRecon& recon) {
  records::TextBuffer buffer;
  EXPECT_TRUE(write_stored_trial_balance_recon_compact(buffer, recon));
  return buffer.bytes();
}

// The reader yields an optional record inside a result. This narrows it to a record or an error,
// the shape the cases and the refusal helper work with.
Result<StoredTrialBalanceRecon> read_text(std::string_view text) {
  return sample_planning::testing::present(read_stored_trial_balance_recon_from_text(text));
}
Result<StoredTrialBalanceRecon> read_value(const json::Value& value) {
  return sample_planning::testing::present(read_stored_trial_balance_recon_from_ipc(value));
}

// Covers each optional member set alone or in a small group first, then everything together, then
// the record as a member of a larger document and as a JSON value.
TEST(ReconRecords, RoundTripsInEveryForm) {
  struct Case {
    std::string_view name;
    StoredTrialBalanceRecon recon;
    std::string compact;
  };
  StoredTrialBalanceRecon with_reference = sample_planning::testing::required_only_recon();
  with_reference.reading_reference = sample_planning::testing::ppe_reference();
  StoredTrialBalanceRecon with_evidence = sample_planning::testing::required_only_recon();
  with_evidence.measure_evidence = sample_planning::testing::closing_evidence();
  // Empty is not the same as absent: an empty list and an empty string are both written, while an
  // optional member that was not set leaves no trace in the text.
  StoredTrialBalanceRecon empty_codes = sample_planning::testing::required_only_recon();
  empty_codes.scope_account_codes = std::vector<std::string>{};
  empty_codes.accepted_import_fingerprint = "";
  const std::string reference =
      R"({"version":3,"readingId":")" + sample_planning::testing::kFingerprintB +
      R"(","clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28","projectId":"p1","accountId":"a1",)"
      R"("destination":"ppe","basis":"opening_plus_movement","scopeAccountCodes":["1000","1010"],)"
      R"("acceptedImportFingerprint":")" + sample_planning::testing::kFingerprintA + R"("})";
  // Inside the evidence the rule is different: unset members such as periodStart and prior are
  // written as null, not left out.
  const std::string evidence =
      R"({"version":1,"selection":{"sourceFingerprint":")" + sample_planning::testing::kFingerprintA +
      R"(","sheetName":"TB","currentMeasureId":"v1:TB:1:3","currentRole":"closing","currentDate":"2025-02-28",)"
      R"("periodStart":null,"priorMeasureId":null,"priorDate":null,"scopeConfirmed":true},"headerRow":1,)"
      R"("codeColumn":1,"nameColumn":2,"current":{"id":"v1:TB:1:3","columns":[3],"representation":"signed",)"
      R"("role":"closing","asOf":"2025-02-28","interval":null,"relativePrior":false,"headings":[{"row":1,)"
      R"("column":3,"text":"Closing 2025","nativeDate":null}],"inferredParentScope":false,"conflicts":[]},"prior":null})";
  const std::vector<Case> cases = {
      {"the five required members alone", sample_planning::testing::required_only_recon(), "{" + kRequired + "}"},
      {"a reading reference and no evidence: the reference first, the report second",
       with_reference, R"({"readingReference":)" + reference + "," + kRequired + "}"},
      {"evidence and no reading reference: the evidence first", with_evidence,
       R"({"measureEvidence":)" + evidence + "," + kRequired + "}"},
      {"an empty fingerprint and an empty list are values", empty_codes,
       "{" + kRequired + R"(,"acceptedImportFingerprint":"","scopeAccountCodes":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_round_trip(c.recon, c.compact);
    EXPECT_EQ(compact(c.recon), c.compact);
    // The length is computed apart from the text, so it has to agree with the real byte count.
    EXPECT_EQ(*stored_trial_balance_recon_length(c.recon), c.compact.size());
  }

  // Everything present, the exception with its 24 members last.
  const StoredTrialBalanceRecon full = sample_planning::testing::full_recon();
  EXPECT_EQ(records::round_trip_fault(full), std::nullopt);
  const std::string text = compact(full);
  // Searching backwards from position 0 can only match at the start, so this checks the prefix.
  EXPECT_EQ(text.rfind(R"({"readingReference":{"version":3,)", 0), 0u);
  EXPECT_NE(text.find(R"("scopeAccountCodes":["1000"],"exception":{"policyVersion":"ledvik-ct-exception-v1",)"),
            std::string::npos);
  EXPECT_NE(text.find(R"("trialBalanceMeasure":null,"residuals":[{"accountCode":"1000","accountName":"Land",)"
                      R"("trialBalance":"100.5","ledgerMovement":"100","difference":"0.5"}],)"),
            std::string::npos);
  // The two closing braces end the exception and then the record, which proves that the exception
  // is the last member.
  EXPECT_NE(text.find(R"("acceptedAt":"2025-03-02T08:00:00+00:00","engagementRevision":7}})"),
            std::string::npos);

  // The document member, indented, and null for no record.
  json::TextWriter pretty(json::TextStyle::Pretty);
  // The writer adds a named member, so an object must be open before the call and closed after it.
  pretty.begin_object();
  write_stored_trial_balance_recon_json(pretty, std::optional(sample_planning::testing::required_only_recon()));
  pretty.end_object();
  const std::string indented = *std::move(pretty).finish();
  EXPECT_EQ(indented.rfind("{\n  \"trialBalanceReconciliation\": {\n    \"report\": {\n"
                           "      \"version\": \"audit-trial-balance-v1\",\n", 0),
            0u);
  const auto back = json::read_strict_json_value(indented);
  ASSERT_TRUE(back);
  EXPECT_EQ(*read_value(back->as_object()->at("trialBalanceReconciliation")),
            sample_planning::testing::required_only_recon());
  json::TextWriter none(json::TextStyle::Compact);
  none.begin_object();
  write_stored_trial_balance_recon_json(none, std::nullopt);
  none.end_object();
  EXPECT_EQ(*std::move(none).finish(), R"({"trialBalanceReconciliation":null})");

  // The value form lists the reconciliation's members by byte.
  const auto value_text = *json::to_compact_text(stored_trial_balance_recon_to_value(full));
  // Members of the value form come out in byte order, also inside nested records, where
  // acceptedImportFingerprint leads the reading reference and accounts leads the report. This
  // differs from the compact text, which puts the reading reference first.
  const char* order[] = {R"({"acceptedImportFingerprint":)", R"(,"actor":)", R"(,"exception":)",
                         R"(,"measureEvidence":)", R"(,"readingReference":{"acceptedImportFingerprint":)",
                         R"(,"reconciledAt":)", R"(,"report":{"accounts":)", R"(,"scopeAccountCodes":)",
                         R"(,"sheetName":)", R"(,"sourceFile":)"};
  std::size_t at = 0;
  for (const char* key : order) {
    // Each search starts where the last key was found, so the keys must appear in this order. It
    // also means that sheetName and sourceFile are looked for only beyond the nested exception and
    // evidence, which hold members of the same names.
    const std::size_t found = value_text.find(key, at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
}

// Each input is accepted but is not in the form the writer produces, so the test compares the
// rewritten text and not the input.
TEST(ReconRecords, ReadsAbsencesAndForms) {
  struct Case {
    std::string_view name;
    std::string input;
    std::string rewritten;
  };
  // A record may also come as an array in member order: reading reference, evidence, the five
  // required values, then three optional ones. Seven values are therefore enough, and nulls in
  // optional places count as absent. Unknown members of the outer record are skipped, however
  // deeply nested.
  const std::vector<Case> cases = {
      {"null accepted-import fingerprint is absent and disappears",
       "{" + kRequired + R"(,"acceptedImportFingerprint":null,"readingReference":null,"exception":null})",
       "{" + kRequired + "}"},
      {"an unknown member is skipped", R"({"notes":{"a":[1,{"b":null}]},)" + kRequired + "}",
       "{" + kRequired + "}"},
      {"seven values with the first two null",
       "[null,null," + kReport + R"(,"/papers/tb.xlsx","TB","2025-03-01T14:05:09.123+02:00","A. Auditor"])",
       "{" + kRequired + "}"},
      {"ten values, the last three null",
       "[null,null," + kReport +
           R"(,"/papers/tb.xlsx","TB","2025-03-01T14:05:09.123+02:00","A. Auditor",null,null,null])",
       "{" + kRequired + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = read_text(c.input);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(compact(*read), c.rewritten);
    // The same input goes through the value reader, which must give an equal record.
    const auto value = json::read_strict_json_value(c.input);
    const auto from_value = read_value(*value);
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, *read);
  }
  // Null is no reconciliation in every reader.
  EXPECT_FALSE(read_stored_trial_balance_recon_from_text(" null ")->has_value());
  EXPECT_FALSE(read_stored_trial_balance_recon_from_value(json::Value(nullptr))->has_value());
  EXPECT_FALSE(read_stored_trial_balance_recon_from_ipc(json::Value(nullptr))->has_value());
}

// Both readers get the same inputs. The text reader's messages end with a line and column, which
// at_end_of works out from the input, so the cases stay correct if the report text changes length.
TEST(ReconRecords, RefusesWithTheReadersMessages) {
  // Two members are missing, and the message names sourceFile because it comes before the actor in
  // member order.
  const std::string required_no_source_no_actor =
      R"({"report":)" + kReport + R"(,"sheetName":"TB","reconciledAt":"x"})";
  // The length in the message is the place of the first required value that is missing. Here five
  // values end just before reconciledAt, at place 5. For an empty array the first two places are
  // optional, so the message says 2, not 0.
  const std::string five = "[null,null," + kReport + R"(,"f","s"])";
  // The text reader stops after the tenth value and calls the rest trailing characters, while the
  // value reader knows the whole array and reports 11.
  const std::string eleven = "[null,null," + kReport + R"(,"f","s","t","a",null,null,null,1])";
  // A repeated member is refused even when both values are equal, and the position is that of the
  // second name.
  const std::string sheet_twice = "{" + kRequired + R"(,"sheetName":"TB"})";
  // Null stands for absence only in optional members; a required text refuses it.
  const std::string source_null = R"({"report":)" + kReport + R"(,"sourceFile":null})";
  // The reading reference is stricter than the record around it: an unknown member is refused
  // there, not skipped.
  const std::string with_actor = R"({"readingReference":{"version":3,"actor":"x"}})";
  // The largest 32-bit unsigned value is 4294967295, so this is the first one that does not fit.
  // It is refused as it is read, before the exception's other members are found missing.
  const std::string revision = "{" + kRequired + R"(,"exception":{"engagementRevision":4294967296}})";
  const std::vector<Refusal> cases = {
      {"an empty array", "[]",
       "invalid length 2, expected struct StoredTrialBalanceRecon with 10 elements at line 1 column 2", ""},
      {"an array of five values", five,
       "invalid length 5, expected struct StoredTrialBalanceRecon with 10 elements" +
           at_end_of(five, R"("s"])"),
       ""},
      {"eleven values", eleven, "trailing characters" + at_end_of(eleven, "null,1"), "invalid length 11, expected fewer elements in array"},
      {"no sourceFile and no actor", required_no_source_no_actor,
       "missing field `sourceFile`" + at_end_of(required_no_source_no_actor, R"("x"})"), ""},
      {"sheetName twice, both equal", sheet_twice,
       "duplicate field `sheetName`" + at_end_of(sheet_twice, R"(A. Auditor","sheetName")"), "", true},
      {"a required text null", source_null,
       "invalid type: null, expected a string" + at_end_of(source_null, "null"), ""},
      {"a number", "12", "invalid type: integer `12`, expected struct StoredTrialBalanceRecon at line 1 column 2", ""},
      {"a reading reference with an actor", with_actor,
       "unknown field `actor`, expected one of `version`, `readingId`, `clientName`, `yearEnd`, "
       "`projectId`, `accountId`, `destination`, `basis`, `scopeAccountCodes`, "
       "`acceptedImportFingerprint`" + at_end_of(with_actor, R"("actor")"),
       ""},
      {"an exception with a revision of 2^32", revision,
       "invalid value: integer `4294967296`, expected u32" + at_end_of(revision, "4294967296"), ""},
  };
  expect_refusals<Result<StoredTrialBalanceRecon>>(cases, read_text, read_value);
}

// First shows that the fingerprint is the same with no exception, the usual exception and an
// edited one. Then it changes one other part at a time and expects a different result.
TEST(ReconRecords, FingerprintLeavesOutTheExceptionOnly) {
  const StoredTrialBalanceRecon full = sample_planning::testing::full_recon();
  StoredTrialBalanceRecon without = full;
  without.exception.reset();
  const std::string base = *reconciliation_fingerprint(without);
  // Ties the fingerprint to the SHA-256 of the compact text, so any change to the written form
  // changes fingerprints too.
  EXPECT_EQ(base, *core::source_sha256_hex(compact(without)));
  EXPECT_EQ(*reconciliation_fingerprint(full), base);
  ReconciliationException other = sample_planning::testing::small_exception();
  other.investigation += " More.";
  StoredTrialBalanceRecon other_exception = full;
  other_exception.exception = other;
  EXPECT_EQ(*reconciliation_fingerprint(other_exception), base);

  struct Change {
    std::string_view name;
    void (*apply)(StoredTrialBalanceRecon&);
  };
  // The fingerprint follows the spelling, not the meaning: 0.50 equals 0.5 as a number but gives
  // another fingerprint. Likewise a list emptied of its one code is still written as [], which is
  // not the same as leaving the member out.
  const Change changes[] = {
      {"one character of sheetName", [](StoredTrialBalanceRecon& r) { r.sheet_name = "TC"; }},
      {"an empty code list where none was", [](StoredTrialBalanceRecon& r) { r.scope_account_codes->clear(); }},
      {"no accepted-import fingerprint", [](StoredTrialBalanceRecon& r) { r.accepted_import_fingerprint.reset(); }},
      {"a nested amount's spelling", [](StoredTrialBalanceRecon& r) { r.report.accounts[0].difference = "0.50"; }},
      {"the reference's basis", [](StoredTrialBalanceRecon& r) { r.reading_reference->basis = "movement"; }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.name);
    // Copied from the full record each time, so changes do not add up. The exception is still
    // present, but it plays no part in the comparison with the base.
    StoredTrialBalanceRecon changed = full;
    c.apply(changed);
    EXPECT_NE(*reconciliation_fingerprint(changed), base);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
