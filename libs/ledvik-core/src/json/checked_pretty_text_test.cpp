#include "ledvik/core/json/checked_pretty_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::json {
namespace {
namespace LEDVIK_UNITY_ID {

// The pretty text the writer gives for the value read from `text`.
std::string pretty_of_value_read(const std::string& text) {
  auto value = read_strict_json_value(text);
  EXPECT_TRUE(value) << text;
  if (!value) return {};
  return to_pretty_text(*value).value();
}

// Each text's pretty form made from the text is the one made from its value:
// names put in order (escaped names by their decoded text), every escape and
// number spelt as the writer spells it, white space of any kind dropped.
TEST(CheckedPrettyTextTest, GivesTheWritersTextOfTheValueRead) {
  const std::vector<std::string> texts = {
      "0", "-0", "7", "-7", "1.50", "1e2", "-1E-2", "0.1", "123456789012345678", "1234567890123456789",
      "12345678901234567890", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
      "-9223372036854775809", "1e308", "true", "false", "null",
      R"("")", R"("plain text")", R"("a\"quote\\back\/slash")", R"("\b\f\n\r\t")", R"("\u0001\u001f\u007f")",
      R"("\u00e9 é \ud83d\ude00 😀")", R"("\u2028 line")",
      "[]", "{}", "[[]]", "[{}]", "{\"a\":[]}", "{\"a\":{}}", " \t\r\n[ 1 ,\n 2 ]\n ",
      R"({"b":1,"a":2})", R"({"a":1,"b":2})", R"({"b":{"d":1,"c":[{"f":1,"e":2}]},"a":null})",
      R"({"\u0062":1,"a":2,"c\u0301":3,"c":4})", R"({"é":1,"z":2,"Z":3,"":4})",
      R"({"ab":1,"a":2,"abc":3,"b":4})",
      R"([{"y":1,"x":2},{"x":3,"y":4},[{"k":"\n"}]])",
      R"({"issues":[{"message":"A \"quoted\" word","source":{"rowNumber":7,"sheet":"GL"},"id":"I-1"}],"count":1})",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(checked_pretty_text(text), pretty_of_value_read(text)) << text;
  }
}

// A long document with many objects out of order at several depths, each
// put in order where it stands among its neighbours.
TEST(CheckedPrettyTextTest, PutsEveryObjectInOrderInALongDocument) {
  std::string text = "{\"rows\":[";
  for (int i = 0; i < 400; ++i) {
    if (i != 0) text += ',';
    text += "{\"z\":" + std::to_string(i) + ",\"m\":{\"y\":\"" + std::to_string(i * 7) +
            "\\t\",\"b\":[" + std::to_string(i % 3) + ",{\"q\":1,\"p\":-" + std::to_string(i) +
            ".25}]},\"a\":\"row " + std::to_string(i) + "\"}";
  }
  text += "],\"count\":400,\"after\":{\"k\":true}}";
  EXPECT_EQ(checked_pretty_text(text), pretty_of_value_read(text));
}

// An object out of order whose one long member moves forward, backward or
// stays while the others are laid around it, at the top and nested; members
// of equal length; a long member with objects out of order inside it.
TEST(CheckedPrettyTextTest, PutsInOrderAroundTheLongestMember) {
  std::string list = "[";
  for (int i = 0; i < 50; ++i) list += (i == 0 ? "" : ",") + std::to_string(i * 13);
  list += "]";
  const std::string inner = "{\"y\":" + list + ",\"x\":{\"q\":1,\"p\":2},\"w\":\"w\"}";
  const std::vector<std::string> texts = {
      "{\"m\":" + list + ",\"z\":1,\"a\":2}",
      "{\"z\":1,\"m\":" + list + ",\"a\":2}",
      "{\"z\":1,\"a\":2,\"m\":" + list + "}",
      "{\"a\":" + list + ",\"c\":1,\"b\":2}",
      "{\"z\":" + list + ",\"b\":1,\"a\":2}",
      "{\"c\":1,\"a\":" + list + ",\"b\":2}",
      "{\"d\":10,\"c\":20,\"b\":30,\"a\":40}",
      "{\"b\":\"long text here\",\"a\":\"long text here\"}",
      "{\"sides\":[" + inner + "," + inner + "],\"schema\":\"s\",\"pairId\":\"P\",\"accountCodes\":[\"4000\"]}",
      "[{\"k\":" + inner + ",\"j\":" + list + ",\"i\":" + inner + "}]",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(checked_pretty_text(text), pretty_of_value_read(text)) << text;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::json
