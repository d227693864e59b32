/*
 * Supplies test loops with two lists of JSON texts, those a strict reader must refuse, each with
 * its full message and position, and those it must accept. The lists hold no expected values for
 * the accepted texts, so a test that cares what they read as needs its own table. A separate
 * recursive helper walks two value trees side by side and compares the positions stored in them,
 * not the scalar values.
 */
#pragma once
// The strict reader's cases, shared by its own tests and by the scan's, which
// must judge every one of them as the reader does.

#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"

namespace ledvik::json::testing {

struct FailureCase {
  // A std::string rather than a C string because a text may hold a zero byte. The case with a zero
  // inside quotes passes an explicit length of 4; without it the literal would be cut after the a.
  std::string text;
  std::string error;
};

// Texts the reader refuses, with its message.
inline const std::vector<FailureCase>& reader_failure_cases() {
  static const std::vector<FailureCase> cases = {
      // Empty and white-space-only texts.
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\n", "EOF while parsing a value at line 2 column 0"},
      // Only space, tab, line feed and carriage return are white space.
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"\f1", "expected value at line 1 column 1"},
      {"[1,\f2]", "expected value at line 1 column 4"},
      {"\r\n[1,\r\n  x]", "expected value at line 3 column 3"},
      // Trailing characters.
      {"1 2", "trailing characters at line 1 column 3"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[1]]", "trailing characters at line 1 column 4"},
      {"nulll", "trailing characters at line 1 column 5"},
      {"1\f", "trailing characters at line 1 column 2"},
      // Literals.
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trUe", "expected value at line 1 column 3"},
      {"Null", "expected value at line 1 column 1"},
      // Numbers.
      {"01", "invalid number at line 1 column 2"},
      {"-01", "invalid number at line 1 column 3"},
      {"-", "invalid number at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "invalid number at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e", "invalid number at line 1 column 2"},
      {"1e+", "invalid number at line 1 column 3"},
      {"[1e]", "invalid number at line 1 column 4"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"1e400", "number out of range at line 1 column 5"},
      {"-1e400", "number out of range at line 1 column 6"},
      {"[1.7976931348623159e308]", "number out of range at line 1 column 23"},
      {"1" + std::string(400, '0'), "number out of range at line 1 column 401"},
      // Arrays.
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[1}", "expected `,` or `]` at line 1 column 3"},
      // Objects.
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{\"a\":1,2}", "key must be a string at line 1 column 8"},
      // Repeated member names, reported at the repeated name's closing quote.
      {"{\"a\":1,\"a\":1}", "Duplicate JSON object key is not supported at line 1 column 10"},
      {"{\"a\":1,\"b\":{\"c\":1,\"c\":2}}", "Duplicate JSON object key is not supported at line 1 column 21"},
      {"[\n  {\"x\": 1},\n  {\"x\": 1, \"x\": 2}\n]",
       "Duplicate JSON object key is not supported at line 3 column 14"},
      {"{\"a\":1,\"\\u0061\":2}", "Duplicate JSON object key is not supported at line 1 column 15"},
      {"{\"a\":{},\"a\":{}}", "Duplicate JSON object key is not supported at line 1 column 11"},
      // Texts.
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"\"a\x01\"",
       "control character (\\u0000-\\u001F) found while parsing a "
       "string at line 1 column 3"},
      {std::string("\"a\0\"", 4),
       "control character (\\u0000-\\u001F) found "
       "while parsing a string at line 1 column 3"},
      {"\"a\nb\"",
       "control character (\\u0000-\\u001F) found while parsing a "
       "string at line 2 column 0"},
      {"\"a\tb\"",
       "control character (\\u0000-\\u001F) found while parsing a "
       "string at line 1 column 3"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"a\\", "EOF while parsing a string at line 1 column 3"},
      {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\uD800\"", "lone leading surrogate at line 1 column 8"},
      {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
      {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\uD800\\u0041\"", "lone leading surrogate at line 1 column 13"},
      {"\"\\uDC00\"", "invalid unicode code point at line 1 column 7"},
      // Malformed UTF-8 inside a text, at its first bad byte.
      {"\"\xC3(\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xC0\x80\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xF4\x90\x80\x80\"", "invalid unicode code point at line 1 column 3"},
      {"\"\xFF\"", "invalid unicode code point at line 1 column 2"},
      {"\"\xE2\x82", "EOF while parsing a string at line 1 column 3"},
      {"\xC3\xA9", "expected value at line 1 column 1"},
  };
  return cases;
}

// Texts the reader accepts.
inline const std::vector<std::string>& reader_accepted_texts() {
  // Several entries sit on the accepted side of a border. 18446744073709551616 is one above the
  // largest unsigned 64-bit integer and is still accepted, and `1e-400` is accepted although
  // `1e400` is refused as out of range. The 127 nested arrays are as deep as the default limit
  // allows; one more level belongs with the refusals.
  static const std::vector<std::string> texts = {
      "0",
      "42",
      "18446744073709551615",
      "18446744073709551616",
      "-1",
      "-9223372036854775808",
      "-9223372036854775809",
      "123456789012345678901234567890",
      "1.0",
      "1E2",
      "1e+2",
      "25e-1",
      "0e999999999999999999999",
      "1e-400",
      "1.7976931348623157e308",
      "-0",
      "-0.0",
      R"("")",
      R"("\"\\\/\b\f\n\r\t")",
      R"("\u0041\u00e9\u20AC")",
      R"("\uD83D\uDE00")",
      "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
      "\"\x7F\"",
      "null",
      "true",
      "false",
      " {\"b\": [true, false, null], \"a\": {}, \"\": \"x\"} \r\n\t",
      R"([{"a":1,"b":2},{"a":1,"b":2}])",
      "{\n  \"a\": [1, \"x\"],\n  \"b\": {\"c\": null}\n}",
      R"({"a":{"b":1},"b":{"a":[{"a":1},{"a":2}]}})",
      "[[],{},[[]],[{}]]",
      std::string(127, '[') + std::string(127, ']'),
  };
  return texts;
}

// Whether two values read from texts carry the same positions throughout
// (each value's end and each member's name end), their shapes alike.
inline bool same_positions(const Value& a, const Value& b) {
  // The node's own positions come first, so a mismatch near the root ends the walk before its
  // children are visited.
  if (!(a.end == b.end) || !(a.key_end == b.key_end)) return false;
  if (const Array* items = a.as_array()) {
    const Array* other = b.as_array();
    // Equal sizes must be settled before the loop, which indexes both arrays with one counter
    // bounded by the first array alone.
    if (other == nullptr || other->size() != items->size()) return false;
    for (std::size_t i = 0; i < items->size(); ++i) {
      if (!same_positions((*items)[i], (*other)[i])) return false;
    }
  } else if (const Object* members = a.as_object()) {
    const Object* other = b.as_object();
    if (other == nullptr || other->size() != members->size()) return false;
    // Only the first iterator is tested against its end; the size check above keeps the second in
    // range. Walking in step works because members iterate in name order, so equal sets of names
    // line up.
    for (auto i = members->begin(), j = other->begin(); i != members->end(); ++i, ++j) {
      if (i->first != j->first || !same_positions(i->second, j->second)) return false;
    }
  }
  // Scalars arrive here with nothing but their positions compared: 1 and 2 ending at the same
  // column count as the same. A caller that also cares about the values must compare those
  // separately.
  return true;
}

}  // namespace ledvik::json::testing
