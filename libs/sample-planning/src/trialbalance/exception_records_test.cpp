/*
 * Pins the JSON form, the refusal messages and the staleness rules of the trial-balance records.
 * Each record type is written, read back and compared, then fed malformed input through a text
 * reader and a value reader, using small adapter functions that give both the signature the shared
 * refusal helper takes. Text messages include line and column, so expected positions are either
 * counted from short literals or computed from the length of the written text. The staleness cases
 * start from a stored exception and a current state that agree, and change one or both sides
 * before comparing.
 */
#include "ledvik/sample_planning/trialbalance/exception_records.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/sample_planning/trialbalance/reading_reference_records.hpp"
#include "recon_records_fixture.hpp"
#include "records_test_support.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

using sample_planning::testing::expect_refusals;
using sample_planning::testing::expect_round_trip;
using sample_planning::testing::Refusal;
using sample_planning::testing::at_end_of;

// This adapter and the next give the refusal helper one reader over text and one over parsed
// values, so a single table covers both routes.
Result<std::vector<AccountResidual>> residuals_text(std::string_view t) {
  return read_account_residuals_from_text(t);
}
Result<std::vector<AccountResidual>> residuals_value(const json::Value& v) {
  return read_account_residuals_from_ipc(v);
}

TEST(ResidualRecords, WritesReadsAndRefuses) {
  // Values stand in member order: code, name, trial balance, ledger movement, opening balance,
  // difference. The first entry lacks a name and an opening balance, the second has both.
  const std::vector<AccountResidual> list = {
      {"4000", std::nullopt, "10.5", "10", std::nullopt, "0.5"},
      {"1000", "Land", "", "", "5", "-1"},
  };
  // The two absent values are written differently: a missing name becomes null, while a missing
  // opening balance is left out of the object.
  const std::string text =
      R"([{"accountCode":"4000","accountName":null,"trialBalance":"10.5","ledgerMovement":"10","difference":"0.5"},)"
      R"({"accountCode":"1000","accountName":"Land","trialBalance":"","ledgerMovement":"","openingBalance":"5","difference":"-1"}])";
  EXPECT_EQ(*records::to_compact_text_with(account_residuals_codec, list), text);
  EXPECT_EQ(*read_account_residuals_from_text(text), list);
  EXPECT_EQ(*read_account_residuals_from_text("[]"), std::vector<AccountResidual>{});

  struct Read {
    std::string_view name;
    std::string input;
    std::vector<AccountResidual> want;
  };
  // Members may come in any order, the unknown member x is skipped, and a null opening balance
  // reads as absent. A row may also be a plain array, with its values taken by position.
  const std::vector<Read> reads = {
      {"null opening balance and an unknown member",
       R"([{"difference":"1","openingBalance":null,"x":[1],"ledgerMovement":"2","trialBalance":"3","accountCode":"a"}])",
       {{"a", std::nullopt, "3", "2", std::nullopt, "1"}}},
      {"six values", R"([["a","n","3","2","1","0.5"]])", {{"a", "n", "3", "2", "1", "0.5"}}},
  };
  for (const Read& r : reads) {
    SCOPED_TRACE(r.name);
    // The assertion has to precede the dereference, since a failed read holds an error and no
    // list.
    const auto got = read_account_residuals_from_text(r.input);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, r.want);
  }

  // A short row is reported by the index of the first required value it lacks, not by how many it
  // holds. With only "a" present the name may be left out, so the trial balance at index 2 is
  // missing and the message says length 2. With five values the difference at index 5 is missing.
  const std::vector<Refusal> refusals = {
      {"no difference", R"([{"accountCode":"a","trialBalance":"1","ledgerMovement":"1"}])",
       "missing field `difference` at line 1 column 60", ""},
      {"trialBalance twice", R"([{"accountCode":"a","trialBalance":"1","trialBalance":"1"}])",
       "duplicate field `trialBalance` at line 1 column 53", "", true},
      {"an account code alone", R"([["a"]])",
       "invalid length 2, expected struct AccountResidual with 6 elements at line 1 column 6", ""},
      {"five values ending with the opening balance", R"([["a",null,"1","1","1"]])",
       "invalid length 5, expected struct AccountResidual with 6 elements at line 1 column 23", ""},
      {"seven values", R"([["a",null,"1","1",null,"1","x"]])", "trailing characters at line 1 column 31",
       "invalid length 7, expected fewer elements in array"},
      {"not a list", R"({"accountCode":"a"})", "invalid type: map, expected a sequence at line 1 column 19", ""},
      {"an amount as a number", R"([{"accountCode":"a","trialBalance":1}])",
       "invalid type: integer `1`, expected a string at line 1 column 36", ""},
  };
  // Missing members are located at the closing brace and repeated ones at the end of the second
  // key: in the first two cases, columns 60 and 53.
  expect_refusals<Result<std::vector<AccountResidual>>>(refusals, residuals_text, residuals_value);

  // Text equality: "10.5" against "10.50".
  std::vector<AccountResidual> spelled = list;
  EXPECT_TRUE(account_residuals_equal(list, spelled));
  // 0.5 and 0.50 are the same number but different text, so this one change makes the lists
  // unequal.
  spelled[0].difference = "0.50";
  EXPECT_FALSE(account_residuals_equal(list, spelled));
}

