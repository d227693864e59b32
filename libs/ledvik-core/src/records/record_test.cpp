/*
 * Checks how the record toolkit reads JSON into plain structs, writes it back and words its
 * refusals. Each sample struct is tied to a record_schema overload whose table names its members,
 * their codecs and what to do with an unknown key; the unions and the enumeration have codec
 * constants that Holder's table or a test plugs in. Most tests walk a table of inputs and compare
 * one string per case, often through read_error and round_trip, which fold success and failure
 * into text. Errors from JSON text end in a line and column, while errors from an already built
 * value carry none. The tests share just constant schemas and codecs, so they can run in any
 * order.
 */
#include "ledvik/core/records/record.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ledvik/core/json/reader.hpp"

// Small records that exercise every member kind and codec of the toolkit.
namespace ledvik_record_test {

namespace records = ledvik::records;

// Holds two required members, two optional ones that differ in how absence is written, and one
// with a default. Tests build it by position as well, so the member order matters to them.
struct Cell {
  std::uint32_t column = 0;
  std::string header;
  std::optional<std::string> sheet;  // left out when absent
  std::optional<std::string> note;   // written as null when absent
  std::uint32_t shift = 0;           // left out when 0
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The For<Cell> parameter selects this overload by type and carries no data. As Cell is its
// template argument, argument-dependent lookup also searches this namespace, so generic code
// elsewhere can call record_schema unqualified. The order of the entries is visible behaviour:
// members are written in it, missing ones are reported in it, and the "expected one of" list
// follows it.
constexpr auto record_schema(records::For<Cell>) {
  return records::schema<Cell>(
      "struct Cell", records::Unknown::Refuse,
      records::required("column", &Cell::column, records::u32),
      records::required("header", &Cell::header, records::text),
      records::optional("sheet", &Cell::sheet, records::text, records::Absent::Omit),
      records::optional("note", &Cell::note, records::text, records::Absent::WriteNull),
      records::defaulted("shift", &Cell::shift, records::u32, std::uint32_t{0}));
}

// Spans the narrowest and widest unsigned codecs used here, a signed one and a boolean, so that
// range errors can be told from type errors.
struct Widths {
  std::uint8_t small = 0;
  std::uint64_t large = 0;
  std::int8_t orientation = 0;
  bool flag = false;
  friend bool operator==(const Widths&, const Widths&) = default;
};

// Unknown::Ignore makes an unlisted key vanish instead of failing the read, unlike the Cell table.
// A misspelt required key therefore shows up as a missing field, not as an unknown one.
constexpr auto record_schema(records::For<Widths>) {
  return records::schema<Widths>(
      "struct Widths", records::Unknown::Ignore,
      records::required("small", &Widths::small, records::u8),
      records::required("large", &Widths::large, records::u64),
      records::required("orientation", &Widths::orientation, records::i8),
      records::required("flag", &Widths::flag, records::boolean));
}

// Two members are the smallest table whose refusal joins the names with "or", and a short enough
// one to spell out its pretty form in full.
struct Pair {
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  friend bool operator==(const Pair&, const Pair&) = default;
};

// Written output follows this table, not the input: {"second": 2, "first": 1} comes back with
// first ahead of second.
constexpr auto record_schema(records::For<Pair>) {
  return records::schema<Pair>("struct Pair", records::Unknown::Refuse,
                               records::required("first", &Pair::first, records::u32),
                               records::required("second", &Pair::second, records::u32));
}

// One list of free length holding nested records, and one whose length is part of the type.
struct Lists {
  std::vector<Cell> cells;
  std::array<std::uint32_t, 3> triple{};
  friend bool operator==(const Lists&, const Lists&) = default;
};

// The list codec takes the codec of its elements, here Cell's whole schema, so a fault inside an
// element is worded as Cell words it. The length 3 appears both in the codec and in the std::array
// and has to match.
constexpr auto record_schema(records::For<Lists>) {
  return records::schema<Lists>(
      "struct Lists", records::Unknown::Refuse,
      records::required("cells", &Lists::cells, records::list(records::record<Cell>)),
      records::required("triple", &Lists::triple, records::fixed_list<3>(records::u32)));
}

// A pair whose third element is a surplus, as a positional form's.
struct Span {
  // Two strings, so a third element is a surplus and a single one is too short.
  std::array<std::string, 2> days;
  friend bool operator==(const Span&, const Span&) = default;
};

// refusing_surplus_as_elements changes the wording for a list that is too long. Without it a third
// element would be reported as a wrong array length, as Lists does for triple; a list that is too
// short keeps that ordinary message.
constexpr auto record_schema(records::For<Span>) {
  return records::schema<Span>(
      "struct Span", records::Unknown::Refuse,
      records::required("days", &Span::days,
                        records::fixed_list<2>(records::text).refusing_surplus_as_elements()));
}

// An externally tagged union: "plain", or {"shifted": {"by": n}}.
struct Plain {
  // An empty struct still needs equality, because Holder compares its std::variant member and
  // variant equality requires == on each alternative.
  friend bool operator==(const Plain&, const Plain&) = default;
};
struct Shifted {
  // The sole payload of the tagged object, so an unknown key beside it is refused with "expected
  // `by`".
  std::uint32_t by = 0;
  friend bool operator==(const Shifted&, const Shifted&) = default;
};
using Layout = std::variant<Plain, Shifted>;

// A schema without members: the variant's tag is all there is to read or write.
constexpr auto record_schema(records::For<Plain>) {
  return records::schema<Plain>("unit variant Layout::Plain", records::Unknown::Refuse);
}
// The name given here surfaces in messages: a bare "shifted" is refused with "expected struct
// variant Layout::Shifted".
constexpr auto record_schema(records::For<Shifted>) {
  return records::schema<Shifted>("struct variant Layout::Shifted", records::Unknown::Refuse,
                                  records::required("by", &Shifted::by, records::u32));
}

// An internally tagged union: {"kind": "fixed", "amount": ".."} or
// {"kind": "range", "low": .., "high": ..}.
struct Fixed {
  // Kept as text, so "1.50" is written back with its trailing zero.
  std::string amount;
  friend bool operator==(const Fixed&, const Fixed&) = default;
};
struct Range {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  friend bool operator==(const Range&, const Range&) = default;
};
using Bound = std::variant<Fixed, Range>;

// "kind" is not listed although unknown keys are refused. The union codec deals with the tag
// itself, so this table sees just the variant's own members, and "expected `amount`" does not
// mention the tag.
constexpr auto record_schema(records::For<Fixed>) {
  return records::schema<Fixed>("struct Fixed", records::Unknown::Refuse,
                                records::required("amount", &Fixed::amount, records::text));
}
// As with Fixed, the tag is left out. The input order high, low, kind is written back as kind,
// low, high.
constexpr auto record_schema(records::For<Range>) {
  return records::schema<Range>("struct Range", records::Unknown::Refuse,
                                records::required("low", &Range::low, records::u32),
                                records::required("high", &Range::high, records::u32));
}

// The values run from 0 without gaps, which lets tint_codec pair names with enumerators by
// position.
enum class Tint : std::uint8_t { Red, Green, Blue };

// Puts both union forms and the enumeration behind one record, so a single input reaches the three
// codecs. Tests initialise it by position: layout, bound, tint.
struct Holder {
  Layout layout;
  Bound bound;
  Tint tint = Tint::Red;
  friend bool operator==(const Holder&, const Holder&) = default;
};

// The tag is the object's single key, or a bare string for the unit variant. The order of the
// variants is the order in which a refusal lists the accepted tags.
inline constexpr auto layout_codec =
    records::externally_tagged<Layout>("enum Layout", records::unit_variant<Plain>("plain"),
                                       records::struct_variant<Shifted>("shifted"));
// The tag sits among the variant's own members and may come anywhere in the object, even last; on
// writing it goes first.
inline constexpr auto bound_codec = records::internally_tagged<Bound>(
    "internally tagged enum Bound", "kind", records::struct_variant<Fixed>("fixed"),
    records::struct_variant<Range>("range"));
// No enumerators are passed, so the names line up with Tint by position: "green" is second and
// belongs to value 1. Reordering either list alone would change the text written for a value.
// Matching is case-sensitive, so "Red" is refused.
inline constexpr auto tint_codec = records::text_enum<Tint>("enum Tint", "red", "green", "blue");

constexpr auto record_schema(records::For<Holder>) {
  return records::schema<Holder>("struct Holder", records::Unknown::Refuse,
                                 records::required("layout", &Holder::layout, layout_codec),
                                 records::required("bound", &Holder::bound, bound_codec),
                                 records::required("tint", &Holder::tint, tint_codec));
}

// A member with a second spelling, a decimal held as a number, and a union
// read from objects only.
struct Election {
  // Written as shortTermExemption and also read from shortTerm.
  bool short_term = false;
  // Absent and null both read as no value, and no value is left out of the output.
  std::optional<std::uint32_t> months;
  // May be missing from the input, in which case it reads as zero and is written as 0.0, unlike an
  // absent monthsLeft, which disappears.
  ledvik::Decimal amount;
  friend bool operator==(const Election&, const Election&) = default;
};

// also_read_as wraps an ordinary entry and adds a key to it without adding a table position:
// "months_left" matches position 1, the same as "monthsLeft". Messages use the member's own key
// whichever spelling was given.
constexpr auto record_schema(records::For<Election>) {
  return records::schema<Election>(
      "struct Election", records::Unknown::Ignore,
      records::also_read_as("shortTerm", records::required("shortTermExemption", &Election::short_term,
                                                           records::boolean)),
      records::also_read_as("months_left", records::optional("monthsLeft", &Election::months, records::u32,
                                                             records::Absent::Omit)),
      records::empty_when_missing("amount", &Election::amount, records::decimal_number));
}

// A variant without members that, unlike Plain, is read from an object.
struct Flat {
  friend bool operator==(const Flat&, const Flat&) = default;
};
constexpr auto record_schema(records::For<Flat>) {
  return records::schema<Flat>("struct Flat", records::Unknown::Ignore);
}
using Shape = std::variant<Flat, Election>;
// objects_only shuts off the positional form, in which an array starts with the tag. With it
// ["flat"] is refused as a sequence, under the enum name given here.
inline constexpr auto shape_codec =
    records::internally_tagged<Shape>("internally tagged enum Shape", "kind", records::struct_variant<Flat>("flat"),
                                      records::struct_variant<Election>("election"))
        .objects_only();

}  // namespace ledvik_record_test

namespace ledvik::records {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace ledvik_record_test;

// Yields the refusal text, or "(read)" when the read succeeds. An unexpected success thus fails
// the comparison with a readable difference instead of asking a good result for its error.
template <class T>
std::string read_error(std::string_view text) {
  auto r = read_record_text<T>(text);
  if (r) return "(read)";
  return r.error();
}

// Reads and rewrites, returning the written text. The prefixes say which half failed, so tables
// that expect a refusal must include "(refused) " in their text.
template <class T>
std::string round_trip(std::string_view text, json::TextStyle style = json::TextStyle::Compact) {
  auto r = read_record_text<T>(text);
  if (!r) return "(refused) " + r.error();
  auto written = to_text(*r, style);
  if (!written) return "(not written) " + written.error();
  return *written;
}

// The wording depends on the count: none gives an empty string, two are joined by "or", and from
// three on the list is introduced by "one of" and separated by commas.
TEST(RecordMessages, ExpectedNameLists) {
  const std::vector<std::string_view> none;
  const std::vector<std::string_view> one{"a"};
  const std::vector<std::string_view> two{"a", "b"};
  const std::vector<std::string_view> three{"a", "b", "c"};
  EXPECT_EQ(expected_names(none), "");
  EXPECT_EQ(expected_names(one), "`a`");
  EXPECT_EQ(expected_names(two), "`a` or `b`");
  EXPECT_EQ(expected_names(three), "one of `a`, `b`, `c`");
}

// The description comes from the parsed value, not from its spelling: 1e2 is held as a double and
// shown as 100.0, while 5 and 5.0 stay apart as integer and floating point. Strings are shown with
// their escapes put back.
TEST(RecordMessages, FoundValuesAreDescribedInTheReadersWords) {
  struct Case {
    std::string_view json;
    std::string_view found;
  };
  const Case cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-1", "integer `-1`"},
      {"1.5", "floating point `1.5`"},
      {"5.0", "floating point `5.0`"},
      {"1e2", "floating point `100.0`"},
      {R"("abc")", R"(string "abc")"},
      {R"("a\"b\\c\n")", R"(string "a\"b\\c\n")"},
      {"[]", "sequence"},
      {"{}", "map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto v = json::read_strict_json_value(c.json);
    // The assertion leaves the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(v) << v.error();
    EXPECT_EQ(describe_found(*v), c.found);
  }
}

TEST(RecordReading, ErrorsCarryTheirPositionInTheText) {
  struct Case {
    std::string_view json;
    std::string message;
  };
  const Case cases[] = {
      // The value's last byte.
      {"{\n  \"column\": 1,\n  \"header\": 5\n}",
       "invalid type: integer `5`, expected a string at line 3 column 13"},
      {"{\n  \"column\": \"abc\",\n  \"header\": \"h\"\n}",
       "invalid type: string \"abc\", expected u32 at line 2 column 17"},
      // The object's closing brace.
      {"{\n  \"column\": 1\n}", "missing field `header` at line 3 column 1"},
      // The name's closing quote.
      {"{\"column\": 1, \"header\": \"h\",\n \"extra\": true}",
       "unknown field `extra`, expected one of `column`, `header`, `sheet`, `note`, `shift` at "
       "line 2 column 8"},
      // A repeated member never reaches the record.
      {R"({"column": 1, "column": 2, "header": "h"})",
       "Duplicate JSON object key is not supported at line 1 column 22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_error<Cell>(c.json), c.message);
  }
}

// Covers the path where no text was ever parsed, so there is no place to report.
TEST(RecordReading, ValuesBuiltInCodeGiveMessagesWithoutPosition) {
  json::Object object;
  // A negative integer is the right kind of value but outside u32, hence "invalid value" and not
  // "invalid type".
  object.emplace("column", json::Value(-3));
  object.emplace("header", json::Value("h"));
  auto r = read_record<Cell>(json::Value(std::move(object)));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "invalid value: integer `-3`, expected u32");

  // Both required members are absent here; the one named is the first in table order.
  auto missing = read_record<Cell>(json::Value(json::Object{}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "missing field `column`");
}

// Reading stops at the first bad member. In the first input the closing quote of "zebra" is byte
// 8, and the wrong type of "column" after it is never reached. In the second, "note" reads well,
// so the absence of "column" is noticed at the closing brace, byte 14.
TEST(RecordReading, TheFirstProblemInDocumentOrderIsReported) {
  // In name order "column" would come first; in the text "zebra" does.
  EXPECT_EQ(read_error<Cell>(R"({"zebra": 1, "column": "x"})"),
            "unknown field `zebra`, expected one of `column`, `header`, `sheet`, `note`, `shift` "
            "at line 1 column 8");
  // Missing members are checked after every member, in table order.
  EXPECT_EQ(read_error<Cell>(R"({"note": null})"), "missing field `column` at line 1 column 14");
}

// An integer outside the width is an invalid value, whereas another kind of value is an invalid
// type. 18446744073709551616 is 2^64, one more than a u64 holds, so the reader has already turned
// it into a double and it is refused by type. 1.0 is refused for u8 too, although it is a whole
// number.
TEST(RecordReading, IntegersWithinTheirWidths) {
  struct Case {
    std::string_view json;
    std::string message;  // empty: accepted
  };
  const Case cases[] = {
      {R"({"small": 255, "large": 18446744073709551615, "orientation": -128, "flag": true})", ""},
      {R"({"small": 0, "large": 0, "orientation": 127, "flag": false})", ""},
      {R"({"small": 256, "large": 0, "orientation": 0, "flag": true})",
       "invalid value: integer `256`, expected u8 at line 1 column 13"},
      {R"({"small": -2, "large": 0, "orientation": 0, "flag": true})",
       "invalid value: integer `-2`, expected u8 at line 1 column 12"},
      {R"({"small": 1, "large": -1, "orientation": 0, "flag": true})",
       "invalid value: integer `-1`, expected u64 at line 1 column 24"},
      {R"({"small": 1, "large": 18446744073709551616, "orientation": 0, "flag": true})",
       "invalid type: floating point `18446744073709551616.0`, expected u64 at line 1 column 42"},
      {R"({"small": 1, "large": 0, "orientation": 200, "flag": true})",
       "invalid value: integer `200`, expected i8 at line 1 column 43"},
      {R"({"small": 1, "large": 0, "orientation": -129, "flag": true})",
       "invalid value: integer `-129`, expected i8 at line 1 column 44"},
      {R"({"small": 1.0, "large": 0, "orientation": 0, "flag": true})",
       "invalid type: floating point `1.0`, expected u8 at line 1 column 13"},
      {R"({"small": 1, "large": 0, "orientation": 0, "flag": "true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 57"},
      {R"({"small": 1, "large": 0, "orientation": 0, "flag": 1})",
       "invalid type: integer `1`, expected a boolean at line 1 column 52"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Accepted inputs go through the reader directly so that a failure prints the reader's own
    // message.
    if (c.message.empty()) {
      auto r = read_record_text<Widths>(c.json);
      EXPECT_TRUE(r) << r.error();
    } else {
      EXPECT_EQ(read_error<Widths>(c.json), c.message);
    }
  }
  // The largest u32 is accepted and the next integer, 4294967296, is refused at its last digit,
  // column 20.
  auto u32_edges = read_record_text<Pair>(R"({"first": 4294967295, "second": 0})");
  ASSERT_TRUE(u32_edges) << u32_edges.error();
  EXPECT_EQ(u32_edges->first, 4294967295u);
  EXPECT_EQ(read_error<Pair>(R"({"first": 4294967296, "second": 0})"),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 20");
}

// The dropped member holds a nested object and list, so the reader has to step over a whole
// subtree and still find "small" after it.
TEST(RecordReading, IgnoredUnknownMembersAreDropped) {
  EXPECT_EQ(
      round_trip<Widths>(
          R"({"note": {"deep": [1, 2]}, "small": 1, "large": 2, "orientation": -1, "flag": true})"),
      R"({"small":1,"large":2,"orientation":-1,"flag":true})");
}

// The written text shows how each kind of absence is treated, and the last case also shows that
// shuffled input comes back in table order.
TEST(RecordReading, OptionalAndDefaultedMembers) {
  struct Case {
    std::string_view json;
    std::string written;
  };
  const Case cases[] = {
      // Absent optional members: one left out, one written as null; 0 left out.
      {R"({"column": 1, "header": "h"})", R"({"column":1,"header":"h","note":null})"},
      // null reads as absent for both optional kinds.
      {R"({"column": 1, "header": "h", "sheet": null, "note": null})",
       R"({"column":1,"header":"h","note":null})"},
      // A written default is read, and left out again.
      {R"({"column": 1, "header": "h", "shift": 0})", R"({"column":1,"header":"h","note":null})"},
      {R"({"shift": 4, "note": "n", "sheet": "S", "header": "h", "column": 1})",
       R"({"column":1,"header":"h","sheet":"S","note":"n","shift":4})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(round_trip<Cell>(c.json), c.written);
  }
  // null is not a value for a defaulted or a required member.
  EXPECT_EQ(read_error<Cell>(R"({"column": 1, "header": "h", "shift": null})"),
            "invalid type: null, expected u32 at line 1 column 42");
  // The column points at the last letter of null, byte 15, because the value and not the name is
  // at fault.
  EXPECT_EQ(read_error<Cell>(R"({"column": null, "header": "h"})"),
            "invalid type: null, expected u32 at line 1 column 15");
}

// A wrong kind is reported at the end of the offending value, a wrong length at the closing
// bracket, and a missing member of a nested record at that record's own closing brace: byte 24 for
// {"column": 1} inside cells. A Cell given as an array is refused, so positional records are not
// accepted here.
TEST(RecordReading, ListsAndFixedLengthLists) {
  EXPECT_EQ(round_trip<Lists>(R"({"cells": [], "triple": [1, 2, 3]})"),
            R"({"cells":[],"triple":[1,2,3]})");
  struct Case {
    std::string_view json;
    std::string message;
  };
  const Case cases[] = {
      {R"({"cells": {}, "triple": [1, 2, 3]})",
       "invalid type: map, expected a sequence at line 1 column 12"},
      {R"({"cells": [], "triple": [1, 2]})",
       "invalid length 2, expected an array of length 3 at line 1 column 30"},
      {R"({"cells": [], "triple": [1, 2, 3, 4]})",
       "invalid length 4, expected an array of length 3 at line 1 column 36"},
      {R"({"cells": [], "triple": [1, 2, true]})",
       "invalid type: boolean `true`, expected u32 at line 1 column 35"},
      {R"({"cells": [{"column": 1}], "triple": [1, 2, 3]})",
       "missing field `header` at line 1 column 24"},
      {R"({"cells": [[1, "h"]], "triple": [1, 2, 3]})",
       "invalid type: sequence, expected struct Cell at line 1 column 19"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(read_error<Lists>(c.json), c.message);
  }

  // A pair refusing a surplus as a positional form does, short as any.
  struct SpanCase {
    std::string_view json;
    std::string from_text;
    std::string from_value;
  };
  // From text, the surplus is reported at the end of the third element: in {"days": ["a", "b",
  // "c"]} that is the closing quote at byte 23, one before the bracket. A list that is too short
  // is worded alike on both paths apart from the position.
  const SpanCase spans[] = {
      {R"({"days": ["a", "b", "c"]})", "trailing characters at line 1 column 23",
       "invalid length 3, expected fewer elements in array"},
      {R"({"days": ["a"]})", "invalid length 1, expected an array of length 2 at line 1 column 14",
       "invalid length 1, expected an array of length 2"},
  };
  for (const SpanCase& c : spans) {
    SCOPED_TRACE(c.json);
    const auto text = records::read_record_from_text<Span>(c.json);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error(), c.from_text);
    // The strict reader's result is dereferenced unchecked, which relies on the inputs above being
    // well-formed JSON.
    const auto value = records::read_record_from_value<Span>(*json::read_strict_json_value(c.json));
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), c.from_value);
  }
  EXPECT_EQ(round_trip<Span>(R"({"days": ["a", "b"]})"), R"({"days":["a","b"]})");
}

// Each input spoils at most one member, so the refusal can be traced to a single codec. An
// external tag needs exactly one key: {} is refused at its closing brace, and so is an object with
// two known tags, even though both payloads would read.
TEST(RecordReading, TaggedUnionsAndTextEnumerations) {
  struct Case {
    std::string_view json;
    std::string result;  // the compact writing, or the refusal
  };
  const Case cases[] = {
      {R"({"layout": "plain", "bound": {"kind": "fixed", "amount": "1.50"}, "tint": "red"})",
       R"({"layout":"plain","bound":{"kind":"fixed","amount":"1.50"},"tint":"red"})"},
      // A unit variant also reads as an object whose value is null.
      {R"({"layout": {"plain": null}, "bound": {"high": 9, "low": 2, "kind": "range"}, "tint": "blue"})",
       R"({"layout":"plain","bound":{"kind":"range","low":2,"high":9},"tint":"blue"})"},
      {R"({"layout": {"shifted": {"by": 3}}, "bound": {"kind": "fixed", "amount": "0"}, "tint": "green"})",
       R"({"layout":{"shifted":{"by":3}},"bound":{"kind":"fixed","amount":"0"},"tint":"green"})"},
      {R"({"layout": "bent", "bound": {"kind": "fixed", "amount": "0"}, "tint": "red"})",
       "(refused) unknown variant `bent`, expected `plain` or `shifted` at line 1 column 17"},
      {R"({"layout": {"bent": {}}, "bound": {"kind": "fixed", "amount": "0"}, "tint": "red"})",
       "(refused) unknown variant `bent`, expected `plain` or `shifted` at line 1 column 18"},
      {R"({"layout": "shifted", "bound": {"kind": "fixed", "amount": "0"}, "tint": "red"})",
       "(refused) invalid type: unit variant, expected struct variant Layout::Shifted at line 1 "
       "column 20"},
      {R"({"layout": {"plain": 1}, "bound": {"kind": "fixed", "amount": "0"}, "tint": "red"})",
       "(refused) invalid type: integer `1`, expected unit variant at line 1 column 22"},
      {R"({"layout": {"shifted": {"by": 3, "and": 4}}, "bound": {"kind": "fixed", "amount": "0"}, "tint": "red"})",
       "(refused) unknown field `and`, expected `by` at line 1 column 38"},
      {R"({"layout": {}, "bound": {"kind": "fixed", "amount": "0"}, "tint": "red"})",
       "(refused) invalid value: map, expected map with a single key at line 1 column 13"},
      {R"({"layout": {"plain": null, "shifted": {"by": 1}}, "bound": {"kind": "fixed", "amount": "0"}, "tint": "red"})",
       "(refused) invalid value: map, expected map with a single key at line 1 column 48"},
      {R"({"layout": 7, "bound": {"kind": "fixed", "amount": "0"}, "tint": "red"})",
       "(refused) invalid type: integer `7`, expected enum Layout at line 1 column 12"},
      {R"({"layout": "plain", "bound": {"amount": "0"}, "tint": "red"})",
       "(refused) missing field `kind` at line 1 column 44"},
      {R"({"layout": "plain", "bound": {"kind": "open", "amount": "0"}, "tint": "red"})",
       "(refused) unknown variant `open`, expected `fixed` or `range` at line 1 column 44"},
      {R"({"layout": "plain", "bound": {"kind": "fixed", "low": 1, "amount": "0"}, "tint": "red"})",
       "(refused) unknown field `low`, expected `amount` at line 1 column 52"},
      {R"({"layout": "plain", "bound": {"kind": "fixed", "amount": "0"}, "tint": "Red"})",
       "(refused) unknown variant `Red`, expected one of `red`, `green`, `blue` at line 1 column "
       "76"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // round_trip serves both outcomes, so accepted and refused inputs share one column of the
    // table.
    EXPECT_EQ(round_trip<Holder>(c.json), c.result);
  }
}

TEST(RecordWriting, ValuesAndBothTextStylesAgree) {
  // Chosen so that both variants carry data and the tint is not the default.
  const Holder holder{Shifted{7}, Range{1, 2}, Tint::Green};
  // Built without going through text, which makes it an independent result to compare the written
  // text against.
  const json::Value value = record_to_value(holder);
  auto compact = to_compact_text(holder);
  ASSERT_TRUE(compact);
  // Read back from the text, the value equals the one built in code.
  auto reread = json::read_strict_json_value(*compact);
  ASSERT_TRUE(reread);
  EXPECT_TRUE(same_json(*reread, value));
  // Closes the loop on the value path: the record read from its own value equals the original.
  EXPECT_EQ(*read_record<Holder>(value), holder);

  EXPECT_EQ(round_trip<Pair>(R"({"second": 2, "first": 1})", json::TextStyle::Pretty),
            "{\n  \"first\": 1,\n  \"second\": 2\n}");
  // Pretty text in table order is a fixed point: reading and writing it again gives the same
  // bytes.
  const std::string pretty = "{\n  \"first\": 1,\n  \"second\": 2\n}";
  EXPECT_EQ(round_trip<Pair>(pretty, json::TextStyle::Pretty), pretty);
}

// The byte 0xFF cannot occur in UTF-8. A record can hold it, because std::string does not check
// its content, so the fault appears when writing, as a failed result.
TEST(RecordWriting, TextThatIsNotUtf8IsAWriteError) {
  const Cell cell{1, std::string("\xff"), std::nullopt, std::nullopt, 0};
  EXPECT_FALSE(to_compact_text(cell));
}

// The result has two layers. The outer one fails when the schema refuses the key; the inner one is
// empty when the schema ignores it; otherwise it holds the position, counted from 0, so "header"
// is 1 in Cell.
TEST(RecordMatching, KeysMatchTheirTablePosition) {
  auto header = match_member_key<Cell>("header");
  ASSERT_TRUE(header);
  EXPECT_EQ(*header, std::optional<std::size_t>(1));
  auto refused = match_member_key<Pair>("third");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "unknown field `third`, expected `first` or `second`");
  auto dropped = match_member_key<Widths>("third");
  ASSERT_TRUE(dropped);
  EXPECT_FALSE(dropped->has_value());
}

// Member order does not matter but element order does. 1 and 1.0 differ because one is an integer
// and the other a double, while 1.5 and 1.50 parse to the same double. A null member is not the
// same as an absent one, and an empty object is not an empty list.
TEST(RecordComparison, SameJsonComparesAsStoredEvidence) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool same;
  };
  const Case cases[] = {
      {R"({"a": 1, "b": [true, null, "x"]})", R"({"b": [true, null, "x"], "a": 1})", true},
      {R"({"a": 1})", R"({"a": 1.0})", false},
      {R"({"a": 1.5})", R"({"a": 1.50})", true},
      {R"({"a": "x"})", R"({"a": "x", "b": null})", false},
      {R"([1, 2])", R"([2, 1])", false},
      {R"({"a": {}})", R"({"a": []})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + std::string(c.b));
    auto a = json::read_strict_json_value(c.a);
    auto b = json::read_strict_json_value(c.b);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(same_json(*a, *b), c.same);
  }
  // An unsigned and a signed integer of one value are the same number.
  EXPECT_TRUE(same_json(json::Value(std::uint64_t{5}), json::Value(std::int64_t{5})));
  // Treating signed and unsigned alike must not lose the sign.
  EXPECT_FALSE(same_json(json::Value(std::uint64_t{5}), json::Value(std::int64_t{-5})));
}

// The text-only decimal takes its figure from a string alone and keeps its scale.
TEST(RecordDecimalText, ReadsStringsOnlyAndWritesAtTheirScale) {
  // Exactly one of the two result columns is filled in each row; written decides which branch of
  // the loop runs.
  struct Case {
    std::string_view json;
    std::string_view written;  // empty: refused
    std::string_view refusal;
  };
  // An exponent is worked into the digits: "1e3" becomes 1000 and "1.5e-2" becomes 0.015. "-0.00"
  // loses its sign but keeps two decimals. JSON numbers are refused by type, while a string that
  // is not a decimal, the empty one included, is refused by value.
  const Case cases[] = {
      {R"("12.5")", "12.5", ""},
      {R"("12.50")", "12.50", ""},
      {R"("1e3")", "1000", ""},
      {R"("1.5e-2")", "0.015", ""},
      {R"("-0.00")", "0.00", ""},
      {"12.5", "", "invalid type: floating point `12.5`, expected a Decimal type representing a fixed-point number"},
      {"250000", "", "invalid type: integer `250000`, expected a Decimal type representing a fixed-point number"},
      {"null", "", "invalid type: null, expected a Decimal type representing a fixed-point number"},
      {R"("")", "", "invalid value: string \"\", expected a Decimal type representing a fixed-point number"},
      {R"("abc")", "", "invalid value: string \"abc\", expected a Decimal type representing a fixed-point number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto v = json::read_strict_json_value(c.json);
    ASSERT_TRUE(v);
    auto d = read_from_value(decimal_text, *v);
    if (c.written.empty()) {
      ASSERT_FALSE(d);
      EXPECT_EQ(d.error(), c.refusal);
    } else {
      ASSERT_TRUE(d) << d.error();
      EXPECT_EQ(d->to_text(), c.written);
      // The value form is a JSON string, not a number, which is what keeps trailing zeros such as
      // the one in "12.50".
      EXPECT_EQ(decimal_text.to_value(*d), json::Value(std::string(c.written)));
    }
  }
}

// A second spelling reads as the member's own key on every path, is never
// written, and counts as the member given twice beside its own key.
TEST(RecordSecondSpelling, ReadsEitherKeyAndWritesItsOwn) {
  struct Case {
    std::string_view json;
    std::string_view written;  // empty: refused with `refusal`
    std::string_view refusal;  // read from text
  };
  // The duplicate is reported at the closing quote of the second key. Swapping the two spellings
  // gives column 38 both times, since the same bytes precede that quote, and the message names the
  // member's own key in either order.
  const Case cases[] = {
      {R"({"shortTerm":true})", R"({"shortTermExemption":true,"amount":0.0})", ""},
      {R"({"shortTermExemption":false,"months_left":3})", R"({"shortTermExemption":false,"monthsLeft":3,"amount":0.0})", ""},
      {R"({"monthsLeft":null,"shortTerm":false,"amount":"1.50"})", R"({"shortTermExemption":false,"amount":1.5})", ""},
      {R"({"shortTerm":true,"shortTermExemption":true})", "", "duplicate field `shortTermExemption` at line 1 column 38"},
      {R"({"shortTermExemption":true,"shortTerm":true})", "", "duplicate field `shortTermExemption` at line 1 column 38"},
      {R"({"shortTerm":true,"monthsLeft":1,"months_left":2})", "", "duplicate field `monthsLeft` at line 1 column 46"},
      {R"({"months_left":1})", "", "missing field `shortTermExemption` at line 1 column 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The same input goes through three readers: straight from text, from text parsed first, and
    // from a value. They must agree on the record or on the refusal.
    auto from_text = read_record_from_text<Election>(c.json);
    auto from_parsed = read_record_from_parsed_text<Election>(c.json);
    auto value = json::read_strict_json_value(c.json);
    // Holds for the refused inputs as well: shortTerm and shortTermExemption are different JSON
    // names, so the strict reader sees no repeated key. It takes the schema to know that they are
    // one member.
    ASSERT_TRUE(value);
    auto from_value = read_record_from_value<Election>(*value);
    if (c.written.empty()) {
      ASSERT_FALSE(from_text);
      EXPECT_EQ(from_text.error(), c.refusal);
      ASSERT_FALSE(from_parsed);
      EXPECT_EQ(from_parsed.error(), c.refusal);
      ASSERT_FALSE(from_value);
      // From a value the message carries no position.
      EXPECT_EQ(from_value.error(), c.refusal.substr(0, c.refusal.find(" at line ")));
      // The three results hold errors at this point, so the dereferences below must not be
      // reached.
      continue;
    }
    ASSERT_TRUE(from_text) << from_text.error();
    ASSERT_TRUE(from_parsed) << from_parsed.error();
    ASSERT_TRUE(from_value) << from_value.error();
    // Comparing the two other records with this one means that the written text needs checking
    // once.
    EXPECT_EQ(*from_parsed, *from_text);
    EXPECT_EQ(*from_value, *from_text);
    EXPECT_EQ(to_compact_text(*from_text).value(), c.written);
  }
  // The second spelling resolves to the position of monthsLeft, the second entry.
  EXPECT_EQ(match_member_key<Election>("months_left").value(), std::optional<std::size_t>(1));
}

// A decimal held as a JSON number: written as the nearest double, read as the
// decimal codec reads; whatever it writes reads back to the same bytes.
TEST(RecordDecimalNumber, WritesTheNearestDoubleAndReadsItBack) {
  // For refused inputs the last column holds the message instead of the written text.
  struct Case {
    std::string_view json;
    std::string_view decimal;  // as read; empty: refused with `written`
    std::string_view written;
  };
  // A string keeps its scale, so "12.50" stays 12.50, but the number 450.00 passes through a
  // double and arrives as 450. Near 733627270041752 doubles are 0.125 apart, so .04 rounds away on
  // writing. 79228162514264337593543950335 is 2^96 - 1 and its nearest double is 2^96; that double
  // reads back as the same decimal, while the next double up is refused.
  const Case cases[] = {
      {R"("12.50")", "12.50", "12.5"},
      {"250", "250", "250.0"},
      {"450.00", "450", "450.0"},
      {"0.0000001", "0.0000001", "1e-7"},
      {R"("2.5e2")", "250", "250.0"},
      {"-3", "-3", "-3.0"},
      {"123.45", "123.45", "123.45"},
      {R"("733627270041752.04")", "733627270041752.04", "733627270041752.0"},
      {R"("12345678901234567890")", "12345678901234567890", "1.2345678901234567e19"},
      {R"("79228162514264337593543950335")", "79228162514264337593543950335", "7.922816251426434e28"},
      {"7.922816251426434e28", "79228162514264337593543950335", "7.922816251426434e28"},
      {"-7.922816251426434e28", "-79228162514264337593543950335", "-7.922816251426434e28"},
      {"true", "", "invalid type: boolean `true`, expected a Decimal type representing a fixed-point number"},
      {"{}", "", "invalid type: map, expected a Decimal type representing a fixed-point number"},
      {"null", "", "invalid type: null, expected a Decimal type representing a fixed-point number"},
      {R"("12,5")", "", "invalid value: string \"12,5\", expected a Decimal type representing a fixed-point number"},
      {"7.922816251426436e28", "", "invalid value: floating point `79228162514264355185729994752.0`, expected a Decimal type representing a fixed-point number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    auto v = json::read_strict_json_value(c.json);
    ASSERT_TRUE(v);
    auto d = read_from_value(decimal_number, *v);
    if (c.decimal.empty()) {
      ASSERT_FALSE(d);
      EXPECT_EQ(d.error(), c.written);
      // A refused input has no decimal to write, so the round trip below is skipped.
      continue;
    }
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(d->to_text(), c.decimal);
    auto written = to_compact_text_with(decimal_number, *d);
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, c.written);
    // The value path and the text path must give the same number, not just similar digits.
    EXPECT_TRUE(same_json(decimal_number.to_value(*d), *json::read_strict_json_value(*written)));
    auto again = read_from_text(decimal_number, *written);
    ASSERT_TRUE(again) << again.error();
    // Compares the written bytes, not the decimals, because the first write may lose scale or
    // digits: "12.50" is written as 12.5 and comes back with one decimal. From then on the text
    // must stay the same.
    EXPECT_EQ(to_compact_text_with(decimal_number, *again).value(), c.written);
  }
}

// A union read from objects only refuses its array form as a wrong type.
TEST(RecordInternallyTagged, ObjectsOnlyRefusesTheArrayForm) {
  // Read on its own, without the union, Flat needs no tag: an empty object is enough.
  auto flat = read_record_text<Flat>("{}");
  ASSERT_TRUE(flat);
  // The tag selects Election, the second spelling works inside a union, and both "extra" and the
  // missing amount are tolerated by Election's table.
  auto object = read_from_text(shape_codec, R"({"kind":"election","shortTerm":true,"extra":1})");
  ASSERT_TRUE(object) << object.error();
  EXPECT_TRUE(std::get<Election>(*object).short_term);
  // The array names a known variant, so the refusal comes from its form and not from its content.
  // It is reported at the closing bracket, byte 8.
  auto array = read_from_text(shape_codec, R"(["flat"])");
  ASSERT_FALSE(array);
  EXPECT_EQ(array.error(), "invalid type: sequence, expected internally tagged enum Shape at line 1 column 8");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records
