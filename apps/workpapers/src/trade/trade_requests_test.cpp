/*
 * Pins how the sampling request and the reader options are read from JSON: the values they yield,
 * the words of their refusals and, for the reader options, the compact text they are written back
 * as. Most cases go from text to a strict JSON value and then to the record, through one helper
 * shared by the tests. One duplicate-key case reads the record straight from text.
 */
#include "trade/trade_requests.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

namespace mus = sample_planning::mus;

// Spliced unquoted into the request, so it has to be a whole JSON array. Its one entry is the
// existence, high, low judgement that the first test expects.
const std::string judgements = R"([{"assertion":"existence_and_occurrence","rmm":"high","assuranceObtained":"low"}])";
const std::string seed = std::string(64, 'a');

// Both arguments go in as raw JSON. `units` is the whole array, and `extra` brings its own leading
// comma because it lands between the seed and the closing brace.
std::string request_text(const std::string& units, const std::string& extra = "") {
  return R"({"units":)" + units + R"(,"specificMateriality":"15000.00","judgements":)" + judgements +
         R"(,"seed":")" + seed + "\"" + extra + "}";
}

// T appears only in the result, so each call names it. The text has to be well-formed JSON, since
// only the record reader's refusals come back to the test.
template <class T>
Result<T> from_value(const std::string& text) {
  return records::read_record_from_value<T>(json::read_strict_json_value(text).value());
}

Decimal decimal(std::string_view text) { return Decimal::parse(text).value(); }

TEST(TradeRequests, AMusRequestReadsItsUnitsJudgementsAndSeed) {
  // `normalSign` belongs to no member and is skipped. The amount -3 reads without complaint
  // because the record checks form only; check_units in the sampler is what demands positive
  // amounts.
  auto read = from_value<MusRequest>(request_text(R"([{"unitId":"item-1","amount":"1250.50"},{"unitId":"item-2","amount":-3}])",
                                                  R"(,"normalSign":"debit")"));
  ASSERT_TRUE(read) << read.error();
  const MusRequest expected{{{"item-1", decimal("1250.50")}, {"item-2", decimal("-3")}},
                            "15000.00",
                            {{mus::Assertion::ExistenceAndOccurrence, mus::RiskGrade::High, mus::AssuranceLevel::Low}},
                            seed};
  // Units compare their amounts with Decimal's `identical`, and the other members by plain
  // equality.
  EXPECT_EQ(*read, expected);

  // An empty population is a readable request; it is refused only when the sample is drawn.
  auto empty = from_value<MusRequest>(request_text("[]"));
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->units.empty());

  // Arrays stand for records in member order at both levels: units, materiality, judgements, seed
  // outside, and id, amount within each unit.
  auto positional = from_value<MusRequest>(R"([[["item-1","10"]],"1000",[],")" + seed + R"("])");
  ASSERT_TRUE(positional) << positional.error();
  EXPECT_EQ(positional->units, (std::vector<MusUnit>{{"item-1", decimal("10")}}));
}

TEST(TradeRequests, AUnitAmountIsExactWhateverJsonKindItCameAs) {
  // Pairs of the amount as sent and the decimal text expected. The quoted "0.10" keeps its last
  // zero, while the float 1e3 becomes 1000. The places matter later, as the sampler refuses a
  // scale above two.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"1250", "1250"},          {"\"1250\"", "1250"},  {"-40", "-40"},   {"1250.5", "1250.5"},
      {"0.1", "0.1"},            {"1.25", "1.25"},      {"\"0.10\"", "0.10"}, {"1e3", "1000"},
      {"\"-1234.567\"", "-1234.567"}};
  for (const auto& [amount, text] : cases) {
    auto unit = from_value<MusUnit>(R"({"unitId":"u","amount":)" + amount + "}");
    ASSERT_TRUE(unit) << amount << ": " << unit.error();
    EXPECT_EQ(unit->amount.to_text(), text) << amount;
  }
}

