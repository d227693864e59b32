/*
 * Runs one table of small documents through both ways of judging member kinds, the parsed value
 * and the raw member texts, and expects the same sentence from each. An empty expected sentence
 * means that the document must pass.
 */
#include "ledvik/program_kit/stored_files/member_kinds.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::program_kit {
namespace {

// One rule for most of the kinds, shared by the whole table. "other" has no rule on purpose: a
// case below holds it and must still read.
constexpr MemberRule rules[] = {
    {"name", Leaf::Text},          {"year", Leaf::WholeNumber},      {"rate", Leaf::NumberOrNull},
    {"done", Leaf::Boolean},       {"books", Leaf::Record},          {"items", Leaf::ListOfRecords},
    {"warnings", Leaf::ListOfText}, {"amount", Leaf::Amount},        {"source", Leaf::TextOrNull},
};

TEST(MemberKinds, EachMemberOfTheWrongKindIsNamedWithWhatItHoldsAndWhatBelongs) {
  struct Case {
    // Kept as plain text, because each case is parsed once as a value and scanned once into member
    // texts.
    const char* document;
    const char* fault;  // empty: reads
  };
  // Cases come in near pairs that fix a boundary: 2026.0 is whole but 2026.5 is not, and an empty
  // list of records reads while one holding null does not. The items case with nested lists and
  // odd spacing checks that inner commas do not raise the entry count: its 7 is entry 3.
  const Case cases[] = {
      {R"({})", ""},
      {R"({"name":"Acme","year":2026,"rate":null,"done":false,"books":{},"items":[{}],"warnings":["w"],)"
       R"("amount":"R 10","source":null,"other":{"kept":1}})",
       ""},
      {R"({"year":2026.0})", ""},
      {R"({"year":{"value":2026}})", "the year of client 1 is a record, not a whole number"},
      {R"({"year":"2026"})", "the year of client 1 is text, not a whole number"},
      {R"({"year":2026.5})", "the year of client 1 is a number, not a whole number"},
      {R"({"name":12})", "the name of client 1 is a number, not text"},
      {R"({"name":null})", "the name of client 1 is null, not text"},
      {R"({"rate":"27"})", "the rate of client 1 is text, not a number or empty"},
      {R"({"done":"yes"})", "the done of client 1 is text, not yes or no (true or false)"},
      {R"({"books":[]})", "the books of client 1 is a list, not a record"},
      {R"({"items":{"a":{}}})", "the items of client 1 is a record, not a list of records"},
      {R"({"items":[{},null]})", "entry 2 of the items of client 1 is null, not a record"},
      {R"({"items":[ {"a":[1,{"b":2}]} , {} , 7 ]})", "entry 3 of the items of client 1 is a number, not a record"},
      {R"({"items":[]})", ""},
      {R"({"warnings":["w",3]})", "entry 2 of the warnings of client 1 is a number, not text"},
      {R"({"amount":true})", "the amount of client 1 is true or false, not an amount"},
      {R"({"source":[]})", "the source of client 1 is a list, not text or empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    auto value = json::read_strict_json_value(c.document);
    // Each document is valid JSON, so a failure here is a mistake in the table and not a kind
    // fault.
    ASSERT_TRUE(value.has_value());
    const std::optional<std::string> fault = member_kind_fault(*value, rules, "client 1");
    // Judged from the text, building no value, the words are the same.
    auto parts = json::scan_object_parts(c.document);
    ASSERT_TRUE(parts.has_value());
    // Takes the same rules and the same owner's name as the call above, so a difference can come
    // only from the way of judging.
    const std::optional<std::string> from_text = member_text_kind_fault(parts->members, rules, "client 1");
    if (*c.fault == '\0') {
      EXPECT_EQ(fault, std::nullopt);
      EXPECT_EQ(from_text, std::nullopt);
    } else {
      // The placeholder makes a missed fault show up as "<reads>" beside the expected sentence.
      EXPECT_EQ(fault.value_or("<reads>"), c.fault);
      EXPECT_EQ(from_text.value_or("<reads>"), c.fault);
    }
  }
}

}  // namespace
}  // namespace ledvik::program_kit
