// The engagement's member records in every form, and refused in the readers'
// exact words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"
#include "plan/testing/record_tables.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

namespace r = records;
using sample_planning::testing::expect_refusals;
using sample_planning::testing::expect_round_trip;
using sample_planning::testing::Refusal;

// The parse result is dereferenced unchecked, so `text` must be a literal that Decimal::parse
// accepts. Its scale matters as well as its value: "100000.00" is expected back with both zeros,
// "75000" with none.
Decimal amount(std::string_view text) { return *Decimal::parse(text); }

// Builds the details that kDetails spells out in JSON, so the two must be changed together. The
// name and reference hold the characters a writer has to escape (quotes, a tab, a backslash) and
// one two-byte UTF-8 letter that must pass through unescaped. reviewer and clearly_trivial stay
// unset, because facts() and the first details test fill them in for themselves.
EngagementDetails details() {
  EngagementDetails d;
  d.entity_name = "Acme \"Tools\" (Pty) Ltd\t\xc3\xa9";
  // 29 February exists only in a leap year, so 2024 cannot be swapped for an ordinary year here
  // without leaving from_ymd nothing to dereference.
  d.financial_year_end = *Date::from_ymd(2024, 2, 29);
  d.engagement_reference = "ENG/2024\\01";
  d.preparer = "AB";
  d.overall_materiality = amount("100000.00");
  d.performance_materiality = amount("75000");
  return d;
}

// In a raw literal `\t`, `\"` and `\\` are two characters each, which are the JSON escapes for the
// single tab, quote and backslash held by details(). The absent reviewer is written as null, while
// the absent clearlyTrivial has no key at all.
constexpr const char* kDetails =
    R"({"entityName":"Acme \"Tools\" (Pty) Ltd\té","financialYearEnd":"2024-02-29",)"
    R"("engagementReference":"ENG/2024\\01","preparer":"AB","reviewer":null,)"
    R"("overallMateriality":"100000.00","performanceMateriality":"75000"})";

// Starts from details() and fills the two optional members left out there, so the nested record
// differs from kDetails. completeness_consideration and misstatement_definition are left
// untouched, and the tests rely on their being empty strings.
ResolvedEngagementFacts facts() {
  ResolvedEngagementFacts f;
  f.engagement_id = "eng-1";
  // 4294967295 is 2^32 - 1, the largest revision the readers take; one more is refused as not a
  // u32.
  f.engagement_revision = 4294967295U;
  f.details = details();
  f.details.reviewer = "CD";
  f.details.clearly_trivial = amount("2500.00");
  f.account_id = "ppe";
  f.account_name = "Property, plant \u0026 equipment";
  f.sampling_unit_description = "One posting";
  // An amount in force that is neither the override's nor the performance
  // materiality is kept as stored.
  f.specific_materiality = amount("61000.10");
  // The override's own amount, 7500.50, differs from both specific_materiality (61000.10) and
  // performance_materiality (75000), so a reader or writer that mixed up any two of them would
  // fail the comparison.
  f.specific_materiality_source = OverrideMateriality{amount("7500.50"), "Covenant \"headroom\""};
  f.judgements = {{mus::Assertion::ExistenceAndOccurrence, mus::RiskGrade::High, mus::AssuranceLevel::Low}};
  return f;
}

// ---- Details -------------------------------------------------------------------------------

TEST(EngagementDetails, WritesEveryFormWithReviewerNullAndNoAbsentThreshold) {
  expect_round_trip(details(), kDetails);
  // An empty reviewer is a value and is distinct from an absent one: it must come out as `""`, not
  // null.
  EngagementDetails with = details();
  with.reviewer = "";
  with.clearly_trivial = amount("0.05");
  std::string compact = kDetails;
  // Edits the expected text in step with the record. The first "null" in kDetails is the
  // reviewer's value, and its four characters become two quotes. The threshold is then inserted
  // just before the closing brace, which makes it the last member.
  compact.replace(compact.find("null"), 4, "\"\"");
  compact.insert(compact.size() - 1, R"(,"clearlyTrivial":"0.05")");
  expect_round_trip(with, compact);
  // Pretty text: one member per line, a space after each colon.
  EXPECT_NE(r::to_pretty_text(details())->find("\n  \"reviewer\": null,\n"), std::string::npos);
}