// The exception readers return an optional record, while the refusal helper is used here with a
// plain one, so both adapters pass the result through present.
Result<ReconciliationException> exception_text(std::string_view t) {
  return sample_planning::testing::present(read_reconciliation_exception_from_text(t));
}
Result<ReconciliationException> exception_value(const json::Value& v) {
  return sample_planning::testing::present(read_reconciliation_exception_from_ipc(v));
}

// Swaps the number in the JSON text itself, which allows revisions that the record's own field
// could not hold, such as 4294967296 or 1.5. The text must contain a revision of 7: if the search
// finds nothing, replace throws.
std::string with_revision(const std::string& text, std::string_view revision) {
  std::string out = text;
  const std::string from = R"("engagementRevision":7)";
  out.replace(out.find(from), from.size(), std::string(R"("engagementRevision":)") + std::string(revision));
  return out;
}

TEST(ExceptionRecords, WritesReadsAndRefuses) {
  ReconciliationException e = sample_planning::testing::small_exception();
  e.cause = "";
  const std::string text = *records::to_compact_text(e);
  // The first 41 characters are the opening brace, the quoted key (15), the colon and the quoted
  // version (24), so this also pins policyVersion as the first member.
  EXPECT_EQ(text.substr(0, 41), R"({"policyVersion":"ledvik-ct-exception-v1")");
  // Unlike the opening balance of a residual, an absent measure is still written, as null.
  EXPECT_NE(text.find(R"("periodEnd":"2025-02-28","trialBalanceMeasure":null,"residuals":[)"), std::string::npos);
  EXPECT_NE(text.find(R"("cause":"",)"), std::string::npos);
  expect_round_trip(e, text);
  // The record changes here but text does not: the later cases still build on the form with a null
  // measure.
  e.trial_balance_measure = trial_balance_measure_text(sample_planning::testing::closing_evidence());
  EXPECT_EQ(*e.trial_balance_measure, "closing to 2025-02-28 (sheet TB, measure v1:TB:1:3)");
  EXPECT_EQ(records::round_trip_fault(e), std::nullopt);
  EXPECT_EQ(trial_balance_measure_text(std::nullopt), std::nullopt);

  // Revisions to the edge of 32 bits; the 24 values as an array; null.
  const auto top = exception_text(with_revision(text, "4294967295"));
  ASSERT_TRUE(top) << top.error();
  EXPECT_EQ(top->engagement_revision, 4294967295u);
  const auto value = json::read_strict_json_value(text);
  json::Array values;
  // These are the record's 24 members in the order the array form expects. Values are picked from
  // the parsed object by key, so a wrong order here would put values in the wrong fields and fail
  // the comparison below.
  const char* keys[] = {"policyVersion", "reconFingerprint", "acceptedImportFingerprint",
                        "scopeAccountCodes", "sourceFile", "sheetName", "periodEnd",
                        "trialBalanceMeasure", "residuals", "netResidual", "absoluteGuard",
                        "clearlyTrivial", "performanceMateriality", "overallMateriality",
                        "signConvention", "investigation", "cause", "unresolved",
                        "evidenceReference", "suitability", "confirmedNotMoreThanTrivial",
                        "acceptedBy", "acceptedAt", "engagementRevision"};
  for (const char* key : keys) values.push_back(value->as_object()->at(key));
  const std::string array_text = *json::to_compact_text(json::Value(values));
  EXPECT_EQ(*exception_text(array_text), *exception_value(*value));
  // The outer result must have succeeded for this to hold: null is a valid reading with no record,
  // not an error.
  EXPECT_FALSE(read_reconciliation_exception_from_text("null")->has_value());

  // Cutting the final brace leaves size - 1 characters. The comma then takes column size and the
  // seven characters of the quoted key end at size + 7, the column expected below.
  const std::string no_cause_twice = text.substr(0, text.size() - 1) + R"(,"cause":"again"})";
  // Number errors point at the last digit. Replacing 7 by -1 adds one character, which puts that
  // digit at the old text size, and 1.5 adds two, giving size + 1. For 23 values, cutting at the
  // last comma drops just the revision, as a plain number contains no comma, and the new closing
  // bracket sits one past that comma's index.
  const std::vector<Refusal> refusals = {
      {"a revision of 2^32", with_revision(text, "4294967296"),
       "invalid value: integer `4294967296`, expected u32" +
           sample_planning::testing::at_end_of(with_revision(text, "4294967296"), "4294967296"),
       ""},
      {"a negative revision", with_revision(text, "-1"),
       "invalid value: integer `-1`, expected u32 at line 1 column " + std::to_string(text.size()), ""},
      {"a fractional revision", with_revision(text, "1.5"),
       "invalid type: floating point `1.5`, expected u32 at line 1 column " + std::to_string(text.size() + 1), ""},
      {"an empty object", "{}", "missing field `policyVersion` at line 1 column 2", ""},
      {"cause twice", no_cause_twice,
       "duplicate field `cause` at line 1 column " + std::to_string(text.size() + 7), "", true},
      {"23 values", array_text.substr(0, array_text.rfind(',')) + "]",
       "invalid length 23, expected struct ReconciliationException with 24 elements at line 1 column " +
           std::to_string(array_text.rfind(',') + 1),
       ""},
      {"a decimal member as a number", R"({"policyVersion":"x","netResidual":0.5})",
       "invalid type: floating point `0.5`, expected a string at line 1 column 38", ""},
      {"text where the record stands", R"("x")",
       R"(invalid type: string "x", expected struct ReconciliationException at line 1 column 3)", ""},
  };
  expect_refusals<Result<ReconciliationException>>(refusals, exception_text, exception_value);
}

