#include "ledvik/core/json/scan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "reader_cases.hpp"

namespace ledvik::json {
namespace {
namespace LEDVIK_UNITY_ID {

// The scan's verdict on `text` beside the reader's: equal, or a description
// of how they differ.
std::string disagreement(const std::string& text, const ReadOptions& options = {}) {
  const Result<Value> read = read_strict_json_value(text, options);
  const Result<void> scanned = scan_strict_json(text, options);
  if (read.has_value() != scanned.has_value()) {
    return std::string("reader ") + (read ? "accepts" : "refuses: " + read.error()) + ", scan " +
           (scanned ? "accepts" : "refuses: " + scanned.error());
  }
  if (!read && read.error() != scanned.error()) return read.error() + " vs " + scanned.error();
  return {};
}

TEST(JsonScan, JudgesEveryReaderCaseAsTheReaderDoes) {
  for (const testing::FailureCase& c : testing::reader_failure_cases()) {
    SCOPED_TRACE(c.text);
    const Result<void> scanned = scan_strict_json(c.text);
    ASSERT_FALSE(scanned.has_value());
    EXPECT_EQ(scanned.error(), c.error);
  }
  for (const std::string& text : testing::reader_accepted_texts()) {
    SCOPED_TRACE(text.substr(0, 80));
    const Result<void> scanned = scan_strict_json(text);
    EXPECT_TRUE(scanned.has_value()) << scanned.error();
    EXPECT_TRUE(read_strict_json_value(text).has_value());
  }
}

// The scan keeps only names; these cases are where dropping the wrong thing
// would show: a name repeated in a later object, a name seen in an inner
// object and again outside it, and a fault after a long run of elements.
TEST(JsonScan, KeepsEachObjectsNamesApartAndReadsToTheEnd) {
  std::string long_list = "[";
  for (int i = 0; i < 100000; ++i) long_list += std::to_string(i % 256) + ",";
  const std::vector<std::string> texts = {
      R"([{"a":1},{"a":1},{"a":{"a":{"a":1}}}])",
      R"({"a":{"b":1},"b":1})",
      R"({"a":{"b":1},"a":2})",
      R"({"x":[{"a":1,"b":[{"a":1}],"a":2}]})",
      R"([[1,2],[3,{"k":1,"k":2}]])",
      R"({"k":[1,2,3],"j":[4],"k":[]})",
      R"({"a":[[],[[]]],"b":[{},{"c":[1,{"c":2,"c":3}]}]})",
      long_list + "255]",
      long_list + "255,]",
      long_list + "{\"x\":1,\"x\":1}]",
      long_list + "\"\\uD800\"]",
      long_list + "1.]",
      long_list,
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size() > 80 ? text.substr(text.size() - 40) : text);
    EXPECT_EQ(disagreement(text), "");
  }
  EXPECT_TRUE(scan_strict_json(long_list + "255]").has_value());
  EXPECT_FALSE(scan_strict_json(R"({"x":[{"a":1,"b":[{"a":1}],"a":2}]})").has_value());
}

// Names are compared as the reader decodes them, in objects of any size (a
// large object's names are also looked up by hash), and a closed object's
// names leave no trace in its neighbours; under a member whose object keeps
// the later of a repeated name, only that object does.
TEST(JsonScan, RepeatedNamesAreFoundAsTheReaderFindsThem) {
  const auto members = [](int count, const std::string& prefix) {
    std::string out;
    for (int i = 0; i < count; ++i) out += (i ? ",\"" : "\"") + prefix + std::to_string(i) + "\":" + std::to_string(i);
    return out;
  };
  struct Case {
    std::string text;
    std::string later_wins_under;
    bool accepted;
  };
  const Case cases[] = {
      {R"({"a":1,"\u0061":2})", "", false},
      {"{\"\\u00e9\":1,\"\xc3\xa9\":2}", "", false},
      {R"({"a\"b":1,"a\u0022b":2})", "", false},
      {"{" + members(40, "k") + "}", "", true},
      {"{" + members(40, "k") + ",\"k3\":0}", "", false},
      {"{" + members(40, "k") + ",\"\\u006b39\":0}", "", false},
      {"[{" + members(40, "k") + "},{" + members(40, "k") + "}]", "", true},
      {"{\"o\":{" + members(20, "k") + "}," + members(20, "k") + "}", "", true},
      {"{" + members(20, "k") + ",\"o\":{" + members(20, "k") + "},\"k19\":1}", "", false},
      {"{\"o\":[{" + members(17, "k") + "}],\"p\":{" + members(17, "k") + ",\"k0\":1}}", "", false},
      {R"({"m":{"k":1,"k":2},"n":{"k":1}})", "m", true},
      {R"({"m":{"k":1,"k":2},"n":{"k":1,"k":2}})", "m", false},
      {R"({"m":{"x":{"k":1,"k":2}}})", "m", false},
      {"{\"m\":{" + members(30, "k") + ",\"k7\":1}}", "m", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size() > 100 ? c.text.substr(c.text.size() - 60) : c.text);
    ReadOptions options;
    options.later_value_wins_under = c.later_wins_under;
    EXPECT_EQ(scan_strict_json(c.text, options).has_value(), c.accepted);
    EXPECT_EQ(disagreement(c.text, options), "");
    const auto parts = scan_object_parts(c.text, options, "o");
    EXPECT_EQ(parts.has_value(), c.accepted);
  }
}

// A scan of one value from a lexer, which passes over every element on the
// walk itself (the text's end is not known to it), judged like the whole
// text's scan: the value, then nothing but white space.
Result<void> scanned_element_by_element(const std::string& text, const ReadOptions& options) {
  Lexer lexer(text);
  if (!scan_value_at(lexer, 0, options)) return fail(std::move(lexer).take_error());
  lexer.skip_white_space();
  if (!lexer.at_end()) {
    lexer.fail_here(lexer_messages::kTrailingCharacters);
    return fail(std::move(lexer).take_error());
  }
  return ok();
}

// Lists of numbers (a file sent as its bytes) are passed over in a tight
// loop; every borderline or malformed element, wherever it stands after such
// a run, is judged exactly as the reader and the element-by-element scan
// judge it: the same verdict, the same words, the same line and column.
TEST(JsonScan, ListsOfNumbersAreJudgedAsTheReaderJudgesThem) {
  std::string run;
  for (int i = 0; i < 3000; ++i) run += std::to_string((i * 37) % 256) + ",";
  const std::string elements[] = {
      "0", "7", "255", "256", "01", "00", "-0", "-1", "-", "1e2", "1E2", "1e", "1e+", "1.0", "1.", "0.5", ".5",
      "+1", "0x1", "99999999999999999999", "18446744073709551616", "123456789012345678901",
      std::string(400, '9'), "1e400", "1e-400", "\"1\"", "[1,2]", "[]", "{}", "{\"a\":1,\"a\":2}", "null", "true",
      "tru", "1 ", " 1", "1\n", "\n1", "1\t,2", "1,,2", "1,", "1, ", "1,]", "1 ,]", "1,\n]", "1]", "1}", "1:",
      "1,2,3", "1,02", "1,-0", "1,1.5", "1,2e0", "12,345,6789", "0,0,0", "0,",
  };
  std::vector<std::string> texts;
  for (const std::string& e : elements) {
    for (const std::string& before : {std::string(), std::string("4,"), run, "\n  " + run + "\n" + run}) {
      texts.push_back("[" + before + e + "]");
      texts.push_back("[" + before + e);
      texts.push_back("[" + before + e + ",");
      texts.push_back("{\"a\":[" + before + e + "],\"b\":[" + before + "1]}");
      texts.push_back("[[" + before + e + "],[" + before + e + "]]");
      texts.push_back("[" + before + e + "] x");
    }
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size() > 80 ? text.substr(0, 20) + "..." + text.substr(text.size() - 40) : text);
    EXPECT_EQ(disagreement(text), "");
    const Result<void> fast = scan_strict_json(text);
    const Result<void> slow = scanned_element_by_element(text, {});
    ASSERT_EQ(fast.has_value(), slow.has_value());
    if (!fast) {
      EXPECT_EQ(fast.error(), slow.error());
    }
    const auto parts = scan_object_parts(text, ReadOptions{}, "a");
    ASSERT_EQ(parts.has_value(), fast.has_value());
    if (!parts) {
      EXPECT_EQ(parts.error(), fast.error());
    }
  }
  // A few verdicts in full, so that the reader and the scan cannot drift
  // together (an empty error: accepted).
  const struct {
    std::string text;
    std::string error;
  } known[] = {
      {"[" + run + "255]", ""},
      {"[" + run + "0,1e2,-0,1.0,256]", ""},
      {"{\"a\":[" + run + "1],\"b\":[" + run + "2]}", ""},
      {"[1,22,01]", "invalid number at line 1 column 8"},
      {"[1,22,333,]", "trailing comma at line 1 column 11"},
      {"[1,22,\n333,", "EOF while parsing a value at line 2 column 4"},
      {"[1,22,333", "EOF while parsing a list at line 1 column 9"},
      {"[1,22,3e]", "invalid number at line 1 column 9"},
      {"[1,22,3}", "expected `,` or `]` at line 1 column 8"},
      {"[1,22,3" + std::string(400, '0') + "]", "number out of range at line 1 column 407"},
  };
  for (const auto& k : known) {
    SCOPED_TRACE(k.text.substr(0, 40));
    const Result<void> scanned = scan_strict_json(k.text);
    EXPECT_EQ(scanned ? std::string() : scanned.error(), k.error);
  }
  // The nesting limit counts the same around a list of numbers.
  for (const std::uint32_t depth : {1U, 2U, 3U}) {
    const std::string nested = "[[" + run + "1],[" + run + "[2]]]";
    const ReadOptions options{depth};
    EXPECT_EQ(disagreement(nested, options), "");
    const Result<void> fast = scan_strict_json(nested, options);
    const Result<void> slow = scanned_element_by_element(nested, options);
    ASSERT_EQ(fast.has_value(), slow.has_value());
    EXPECT_EQ(fast.has_value(), depth == 3);
    if (!fast) {
      EXPECT_EQ(fast.error(), slow.error());
    }
  }
}