TEST(EngagementDetails, ReadsAmountsAtTheirScaleAndOptionalMembersAsAbsent) {
  struct Case {
    const char* what;
    std::string json;
    const char* performance;  // written back
    bool reviewer;
    bool threshold;
  };
  // The fragment stops after a comma with the object still open, so each case that uses it must
  // supply performanceMateriality and the closing brace.
  const std::string head =
      R"({"entityName":"E","financialYearEnd":"2024-03-31","engagementReference":"R","preparer":"P",)"
      R"("overallMateriality":"9000",)";
  // Amounts may arrive as JSON numbers or strings. "2500.00" keeps its scale, 0.1 stays exactly
  // 0.1, and "2.5E3" is written as plain 2500. A null optional member reads the same as a missing
  // one. In the positional form only the last member, clearlyTrivial, may be dropped: seven
  // elements read without a threshold and eight with one, while the refusal test below shows that
  // six are too few.
  const Case cases[] = {
      {"integer", head + R"("performanceMateriality":2500})", "2500", false, false},
      {"string with zeros", head + R"("performanceMateriality":"2500.00"})", "2500.00", false, false},
      {"exponent text", head + R"("performanceMateriality":"2.5E3"})", "2500", false, false},
      {"number with fraction", head + R"("performanceMateriality":0.1})", "0.1", false, false},
      {"nulls", head + R"("performanceMateriality":"1","reviewer":null,"clearlyTrivial":null})", "1", false,
       false},
      {"present", head + R"("performanceMateriality":"1","reviewer":"Q","clearlyTrivial":"0"})", "1", true,
       true},
      {"unknown key", head + R"("performanceMateriality":"1","addedLater":{"x":[1]}})", "1", false, false},
      {"positional of seven", R"(["E","2024-03-31","R","P",null,"9000","1"])", "1", false, false},
      {"positional of eight", R"(["E","2024-03-31","R","P","Q","9000","1","0"])", "1", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto from_text = r::read_record_from_text<EngagementDetails>(c.json);
    ASSERT_TRUE(from_text) << from_text.error();
    // The same input also goes through a parsed JSON value. The two readers must agree on the
    // record, so that a stored value and its text cannot mean different things. The parse is
    // dereferenced directly, so each case has to be valid JSON.
    auto from_value = r::read_record_from_value<EngagementDetails>(*json::read_strict_json_value(c.json));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_text, *from_value);
    EXPECT_EQ(from_text->performance_materiality.to_text(), c.performance);
    EXPECT_EQ(from_text->reviewer.has_value(), c.reviewer);
    EXPECT_EQ(from_text->clearly_trivial.has_value(), c.threshold);
    const std::string written = *r::to_compact_text(*from_text);
    // Writing drops what was absent or unknown: no clearlyTrivial key without a threshold, and no
    // trace of addedLater. The reviewer is the exception, since its key is written either way.
    EXPECT_EQ(written.find("clearlyTrivial") != std::string::npos, c.threshold);
    EXPECT_EQ(written.find("addedLater"), std::string::npos);
    EXPECT_NE(written.find(c.reviewer ? R"("reviewer":"Q")" : R"("reviewer":null)"), std::string::npos);
  }
}

TEST(EngagementDetails, RefusesInTheReadersWords) {
  const std::string head = R"({"entityName":"E","financialYearEnd":)";
  const std::string tail =
      R"(,"engagementReference":"R","preparer":"P","overallMateriality":"9","performanceMateriality":"1"})";
  // The three bad dates fail in different ways. 31 April has a month and day within their ranges
  // but names no real date, month 13 is out of range, and slashes are invalid characters. Several
  // inputs hold just one wrong member, such as `{"preparer":5}`: its type is reported even though
  // other required members are missing, because a bad value is refused when it is met and missing
  // fields are reported at the end of the object.
  const Refusal cases[] = {
      {"missing preparer",
       R"({"entityName":"E","financialYearEnd":"2024-03-31","engagementReference":"R","overallMateriality":"9","performanceMateriality":"1"})",
       "missing field `preparer`", "\"1\"}"},
      {"date as a number", head + "20240331" + tail,
       "invalid type: integer `20240331`, expected a formatted date string", "20240331"},
      {"31 April", head + R"("2024-04-31")" + tail, "no possible date and time matching input",
       R"("2024-04-31")"},
      {"month out of range", head + R"("2024-13-01")" + tail, "input is out of range", R"("2024-13-01")"},
      {"not a date", head + R"("31/03/2024")" + tail, "input contains invalid characters", R"("31/03/2024")"},
      {"materiality not a decimal", R"({"overallMateriality":true})",
       "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number", "true"},
      {"text not a string", R"({"preparer":5})", "invalid type: integer `5`, expected a string", "5"},
      {"six elements", R"(["E","2024-03-31","R","P",null,"9"])",
       "invalid length 6, expected struct EngagementDetails with 8 elements", "]"},
      {"nine elements", R"(["E","2024-03-31","R","P",null,"9","1","0",1])",
       "invalid length 9, expected fewer elements in array", R"("0",1)", "trailing characters"},
      {"neither object nor array", R"("Acme")",
       "invalid type: string \"Acme\", expected struct EngagementDetails", R"("Acme")"},
  };
  expect_refusals<EngagementDetails>(cases);
}

