// MUS judgements, factor policies, worked plans and factor records: written
// in every form and sink, read back from text, values and arguments, and
// refused in the readers' exact words.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"
#include "ledvik/sample_planning/mus/plan.hpp"
#include "plan/testing/record_tables.hpp"

namespace {
namespace LEDVIK_UNITY_ID {

using ledvik::sample_planning::testing::expect_refusals;
using ledvik::sample_planning::testing::expect_round_trip;
using ledvik::sample_planning::testing::Refusal;
namespace r = ledvik::records;
namespace json = ledvik::json;
namespace mus = ledvik::sample_planning::mus;
using ledvik::Decimal;
using mus::Assertion;
using mus::AssuranceLevel;
using mus::RiskGrade;

// The text must be a valid decimal: the result is dereferenced without a check, so this helper
// suits literals and not input under test.
Decimal dec(const char* text) { return *Decimal::parse(text); }

// Pins the policy's text byte for byte, including the two decimal places of each factor. Written
// directly, a record keeps the field order of its schema; turned into a JSON value first, it comes
// out with its keys in alphabetical order.
TEST(MusJudgementRecords, TheBuiltInPolicyHasItsExactBytes) {
  const mus::RiskFactorPolicy policy = mus::default_risk_factor_policy();
  const std::string compact =
      R"({"policyVersion":"qrm-2.78-1.74-0.96-v1","high":"2.78","medium":"1.74","low":"0.96"})";
  expect_round_trip(policy, compact);
  EXPECT_EQ(policy.policy_version.size(), 21u);
  // The same policy by way of a JSON value: high, low, medium, policyVersion. A digest taken over
  // this text would differ from one over the direct form, so the two must not be mixed.
  EXPECT_EQ(*json::to_compact_text(r::record_to_value(policy)),
            R"({"high":"2.78","low":"0.96","medium":"1.74","policyVersion":"qrm-2.78-1.74-0.96-v1"})");
  // The short codes are separate from the spellings used in JSON: Completeness is "C" here but
  // "completeness" in a record. Changing one must leave the other alone.
  const std::pair<Assertion, const char*> codes[] = {{Assertion::Completeness, "C"},
                                                     {Assertion::ExistenceAndOccurrence, "EO"},
                                                     {Assertion::RightsAndObligations, "RO"},
                                                     {Assertion::ValuationAndAllocation, "VA"}};
  for (const auto& [assertion, code] : codes) EXPECT_EQ(mus::short_code(assertion), code);
}

// Records carry what they are given and do not apply the planner's rules. A repeated assertion, an
// empty policy version and factors of zero or below all survive here, though plan_mus refuses a
// duplicate assertion, a blank version and a zero factor. Stored input can thus be read back
// unchanged and judged later.
TEST(MusJudgementRecords, JudgementsRoundTripWithTheirScalesAndOrder) {
  struct Case {
    const char* what;
    mus::MusJudgement judgement;
    std::string compact;
  };
  // The built-in policy as it appears nested inside a judgement, joined to the expected text
  // below.
  const std::string builtin =
      R"({"policyVersion":"qrm-2.78-1.74-0.96-v1","high":"2.78","medium":"1.74","low":"0.96"})";
  // The second case mixes scales on purpose: "1.50", "0", "-0.001" and "0.000" must each return
  // with the same digits, since a reader that normalised zeros would turn "0.000" into "0". The
  // same assertion stands first and third, with different grades, and neither entry may be merged
  // or moved.
  const Case cases[] = {
      {"no assertions", {dec("5000"), {}, mus::default_risk_factor_policy()},
       R"({"specificMateriality":"5000","judgements":[],"policy":)" + builtin + "}"},
      {"every spelling, a repeat kept in place",
       {dec("1.50"),
        {{Assertion::ExistenceAndOccurrence, RiskGrade::Medium, AssuranceLevel::Low},
         {Assertion::RightsAndObligations, RiskGrade::Low, AssuranceLevel::Medium},
         {Assertion::ExistenceAndOccurrence, RiskGrade::High, AssuranceLevel::High}},
        {"", dec("0"), dec("-0.001"), dec("0.000")}},
       R"({"specificMateriality":"1.50","judgements":[)"
       R"({"assertion":"existence_and_occurrence","rmm":"medium","assuranceObtained":"low"},)"
       R"({"assertion":"rights_and_obligations","rmm":"low","assuranceObtained":"medium"},)"
       R"({"assertion":"existence_and_occurrence","rmm":"high","assuranceObtained":"high"}],)"
       R"("policy":{"policyVersion":"","high":"0","medium":"-0.001","low":"0.000"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_round_trip(c.judgement, c.compact);
  }
  // Alphabetical order applies at each level, so the nested policy is reordered as well as the
  // judgement around it.
  EXPECT_EQ(*json::to_compact_text(r::record_to_value(cases[0].judgement)),
            R"({"judgements":[],"policy":{"high":"2.78","low":"0.96","medium":"1.74","policyVersion":"qrm-2.78-1.74-0.96-v1"},"specificMateriality":"5000"})");
}

// Input may take several shapes, but output has one: an object with every field, in schema order,
// with quoted decimals and plain words for grades and levels.
TEST(MusJudgementRecords, DecimalsAndWordsReadFromEveryShape) {
  struct Case {
    const char* input;
    const char* written;
  };
  // A bare number loses its trailing zeros while a quoted one keeps them: 2.780 is written as
  // "2.78" but "2.780" stays "2.780". Exponents are worked out, so "1.5e3" becomes "1500" and
  // "15e-1" becomes "1.5". The last input shows the other freedoms: a record as an array in field
  // order, an object with its keys in any order, a word as a one-key object such as {"none":null},
  // and unknown keys such as x and z, which are skipped.
  const Case cases[] = {
      {R"({"specificMateriality":5000,"judgements":[],"policy":["v",2.78,2.780,"2.780"]})",
       R"({"specificMateriality":"5000","judgements":[],"policy":{"policyVersion":"v","high":"2.78","medium":"2.78","low":"2.780"}})"},
      {R"({"specificMateriality":"5000","judgements":[],"policy":["v",5000.0,"1.5e3","15e-1"]})",
       R"({"specificMateriality":"5000","judgements":[],"policy":{"policyVersion":"v","high":"5000","medium":"1500","low":"1.5"}})"},
      {R"(["-0.50",[{"x":1,"assuranceObtained":{"none":null},"rmm":"low","assertion":"completeness"},)"
       R"(["valuation_and_allocation",{"high":null},"medium"]],{"low":"1","medium":"2","high":"3","policyVersion":"v","z":[]}])",
       R"({"specificMateriality":"-0.50","judgements":[{"assertion":"completeness","rmm":"low","assuranceObtained":"none"},)"
       R"({"assertion":"valuation_and_allocation","rmm":"high","assuranceObtained":"medium"}],)"
       R"("policy":{"policyVersion":"v","high":"3","medium":"2","low":"1"}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto from_text = r::read_record_from_text<mus::MusJudgement>(c.input);
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*r::to_compact_text(*from_text), c.written);
    // The second route parses the text to a JSON value and reads the record from that. It must
    // reach the same judgement, decimal scales included as far as equality sees them.
    auto from_value = r::read_record_from_value<mus::MusJudgement>(*json::read_strict_json_value(c.input));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, *from_text);
  }
}

// The list of assertion judgements standing alone: an engagement account's
// `judgements` and the account commands' argument.
TEST(MusJudgementRecords, TheJudgementListStandsAloneInEveryForm) {
  // Completeness appears twice with different grades, so a codec that keyed the list by assertion
  // would lose an entry.
  const std::vector<mus::AssertionJudgement> list = {
      {Assertion::Completeness, RiskGrade::High, AssuranceLevel::None},
      {Assertion::Completeness, RiskGrade::Low, AssuranceLevel::High}};
  const std::string compact =
      R"([{"assertion":"completeness","rmm":"high","assuranceObtained":"none"},)"
      R"({"assertion":"completeness","rmm":"low","assuranceObtained":"high"}])";
  EXPECT_EQ(*r::codec_to_text(mus::kAssertionJudgements, list, json::TextStyle::Compact), compact);
  // The counter takes the same writes as a text sink but yields just a length, which has to equal
  // the byte size of the compact text.
  r::LengthCounter counter;
  ASSERT_TRUE(r::write_compact(counter, mus::kAssertionJudgements, list));
  EXPECT_EQ(counter.count(), compact.size());
  // The digest is built from the written pieces as they arrive. It must equal the hash of the
  // finished text, so that hashing a list never needs the text in memory.
  r::DigestStream digest;
  ASSERT_TRUE(r::write_compact(digest, mus::kAssertionJudgements, list));
  EXPECT_EQ(*digest.finish(), *ledvik::core::source_sha256_hex(compact));
  // Pretty text differs in white space alone, so reading it back has to give the same list.
  auto pretty = r::codec_to_text(mus::kAssertionJudgements, list, json::TextStyle::Pretty);
  ASSERT_TRUE(pretty);
  EXPECT_EQ(*r::read_from_text(mus::kAssertionJudgements, *pretty), list);
  EXPECT_EQ(*r::read_from_value(mus::kAssertionJudgements, mus::kAssertionJudgements.to_value(list)), list);
  // One list may mix shapes: the first entry is an array, which relies on field order, and the
  // second an object with its keys moved around.
  EXPECT_EQ(*r::read_from_text(mus::kAssertionJudgements,
                               R"([["completeness","high","none"],{"rmm":"low","assuranceObtained":"high","assertion":"completeness"}])"),
            list);

  // Each input carries two messages. The text reader adds a line and column, while the value
  // reader works on a parsed tree and has no position to give.
  struct Case {
    const char* input;
    const char* from_text;
    const char* from_value;
  };
  // Columns count from 1 and point at where reading stopped: in the first row column 41 is the
  // closing quote of "High", and in the second column 42 is the brace that ends the entry without
  // its last field. Words are matched with their case, so "High" is not "high". Some faults also
  // differ in wording: an extra element is "trailing characters" to the text reader but an invalid
  // length to the value reader, and the number 0 as a grade is "expected value" to one and an
  // invalid type to the other.
  const Case refusals[] = {
      {R"([{"assertion":"completeness","rmm":"High","assuranceObtained":"none"}])",
       "unknown variant `High`, expected one of `high`, `medium`, `low` at line 1 column 41",
       "unknown variant `High`, expected one of `high`, `medium`, `low`"},
      {R"([{"assertion":"completeness","rmm":"high"}])", "missing field `assuranceObtained` at line 1 column 42",
       "missing field `assuranceObtained`"},
      {R"([["completeness","high","none","x"]])", "trailing characters at line 1 column 34",
       "invalid length 4, expected fewer elements in array"},
      {R"([["completeness","high"]])", "invalid length 2, expected struct AssertionJudgement with 3 elements at line 1 column 24",
       "invalid length 2, expected struct AssertionJudgement with 3 elements"},
      {R"([["completeness",0,"none"]])", "expected value at line 1 column 18",
       "invalid type: integer `0`, expected string or map"},
      {R"([["completeness",{"high":null,"low":null},"none"]])", "expected value at line 1 column 41",
       "invalid value: map, expected map with a single key"},
      {R"([["completeness",{"high":1},"none"]])", "invalid type: integer `1`, expected unit at line 1 column 26",
       "invalid type: integer `1`, expected unit"},
      {R"([["audit","high","none"]])",
       "unknown variant `audit`, expected one of `completeness`, `existence_and_occurrence`, `rights_and_obligations`, "
       "`valuation_and_allocation` at line 1 column 9",
       "unknown variant `audit`, expected one of `completeness`, `existence_and_occurrence`, `rights_and_obligations`, "
       "`valuation_and_allocation`"},
      {R"(["completeness"])", "invalid type: string \"completeness\", expected struct AssertionJudgement at line 1 column 15",
       "invalid type: string \"completeness\", expected struct AssertionJudgement"},
      {"null", "invalid type: null, expected a sequence at line 1 column 4", "invalid type: null, expected a sequence"},
  };
  // Both readers run on the same input, so a fault caught by one and let through by the other
  // fails the case.
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.input);
    auto text = r::read_from_text(mus::kAssertionJudgements, c.input);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), c.from_text);
    auto value = r::read_from_value(mus::kAssertionJudgements, *json::read_strict_json_value(c.input));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), c.from_value);
  }
}