TEST(TradeRequests, MusRequestRefusalsNameWhatIsWrong) {
  // An array is read element by element, so ["units"] fails on the kind of its first element
  // before its length counts. Too few elements names the struct and its member count; too many
  // gets the general wording.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"units":[{"unitId":"u","amount":"1"}],"specificMateriality":"1","judgements":[]})", "missing field `seed`"},
      {request_text(R"([{"unitId":"u","amount":null}])"),
       "invalid type: null, expected a Decimal type representing a fixed-point number"},
      {request_text(R"([{"unitId":"u","amount":true}])"),
       "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number"},
      {request_text(R"([{"amount":"1"}])"), "missing field `unitId`"},
      {request_text(R"([["u"]])"), "invalid length 1, expected struct MusUnit with 2 elements"},
      {R"(["units"])", "invalid type: string \"units\", expected a sequence"},
      {R"([[],"1",[],"s","extra"])", "invalid length 5, expected fewer elements in array"},
      {R"([[]])", "invalid length 1, expected struct MusRequest with 4 elements"},
      {"\"request\"", "invalid type: string \"request\", expected struct MusRequest"},
      {"null", "invalid type: null, expected struct MusRequest"},
      {request_text("[7]"), "invalid type: integer `7`, expected struct MusUnit"},
  };
  for (const auto& [text, message] : cases) {
    auto read = from_value<MusRequest>(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), message) << text;
  }
  // A key given twice, met in the argument's text.
  auto twice = records::read_record_from_text<MusRequest>(request_text(R"([{"unitId":"a","unitId":"b","amount":"1"}])"));
  ASSERT_FALSE(twice);
  // Only the start of the message is compared, so whatever follows the field name is left open.
  EXPECT_EQ(twice.error().rfind("duplicate field `unitId`", 0), 0u) << twice.error();
}

TEST(TradeRequests, ReaderOptionsKeepTheReviewedValueAndWriteAnAbsentDateOrderAsNull) {
  // `columns` is unknown and is gone from the written text. The missing `dateOrder` is written as
  // null, and the reviewed members come out with currency before scale, though sent the other way
  // round.
  auto read = from_value<ReaderOptions>(
      R"({"sheet":"Sheet1","thresholdDays":90,"reviewed":{"scale":"1","currency":"ZAR"},"columns":[1]})");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->sheet, "Sheet1");
  EXPECT_EQ(read->threshold_days, 90u);
  EXPECT_FALSE(read->date_order.has_value());
  EXPECT_EQ(records::to_compact_text(*read).value(),
            R"({"sheet":"Sheet1","thresholdDays":90,"dateOrder":null,"reviewed":{"currency":"ZAR","scale":"1"}})");

  // 4294967295 is the largest u32, so the threshold is read at its upper edge. A null `reviewed`
  // still counts as given, although the member is required.
  auto ordered = from_value<ReaderOptions>(R"(["Ageing",4294967295,"dmy",null])");
  ASSERT_TRUE(ordered) << ordered.error();
  EXPECT_EQ(ordered->threshold_days, 4294967295u);
  EXPECT_EQ(ordered->date_order, "dmy");
  EXPECT_TRUE(ordered->reviewed.is_null());
  EXPECT_EQ(records::to_compact_text(*ordered).value(),
            R"({"sheet":"Ageing","thresholdDays":4294967295,"dateOrder":"dmy","reviewed":null})");
}

TEST(TradeRequests, ReaderOptionsRefusalsNameWhatIsWrong) {
  // Whole numbers outside u32, -1 and 4294967296, are an invalid value, while 1.5 and "90" are an
  // invalid type. The three-element array stops short of `reviewed`, so it is refused by length.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"sheet":"Sheet1","thresholdDays":90})", "missing field `reviewed`"},
      {R"({"thresholdDays":90,"reviewed":{}})", "missing field `sheet`"},
      {R"({"sheet":"Sheet1","thresholdDays":-1,"reviewed":{}})", "invalid value: integer `-1`, expected u32"},
      {R"({"sheet":"Sheet1","thresholdDays":4294967296,"reviewed":{}})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"sheet":"Sheet1","thresholdDays":1.5,"reviewed":{}})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"sheet":"Sheet1","thresholdDays":"90","reviewed":{}})", "invalid type: string \"90\", expected u32"},
      {R"({"sheet":"Sheet1","thresholdDays":90,"dateOrder":1,"reviewed":{}})",
       "invalid type: integer `1`, expected a string"},
      {R"(["Sheet1",90,null])", "invalid length 3, expected struct ReaderOptions with 4 elements"},
      {"\"Sheet1\"", "invalid type: string \"Sheet1\", expected struct ReaderOptions"},
  };
  for (const auto& [text, message] : cases) {
    auto read = from_value<ReaderOptions>(text);
    ASSERT_FALSE(read) << text;
    EXPECT_EQ(read.error(), message) << text;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