TEST(EngagementDetails, ARepeatedKeyIsRefusedFromTextEvenWithEqualValues) {
  // Column 30 is the closing quote of the second key: the first member and its comma fill columns
  // 2 to 18 and the repeated key fills 19 to 30. The refusal therefore comes at the key, before
  // the second value is read, so equal values make no difference.
  const std::string twice = R"({"entityName":"E","entityName":"E"})";
  auto read = r::read_record_from_text<EngagementDetails>(twice);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "duplicate field `entityName` at line 1 column 30");
}

// ---- Specific materiality ------------------------------------------------------------------

TEST(SpecificMateriality, ReadsEitherVariantWithTheTagAnywhere) {
  struct Case {
    const char* json;
    const char* written;
  };
  // The tag alone picks the variant, wherever it stands among the keys. With "inherited", a
  // leftover amount and reason are accepted and then lost on writing. With "override", an unknown
  // key such as note is passed over, the number 7500 becomes the string "7500", and an empty
  // reason is kept. In the positional form the tag comes first, followed by the override's two
  // values.
  const Case cases[] = {
      {R"({"source":"inherited"})", R"({"source":"inherited"})"},
      {R"({"amount":"7500","reason":"was an override","source":"inherited"})", R"({"source":"inherited"})"},
      {R"(["inherited"])", R"({"source":"inherited"})"},
      {R"({"source":"override","amount":"7500.50","reason":"Covenant"})",
       R"({"source":"override","amount":"7500.50","reason":"Covenant"})"},
      {R"({"amount":"7500.50","reason":"Covenant","source":"override"})",
       R"({"source":"override","amount":"7500.50","reason":"Covenant"})"},
      {R"({"source":"override","amount":7500,"reason":"","note":1})",
       R"({"source":"override","amount":"7500","reason":""})"},
      {R"(["override","0",""])", R"({"source":"override","amount":"0","reason":""})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto from_text = r::read_from_text(specific_materiality, c.json);
    ASSERT_TRUE(from_text) << from_text.error();
    auto from_value = r::read_from_value(specific_materiality, *json::read_strict_json_value(c.json));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_text, *from_value);
    EXPECT_EQ(*r::to_compact_text_with(specific_materiality, *from_text), c.written);
    // The counter takes the same write as the text sink but yields a length. It has to equal the
    // byte count of the expected text, or a size worked out in advance would not match what is
    // written.
    r::LengthCounter counter;
    ASSERT_TRUE(r::write_compact_with(counter, specific_materiality, *from_text));
    EXPECT_EQ(counter.count(), std::string(c.written).size());
    // Closes the loop through the value form without any text: turning the variant into a JSON
    // value and reading that must give the same variant back.
    auto again = r::read_from_value(specific_materiality, specific_materiality.to_value(*from_text));
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *from_text);
  }
}

TEST(SpecificMateriality, RefusesInTheReadersWords) {
  struct Case {
    const char* json;
    const char* message;  // from a value; text adds the position
    const char* where;
  };
  // Variant names are case-sensitive, and a bare string is refused although the one-element array
  // `["inherited"]` reads. The lengths reported for arrays leave out the tag: `["override","1"]`
  // has length 1 where 2 are needed, and `["inherited","1"]` has length 1 where 0 are allowed.
  const Case cases[] = {
      {R"({"source":"Override","amount":"1","reason":"x"})",
       "unknown variant `Override`, expected `inherited` or `override`", R"("Override")"},
      {R"("inherited")", R"(invalid type: string "inherited", expected internally tagged enum SpecificMateriality)",
       R"("inherited")"},
      {R"({"amount":"1","reason":"x"})", "missing field `source`", "}"},
      {R"({"source":1})", "invalid type: integer `1`, expected variant identifier", "1"},
      {R"({"source":"override","amount":"1"})", "missing field `reason`", "}"},
      {R"({"source":"override","reason":"x","amount":"ten"})",
       R"(invalid value: string "ten", expected a Decimal type representing a fixed-point number)", R"("ten")"},
      {R"(["override","1"])",
       "invalid length 1, expected struct variant SpecificMateriality::Override with 2 elements", "]"},
      {R"(["inherited","1"])", "invalid length 1, expected 0 elements in sequence", "]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const std::string input = c.json;
    // A zero-based offset plus the fragment's length gives the one-based column of the fragment's
    // last character. For `{"source":1}` the digit is at offset 10, so the column is 11. find
    // returns the first match, so `where` must not occur earlier in the input.
    const std::size_t at = input.find(c.where) + std::string(c.where).size();
    auto from_value = r::read_from_value(specific_materiality, *json::read_strict_json_value(input));
    ASSERT_FALSE(from_value);
    EXPECT_EQ(from_value.error(), c.message);
    // Both readers must give the same message for the same input. Only the text reader knows a
    // position, so only its error ends with a line and column.
    auto from_text = r::read_from_text(specific_materiality, input);
    ASSERT_FALSE(from_text);
    EXPECT_EQ(from_text.error(), std::string(c.message) + " at line 1 column " + std::to_string(at));
  }
  // Repeats are tried from text only. The second case shows that ordinary members are covered as
  // well as the tag: the second `"amount"` fills columns 35 to 42, and the error points to its
  // last character.
  const std::pair<const char*, const char*> repeats[] = {
      {R"({"source":"inherited","source":"inherited"})", "duplicate field `source` at line 1 column 30"},
      {R"({"source":"override","amount":"1","amount":"1","reason":"x"})",
       "duplicate field `amount` at line 1 column 42"},
  };
  for (const auto& [twice, message] : repeats) {
    auto read = r::read_from_text(specific_materiality, twice);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), message);
  }
}