// Mirrors the fixture exception, so that comparing the two unchanged gives no reasons. The
// residuals are taken from the fixture itself because they are compared as text. If the fixture's
// fingerprints, codes or amounts change, this state has to follow.
ExceptionCurrentState current_state() {
  ExceptionCurrentState now;
  now.recon_fingerprint = sample_planning::testing::kFingerprintA;
  now.accepted_import_fingerprint = sample_planning::testing::kFingerprintB;
  now.scope_account_codes = std::vector<std::string>{"1000"};
  now.clearly_trivial = *parse_decimal_text("10");
  now.absolute_total = *parse_decimal_text("0.5");
  now.net_total = *parse_decimal_text("0.5");
  now.residuals = sample_planning::testing::small_exception().residuals;
  now.financial_year_end = "2025-02-28";
  return now;
}

// Each case starts from a fresh matching pair, so changes do not carry over from one case to the
// next.
TEST(ExceptionRecords, CurrencyRulesGiveTheirReasonsInOrder) {
  const std::string kPolicy = "It was accepted under a different policy version.";
  const std::string kChanged = "The reconciliation, ledger or selected accounts changed after it was accepted.";
  const std::string kDifferences = "The account differences changed after it was accepted.";
  const std::string kYearEnd = "The engagement year end changed after it was accepted.";
  // The two edits are plain function pointers, so the lambdas in the table cannot capture
  // anything.
  struct Case {
    std::string_view name;
    void (*stored)(ReconciliationException&);
    void (*now)(ExceptionCurrentState&);
    std::vector<std::string> reasons;
  };
  const std::vector<Case> cases = {
      {"current", [](ReconciliationException&) {}, [](ExceptionCurrentState&) {}, {}},
      {"totals compare as numbers: 0.50 against 0.5",
       [](ReconciliationException& e) { e.absolute_guard = "0.50"; e.clearly_trivial = "10.00"; },
       [](ExceptionCurrentState&) {}, {}},
      {"a residual difference compares as text",
       [](ReconciliationException& e) { e.residuals[0].difference = "0.50"; },
       [](ExceptionCurrentState&) {}, {kDifferences}},
      {"another policy", [](ReconciliationException& e) { e.policy_version = "v0"; },
       [](ExceptionCurrentState&) {}, {kPolicy}},
      {"no accepted import now matches only an empty stored one",
       [](ReconciliationException&) {},
       [](ExceptionCurrentState& n) { n.accepted_import_fingerprint.reset(); }, {kChanged}},
      {"a reconciliation without selected accounts never matches",
       [](ReconciliationException& e) { e.scope_account_codes.clear(); },
       [](ExceptionCurrentState& n) { n.scope_account_codes = std::vector<std::string>{}; }, {kChanged}},
      {"the threshold changed, named as stored and now",
       [](ReconciliationException& e) { e.clearly_trivial = "10.50"; },
       [](ExceptionCurrentState& n) { n.clearly_trivial = *parse_decimal_text("12.000"); },
       {"The clearly-trivial threshold changed from 10.50 to 12 after it was accepted."}},
      {"a threshold that is not a number",
       [](ReconciliationException& e) { e.clearly_trivial = "ten"; }, [](ExceptionCurrentState&) {},
       {"The clearly-trivial threshold changed from ten to 10 after it was accepted."}},
      {"everything at once, in order",
       [](ReconciliationException& e) { e.policy_version = ""; e.period_end = "2024-02-29"; },
       [](ExceptionCurrentState& n) {
         // Three edits on this side join the two on the stored side to trip all five rules. The
         // net total only changes sign, from 0.5 to -0.5, while the absolute total stays at 0.5,
         // which shows that the sign alone is enough to report changed differences.
         n.recon_fingerprint = "x";
         n.net_total = *parse_decimal_text("-0.5");
         n.clearly_trivial = *parse_decimal_text("11");
       },
       {kPolicy, kChanged, "The clearly-trivial threshold changed from 10 to 11 after it was accepted.",
        kDifferences, kYearEnd}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReconciliationException stored = sample_planning::testing::small_exception();
    c.stored(stored);
    ExceptionCurrentState now = current_state();
    c.now(now);
    // This case is picked by the start of its name, so renaming it would drop its second half. It
    // first expects a reason against the stored fingerprint, then replaces that fingerprint and
    // expects none. The continue is needed because the shared check below would then meet the
    // altered record.
    if (c.name.starts_with("no accepted import")) {
      EXPECT_EQ(exception_currency_reasons(stored, now), c.reasons);
      stored.accepted_import_fingerprint = "";
      EXPECT_EQ(exception_currency_reasons(stored, now), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(exception_currency_reasons(stored, now), c.reasons);
  }
  // Lengths stand in for the full sentences: a rewording that keeps 86 or 87 characters would pass
  // here.
  EXPECT_EQ(sign_convention_sentence(ComparisonBasis::Movement).size(), 86u);
  EXPECT_EQ(sign_convention_sentence(ComparisonBasis::OpeningPlusMovement).size(), 87u);
}

// The required reader is used in both adapters, so a null would be refused here and not read as an
// absent record.
Result<ReadingReference> reference_text(std::string_view t) { return read_reading_reference_from_text(t); }
Result<ReadingReference> reference_value(const json::Value& v) { return read_reading_reference_from_value(v); }

TEST(ReadingReferenceRecords, WritesReadsAndRefuses) {
  const ReadingReference reference = sample_planning::testing::ppe_reference();
  const std::string text = *records::to_compact_text(reference);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // pins version and readingId as the first two members.
  EXPECT_EQ(text.rfind(R"({"version":3,"readingId":)", 0), 0u);
  // The last 95 characters are the quoted key and colon (28), an opening quote, a 64-character
  // fingerprint, and the closing quote and brace. This pins the fingerprint as the last member.
  EXPECT_EQ(text.substr(text.size() - 95), R"("acceptedImportFingerprint":")" + sample_planning::testing::kFingerprintA + R"("})");
  expect_round_trip(reference, text);
  // Writing into a sink has to give the same bytes as building the whole text.
  records::TextBuffer sink;
  ASSERT_TRUE(write_reading_reference_json(sink, reference));
  EXPECT_EQ(sink.bytes(), text);

  // The ten values follow member order, with the account codes as a nested array in ninth place.
  const std::string array =
      R"([3,")" + sample_planning::testing::kFingerprintB +
      R"(","Acme (Pty) Ltd","2025-02-28","p1","a1","ppe","opening_plus_movement",["1000","1010"],")" +
      sample_planning::testing::kFingerprintA + R"("])";
  EXPECT_EQ(*read_reading_reference_from_text(array), reference);
  // Reading and writing put no limit on the version beyond its integer type: 4 round-trips here,
  // although verify_saved_reconciliation accepts just 2 and 3. An empty code list is kept as [],
  // not dropped.
  ReadingReference empty_codes = reference;
  empty_codes.scope_account_codes.clear();
  empty_codes.version = 4;
  EXPECT_NE(records::to_compact_text(empty_codes)->find(R"("scopeAccountCodes":[])"), std::string::npos);
  EXPECT_EQ(records::round_trip_fault(empty_codes), std::nullopt);

  EXPECT_FALSE(read_optional_reading_reference_from_text("null")->has_value());
  EXPECT_FALSE(read_optional_reading_reference_from_ipc(json::Value(nullptr))->has_value());
  // The same null that the optional readers accept is an error for the required one. A value has
  // no source position, so the message ends without line and column.
  EXPECT_EQ(read_reading_reference_from_value(json::Value(nullptr)).error(),
            "invalid type: null, expected struct ReadingReference");
  // Indexes count from 0, so the last of the ten members is 9. Matching is case-sensitive.
  EXPECT_EQ(*reading_reference_field_from_str("acceptedImportFingerprint"), 9u);
  EXPECT_FALSE(reading_reference_field_from_str("ReadingId"));

  const std::string keys =
      "expected one of `version`, `readingId`, `clientName`, `yearEnd`, `projectId`, `accountId`, "
      "`destination`, `basis`, `scopeAccountCodes`, `acceptedImportFingerprint`";
  // Unlike a residual, a reading reference refuses unknown members and lists the permitted ones.
  // When several members are missing, the first in member order is named: basis, not
  // scopeAccountCodes. The version must be an integer from 0 to 255, so 256 fails on range and 3.0
  // on type.
  const std::vector<Refusal> refusals = {
      {"an extra actor", R"({"version":3,"actor":"x"})", "unknown field `actor`, " + keys + " at line 1 column 20", ""},
      {"ReadingId", R"({"ReadingId":"x"})", "unknown field `ReadingId`, " + keys + " at line 1 column 12", ""},
      {"readingId twice", R"({"readingId":"x","readingId":"x"})",
       "duplicate field `readingId` at line 1 column 28", "", true},
      {"no basis and no codes",
       R"({"version":3,"readingId":"r","clientName":"c","yearEnd":"y","projectId":"p","accountId":"a","destination":"d","acceptedImportFingerprint":"f"})",
       "missing field `basis` at line 1 column 142", ""},
      {"version 3.0", R"({"version":3.0})", "invalid type: floating point `3.0`, expected u8 at line 1 column 14", ""},
      {"version as text", R"({"version":"3"})", R"(invalid type: string "3", expected u8 at line 1 column 14)", ""},
      {"version 256", R"({"version":256})", "invalid value: integer `256`, expected u8 at line 1 column 14", ""},
      {"a member null", R"({"clientName":null})", "invalid type: null, expected a string at line 1 column 18", ""},
      {"nine values", array.substr(0, array.rfind(',')) + "]",
       "invalid length 9, expected struct ReadingReference with 10 elements at line 1 column " +
           std::to_string(array.rfind(',') + 1),
       ""},
  };
  expect_refusals<Result<ReadingReference>>(refusals, reference_text, reference_value);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
