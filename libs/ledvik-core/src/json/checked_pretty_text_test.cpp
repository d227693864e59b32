#include "ledvik/core/json/checked_pretty_text.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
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

// The pieces a streamed writing hands over, and the text they make.
struct Handed {
  bool done = false;
  std::string text;
  std::vector<std::size_t> pieces;
};

Handed handed_over(const std::string& text, std::size_t large_from, std::size_t piece_bytes) {
  Handed got;
  got.done = detail::write_checked_pretty_text(
      text,
      [&](std::string_view piece) {
        got.text += piece;
        got.pieces.push_back(piece.size());
        return true;
      },
      large_from, piece_bytes);
  return got;
}

// `rows` small objects, members out of order, in a list under an object
// whose members are out of order too.
std::string long_document(int rows) {
  std::string text = "{\"z\":{\"y\":[1,2],\"\\u0062\":{\"d\":1,\"c\":2},\"a\":\"\\n\"},\"rows\":[";
  for (int i = 0; i < rows; ++i) {
    if (i != 0) text += ',';
    text += "{\"v\":" + std::to_string(i) + ".50,\"k\":{\"q\":\"r" + std::to_string(i) + "\",\"p\":[" +
            std::to_string(i % 7) + ",{\"f\":1,\"e\":-0}]},\"id\":\"row " + std::to_string(i) + "\"}";
  }
  text += "],\"count\":" + std::to_string(rows) + ",\"after\":{\"k\":true,\"\\u00e9\":1e2,\"e\":[]}}";
  return text;
}

// Handed over a piece at a time, the text is the writer's for the value
// read, whichever objects are long enough to be written in name order as
// they are made (every container at a limit of 1) and however small the
// pieces: members out of order at every depth, names that sort one way raw
// and another decoded, escapes (quotes, backslashes and brackets inside
// texts), numbers the writer spells again, empty
// containers (some with room inside that makes them "long"), long objects
// in order and out of order, a long list of short objects, long objects
// inside long objects.
TEST(CheckedPrettyTextTest, HandedOverInPiecesGivesTheWritersTextOfTheValueRead) {
  std::string in_order = "{";
  std::string out_of_order = "{";
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(100 + i);
    in_order += (i == 0 ? "\"k" : ",\"k") + n + "\":{\"b\":" + n + ",\"a\":[" + n + ",1.0]}";
    out_of_order += (i == 0 ? "\"k" : ",\"k") + std::to_string(139 - i) + "\":{\"b\":" + n + ",\"a\":\"t\\t" + n + "\"}";
  }
  in_order += "}";
  out_of_order += "}";
  const std::vector<std::string> texts = {
      "7", "-0", "1.50", "12345678901234567890", R"("\u00e9\n")", "null",
      "[]", "{}", "[ ]", "{     }", "[{},[],{  },[   ]]", R"({"b":{   },"a":[    ]})",
      R"({"b":1,"a":2})", R"({"b":{"d":1,"c":[{"f":1,"e":2}]},"a":null})",
      R"({"\u0062":1,"a":2,"c\u0301":3,"c":4})", R"({"é":1,"z":2,"Z":3,"":4})",
      R"({"ab":1,"a":2,"abc":3,"b":4})",
      R"({"b\"}":"x\\","a":["\"]",{"d\\":"\\\"{","c":"}\\\\"}],"\\":{"y":"[","x":"\\\\\""}})",
      R"({"n":[1e2,-1E-2,0.1,1234567890123456789,18446744073709551616,-9223372036854775809],"m":true})",
      R"([{"y":1,"x":2},{"x":3,"y":4},[{"k":"\n"}]])",
      " {\n \"b\" : [ 1 , { \"d\" : 2 , \"c\" : 3 } ] ,\t\"a\" : { } }\n",
      in_order,
      out_of_order,
      "{\"outer\":" + out_of_order + ",\"inner\":{\"z\":" + in_order + ",\"\\u0079\":" + out_of_order + "},\"a\":1}",
      "[" + out_of_order + "," + in_order + "]",
      long_document(60),
  };
  struct Sizes {
    std::size_t large_from;
    std::size_t piece_bytes;
  };
  const std::vector<Sizes> sizes = {
      {detail::pretty_large_container_bytes, detail::pretty_piece_bytes}, {1, 1}, {2, 7}, {40, 64}, {300, 1000},
      {5000, 1}};
  for (const std::string& text : texts) {
    const std::string expected = pretty_of_value_read(text);
    for (const Sizes& size : sizes) {
      const Handed got = handed_over(text, size.large_from, size.piece_bytes);
      EXPECT_TRUE(got.done);
      EXPECT_EQ(got.text, expected) << text << " at " << size.large_from << "/" << size.piece_bytes;
    }
  }
}

// With the sizes it is used with, a text longer than a piece is handed over
// in pieces of about a piece, and what they make is the whole text.
TEST(CheckedPrettyTextTest, ALongTextIsHandedOverInPiecesOfAboutAPiece) {
  const std::string text = long_document(20000);
  const std::string expected = pretty_of_value_read(text);
  ASSERT_GT(expected.size(), 3 * detail::pretty_piece_bytes);
  std::string got;
  std::vector<std::size_t> pieces;
  ASSERT_TRUE(write_checked_pretty_text(text, [&](std::string_view piece) {
    got += piece;
    pieces.push_back(piece.size());
    return true;
  }));
  EXPECT_EQ(got, expected);
  ASSERT_GE(pieces.size(), 3u);
  for (const std::size_t piece : pieces) EXPECT_LE(piece, detail::pretty_piece_bytes + detail::pretty_large_container_bytes);
}

// However long the text, no piece is much longer than the piece size: what
// is held is a piece and at most one short object's text (objects shorter
// than the limit are held until they close). Only the last piece is short.
TEST(CheckedPrettyTextTest, PiecesHandedOverStayNearThePieceSize) {
  const std::string text = long_document(3000);
  constexpr std::size_t large_from = 256;
  constexpr std::size_t piece_bytes = 1024;
  const Handed got = handed_over(text, large_from, piece_bytes);
  ASSERT_TRUE(got.done);
  EXPECT_EQ(got.text, pretty_of_value_read(text));
  ASSERT_GT(got.pieces.size(), 300u);
  for (std::size_t i = 0; i < got.pieces.size(); ++i) {
    EXPECT_LE(got.pieces[i], piece_bytes + 2 * large_from) << i;
    if (i + 1 < got.pieces.size()) {
      EXPECT_GE(got.pieces[i], piece_bytes) << i;
    }
  }
}

// A piece refused stops the writing at once: nothing more is handed over,
// and what was taken is the start of the text.
TEST(CheckedPrettyTextTest, APieceRefusedStopsTheWriting) {
  const std::string text = long_document(500);
  const std::string expected = pretty_of_value_read(text);
  for (const std::size_t refused : {std::size_t{1}, std::size_t{2}, std::size_t{9}}) {
    std::size_t calls = 0;
    std::string taken;
    const bool done = detail::write_checked_pretty_text(
        text,
        [&](std::string_view piece) {
          ++calls;
          if (calls == refused) return false;
          taken += piece;
          return true;
        },
        128, 512);
    EXPECT_FALSE(done) << refused;
    EXPECT_EQ(calls, refused);
    EXPECT_EQ(taken, expected.substr(0, taken.size())) << refused;
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::json