// ---- Resolved facts ------------------------------------------------------------------------

TEST(ResolvedEngagementFacts, WritesAllElevenMembersInEveryForm) {
  // kDetails cannot be reused here, because facts() sets the reviewer to CD and the trivial
  // threshold to 2500.00, which adds the clearlyTrivial member to the nested object.
  const std::string details_text =
      R"({"entityName":"Acme \"Tools\" (Pty) Ltd\té","financialYearEnd":"2024-02-29",)"
      R"("engagementReference":"ENG/2024\\01","preparer":"AB","reviewer":"CD",)"
      R"("overallMateriality":"100000.00","performanceMateriality":"75000","clearlyTrivial":"2500.00"})";
  expect_round_trip(facts(), R"({"engagementId":"eng-1","engagementRevision":4294967295,"details":)" +
                                 details_text +
                                 R"(,"accountId":"ppe","accountName":"Property, plant & equipment",)"
                                 R"("samplingUnitDescription":"One posting","completenessConsideration":"",)"
                                 R"("misstatementDefinition":"","specificMateriality":"61000.10",)"
                                 R"("specificMaterialitySource":{"source":"override","amount":"7500.50",)"
                                 R"("reason":"Covenant \"headroom\""},)"
                                 R"("judgements":[{"assertion":"existence_and_occurrence","rmm":"high",)"
                                 R"("assuranceObtained":"low"}]})");
}

TEST(ResolvedEngagementFacts, MissingDescriptionsReadAsEmptyAndAreWrittenBack) {
  ResolvedEngagementFacts f = facts();
  // The sampling unit description must be emptied before its key is erased. facts() gives it "One
  // posting", which the reader could not recover, and the comparison with f would then fail.
  f.sampling_unit_description.clear();
  f.judgements.clear();
  // The record is turned into a value and the three description keys are removed from it, giving
  // input that lacks them while f still states the expected result.
  json::Value value = r::record_to_value(f);
  for (const char* key : {"samplingUnitDescription", "completenessConsideration", "misstatementDefinition"}) {
    value.as_object()->erase(std::string(key));
  }
  auto read = r::read_record_from_value<ResolvedEngagementFacts>(value);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, f);
  const std::string written = *r::to_compact_text(*read);
  EXPECT_NE(written.find(R"("samplingUnitDescription":"","completenessConsideration":"","misstatementDefinition":"")"),
            std::string::npos);
  // An empty list of judgements is written as `[]` and not left out. The reader needs the key, as
  // the "judgements missing" case below shows, so leaving it out would make the record unreadable.
  EXPECT_NE(written.find(R"("judgements":[])"), std::string::npos);
}

