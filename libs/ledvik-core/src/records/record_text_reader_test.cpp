// Reading a record straight from text against reading it by way of the text's
// value: the same records, the same refusals in the same words and places,
// wherever the two ways of reading could part (nested repeats, members out of
// table order, deep nesting, numbers past every integer width, a fault of the
// text after a fault of the record).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "ledvik/core/records/record.hpp"
#include "records/record_forms_fixture.hpp"

namespace {
namespace LEDVIK_UNITY_ID {

namespace r = ledvik::records;
namespace json = ledvik::json;
using namespace ledvik::records::forms_fixture;  // NOLINT: the fixture's tables

// Every member but the amount, and the amount.
constexpr const char* kNoAmount =
    R"("behaviour":"flag_only","codes":[],"roles":[],"counts":{},"dates":{},"separator":".",)"
    R"("at":"2024-01-01T00:00:00Z","field":"description","reason":["risk",1],"additions":[])";
// The text carries no braces, so a case can put its own members ahead of it. kNoAmount stays
// separate because the number test must supply its own amount, and a second one would be refused
// as a repeat.
const std::string kBase = std::string(kNoAmount) + R"(,"amount":"1")";

// `extra` goes straight in front of the first member, so it must be empty or end with a comma.
std::string everything(const std::string& extra) { return "{" + extra + kBase + "}"; }

// One text and the outcome both readers must give for it. The input is an owned string because
// many cases are put together at run time.
struct Case {
  std::string input;
  // Held as a bare pointer: a refusal built at run time needs a named string that outlives the
  // case.
  const char* refusal;  // nullptr: read
};

// Both readers give the same outcome; the streaming one the expected words.
template <class T>
void expect_same(const Case& c, r::TextReading reading = {}) {
  // The cases run in loops, so the trace is what tells which input failed. A failed ASSERT returns
  // from this function only, and the caller's loop goes on to its next case.
  SCOPED_TRACE(c.input);
  auto streamed = r::read_record_from_text<T>(c.input, reading);
  auto parsed = r::read_record_from_parsed_text<T>(c.input, reading);
  if (c.refusal == nullptr) {
    // Must come before the comparison below, which dereferences both results; the error is printed
    // to show why a read failed.
    ASSERT_TRUE(streamed) << streamed.error();
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(*streamed, *parsed);
    return;
  }
  ASSERT_FALSE(streamed);
  ASSERT_FALSE(parsed);
  // The whole message is compared, place included, so a reader that finds the right fault one
  // column off still fails.
  EXPECT_EQ(streamed.error(), c.refusal);
  EXPECT_EQ(parsed.error(), c.refusal);
}

// Checks that order, unknown members, white space around the text and the positional form make no
// difference between the readers. The array form gives the twelve elements of Everything in order,
// and the inner `["u","a"]` shows that an addition may leave out its last two elements.
TEST(RecordTextReader, MembersInAnyOrderWithUnknownOnesBetweenReadAlike) {
  const Case cases[] = {
      {everything(""), nullptr},
      {R"({"additions":[{"tags":["t"],"x":{"y":[1,{"z":null}]},"actor":"a","unit":"u"}],)"
       R"("reason":{"points":3,"reason_type":"risk"},"field":{"custom_risk":"c"},"amount":1.5,)"
       R"("at":"2024-01-01T00:00:00+02:00","separator":"\u00e9","dates":{"posting":"p","document":"d"},)"
       R"("counts":{"b":2,"a":1},"roles":["document","transaction"],"codes":["b","a","b"],)"
       R"("zzz":[],"behaviour":{"risk_targeted":null}})",
       nullptr},
      {" \n\t" + everything(R"("synthesised":true,)") + "\r\n ", nullptr},
      {R"([{"flag_only":null},["a"],["posting"],{"k":0},{"transaction":"t"},",",)"
       R"("2024-01-01T00:00:00Z",-0.5,false,"description",["manual_addition","a","r","t"],[["u","a"]]])",
       nullptr},
  };
  for (const Case& c : cases) expect_same<Everything>(c);
  // An addition is also read as a record of its own. The objects name `actor` and `unit` in both
  // orders, while the array form has fixed places: unit, actor, note, tags.
  for (const Case& c : {Case{R"({"actor":"a","unit":"u","note":null,"tags":[]})", nullptr},
                        Case{R"(["u","a",null])", nullptr},
                        Case{R"({"unit":"u","actor":"a","note":null,"tags":[]})", nullptr}}) {
    expect_same<Addition>(c);
  }
}

// A repeat is placed at the closing quote of the second key. In `{"x":1,"x":2` the second key
// takes columns 8 to 10, so the refusal says column 10. Unknown members, map entries and objects
// inside skipped arrays are held to the same rule.
TEST(RecordTextReader, RepeatsAreRefusedAtEveryLevel) {
  const Case cases[] = {
      {everything(R"("amount":"2",)"), "duplicate field `amount` at line 1 column 192"},
      {everything(R"("x":1,"x":2,)"), "duplicate field `x` at line 1 column 10"},
      {everything(R"("x":{"y":1,"y":2},)"), "duplicate field `y` at line 1 column 15"},
      {R"({"counts":{"a":1,"b":2,"a":3}})", "duplicate field `a` at line 1 column 26"},
      {R"({"dates":{"posting":"a","posting":"b"}})", "duplicate field `posting` at line 1 column 33"},
      {R"({"additions":[{"unit":"u"},{"actor":"a","unit":"u","actor":"b"}]})",
       "duplicate field `actor` at line 1 column 58"},
      {R"({"additions":[{"unit":"u","x":[{"q":1,"q":1}]}]})", "duplicate field `q` at line 1 column 41"},
      {R"({"reason":{"reason_type":"risk","points":1,"points":2}})",
       "duplicate field `points` at line 1 column 51"},
      // A fault of the record before the repeat: the repeat is still the refusal.
      {R"({"behaviour":"none","behaviour":"flag_only"})", "duplicate field `behaviour` at line 1 column 31"},
      {R"({"counts":{"a":-1,"a":1}})", "duplicate field `a` at line 1 column 21"},
  };
  for (const Case& c : cases) expect_same<Everything>(c);
}

// A fault of the record must not end the read at once, since a later fault of the text outranks
// it. In the first case `none` is already wrong at column 19, yet the outcome is the broken `tru`
// at column 33. The streaming reader therefore has to go through the remaining text before it may
// report a record fault.
TEST(RecordTextReader, FaultsOfTheTextComeBeforeFaultsOfTheRecord) {
  const Case cases[] = {
      {R"({"behaviour":"none","codes":[tru]})", "expected value at line 1 column 33"},
      {R"({"behaviour":5,"codes":["a")", "EOF while parsing a list at line 1 column 27"},
      {R"({"additions":[7]} x)", "trailing characters at line 1 column 19"},
      {R"({"roles":["boss"],"at":"\ud800"})", "lone leading surrogate at line 1 column 31"},
      {"{\"codes\":[\"a\xff\"]}", "invalid unicode code point at line 1 column 13"},
      {R"({"counts":{"a":1e400}})", "number out of range at line 1 column 20"},
      {R"({"behaviour":"none",})", "trailing comma at line 1 column 21"},
      {R"({"behaviour":"none" "codes":[]})", "expected `,` or `}` at line 1 column 21"},
      {R"({"behaviour" 1})", "expected `:` at line 1 column 14"},
      {R"({"codes":[1,]})", "trailing comma at line 1 column 13"},
      {R"({"codes":[1 2]})", "expected `,` or `]` at line 1 column 13"},
      {R"({"counts":{1:2}})", "key must be a string at line 1 column 12"},
      {R"({"counts":{"a":1,}})", "trailing comma at line 1 column 18"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"codes":)", "EOF while parsing a value at line 1 column 9"},
      {R"({"note":nul})", "expected value at line 1 column 12"},
  };
  for (const Case& c : cases) expect_same<Everything>(c);
}

TEST(RecordTextReader, RecordFaultsKeepTheirWordsAndPlaces) {
  const Case cases[] = {
      {R"({"behaviour":"none"})",
       "unknown variant `none`, expected `flag_only` or `risk_targeted` at line 1 column 19"},
      {R"({"codes":["a",1]})", "invalid type: integer `1`, expected a string at line 1 column 15"},
      {R"({"codes":{}})", "invalid type: map, expected a sequence at line 1 column 11"},
      {R"({"counts":{"a":-1}})", "invalid value: integer `-1`, expected u64 at line 1 column 17"},
      // Past every integer width a number is a float, and kept as one.
      {R"({"counts":{"a":18446744073709551616}})",
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 35"},
      {R"({"counts":{"a":-9223372036854775809}})",
       "invalid type: floating point `-9223372036854775808.0`, expected u64 at line 1 column 35"},
      {R"({"counts":{"a":1.0}})", "invalid type: floating point `1.0`, expected u64 at line 1 column 18"},
      {R"({"additions":[{"unit":"u"}]})", "missing field `actor` at line 1 column 26"},
      {R"({"additions":[["u"]]})",
       "invalid length 1, expected struct Addition with 4 elements at line 1 column 19"},
      {R"({"additions":[{"unit":"u","actor":"a","tags":null}]})",
       "invalid type: null, expected a sequence at line 1 column 49"},
      {R"({"synthesised":null})", "invalid type: null, expected a boolean at line 1 column 19"},
      {R"({"behaviour":0})", "expected value at line 1 column 14"},
      {R"({"amount":"1,5"})",
       "invalid value: string \"1,5\", expected a Decimal type representing a fixed-point number at line 1 column 15"},
      {R"({"separator":"ab"})", "invalid value: string \"ab\", expected a character at line 1 column 17"},
      {R"({"reason":{"reason_type":"other"}})",
       "unknown variant `other`, expected `manual_addition` or `risk` at line 1 column 32"},
      {R"({"field":{"a":1,"b":2}})", "invalid value: map, expected map with a single key at line 1 column 22"},
      {R"({"dates":{"boss":"x"}})",
       "unknown variant `boss`, expected one of `transaction`, `posting`, `document` at line 1 column 16"},
      {R"([])", "invalid length 0, expected struct Everything with 12 elements at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct Everything at line 1 column 1"},
      {"{\n  \"behaviour\": \"flag_only\"\n}", "missing field `codes` at line 3 column 1"},
  };
  for (const Case& c : cases) expect_same<Everything>(c);
}

// Everything with `counts` and `additions` as given, `extra` members first.
std::string with_counts(const std::string& counts, const std::string& extra = "",
                        const std::string& additions = "[]") {
  // Works on a copy, as kBase is shared by the other cases.
  std::string rest = kBase;
  // 11 is the length of `"counts":{}`, and 14 below that of `"additions":[]`. Both patterns must
  // match the spelling in kNoAmount exactly: if one is not found, replace() throws
  // std::out_of_range.
  rest.replace(rest.find(R"("counts":{})"), 11, R"("counts":)" + counts);
  rest.replace(rest.find(R"("additions":[])"), 14, R"("additions":)" + additions);
  return "{" + extra + rest + "}";
}

// The option lifts the ban on repeats for the keys of an object that is itself the value of a
// member with the given name. It reaches neither that member's own repeats nor objects nested
// deeper inside.
TEST(RecordTextReader, ARepeatDirectlyUnderTheNamedMemberKeepsTheLaterValue) {
  constexpr r::TextReading counts_later{.later_value_wins_under = "counts"};
  // The expected counts are spelled out here, since two readers that both kept the earlier value
  // would still agree with each other.
  struct Read {
    std::string input;
    std::map<std::string, std::uint64_t> counts;
  };
  // The replaced value may even be of the wrong type: `"b":"x"` followed by `"b":3` reads as 3, so
  // an entry cannot be refused for its type until its object has ended without a later value for
  // the same key.
  const Read reads[] = {
      {with_counts(R"({"b":1,"a":2,"b":3})"), {{"a", 2}, {"b", 3}}},
      {with_counts(R"({"a":1,"a":2,"a":3})"), {{"a", 3}}},
      // The earlier value is replaced before anything reads it.
      {with_counts(R"({"b":"x","b":3})"), {{"b", 3}}},
      {with_counts(R"({"b":{"y":[]},"b":3})"), {{"b", 3}}},
      // Under the name wherever it stands, also among members passed over.
      {with_counts("{}", R"("x":{"counts":{"k":[],"k":{}}},)"), {}},
      {with_counts("{}", "", R"([{"unit":"u","actor":"a","counts":{"k":1,"k":2}}])"), {}},
  };
  for (const Read& c : reads) {
    SCOPED_TRACE(c.input);
    auto streamed = r::read_record_from_text<Everything>(c.input, counts_later);
    auto parsed = r::read_record_from_parsed_text<Everything>(c.input, counts_later);
    ASSERT_TRUE(streamed) << streamed.error();
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(streamed->counts, c.counts);
    EXPECT_EQ(*streamed, *parsed);
  }

  // These mark the edge of the option. In the case with `[{"counts":1},{"k":1,"k":2}]` the named
  // member holds a number, and the permission must not carry over to the next object, whose second
  // `k` is refused at column 29.
  const Case refusals[] = {
      // Every other repeat is still refused.
      {R"({"counts":{"a":1},"counts":{}})", "duplicate field `counts` at line 1 column 26"},
      {R"({"counts":{"a":{"y":1,"y":2}}})", "duplicate field `y` at line 1 column 25"},
      {R"({"dates":{"posting":"a","posting":"b"}})", "duplicate field `posting` at line 1 column 33"},
      {R"({"x":{"y":{"counts":{},"counts":{}}}})", "duplicate field `counts` at line 1 column 31"},
      {R"({"x":[{"counts":1},{"k":1,"k":2}]})", "duplicate field `k` at line 1 column 29"},
      // The earlier value is still text to be read strictly.
      {R"({"counts":{"b":tru,"b":3}})", "expected value at line 1 column 19"},
      // The later value is the one met.
      {R"({"counts":{"b":3,"b":-1}})", "invalid value: integer `-1`, expected u64 at line 1 column 23"},
  };
  for (const Case& c : refusals) expect_same<Everything>(c, counts_later);
  // Without the name every repeat is refused.
  expect_same<Everything>({R"({"counts":{"b":1,"b":3}})", "duplicate field `b` at line 1 column 20"});

  // A map entry may bear the name: its own object keeps the later value.
  expect_same<Everything>({R"({"counts":{"b":{"x":1,"x":2}}})",
                           "invalid type: map, expected u64 at line 1 column 28"},
                          {.later_value_wins_under = "b"});
}

// An amount written as a bare number passes through the integer or float kind first, and the
// expected texts show the loss. Both 64-bit limits stay exact, while 99999999999999999999999.9 is
// rounded as a double and comes out as 100000000000000000000000. 1e-400 underflows to zero, and
// -0.0 loses its sign.
TEST(RecordTextReader, HugeNumbersReadAsTheirValueKind) {
  struct Amount {
    std::string want;
    // The number as it stands in the text, without quotes; a quoted amount would be read as a
    // string.
    const char* input;
  };
  const Amount amounts[] = {
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551616", "18446744073709551616"},
      {"100000000000000000000000", "99999999999999999999999.9"},
      {"0.1", "0.1000000000000000000001"},
      {"0", "1e-400"},
      {"0", "-0.0"},
  };
  for (const Amount& a : amounts) {
    SCOPED_TRACE(a.input);
    // The amount comes first and kNoAmount adds the other members, so the record is complete and
    // holds one amount only.
    const std::string text = std::string(R"({"amount":)") + a.input + "," + kNoAmount + "}";
    auto streamed = r::read_record_from_text<Everything>(text);
    auto parsed = r::read_record_from_parsed_text<Everything>(text);
    ASSERT_TRUE(streamed) << streamed.error();
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(streamed->amount.to_text(), a.want);
    EXPECT_EQ(parsed->amount.to_text(), a.want);
  }
}

// The second argument sets the nesting limit. The outermost object counts as level one, and a
// container that goes too deep is refused at its opening bracket, also inside an unknown member.
TEST(RecordTextReader, NestingLimitsCountEveryOpenContainer) {
  // Three levels: the record, its additions, one addition.
  const std::string three = R"({"additions":[{"unit":"u","actor":"a"}]})";
  // With a limit of 3 the text is read to its end, so what remains is the missing member, placed
  // at the last brace in column 40. With 2 the addition's brace in column 15 is refused.
  expect_same<Everything>({three, "missing field `behaviour` at line 1 column 40"}, {3});
  expect_same<Everything>({three, "recursion limit exceeded at line 1 column 15"}, {2});
  expect_same<Everything>({R"({"additions":[]})", "recursion limit exceeded at line 1 column 14"}, {1});
  expect_same<Everything>({R"({"x":[[]]})", "recursion limit exceeded at line 1 column 7"}, {2});
  // Fixes the two limits themselves, because the loop below follows the constants and would pass
  // with other values.
  EXPECT_EQ(json::kNestingLimit, 127u);
  EXPECT_EQ(json::kPopulationNestingLimit, 128u);
  for (std::uint32_t limit : {json::kNestingLimit, json::kPopulationNestingLimit}) {
    SCOPED_TRACE(limit);
    // `limit` levels are read, one more is refused at its opening bracket.
    const std::string within = R"({"x":)" + std::string(limit - 1, '[') + std::string(limit - 1, ']') + "}";
    const std::string beyond = R"({"x":)" + std::string(limit, '[') + std::string(limit, ']') + "}";
    // This text is refused too, but for its missing member. The place is the last byte, 5 + 2 *
    // (limit - 1) + 1 = 2 * limit + 4, or 258 for a limit of 127, which shows that the nesting was
    // read to the end.
    auto ok = r::read_record_from_text<Addition>(within, {limit});
    ASSERT_FALSE(ok);
    EXPECT_EQ(ok.error(), "missing field `unit` at line 1 column " + std::to_string(2 * limit + 4));
    // The arrays begin in column 6 and the object is level one, so bracket number `limit` is one
    // level too many and stands in column 5 + limit, 132 for 127. The string is named because the
    // case below keeps only a pointer to its characters.
    const std::string refusal =
        "recursion limit exceeded at line 1 column " + std::to_string(5 + limit);
    expect_same<Addition>({beyond, refusal.c_str()}, {limit});
  }
}

// Here the readers differ in place, so expect_same cannot serve. The surplus string takes columns
// 20 to 28: the streaming reader stops at its first byte, the other reports its last.
TEST(RecordTextReader, ASurplusPositionalElementIsRefusedAtItsFirstByte) {
  auto streamed = r::read_record_from_text<Addition>(R"(["u","a",null,[],  "surplus"])");
  ASSERT_FALSE(streamed);
  EXPECT_EQ(streamed.error(), "trailing characters at line 1 column 20");
  // The same rule one level down: the surplus object is refused at its opening brace, before its
  // content matters.
  auto nested = r::read_record_from_text<Everything>(R"({"additions":[["u","a",null,[],{"k":1}]]})");
  ASSERT_FALSE(nested);
  EXPECT_EQ(nested.error(), "trailing characters at line 1 column 32");
  // By way of the value the place is the element's last byte; both refuse.
  auto parsed = r::read_record_from_parsed_text<Addition>(R"(["u","a",null,[],  "surplus"])");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error(), "trailing characters at line 1 column 28");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