TEST(JsonScan, NestingLimitIsTheReadersUnderEachOption) {
  struct Case {
    std::uint32_t depth;
    std::string text;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {127, std::string(127, '[') + std::string(127, ']'), ""},
      {127, std::string(128, '[') + std::string(128, ']'), "recursion limit exceeded at line 1 column 128"},
      {127, std::string(1'000'000, '['), "recursion limit exceeded at line 1 column 128"},
      {512, std::string(512, '[') + std::string(512, ']'), ""},
      {512, std::string(513, '[') + std::string(513, ']'), "recursion limit exceeded at line 1 column 513"},
      {2, "[[1]]", ""},
      {2, "[{\"a\":[]}]", "recursion limit exceeded at line 1 column 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20) + " under " + std::to_string(c.depth));
    const ReadOptions options{c.depth};
    const Result<void> scanned = scan_strict_json(c.text, options);
    if (c.error.empty()) {
      EXPECT_TRUE(scanned.has_value()) << scanned.error();
    } else {
      ASSERT_FALSE(scanned.has_value());
      EXPECT_EQ(scanned.error(), c.error);
    }
    EXPECT_EQ(disagreement(c.text, options), "");
  }
}

// What a watch is told, as one line: each name, each text (decoded) and
// each other value in the order the text holds them.
class Told final : public ScanWatch {
 public:
  void member_name(std::string_view name) override { line_ += "name " + std::string(name) + "; "; }
  void text_value(std::string_view text) override { line_ += "text " + std::string(text) + "; "; }
  void other_value() override { line_ += "other; "; }
  [[nodiscard]] const std::string& line() const { return line_; }

 private:
  std::string line_;
};

TEST(JsonScan, AWatchIsToldEachNameAndValueInOrderAndChangesNoVerdict) {
  struct Case {
    std::string text;
    std::string told;
  };
  const std::vector<Case> cases = {
      {R"({"a": "x", "b": [1, "y", null], "c": {}})",
       "other; name a; text x; name b; other; other; text y; other; name c; other; "},
      {R"(["k", {"k": true}, [[]]])", "other; text k; other; name k; other; other; other; "},
      {R"({"sch\u0065ma": "v\u0031", "\u00e9": -2.5e3})", "other; name schema; text v1; name \xc3\xa9; other; "},
      {R"("alone")", "text alone; "},
      {"7", "other; "},
      {"[1,22,255,0,7]", "other; other; other; other; other; other; "},
      {R"({"b":[9,10,"t",11,12]})", "other; name b; other; other; other; text t; other; other; "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Told told;
    ASSERT_TRUE(scan_strict_json(c.text, {}, told).has_value());
    EXPECT_EQ(told.line(), c.told);
  }
  // The watched scan refuses as the reader does.
  for (const testing::FailureCase& c : testing::reader_failure_cases()) {
    SCOPED_TRACE(c.text);
    Told told;
    const Result<void> scanned = scan_strict_json(c.text, {}, told);
    ASSERT_FALSE(scanned.has_value());
    EXPECT_EQ(scanned.error(), c.error);
  }
  for (const std::string& text : testing::reader_accepted_texts()) {
    SCOPED_TRACE(text.substr(0, 80));
    Told told;
    EXPECT_TRUE(scan_strict_json(text, {}, told).has_value());
  }
}

TEST(JsonScan, ObjectMembersAreTheirOwnText) {
  struct Member {
    std::string name;
    std::size_t name_offset;
    std::string value;
  };
  struct Case {
    std::string text;
    std::vector<Member> members;
  };
  const Case cases[] = {
      {R"({"name":"x","args":{"a":[1,"}"]}})", {{"name", 1, R"("x")"}, {"args", 12, R"({"a":[1,"}"]})"}}},
      {"{ \"n\\u0061me\" :\t\"x\" ,\n \"b\" : -2.5e3 }", {{"name", 2, R"("x")"}, {"b", 23, "-2.5e3"}}},
      {R"({"a":[],"b":{},"c":null,"d":"\"]}"})",
       {{"a", 1, "[]"}, {"b", 8, "{}"}, {"c", 15, "null"}, {"d", 24, R"("\"]}")"}}},
      {"{}", {}},
      {" { } ", {}},
      {"[1,2]", {}},
      {R"("{\"a\":1}")", {}},
      {"7", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(scan_strict_json(c.text).has_value());
    const std::vector<MemberText> members = object_members(c.text);
    ASSERT_EQ(members.size(), c.members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
      EXPECT_EQ(members[i].name, c.members[i].name);
      EXPECT_EQ(members[i].name_offset, c.members[i].name_offset);
      EXPECT_EQ(members[i].value, c.members[i].value);
      EXPECT_EQ(members[i].value.data(),
                c.text.data() + c.text.find(c.members[i].value, c.members[i].name_offset));
    }
  }
}

// A member read on its own from where it stands has the positions a reading
// of the whole text gives it.
// The one-pass reading judges every text as the scan does, word for word,
// and takes an accepted object apart as object_members does, the inner
// object's members included (as object_members gives them for its own text).
TEST(JsonScan, ObjectPartsAreTheScanAndTheMembersInOnePass) {
  for (const testing::FailureCase& c : testing::reader_failure_cases()) {
    SCOPED_TRACE(c.text);
    const auto parts = scan_object_parts(c.text, ReadOptions{}, "args");
    ASSERT_FALSE(parts.has_value());
    EXPECT_EQ(parts.error(), c.error);
  }
  std::string long_list = "[";
  for (int i = 0; i < 100000; ++i) long_list += std::to_string(i % 256) + (i % 997 == 0 ? ",\n " : ",");
  long_list += "9]";
  std::vector<std::string> texts = testing::reader_accepted_texts();
  for (const std::string& more : {
           std::string(R"({"name":"x","args":{"a":1,"b":[1,{"a":2}],"c":{"a":{}}}})"),
           std::string(" {\n \"args\" :\t{ \"bytes\" : ") + long_list + " ,\r\n \"p\":\"q\" } , \"name\" : \"x\" }\n",
           std::string(R"({"args":[{"a":1}],"name":"x"})"),
           std::string(R"({"args":7})"),
           std::string(R"({"args":{}})"),
           std::string(R"({"\u0061rgs":{"k":"v","l":null},"x":{"args":{"z":1}}})"),
           std::string(R"({"x":{"args":{"z":1}}})"),
           std::string(R"([{"args":{"z":1}}])"),
           std::string(R"("args")"),
       }) {
    texts.push_back(more);
  }
  const auto same = [](const std::vector<MemberText>& got, const std::vector<MemberText>& want, std::size_t shift) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, want[i].name);
      EXPECT_EQ(got[i].name_offset - shift, want[i].name_offset);
      EXPECT_EQ(got[i].value, want[i].value);
    }
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    const auto parts = scan_object_parts(text, ReadOptions{}, "args");
    ASSERT_TRUE(parts.has_value()) << parts.error();
    const std::size_t first = text.find_first_not_of(" \t\n\r");
    EXPECT_EQ(parts->is_object, text[first] == '{');
    same(parts->members, object_members(text), 0);
    const MemberText* args = nullptr;
    for (const MemberText& m : parts->members) {
      if (m.name == "args") args = &m;
    }
    const bool inner_object = args != nullptr && args->value.front() == '{';
    EXPECT_EQ(parts->inner_is_object, inner_object);
    if (inner_object) {
      same(parts->inner_members, object_members(args->value),
           static_cast<std::size_t>(args->value.data() - text.data()));
    } else {
      EXPECT_TRUE(parts->inner_members.empty());
    }
  }
  // Without an inner name nothing inner is taken; the nesting limit is the scan's.
  const auto plain = scan_object_parts(R"({"args":{"a":1}})");
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->inner_is_object);
  EXPECT_TRUE(plain->inner_members.empty());
  const std::string deep = "{\"args\":" + std::string(127, '[') + std::string(127, ']') + "}";
  EXPECT_EQ(scan_object_parts(deep, ReadOptions{}, "args").error(), scan_strict_json(deep).error());
}