TEST(ResolvedEngagementFacts, RefusesInTheReadersWords) {
  // Each call starts from a fresh, complete value and replaces one member, so a refusal can be put
  // down to that member. The replacement is given as JSON text, which lets a case choose between
  // an integer and 3.0.
  const auto with = [](const char* key, const char* json_value) {
    json::Value value = r::record_to_value(facts());
    value.as_object()->insert_or_assign(key, *json::read_strict_json_value(json_value));
    return value;
  };
  // Removes the given keys from a complete value. When several are missing, the error names the
  // first in the record's own order, not in the order of this list: erasing accountId and
  // engagementId reports engagementId.
  const auto without = [](std::vector<const char*> keys) {
    json::Value value = r::record_to_value(facts());
    for (const char* key : keys) value.as_object()->erase(std::string(key));
    return value;
  };
  struct Case {
    const char* what;
    json::Value input;
    std::string message;  // empty: reads
  };
  // Revisions are held to whole numbers from 0 to 4294967295, and 3.0 is refused because it is a
  // float, although its value is whole. A null description is refused even though a missing one
  // reads as empty. An error inside details comes through unchanged, with no mention of the outer
  // member. The ten-value array lacks the final judgements, and there is no shorter positional
  // form here.
  const Case cases[] = {
      {"largest revision", with("engagementRevision", "4294967295"), ""},
      {"revision past 32 bits", with("engagementRevision", "4294967296"),
       "invalid value: integer `4294967296`, expected u32"},
      {"negative revision", with("engagementRevision", "-1"), "invalid value: integer `-1`, expected u32"},
      {"revision as a float", with("engagementRevision", "3.0"),
       "invalid type: floating point `3.0`, expected u32"},
      {"null description", with("misstatementDefinition", "null"), "invalid type: null, expected a string"},
      {"both ids missing", without({"accountId", "engagementId"}), "missing field `engagementId`"},
      {"judgements missing", without({"judgements"}), "missing field `judgements`"},
      {"wrong kind before a missing member", with("specificMateriality", "[]"),
       "invalid type: sequence, expected a Decimal type representing a fixed-point number"},
      {"details refused inside", with("details", R"({"entityName":"E"})"), "missing field `financialYearEnd`"},
      {"not an object", json::Value("facts"),
       R"(invalid type: string "facts", expected struct ResolvedEngagementFacts)"},
      {"ten values", *json::read_strict_json_value(R"(["e",1,["E","2024-03-31","R","P",null,"9","1"],"a","n","","","","1",["inherited"]])"),
       "invalid length 10, expected struct ResolvedEngagementFacts with 11 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = r::read_record_from_value<ResolvedEngagementFacts>(c.input);
    if (c.message.empty()) {
      EXPECT_TRUE(read) << read.error();
    } else {
      // The error may only be looked at once the read is known to have failed, so this assertion
      // ends the test instead of letting it carry on.
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error(), c.message);
    }
  }
  const std::string twice =
      R"({"engagementId":"a","engagementId":"a"})";
  // The second key fills columns 21 to 34, so this repeat too is refused at the end of its key.
  EXPECT_EQ(r::read_record_from_text<ResolvedEngagementFacts>(twice).error(),
            "duplicate field `engagementId` at line 1 column 34");
}

// ---- PPE plan ------------------------------------------------------------------------------

TEST(PpeSamplingPlanRecord, KeepsEveryTextAsGivenInEveryForm) {
  // The rows hold texts that a stricter record might reject or tidy: an empty treatment and role,
  // a movement of "No GL postings", "COST" beside "cost", and account code 1300 twice. All must
  // survive as given, because the movement and roles are plain strings at this level and neither
  // case nor duplicates are altered.
  PpeSamplingPlan plan;
  plan.treatment = "";
  plan.accounts = {{"1200", "Vehicles \"fleet\"", "-1200.00", "", "accumulated-depreciation", false},
                   {"1300", "", "No GL postings", "cost", "unresolved", true},
                   {"1300", "dup", "5", "COST", "cost", true}};
  expect_round_trip(plan,
                    R"({"treatment":"","accounts":[{"accountCode":"1200","accountName":"Vehicles \"fleet\"",)"
                    R"("netMovement":"-1200.00","role":"","suggestedRole":"accumulated-depreciation","confirmed":false},)"
                    R"({"accountCode":"1300","accountName":"","netMovement":"No GL postings","role":"cost",)"
                    R"("suggestedRole":"unresolved","confirmed":true},{"accountCode":"1300","accountName":"dup",)"
                    R"("netMovement":"5","role":"COST","suggestedRole":"cost","confirmed":true}]})");
  expect_round_trip(PpeSamplingPlan{"include-accumulated-depreciation", {}},
                    R"({"treatment":"include-accumulated-depreciation","accounts":[]})");
  // Positional forms, and an extra member passed over and lost.
  auto positional = r::read_record_from_text<PpeSamplingPlan>(
      R"(["exclude-accumulated-depreciation",[["1","n","2","cost","cost",true]]])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->accounts.at(0).account_code, "1");
  auto extra = r::read_record_from_text<PpeSamplingPlan>(R"({"accounts":[],"note":"x","treatment":"t"})");
  ASSERT_TRUE(extra) << extra.error();
  EXPECT_EQ(*r::to_compact_text(*extra), R"({"treatment":"t","accounts":[]})");
}