// Takes the three amounts as given and derives none of them; the net and the clamped flag must be
// chosen to agree by whoever calls it. The arguments follow the field order of AssertionFactor.
mus::AssertionFactor factor(Assertion a, RiskGrade g, AssuranceLevel l, const char* rmm, const char* assurance,
                            const char* net, bool clamped) {
  return {a, g, l, dec(rmm), dec(assurance), dec(net), clamped};
}

// Plans must come back with each decimal at its own scale. The fixtures hold "0.00", "0" and
// "2.780" side by side, so a writer that trimmed or padded zeros would be caught.
TEST(MusPlanRecords, PlansAndFactorsRoundTripAtTheirScales) {
  const std::vector<mus::AssertionFactor> factors = {
      // Zero by subtraction keeps the operands' scale; a clamped zero is "0".
      factor(Assertion::Completeness, RiskGrade::Medium, AssuranceLevel::Medium, "1.74", "1.74", "0.00", false),
      factor(Assertion::ExistenceAndOccurrence, RiskGrade::Low, AssuranceLevel::High, "0.96", "2.78", "0", true),
      factor(Assertion::ValuationAndAllocation, RiskGrade::High, AssuranceLevel::None, "2.780", "0", "2.780", false),
  };
  // The expected text of the three factors, shared by the plan below. The flag is a bare true or
  // false, while the amounts are quoted so that their trailing zeros survive.
  const std::string factors_text =
      R"([{"assertion":"completeness","rmm":"medium","assuranceObtained":"medium","rmmFactor":"1.74","assuranceFactor":"1.74","netFactor":"0.00","clampedAtZero":false},)"
      R"({"assertion":"existence_and_occurrence","rmm":"low","assuranceObtained":"high","rmmFactor":"0.96","assuranceFactor":"2.78","netFactor":"0","clampedAtZero":true},)"
      R"({"assertion":"valuation_and_allocation","rmm":"high","assuranceObtained":"none","rmmFactor":"2.780","assuranceFactor":"0","netFactor":"2.780","clampedAtZero":false}])";
  struct Case {
    const char* what;
    mus::MusPlan plan;
    std::string compact;
  };
  // The first plan is consistent in itself: (0.00 + 0 + 2.780) / 3 = 0.92666..., 5,000 /
  // 0.92666... = 5,395.68..., and 120,000.50 / 5,395.68... = 22.24, rounded up to 23. The other
  // two could not come from the planner, as they have no factors and populations of zero, yet they
  // must still round trip. The last holds the largest 64-bit size, written as a bare integer with
  // no loss of digits.
  const Case cases[] = {
      {"worked factors",
       {"mus-interval-systematic-v1", "qrm-2.78-1.74-0.96-v1", factors, dec("0.9266666666666666666666666667"),
        dec("5000.00"), dec("120000.50"), dec("5395.683453237410071942446043"), 23},
       R"({"engineVersion":"mus-interval-systematic-v1","policyVersion":"qrm-2.78-1.74-0.96-v1","assertionFactors":)" +
           factors_text +
           R"(,"overallRiskFactor":"0.9266666666666666666666666667","specificMateriality":"5000.00","populationAmount":"120000.50","samplingInterval":"5395.683453237410071942446043","sampleSize":23})"},
      {"nothing left to sample", {"e", "p", {}, dec("2.78"), dec("1"), dec("0"), dec("0.3597"), 0},
       R"({"engineVersion":"e","policyVersion":"p","assertionFactors":[],"overallRiskFactor":"2.78","specificMateriality":"1","populationAmount":"0","samplingInterval":"0.3597","sampleSize":0})"},
      {"the widest size", {"", "", {}, dec("-1"), dec("0"), dec("0.0"), dec("1"), std::numeric_limits<std::uint64_t>::max()},
       R"({"engineVersion":"","policyVersion":"","assertionFactors":[],"overallRiskFactor":"-1","specificMateriality":"0","populationAmount":"0.0","samplingInterval":"1","sampleSize":18446744073709551615})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expect_round_trip(c.plan, c.compact);
  }

  // The factor record is only written: six keys, never a population.
  const mus::MusFactor f{"mus-interval-systematic-v1", "qrm-2.78-1.74-0.96-v1", {factors[0]},
                         dec("2.78"), dec("5000"), dec("1798.561151079136690647482014")};
  // The values are written as they stand and not recomputed: an overall factor of 2.78 sits beside
  // a single net factor of "0.00". The interval does follow from the other two, 5,000 / 2.78 =
  // 1,798.56...
  const std::string f_text =
      R"({"engineVersion":"mus-interval-systematic-v1","policyVersion":"qrm-2.78-1.74-0.96-v1","assertionFactors":[)"
      R"({"assertion":"completeness","rmm":"medium","assuranceObtained":"medium","rmmFactor":"1.74","assuranceFactor":"1.74","netFactor":"0.00","clampedAtZero":false}],)"
      R"("overallRiskFactor":"2.78","specificMateriality":"5000","samplingInterval":"1798.561151079136690647482014"})";
  // Text, buffer, length and digest are separate ways out of the same writer, and each is held to
  // the one literal. A field added to one of them alone would show up here.
  EXPECT_EQ(*r::to_compact_text(f), f_text);
  EXPECT_EQ(*r::compact_text_buffer(f), f_text);
  EXPECT_EQ(*r::compact_length(f), f_text.size());
  EXPECT_EQ(*r::compact_digest(f), *ledvik::core::source_sha256_hex(f_text));
  // The value form of the factor record, again with alphabetical keys both outside and inside the
  // factor list.
  EXPECT_EQ(*json::to_compact_text(r::record_to_value(f)),
            R"({"assertionFactors":[{"assertion":"completeness","assuranceFactor":"1.74","assuranceObtained":"medium","clampedAtZero":false,"netFactor":"0.00","rmm":"medium","rmmFactor":"1.74"}],)"
            R"("engineVersion":"mus-interval-systematic-v1","overallRiskFactor":"2.78","policyVersion":"qrm-2.78-1.74-0.96-v1","samplingInterval":"1798.561151079136690647482014","specificMateriality":"5000"})");
}

// The freedoms of the judgement reader hold for plans too, down to the factors inside them, and
// whatever shape came in, the plan is written back in the one full form.
TEST(MusPlanRecords, ReadersAcceptEveryShapeAndWriteTheTableForm) {
  struct Case {
    const char* input;
    const char* written;
  };
  // The first plan is all arrays and depends on field order: position 4 is the overall factor 1.5
  // and position 8 the size 7. Bare 2.780 comes back as "2.78", "5e3" as "5000", and the quoted
  // "1.50" unchanged. The second gives its keys in reverse with an unknown x among them, whose
  // nested content has to be skipped whole.
  const Case cases[] = {
      {R"(["e","p",[["completeness",{"high":null},"none",2.78,0,2.780,false]],1.5,"5e3",0,"1.50",7])",
       R"({"engineVersion":"e","policyVersion":"p","assertionFactors":[{"assertion":"completeness","rmm":"high","assuranceObtained":"none","rmmFactor":"2.78","assuranceFactor":"0","netFactor":"2.78","clampedAtZero":false}],"overallRiskFactor":"1.5","specificMateriality":"5000","populationAmount":"0","samplingInterval":"1.50","sampleSize":7})"},
      {R"({"sampleSize":0,"x":{"y":[null]},"samplingInterval":"0.00","populationAmount":"0","specificMateriality":"1","overallRiskFactor":"1","assertionFactors":[],"policyVersion":"p","engineVersion":"e"})",
       R"({"engineVersion":"e","policyVersion":"p","assertionFactors":[],"overallRiskFactor":"1","specificMateriality":"1","populationAmount":"0","samplingInterval":"0.00","sampleSize":0})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    auto from_text = r::read_record_from_text<mus::MusPlan>(c.input);
    ASSERT_TRUE(from_text) << from_text.error();
    EXPECT_EQ(*r::to_compact_text(*from_text), c.written);
    // Reads the same input as a parsed value, so that a shape accepted by one reader cannot be
    // refused by the other.
    auto from_value = r::read_record_from_value<mus::MusPlan>(*json::read_strict_json_value(c.input));
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, *from_text);
  }
}

// Fixes the wording for a bad plan and for a bad factor inside one. Callers see these messages as
// they are, so a changed phrase counts as a change in behaviour here.
TEST(MusPlanRecords, RefusalsNameTheFaultExactly) {
  // The tail shared by the decimal refusals; what was found instead is put in front of it, such as
  // a null or a sequence.
  const std::string no_decimal = ", expected a Decimal type representing a fixed-point number";
  // Puts one factor into a plan that is otherwise complete and valid, so a refusal can come just
  // from the factor.
  auto with_factor = [](std::string_view factor) {
    return R"(["e","p",[)" + std::string(factor) + R"(],"1","1","1","1",1])";
  };
  // Rows with a second message are those where the text reader words the fault differently, such
  // as "trailing characters" for a ninth element. With several fields missing, the first in schema
  // order is named: {"sampleSize":1} lacks seven and reports engineVersion. The size is stricter
  // than the decimals: "10" in quotes, 1.5 and -1 are refused, while a decimal may be quoted or
  // bare. The repeated key gives a message for the text reader and leaves the other one empty.
  const Refusal cases[] = {
      {"a plan of seven", R"(["e","p",[],"1","1","1","1"])", "invalid length 7, expected struct MusPlan with 8 elements",
       R"("1"])"},
      {"a plan of nine", R"(["e","p",[],"1","1","1","1",1,2])", "invalid length 9, expected fewer elements in array",
       ",2", "trailing characters"},
      {"a plan as a string", R"("plan")", R"(invalid type: string "plan", expected struct MusPlan)", R"("plan")"},
      {"a plan without its size",
       R"({"engineVersion":"e","policyVersion":"p","assertionFactors":[],"overallRiskFactor":"1","specificMateriality":"1","populationAmount":"1","samplingInterval":"1"})",
       "missing field `sampleSize`", R"("1"})"},
      {"a plan without a version", R"({"sampleSize":1})", "missing field `engineVersion`", "1}"},
      {"a size below zero", R"(["e","p",[],"1","1","1","1",-1])", "invalid value: integer `-1`, expected u64", "-1"},
      {"a quoted size", R"(["e","p",[],"1","1","1","1","10"])", R"(invalid type: string "10", expected u64)",
       R"("10")"},
      {"a size with a fraction", R"(["e","p",[],"1","1","1","1",1.5])", "invalid type: floating point `1.5`, expected u64",
       "1.5"},
      {"factors null", R"(["e","p",null,"1","1","1","1",1])", "invalid type: null, expected a sequence", "null"},
      {"a decimal that is no number", R"(["e","p",[],"one","1","1","1",1])",
       R"(invalid value: string "one")" + no_decimal, R"("one")"},
      {"a decimal null", R"(["e","p",[],null,"1","1","1",1])", "invalid type: null" + no_decimal, "null"},
      {"a decimal as an array", R"(["e","p",[],"1",[],"1","1",1])", "invalid type: sequence" + no_decimal, R"("1",[])"},
      {"a version that is a number", R"([1])", "invalid type: integer `1`, expected a string", "1"},
      {"a factor of six", with_factor(R"(["completeness","high","none","2.78","0","2.78"])"),
       "invalid length 6, expected struct AssertionFactor with 7 elements", R"("2.78"])"},
      {"a factor of eight", with_factor(R"(["completeness","high","none","2.78","0","2.78",false,1])"),
       "invalid length 8, expected fewer elements in array", "false,1", "trailing characters"},
      {"a factor as a string", with_factor(R"("completeness")"),
       R"(invalid type: string "completeness", expected struct AssertionFactor)", R"("completeness")"},
      {"a flag as a string", with_factor(R"(["completeness","high","none","2.78","0","2.78","false"])"),
       R"(invalid type: string "false", expected a boolean)", R"("false")"},
      {"a factor without its flag",
       with_factor(R"({"assertion":"completeness","rmm":"high","assuranceObtained":"none","rmmFactor":"1","assuranceFactor":"1","netFactor":"0"})"),
       "missing field `clampedAtZero`", R"("0"})"},
      {"an assurance level unknown", with_factor(R"(["completeness","high","some","2.78","0","2.78",false])"),
       "unknown variant `some`, expected one of `none`, `low`, `medium`, `high`", R"("some")"},
      {"a grade as a number", with_factor(R"(["completeness",1,"none","2.78","0","2.78",false])"),
       "invalid type: integer `1`, expected string or map", R"("completeness",1)", "expected value"},
      {"a grade as an empty object", with_factor(R"(["completeness",{},"none","2.78","0","2.78",false])"),
       "invalid value: map, expected map with a single key", "{}", "expected value"},
      {"a grade's one value not null", with_factor(R"(["completeness",{"high":"x"},"none","2.78","0","2.78",false])"),
       R"(invalid type: string "x", expected unit)", R"("x")"},
      {"a key twice", R"({"sampleSize":1,"sampleSize":2})", "", R"(1,"sampleSize")", "duplicate field `sampleSize`",
       false},
  };
  expect_refusals<mus::MusPlan>(cases);
}

// A sample run holds its MUS plan only when it has one: the key is left out
// otherwise, and a missing key or null reads as none.
struct RunLike {
  // Empty means the run has no plan, which is different from a plan whose sample size is 0.
  std::optional<mus::MusPlan> mus_plan;
  friend bool operator==(const RunLike&, const RunLike&) = default;
};
// The parameter is a tag that carries no data. Because RunLike is its template argument, an
// unqualified call can find this function in the namespace where RunLike lives, so the two must
// stay together.
constexpr auto record_schema(r::For<RunLike>) {
  // Unknown keys are skipped on reading, and Absent::Omit leaves the key out on writing where it
  // would otherwise have to appear as null.
  return r::schema<RunLike>("struct Run", r::Unknown::Ignore,
                        r::optional("musPlan", &RunLike::mus_plan, r::record<mus::MusPlan>, r::Absent::Omit));
}

// An empty run must be written as {} and not with a null plan, since an added key would change the
// bytes of a run that has none.
TEST(MusPlanRecords, ARunWithoutAPlanHasNoKey) {
  expect_round_trip(RunLike{}, "{}");
  // A plan with no factors and a size of 0 is still a plan, so its key has to appear in full.
  const mus::MusPlan p{"e", "p", {}, dec("1"), dec("1"), dec("0"), dec("1"), 0};
  expect_round_trip(RunLike{p},
                    R"({"musPlan":{"engineVersion":"e","policyVersion":"p","assertionFactors":[],"overallRiskFactor":"1","specificMateriality":"1","populationAmount":"0","samplingInterval":"1","sampleSize":0}})");
  // A null is accepted on input but not kept: it reads as no plan, and the run is then written as
  // {}, so a text holding null does not come back byte for byte.
  auto read = r::read_record_from_text<RunLike>(R"({"musPlan":null})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_FALSE(read->mus_plan.has_value());
  EXPECT_EQ(*r::to_compact_text(*read), "{}");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