TEST(JsonScan, ALexerAtAMemberCountsLinesFromTheStart) {
  const std::string text = "{\n  \"a\": [1, \"x\"],\r\n\n    \"b\": {\"c\": [null,\n 2]}, \"d\": 5}";
  const Result<Value> whole = read_strict_json_value(text);
  ASSERT_TRUE(whole.has_value()) << whole.error();
  for (const MemberText& m : object_members(text)) {
    SCOPED_TRACE(m.name);
    Lexer lexer = lexer_at(text, static_cast<std::size_t>(m.value.data() - text.data()));
    Value alone;
    ASSERT_TRUE(read_value_at(lexer, alone, 1, ReadOptions{}));
    const Value& expected = *whole->find(m.name);
    EXPECT_EQ(alone, expected);
    EXPECT_EQ(alone.end, expected.end);
    if (const Value* c = alone.find("c")) {
      EXPECT_EQ(c->key_end, (SourcePos{4, 13}));
      EXPECT_EQ(c->end, expected.find("c")->end);
      EXPECT_EQ(c->end, (SourcePos{5, 3}));
    }
    // From the member's name: its closing quote where the reader put it.
    Lexer at_name = lexer_at(text, m.name_offset);
    std::string name;
    ASSERT_TRUE(at_name.read_text(name));
    EXPECT_EQ(name, m.name);
    EXPECT_EQ(at_name.here(), expected.key_end);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::json