TEST(PpeSamplingPlanRecord, RefusesInTheReadersWords) {
  // The row fragment has every member but confirmed and no braces, so each case can add its own
  // bad value for that one member.
  const std::string row = R"("accountCode":"1","accountName":"n","netMovement":"2","role":"cost","suggestedRole":"cost")";
  // confirmed takes only a JSON boolean; neither "true" nor 1 is converted. For the number, the
  // fragment `:1` marks the place, because a bare 1 already appears in accountCode. An empty
  // object reports treatment, the first of its two missing members. A plan array needs exactly two
  // elements and a row exactly six.
  const Refusal cases[] = {
      {"confirmed as a string", R"({"treatment":"t","accounts":[{)" + row + R"(,"confirmed":"true"}]})",
       R"(invalid type: string "true", expected a boolean)", R"("true")"},
      {"confirmed as a number", R"({"treatment":"t","accounts":[{)" + row + R"(,"confirmed":1}]})",
       "invalid type: integer `1`, expected a boolean", ":1"},
      {"both missing", R"({})", "missing field `treatment`", "}"},
      {"accounts not a list", R"({"treatment":"t","accounts":{}})", "invalid type: map, expected a sequence",
       "{}"},
      {"row not a record", R"({"treatment":"t","accounts":["1"]})",
       R"(invalid type: string "1", expected struct PpeAccountClassification)", R"("1")"},
      {"short plan", R"(["t"])", "invalid length 1, expected struct PpeSamplingPlan with 2 elements", "]"},
      {"short row", R"(["t",[["1","n","2","cost","cost"]]])",
       "invalid length 5, expected struct PpeAccountClassification with 6 elements", R"("cost"])"},
      {"long plan", R"(["t",[],0])", "invalid length 3, expected fewer elements in array", "0",
       "trailing characters"},
      {"neither", "true", "invalid type: boolean `true`, expected struct PpeSamplingPlan", "true"},
  };
  expect_refusals<PpeSamplingPlan>(cases);
}

// ---- Expense plans -------------------------------------------------------------------------

TEST(ExpensePlanRecord, KeepsOrderAndLeavesANoTemplateGroupWithoutTheKey) {
  // Neither the selected codes nor the groups are in sorted order, so any sorting on the way would
  // show. The second group has no accounts and no template: its list is written as `[]`, but the
  // procedureTemplate key is left out.
  ExpensePlan plan;
  plan.version = 1;
  plan.parent_account_id = "opex";
  plan.selected_account_codes = {"6200", "6100", "6300"};
  plan.groups = {{"g2", "Travel \"local\"", {"6200", "6100"}, core::ExpenseTemplateChoice{"custom", 1}},
                 {"g1", "Rent", {}, std::nullopt}};
  expect_round_trip(plan, R"({"version":1,"parentAccountId":"opex","selectedAccountCodes":["6200","6100","6300"],)"
                          R"("groups":[{"groupId":"g2","name":"Travel \"local\"","accountCodes":["6200","6100"],)"
                          R"("procedureTemplate":{"templateId":"custom","templateVersion":1}},)"
                          R"({"groupId":"g1","name":"Rent","accountCodes":[]}]})");
  // A list of plans has no record type of its own, so expense_plan_list is passed explicitly to
  // the writer, the reader and the counter.
  const auto list = r::to_compact_text_with(expense_plan_list, {plan, ExpensePlan{2, "p", {}, {}}});
  ASSERT_TRUE(list);
  auto back = r::read_from_text(expense_plan_list, *list);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->at(0), plan);
  EXPECT_EQ(back->at(1).version, 2U);  // any version reads; the sample checks refuse it
  r::LengthCounter counter;
  ASSERT_TRUE(r::write_compact_with(counter, expense_plan_list, *back));
  EXPECT_EQ(counter.count(), list->size());
}

TEST(ExpensePlanRecord, ReadsGroupsAndTemplatesInEveryShape) {
  struct Case {
    const char* json;
    const char* written;
  };
  // A null template, a missing one and a three-element array all mean no template, and all are
  // written without the key. A fourth element supplies it, and may itself be positional:
  // `["legal",1]` is written back as a full object with templateId and templateVersion.
  const Case cases[] = {
      {R"({"groupId":"g","name":"Travel","accountCodes":[]})",
       R"({"groupId":"g","name":"Travel","accountCodes":[]})"},
      {R"({"groupId":"g","name":"Travel","accountCodes":[],"procedureTemplate":null})",
       R"({"groupId":"g","name":"Travel","accountCodes":[]})"},
      {R"({"groupId":"g","name":"Travel","accountCodes":[],"colour":"red"})",
       R"({"groupId":"g","name":"Travel","accountCodes":[]})"},
      {R"(["g","Travel",["6100"]])", R"({"groupId":"g","name":"Travel","accountCodes":["6100"]})"},
      {R"(["g","Travel",["6100"],["legal",1]])",
       R"({"groupId":"g","name":"Travel","accountCodes":["6100"],"procedureTemplate":{"templateId":"legal","templateVersion":1}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto from_text = r::read_record_from_text<ExpenseGroup>(c.json);
    ASSERT_TRUE(from_text) << from_text.error();
    auto from_value = r::read_record_from_value<ExpenseGroup>(*json::read_strict_json_value(c.json));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_text, *from_value);
    EXPECT_EQ(*r::to_compact_text(*from_text), c.written);
  }
}

