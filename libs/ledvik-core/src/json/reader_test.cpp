/*
 * Checks the strict JSON reader from outside: a text goes in, and either a value tree or one
 * message with line and column comes out. Refusals are compared by their whole message, so a
 * change of wording or of column counting shows up here. Accepted texts are checked for number
 * kind, decoded bytes, member order and recorded end positions. Most expected columns follow from
 * counting bytes in the text, so editing an input means counting again.
 */
#include "ledvik/core/json/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "reader_cases.hpp"

namespace ledvik::json {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::FailureCase;

TEST(JsonReader, RefusesWithMessageAndPosition) {
  for (const FailureCase& c : testing::reader_failure_cases()) {
    SCOPED_TRACE(c.text);
    const Result<Value> read = read_strict_json_value(c.text);
    // An unexpected success ends the whole test here, so error() is asked only of a refused result
    // and the remaining cases do not run.
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
}

// A text's plain bytes may be passed over several at a time: wherever in a
// run the byte that ends it stands (within the first word, on a word's
// boundary, in the second or third word), the text reads, or is refused at
// the position, as it is byte by byte.
TEST(JsonReader, TextsEndTheirPlainRunsWhereverTheStoppingByteStands) {
  struct Stop {
    const char* name;
    std::string bytes;  // after the run
    // Empty for the closing quote as well, which is accepted and adds nothing; whether `error` is
    // null decides which checks run.
    std::string read;   // what they read as, or empty where they are refused
    const char* error;  // the refusal, before its column
    std::string tail;   // after them
  };
  // Nine plain bytes are one more than an eight-byte word, so after an accepted stop the reader
  // meets a second run long enough to be passed over in bulk.
  const std::string more = "bbbbbbbbb\"";  // more plain bytes and the closing quote
  // The stops sit around the borders of the plain range: 0x1F is refused and space, one above it,
  // is plain; 0x7F is plain and a lone 0x80 is refused. The zero byte is built with a length,
  // since a literal holding it would convert to an empty string.
  const Stop stops[] = {
      {"closing quote", "\"", "", nullptr, ""},
      {"escape", "\\n", "\n", nullptr, more},
      {"two-byte UTF-8", "\xC3\xA9", "\xC3\xA9", nullptr, more},
      {"three-byte UTF-8", "\xE2\x80\x94", "\xE2\x80\x94", nullptr, more},
      {"delete (plain)", "\x7F", "\x7F", nullptr, more},
      {"space (plain)", " ", " ", nullptr, more},
      {"tilde (plain)", "~", "~", nullptr, more},
      {"unit separator", "\x1F", "", "control character (\\u0000-\\u001F) found while parsing a string", more},
      {"zero byte", std::string(1, '\0'), "", "control character (\\u0000-\\u001F) found while parsing a string", more},
      {"tab", "\t", "", "control character (\\u0000-\\u001F) found while parsing a string", more},
      {"invalid UTF-8", "\xFF", "", "invalid unicode code point", more},
      {"lone continuation byte", "\x80", "", "invalid unicode code point", more},
  };
  // Lengths 0 to 25 put the stopping byte on both sides of the eight-byte boundaries at 8, 16 and
  // 24.
  for (std::size_t lead = 0; lead <= 25; ++lead) {
    const std::string run(lead, 'a');
    for (const Stop& stop : stops) {
      SCOPED_TRACE(std::string(stop.name) + " after " + std::to_string(lead) + " plain bytes");
      const Result<Value> read = read_strict_json_value("\"" + run + stop.bytes + stop.tail);
      if (stop.error != nullptr) {
        ASSERT_FALSE(read.has_value());
        // The opening quote is column 1 and the run fills columns 2 to lead + 1, so the stopping
        // byte is at lead + 2: after 8 plain bytes, column 10.
        EXPECT_EQ(read.error(), std::string(stop.error) + " at line 1 column " + std::to_string(lead + 2));
        continue;
      }
      ASSERT_TRUE(read.has_value()) << read.error();
      ASSERT_NE(read->as_text(), nullptr);
      // The tail's own closing quote is not part of the value, so only its nine b's are expected.
      // With a lead of 3 and the escape, that is aaa, a line feed and nine b's, 13 bytes.
      EXPECT_EQ(*read->as_text(), run + stop.read + (stop.tail.empty() ? "" : "bbbbbbbbb"));
    }
    SCOPED_TRACE("no closing quote after " + std::to_string(lead) + " plain bytes");
    const Result<Value> unclosed = read_strict_json_value("\"" + run);
    ASSERT_FALSE(unclosed.has_value());
    // With no stopping byte the column is that of the last byte present: the quote plus the run,
    // or column 1 when the run is empty.
    EXPECT_EQ(unclosed.error(), "EOF while parsing a string at line 1 column " + std::to_string(lead + 1));
  }
}

TEST(JsonReader, NestingLimitIs127Levels) {
  const std::string ok_arrays = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(read_strict_json_value(ok_arrays).has_value());

  const std::string deep_arrays = std::string(128, '[') + std::string(128, ']');
  const Result<Value> refused = read_strict_json_value(deep_arrays);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "recursion limit exceeded at line 1 column 128");

  // Objects count as levels too.
  std::string mixed;
  // Each round adds six bytes and two levels, an object and an array. After 64 rounds that is 128
  // levels, and the bracket that opens the last one is byte 64 * 6 = 384.
  for (int i = 0; i < 64; ++i) mixed += "{\"a\":[";
  const Result<Value> mixed_refused = read_strict_json_value(mixed + "1");
  ASSERT_FALSE(mixed_refused.has_value());
  EXPECT_EQ(mixed_refused.error(), "recursion limit exceeded at line 1 column 384");

  // A very deep text is refused at the limit, not by running out of stack.
  const Result<Value> huge = read_strict_json_value(std::string(1'000'000, '['));
  ASSERT_FALSE(huge.has_value());
  // The column stays at 128 however long the text is, which shows that reading stopped at the
  // first bracket over the limit.
  EXPECT_EQ(huge.error(), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonReader, OptionsChangeTheNestingLimit) {
  ReadOptions options;
  options.max_depth = 2;
  // Two levels under a limit of two are accepted: the limit is inclusive, and the number inside is
  // not a level.
  EXPECT_TRUE(read_strict_json_value("[[1]]", options).has_value());
  const Result<Value> refused = read_strict_json_value("[{\"a\":[]}]", options);
  ASSERT_FALSE(refused.has_value());
  // The third level is the inner `[` at byte 7. It counts although the array is empty.
  EXPECT_EQ(refused.error(), "recursion limit exceeded at line 1 column 7");
}

TEST(JsonReader, NumbersKeepTheirKind) {
  struct Case {
    std::string text;
    Value expected;
  };
  // Whole numbers without a sign stay unsigned up to 64 bits, negative ones stay signed down to
  // the 64-bit minimum, and those beyond become floats. A fraction or an exponent makes a float
  // even of a whole value, so `9007199254740993` is kept exactly while `9007199254740993.0` rounds
  // to 9007199254740992.
  const Case cases[] = {
      {"0", Value(std::uint64_t{0})},
      {"42", Value(std::uint64_t{42})},
      {"18446744073709551615", Value(std::numeric_limits<std::uint64_t>::max())},
      {"18446744073709551616", Value(18446744073709551616.0)},
      {"-1", Value(std::int64_t{-1})},
      {"-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min())},
      {"-9223372036854775809", Value(-9223372036854775809.0)},
      {"-18446744073709551616", Value(-18446744073709551616.0)},
      {"123456789012345678901234567890", Value(1.2345678901234568e29)},
      {"9007199254740993", Value(std::uint64_t{9007199254740993})},
      {"1.0", Value(1.0)},
      {"1.5", Value(1.5)},
      {"0.1", Value(0.1)},
      {"1E2", Value(100.0)},
      {"1e+2", Value(100.0)},
      {"25e-1", Value(2.5)},
      {"0e999999999999999999999", Value(0.0)},
      {"1e-400", Value(0.0)},
      {"1.7976931348623157e308", Value(1.7976931348623157e308)},
      {"4.9406564584124654e-324", Value(4.9406564584124654e-324)},
      // Correct rounding: halfway between two floats goes to the even one.
      {"9007199254740993.0", Value(9007199254740992.0)},
      {"2.2250738585072011e-308", Value(2.2250738585072011e-308)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<Value> read = read_strict_json_value(c.text);
    ASSERT_TRUE(read.has_value()) << read.error();
    // Checked by itself so that `1.0` read as an integer fails here, whatever == makes of two
    // different kinds.
    EXPECT_EQ(read->kind(), c.expected.kind());
    EXPECT_EQ(*read, c.expected);
  }
}

TEST(JsonReader, NegativeZeroIsAFloat) {
  // A 64-bit integer cannot hold the sign of zero, so even `-0`, written without a fraction, must
  // be a float. `-1e-400` is too small for a double and becomes zero with its sign kept.
  for (const char* text : {"-0", "-0.0", "-0e5", "-1e-400"}) {
    SCOPED_TRACE(text);
    const Result<Value> read = read_strict_json_value(text);
    ASSERT_TRUE(read.has_value()) << read.error();
    const double* d = read->as_float();
    ASSERT_NE(d, nullptr);
    if (d != nullptr) {
      EXPECT_EQ(*d, 0.0);
      // The comparison above holds for both zeros, since they compare equal; only the sign bit
      // tells them apart.
      EXPECT_TRUE(std::signbit(*d));
    }
  }
}

TEST(JsonReader, TextsDecodeEscapesAndKeepUtf8) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {R"("")", ""},
      {R"("plain")", "plain"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
      {R"("\u0000")", std::string(1, '\0')},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {"\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\"\x7F\"", "\x7F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Result<Value> read = read_strict_json_value(c.text);
    ASSERT_TRUE(read.has_value()) << read.error();
    const std::string* text = read->as_text();
    ASSERT_NE(text, nullptr);
    if (text != nullptr) {
      EXPECT_EQ(*text, c.expected);
    }
  }
}

TEST(JsonReader, ReadsStructuresWithMembersInNameOrder) {
  const Result<Value> read =
      read_strict_json_value(" {\"b\": [true, false, null], \"a\": {}, \"\": \"x\"} \r\n\t");
  ASSERT_TRUE(read.has_value()) << read.error();
  const Value expected(Object{
      {"", Value("x")},
      {"a", Value(Object{})},
      {"b", Value(Array{Value(true), Value(false), Value(nullptr)})},
  });
  EXPECT_EQ(*read, expected);
  // The brackets make the empty name visible: it shows as `[]` in front, although the text gives b
  // first and the empty name last.
  std::string names;
  if (const Object* members = read->as_object()) {
    for (const auto& [name, member] : *members) names += "[" + name + "]";
  }
  EXPECT_EQ(names, "[][a][b]");

  // Two objects in one array may use the same names.
  EXPECT_TRUE(read_strict_json_value(R"([{"a":1,"b":2},{"a":1,"b":2}])").has_value());
}

TEST(JsonReader, RemembersWhereEachValueAndNameEnded) {
  const std::string text =
      "{\n"
      "  \"a\": [1, \"x\"],\n"
      "  \"b\": {\"c\": null}\n"
      "}";
  const Result<Value> read = read_strict_json_value(text);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->end, (SourcePos{4, 1}));

  const Value& a = *read->find("a");
  EXPECT_EQ(a.key_end, (SourcePos{2, 5}));
  // An end is the position of the value's own last byte, here the `]` at column 15, not of the
  // comma after it.
  EXPECT_EQ(a.end, (SourcePos{2, 15}));
  const Array* items = a.as_array();
  ASSERT_TRUE(items != nullptr && items->size() == 2);
  if (items != nullptr) {
    // A number's end is known only from the byte after it, yet the recorded end is its last digit
    // at column 9, not the comma at 10.
    EXPECT_EQ(items->front().end, (SourcePos{2, 9}));
    EXPECT_EQ(items->back().end, (SourcePos{2, 14}));
  }

  const Value& b = *read->find("b");
  // The name's end is its closing quote: two spaces, then the quote, b and the quote at column 5.
  EXPECT_EQ(b.key_end, (SourcePos{3, 5}));
  EXPECT_EQ(b.end, (SourcePos{3, 18}));
  const Value& c = *b.find("c");
  EXPECT_EQ(c.key_end, (SourcePos{3, 11}));
  EXPECT_EQ(c.end, (SourcePos{3, 17}));

  // A record reader places its own error at the object's closing brace.
  EXPECT_EQ("missing field `x`" + describe_position(b.end),
            "missing field `x` at line 3 column 18");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::json
