/*
 * Compares the writer's output with exact expected text and, in several tests, reads that text
 * back with read_strict_json_value() to show that it still means the same value. Whole values go
 * through to_pretty_text() and to_compact_text(), streamed calls go straight to a TextWriter, and
 * quoting is also exercised alone through append_quoted_text(). Many tests loop over a table of
 * cases, with SCOPED_TRACE naming the row that failed. Writer refusals are checked by the exact
 * message finish() returns, so changing a message in the writer means changing it here.
 */
#include "ledvik/core/json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::json {
namespace {
namespace LEDVIK_UNITY_ID {

// Uses EXPECT because gtest's ASSERT macros return without a value and cannot be used in a
// function that returns a string. On failure the empty string lets the caller's comparison run and
// fail too, instead of dereferencing a missing result.
std::string pretty(const Value& v) {
  Result<std::string> text = to_pretty_text(v);
  EXPECT_TRUE(text.has_value()) << text.error();
  return text.has_value() ? *text : std::string();
}

std::string compact(const Value& v) {
  Result<std::string> text = to_compact_text(v);
  EXPECT_TRUE(text.has_value()) << text.error();
  return text.has_value() ? *text : std::string();
}

TEST(JsonWriter, PrettyFormIsByteExact) {
  // Members inserted out of order come out sorted by name.
  Object settings;
  settings.emplace("schemaVersion", Value(std::uint64_t{1}));
  settings.emplace("papersRoot", Value("/home/ana/Papers"));
  settings.emplace("recent", Value(Array{}));
  settings.emplace("extra", Value(Object{}));
  // Three levels of nesting show that indentation grows by two spaces per container, also for an
  // object inside an array.
  settings.emplace("flags", Value(Array{Value(true), Value(nullptr), Value(Object{{"k", Value(-2)}})}));
  EXPECT_EQ(pretty(Value(settings)),
            "{\n"
            "  \"extra\": {},\n"
            "  \"flags\": [\n"
            "    true,\n"
            "    null,\n"
            "    {\n"
            "      \"k\": -2\n"
            "    }\n"
            "  ],\n"
            "  \"papersRoot\": \"/home/ana/Papers\",\n"
            "  \"recent\": [],\n"
            "  \"schemaVersion\": 1\n"
            "}");
  // The same value in compact form has no whitespace at all, not even after the colon.
  EXPECT_EQ(compact(Value(settings)),
            "{\"extra\":{},\"flags\":[true,null,{\"k\":-2}],\"papersRoot\":\"/home/ana/Papers\","
            "\"recent\":[],\"schemaVersion\":1}");

  // Top-level values of several kinds, including the two 64-bit extremes, which must not pass
  // through a double: 18446744073709551615 has more digits than a double can hold exactly. A
  // nested empty array is still placed on its own line, while its own brackets stay together.
  const struct {
    Value value;
    const char* text;
  } scalars[] = {
      {Value(nullptr), "null"},
      {Value(Object{}), "{}"},
      {Value(Array{}), "[]"},
      {Value(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Value(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Value(Array{Value(Array{})}), "[\n  []\n]"},
  };
  for (const auto& c : scalars) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(pretty(c.value), c.text);
  }
}

TEST(JsonWriter, FloatsAreShortestAndStayFloats) {
  // The rows sit on both sides of the change in notation: 1e15 against 1e16, and 0.00001 against
  // 1e-6. 9007199254740992.0 has 16 digits and exponent 15, so it fills the whole part exactly and
  // gains ".0" without padding. The smallest subnormal and the largest double cover the ends of
  // the exponent range.
  const struct {
    double d;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {123.456, "123.456"},
      {100.0, "100.0"},
      {1e15, "1000000000000000.0"},
      {9007199254740992.0, "9007199254740992.0"},
      {1e16, "1e16"},
      {1e21, "1e21"},
      {1.2345678901234568e20, "1.2345678901234568e20"},
      {0.00001, "0.00001"},
      {0.000015, "0.000015"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {-1.5e-7, "-1.5e-7"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(compact(Value(c.d)), c.text);
    // What is written reads back as the same float.
    const Result<Value> back = read_strict_json_value(c.text);
    ASSERT_TRUE(back.has_value()) << back.error();
    // Has to stop the test here, since the pointer is dereferenced next. It also shows that the
    // number came back as a float and not as an integer, which is what the forced ".0" is for.
    ASSERT_NE(back->as_float(), nullptr);
    // Compares the bytes because == treats 0.0 and -0.0 as equal and would miss a lost sign.
    EXPECT_EQ(std::memcmp(back->as_float(), &c.d, sizeof c.d), 0);
  }
}

TEST(JsonWriter, EscapesControlCharactersAndKeepsUtf8) {
  // The explicit length matches the 14 characters of the literal. The zero byte is added
  // separately, as a string built from a plain C literal would end at it.
  const std::string text = std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f", 14) + std::string(1, '\0') +
                           "\xC3\xA9\xF0\x9F\x98\x80";
  EXPECT_EQ(compact(Value(text)),
            "\"q\\\"b\\\\s/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\\u0000\xC3\xA9\xF0\x9F\x98\x80\"");
  // Member names go through the same quoting as text values.
  EXPECT_EQ(compact(Value(Object{{"\n", Value(1)}})), "{\"\\n\":1}");
}

// Texts are copied eight bytes at a time where they can be: a byte that needs
// escaping, or starts a multi-byte character, is found at any place in a word.
TEST(JsonWriter, EveryByteIsEscapedWhereverItFallsInTheText) {
  // A deliberately simple reference that looks at one byte at a time, so its result cannot depend
  // on where a byte falls in a word. It serves the ASCII loop below and does not check UTF-8.
  const auto one_by_one = [](std::string_view t) {
    std::string out = "\"";
    for (const char c : t) {
      const auto b = static_cast<unsigned char>(c);
      if (b == '"') out += "\\\"";
      else if (b == '\\') out += "\\\\";
      else if (b == '\b') out += "\\b";
      else if (b == '\f') out += "\\f";
      else if (b == '\n') out += "\\n";
      else if (b == '\r') out += "\\r";
      else if (b == '\t') out += "\\t";
      else if (b < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
      } else {
        out += c;
      }
    }
    return out + "\"";
  };
  // Bytes below 0x80 are each a complete character, so the text stays valid whichever one is
  // placed. Nineteen characters make two words of eight and a tail of three, so each byte is tried
  // in both words and in the tail.
  for (unsigned b = 0; b < 0x80; ++b) {
    for (std::size_t at = 0; at < 19; ++at) {
      std::string t(19, 'a');
      t[at] = static_cast<char>(b);
      std::string out;
      ASSERT_TRUE(append_quoted_text(out, t));
      EXPECT_EQ(out, one_by_one(t)) << "byte " << b << " at " << at;
    }
  }
  // A two-byte character at every place is copied whole; cut short, refused.
  for (std::size_t at = 0; at < 18; ++at) {
    std::string t(18, 'z');
    // At the last place, 17, just one character is left to replace, so the text grows to 19 bytes
    // and ends with the complete pair.
    t.replace(at, 2, "\xC3\xA9");
    std::string out;
    ASSERT_TRUE(append_quoted_text(out, t));
    EXPECT_EQ(out, "\"" + t + "\"");
    std::string cut(18, 'z');
    // The byte after the lead is 'z', which is no continuation byte; at place 17 nothing follows,
    // so the sequence is cut off by the end of the text. Both must be refused.
    cut[at] = '\xC3';
    EXPECT_FALSE(append_quoted_text(out, cut)) << "lead byte alone at " << at;
  }
}

TEST(JsonWriter, RefusesWhatCannotBeWritten) {
  // The malformed texts each break a different rule: a lead byte followed by '(', an encoded
  // surrogate, an overlong zero, a three-byte sequence cut after two, and 0xFF, which can never
  // start a character. The infinity inside an array shows that a failure in a nested value reaches
  // the top.
  const struct {
    Value value;
    const char* error;
  } cases[] = {
      {Value(std::numeric_limits<double>::quiet_NaN()), "JSON number is not finite"},
      {Value(Array{Value(std::numeric_limits<double>::infinity())}), "JSON number is not finite"},
      {Value("\xC3("), "text is not valid UTF-8"},
      {Value("\xED\xA0\x80"), "text is not valid UTF-8"},
      {Value("\xC0\x80"), "text is not valid UTF-8"},
      {Value("abc\xE2\x82"), "text is not valid UTF-8"},
      {Value(Object{{"\xFF", Value(1)}}), "member name is not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    // The style affects whitespace alone, so both must refuse with the same message.
    for (TextStyle style : {TextStyle::Compact, TextStyle::Pretty}) {
      TextWriter out(style);
      out.value(c.value);
      const Result<std::string> text = std::move(out).finish();
      ASSERT_FALSE(text.has_value());
      EXPECT_EQ(text.error(), c.error);
    }
  }
}

TEST(JsonWriter, StreamsMembersInTheCallersOrder) {
  // The default key order accepts names as they come: "schemaVersion" before "amount" would be
  // refused under KeyOrder::Ascending.
  TextWriter out(TextStyle::Pretty);
  out.begin_object();
  out.key("schemaVersion");
  out.unsigned_integer(2);
  out.key("amount");
  out.text("12.50");
  out.key("lines");
  out.begin_array();
  out.signed_integer(-1);
  out.floating(0.5);
  out.boolean(false);
  out.null();
  out.end_array();
  out.key("nested");
  // A whole Value can be placed in the middle of a stream. Its members come out sorted, "a" before
  // "z", although the streamed names around it keep the caller's order, and its indentation
  // continues from the open object.
  out.value(Value(Object{{"z", Value(1)}, {"a", Value(2)}}));
  out.end_object();
  const Result<std::string> text = std::move(out).finish();
  ASSERT_TRUE(text.has_value()) << text.error();
  EXPECT_EQ(*text,
            "{\n"
            "  \"schemaVersion\": 2,\n"
            "  \"amount\": \"12.50\",\n"
            "  \"lines\": [\n"
            "    -1,\n"
            "    0.5,\n"
            "    false,\n"
            "    null\n"
            "  ],\n"
            "  \"nested\": {\n"
            "    \"a\": 2,\n"
            "    \"z\": 1\n"
            "  }\n"
            "}");
}

// With ascending names required, each object's names must rise in byte
// order (upper case before lower, UTF-8 after ASCII), judged within their
// own object only.
TEST(JsonWriter, AscendingNamesRiseWithinEachObject) {
  using Names = std::vector<std::string>;
  // In the byte order row 'Z' is 0x5A, 'a' is 0x61 and the last name starts with 0xC3, so a signed
  // character comparison would wrongly refuse it. That row also has an empty inner name, which is
  // allowed as the first. In the row where inner names start again, "z" comes before the outer
  // "n", which must be compared with "m" and not with "z".
  const struct {
    const char* name;
    Names outer;
    Names inner;  // an object under the outer's first name
    bool accepted;
  } cases[] = {
      {"rising", {"a", "ab", "b"}, {"x", "y"}, true},
      {"byte order", {"Z", "a", "\xc3\xa9"}, {"", "a"}, true},
      {"inner names start again", {"m", "n"}, {"a", "z"}, true},
      {"repeated", {"a", "a"}, {}, false},
      {"falling", {"b", "a"}, {}, false},
      {"lower before upper", {"a", "B"}, {}, false},
      {"falling inside", {"a", "b"}, {"y", "x"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the same calls on whichever writer it is given, so the two results differ only by the
    // key order setting.
    const auto write = [&](TextWriter& out) {
      out.begin_object();
      for (std::size_t i = 0; i < c.outer.size(); ++i) {
        out.key(c.outer[i]);
        if (i != 0) {
          out.unsigned_integer(i);
          continue;
        }
        out.begin_array();
        // Writing the inner object twice at the same depth checks that its names start afresh:
        // after "x", "y" the second object begins with "x" again, which must not be compared with
        // the "y" left from the first.
        for (int repeat = 0; repeat < 2; ++repeat) {
          out.begin_object();
          for (const std::string& name : c.inner) {
            out.key(name);
            out.null();
          }
          out.end_object();
        }
        out.end_array();
      }
      out.end_object();
    };
    TextWriter ascending(TextStyle::Pretty, TextEscape::Utf8, KeyOrder::Ascending);
    TextWriter as_written(TextStyle::Pretty);
    write(ascending);
    write(as_written);
    const Result<std::string> text = std::move(ascending).finish();
    if (c.accepted) {
      ASSERT_TRUE(text.has_value()) << text.error();
      // For accepted names the order check must not alter the text, so the output equals that of
      // the writer without it.
      EXPECT_EQ(*text, *std::move(as_written).finish());
    } else {
      ASSERT_FALSE(text.has_value());
      EXPECT_EQ(text.error(), "member names out of order");
    }
  }
}

TEST(JsonWriter, CallsOutOfOrderAreErrors) {
  // Each row is a captureless lambda, which converts to the plain function pointer in the table.
  // Rows whose misuse is followed by more calls also show that the first error survives them.
  const struct {
    const char* name;
    void (*calls)(TextWriter&);
    const char* error;
  } cases[] = {
      {"nothing written", [](TextWriter&) {}, "incomplete JSON value"},
      {"unclosed", [](TextWriter& w) { w.begin_array(); }, "incomplete JSON value"},
      {"value without key",
       [](TextWriter& w) {
         // null() fails for want of a key, and the end_object() after it must neither replace that
         // error nor close the object.
         w.begin_object();
         w.null();
         w.end_object();
       },
       "object member written without a key"},
      {"key in array",
       [](TextWriter& w) {
         w.begin_array();
         w.key("a");
       },
       "member name written outside an object"},
      {"key without value",
       [](TextWriter& w) {
         // The key still waits for its value, so the object cannot be closed even though the kind
         // of bracket matches.
         w.begin_object();
         w.key("a");
         w.end_object();
       },
       "end of object out of order"},
      {"wrong end",
       [](TextWriter& w) {
         w.begin_array();
         w.end_object();
       },
       "end of object out of order"},
      {"two values",
       [](TextWriter& w) {
         // The first null completes the document at the top level, so the second has no place.
         w.null();
         w.null();
       },
       "more than one JSON value written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextWriter out;
    c.calls(out);
    const Result<std::string> text = std::move(out).finish();
    ASSERT_FALSE(text.has_value());
    EXPECT_EQ(text.error(), c.error);
  }
}

TEST(JsonWriter, TextValueTextRoundTrip) {
  // Texts already in the writer's form come back byte for byte.
  const char* compact_texts[] = {
      R"({"a":[1,-2,3.5,1e21,"x\n\u0001é"],"b":{"c":null,"d":true},"e":18446744073709551615})",
      R"([[],{},[[]],{"":{"":[]}}])",
      R"("\"\\\b\f\n\r\t")",
      R"(-0.0)",
  };
  for (const char* text : compact_texts) {
    SCOPED_TRACE(text);
    const Result<Value> read = read_strict_json_value(text);
    ASSERT_TRUE(read.has_value()) << read.error();
    // Holds because the texts list their names in ascending order already and use the writer's own
    // spellings, such as 1e21 and lowercase hex; other valid JSON would be normalised instead.
    EXPECT_EQ(compact(*read), text);
    // And the pretty form reads back to the same value.
    const Result<Value> again = read_strict_json_value(pretty(*read));
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(*again, *read);
  }

  // The reverse direction for the pretty form: text laid out with the writer's indentation, sorted
  // names and shortest floats survives reading and writing unchanged.
  const std::string pretty_text =
      "{\n"
      "  \"engagements\": [\n"
      "    {\n"
      "      \"client\": \"Acme (Pty) Ltd\",\n"
      "      \"yearEnd\": \"2024-02-29\"\n"
      "    }\n"
      "  ],\n"
      "  \"ratio\": 0.125,\n"
      "  \"schemaVersion\": 3\n"
      "}";
  const Result<Value> read = read_strict_json_value(pretty_text);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(pretty(*read), pretty_text);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::json

namespace ledvik::json {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(AsciiTexts, EveryCharacterOutsideAsciiIsEscaped) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"Kli\xC3\xABnt", R"("Kli\u00ebnt")"},
      {"\xE2\x82\xAC 5", R"("\u20ac 5")"},
      {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},
      {"plain \"q\"\n", R"("plain \"q\"\n")"},
      {"\xEF\xBF\xBF|\xF4\x8F\xBF\xBF", R"("\uffff|\udbff\udfff")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Object object;
    // The same text serves as name and value, so one comparison covers the escaping of both.
    object.emplace(c.text, Value(c.text));
    const Value whole(std::move(object));
    auto written = to_compact_text(whole, TextEscape::Ascii);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, "{" + c.written + ":" + c.written + "}");
    auto back = read_strict_json_value(*written);
    ASSERT_TRUE(back);
    // Reading must join each pair of escapes back into one character, or the value would differ
    // from the original.
    EXPECT_EQ(*back, whole);
    // The default keeps the bytes.
    auto utf8 = to_compact_text(Value(c.text));
    ASSERT_TRUE(utf8);
    EXPECT_EQ(*read_strict_json_value(*utf8), Value(c.text));
  }
  std::string out;
  // Escaping to ASCII does not relax the UTF-8 check: a lead byte with nothing after it names no
  // character to escape.
  EXPECT_FALSE(append_quoted_text(out, "\xC3", TextEscape::Ascii));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::json