TEST(ExpensePlanRecord, RefusesInTheReadersWords) {
  const std::string group = R"({"groupId":"g","name":"T","accountCodes":[],"procedureTemplate":)";
  // The template object is stricter than the group around it: an unknown key such as note is
  // refused here, whereas the group passes over colour in the test above. A group array needs at
  // least three elements, although the message speaks of four, since the last one is the optional
  // template.
  const Refusal groups[] = {
      {"template with an extra key", group + R"({"templateId":"custom","templateVersion":1,"note":"x"}})",
       "unknown field `note`, expected `templateId` or `templateVersion`", R"("note")"},
      {"template version below zero", group + R"({"templateId":"custom","templateVersion":-1}})",
       "invalid value: integer `-1`, expected u32", "-1"},
      {"template version with a fraction", group + R"({"templateId":"custom","templateVersion":1.5}})",
       "invalid type: floating point `1.5`, expected u32", "1.5"},
      {"short group", R"(["g","Travel"])", "invalid length 2, expected struct ExpenseGroup with 4 elements", "]"},
      {"codes not a list", R"({"groupId":"g","name":"T","accountCodes":"6100"})",
       R"(invalid type: string "6100", expected a sequence)", R"("6100")"},
  };
  expect_refusals<ExpenseGroup>(groups);
  // A version of 4294967296 is refused for its range even though every other member is missing,
  // again because a bad value is met before the missing ones are looked for. A plan array takes
  // exactly four values, so the fifth is one too many.
  const Refusal plans[] = {
      {"no groups", R"({"version":1,"parentAccountId":"p","selectedAccountCodes":[]})", "missing field `groups`",
       "}"},
      {"five values", R"([1,"p",[],[],0])", "invalid length 5, expected fewer elements in array", "0",
       "trailing characters"},
      {"version past 32 bits", R"({"version":4294967296})", "invalid value: integer `4294967296`, expected u32",
       "4294967296"},
      {"neither", "null", "invalid type: null, expected struct ExpensePlan", "null"},
  };
  expect_refusals<ExpensePlan>(plans);
  auto not_a_list = r::read_from_value(expense_plan_list, json::Value(std::uint64_t{1}));
  ASSERT_FALSE(not_a_list);
  EXPECT_EQ(not_a_list.error(), "invalid type: integer `1`, expected a sequence");
  // The selected codes and groups may be empty but not absent: this plan reads, while the "no
  // groups" case above is refused for lacking the key.
  auto empty = r::read_record_from_text<ExpensePlan>(R"({"version":1,"parentAccountId":"p","selectedAccountCodes":[],"groups":[]})");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->groups.empty());
}

// ---- Ledger reference ----------------------------------------------------------------------

EngagementLedgerRef ledger_ref(std::uint32_t nanoseconds) {
  EngagementLedgerRef ref;
  ref.ledger_id = "ledger-aaaaaaaaaaaaaaaa";
  ref.ledger_fingerprint = std::string(64, 'b');
  ref.workbook_fingerprint = std::string(64, 'a');
  ref.source_file_name = "GL \"2024\".xlsx";
  ref.sidecar_file_name = "audit-engagement." + std::string(64, 'b') + ".ledger.json";
  ref.imported_at = *r::parse_rfc3339("2024-03-01T10:15:00Z");
  // The parsed time has no fraction, so the nanoseconds are set afterwards. This lets a test ask
  // for an exact fraction without relying on the reader to parse it.
  ref.imported_at.nanoseconds = nanoseconds;
  ref.imported_by = "auditor@firm";
  ref.account_count = 12;
  ref.row_count = 4294967295U;
  return ref;
}

TEST(EngagementLedgerRef, WritesTheImportTimeInUtcWithItsFraction) {
  struct Case {
    std::uint32_t nanoseconds;
    const char* written;
  };
  // The fraction takes the fewest of 0, 3, 6 or 9 digits that hold it exactly. 1000000 ns is one
  // millisecond and needs three digits; 1500000 ns is 1.5 milliseconds and needs six, hence
  // .001500 with its trailing zeros; a single nanosecond needs all nine.
  const Case cases[] = {
      {0, "2024-03-01T10:15:00Z"},
      {1000000, "2024-03-01T10:15:00.001Z"},
      {1500000, "2024-03-01T10:15:00.001500Z"},
      {1, "2024-03-01T10:15:00.000000001Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    const std::string b(64, 'b');
    expect_round_trip(ledger_ref(c.nanoseconds),
                      R"({"ledgerId":"ledger-aaaaaaaaaaaaaaaa","ledgerFingerprint":")" + b +
                          R"(","workbookFingerprint":")" + std::string(64, 'a') +
                          R"(","sourceFileName":"GL \"2024\".xlsx","sidecarFileName":"audit-engagement.)" + b +
                          R"(.ledger.json","importedAt":")" + c.written +
                          R"(","importedBy":"auditor@firm","accountCount":12,"rowCount":4294967295})");
  }
}

TEST(EngagementLedgerRef, ReadsAnyOrderAnOffsetTimeAndThePositionalForm) {
  const std::string b(64, 'b');
  // Has the keys in reverse, a space in place of the T, and an offset: 12:15 at +02:00 is 10:15
  // UTC, so the result must equal ledger_ref(0). The nested value under the unknown key later must
  // be skipped whole.
  const std::string reversed =
      R"({"rowCount":4294967295,"accountCount":12,"importedBy":"auditor@firm","importedAt":"2024-03-01 12:15:00+02:00",)"
      R"("sidecarFileName":"audit-engagement.)" + b + R"(.ledger.json","sourceFileName":"GL \"2024\".xlsx",)"
      R"("workbookFingerprint":")" + std::string(64, 'a') + R"(","ledgerFingerprint":")" + b +
      R"(","ledgerId":"ledger-aaaaaaaaaaaaaaaa","later":[1,{"a":null}]})";
  // The array follows the order in which the members are written. Its time carries a fraction of
  // .000, which must read as no fraction at all.
  const std::string positional = R"(["ledger-aaaaaaaaaaaaaaaa",")" + b + R"(",")" + std::string(64, 'a') +
                                 R"(","GL \"2024\".xlsx","audit-engagement.)" + b +
                                 R"(.ledger.json","2024-03-01T10:15:00.000Z","auditor@firm",12,4294967295])";
  for (const std::string& input : {reversed, positional}) {
    auto from_text = r::read_record_from_text<EngagementLedgerRef>(input);
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*from_text, ledger_ref(0));
    auto from_value = r::read_record_from_value<EngagementLedgerRef>(*json::read_strict_json_value(input));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, ledger_ref(0));
  }
}

TEST(EngagementLedgerRef, RefusesInTheReadersWords) {
  const std::string prefix =
      R"({"ledgerId":"l","ledgerFingerprint":"f","workbookFingerprint":"w","sourceFileName":"s",)"
      R"("sidecarFileName":"c","importedAt":"2024-03-01T10:15:00Z","importedBy":"b","accountCount":1,)";
  // Both counts must be whole numbers that fit in 32 bits, and when both are missing the earlier
  // one, accountCount, is named. None of the nine members is optional, so an array of eight is too
  // short. In the ten-value case the fragment `,2,3` is needed to mark the end, because a lone 3
  // also occurs in the date.
  const Refusal cases[] = {
      {"row count past 32 bits", prefix + R"("rowCount":4294967296})",
       "invalid value: integer `4294967296`, expected u32", "4294967296"},
      {"negative row count", prefix + R"("rowCount":-1})", "invalid value: integer `-1`, expected u32", "-1"},
      {"fractional row count", prefix + R"("rowCount":2.5})", "invalid type: floating point `2.5`, expected u32",
       "2.5"},
      {"both counts missing", R"({"ledgerId":"l","ledgerFingerprint":"f","workbookFingerprint":"w","sourceFileName":"s","sidecarFileName":"c","importedAt":"2024-03-01T10:15:00Z","importedBy":"b"})",
       "missing field `accountCount`", "}"},
      {"time not a string", R"({"importedAt":5})",
       "invalid type: integer `5`, expected an RFC 3339 formatted date and time string", "5"},
      {"eight values", R"(["l","f","w","s","c","2024-03-01T10:15:00Z","b",1])",
       "invalid length 8, expected struct EngagementLedgerRef with 9 elements", "]"},
      {"ten values", R"(["l","f","w","s","c","2024-03-01T10:15:00Z","b",1,2,3])",
       "invalid length 10, expected fewer elements in array", ",2,3", "trailing characters"},
      {"neither", "7", "invalid type: integer `7`, expected struct EngagementLedgerRef", "7"},
  };
  expect_refusals<EngagementLedgerRef>(cases);
  EXPECT_EQ(r::read_record_from_text<EngagementLedgerRef>(R"({"ledgerId":"l","ledgerId":"l"})").error(),
            "duplicate field `ledgerId` at line 1 column 26");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
