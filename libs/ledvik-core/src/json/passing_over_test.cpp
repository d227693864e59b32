#include "ledvik/core/json/passing_over.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/evidence_markers/evidence_markers.hpp"
#include "ledvik/core/json/reader.hpp"
#include "reader_cases.hpp"

namespace ledvik::json {
namespace {
namespace LEDVIK_UNITY_ID {

// The full reading with every member named `passed` set to null, its
// positions kept: what reading past those members must give.
void null_members_named(Value& value, std::string_view passed) {
  if (Array* items = value.as_array()) {
    for (Value& item : *items) null_members_named(item, passed);
  } else if (Object* members = value.as_object()) {
    for (auto& [name, member] : *members) {
      if (name == passed) {
        const SourcePos end = member.end;
        const SourcePos key_end = member.key_end;
        member = Value();
        member.end = end;
        member.key_end = key_end;
      } else {
        null_members_named(member, passed);
      }
    }
  }
}

using testing::same_positions;

// How reading `text` past members named "skip" differs from the full
// reading: empty when the verdict, the error text, every value kept and
// every position agree.
std::string disagreement(const std::string& text) {
  Result<Value> full = read_strict_json_value(text);
  const Result<Value> passed = read_strict_json_value_passing_over(text, "skip");
  if (full.has_value() != passed.has_value()) {
    return std::string("reader ") + (full ? "accepts" : "refuses: " + full.error()) + ", passing over " +
           (passed ? "accepts" : "refuses: " + passed.error());
  }
  if (!full) return full.error() == passed.error() ? std::string() : full.error() + " vs " + passed.error();
  null_members_named(*full, "skip");
  if (!(*full == *passed)) return "the values differ";
  if (!same_positions(*full, *passed)) return "the positions differ";
  return {};
}

// Each text as it stands, and as the value of a passed member and of a kept
// one at several depths, so that every fault is met both inside and outside
// what is passed over.
std::vector<std::string> placings(const std::string& text) {
  return {text,
          "{\"skip\": " + text + "}",
          "{\"a\": 1, \"skip\":" + text + ", \"z\": [true]}",
          "{\"keep\": " + text + "}",
          "[{\"x\": {\"skip\": " + text + "}}, {\"skip\": 2}]",
          "{\"skip\": {\"skip\": " + text + "}}"};
}

TEST(JsonPassingOver, JudgesEveryReaderCaseAsTheReaderWhereverItStands) {
  for (const testing::FailureCase& c : testing::reader_failure_cases()) {
    for (const std::string& text : placings(c.text)) {
      SCOPED_TRACE(text);
      EXPECT_EQ(disagreement(text), "");
    }
  }
  for (const std::string& accepted : testing::reader_accepted_texts()) {
    for (const std::string& text : placings(accepted)) {
      SCOPED_TRACE(text);
      EXPECT_EQ(disagreement(text), "");
    }
  }
}

TEST(JsonPassingOver, RefusesWhatFollowsAPassedValueAsTheReaderDoes) {
  const std::vector<std::string> texts = {
      "{\"skip\": [1] [2]}",  "{\"skip\": {} {}}",      "{\"skip\": 1 x}",        "{\"skip\": \"t\"",
      "{\"skip\": [1]",       "{\"skip\": [1],}",       "{\"skip\": 1, \"skip\": 2}", "{\"a\": {\"skip\": [], \"skip\": []}}",
      "{\"skip\": [1]\n,\n}", "{\"skip\": tru}",        "{\"skip\": [01]}",       "{\"skip\"  }",
      "{\"skip\": }",         "{\"skip\": [\"\\ud800\"]}", "{\"skip\": 1}}",        "{\"skip\": 1}\n x",
      "{\"skip\": {\"b\": 1, \"b\": 2}}", "{\"skip\": []\n}\n"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(disagreement(text), "");
  }
  // The nesting limit counts the containers around a passed value.
  const std::string deep = std::string(125, '[') + "{\"skip\": [[]]}" + std::string(125, ']');
  EXPECT_EQ(disagreement(deep), "");
  EXPECT_FALSE(read_strict_json_value(deep).has_value());
  const std::string fits = std::string(124, '[') + "{\"skip\": [[]]}" + std::string(124, ']');
  EXPECT_EQ(disagreement(fits), "");
  EXPECT_TRUE(read_strict_json_value(fits).has_value());
}

TEST(JsonPassingOver, LeavesPassedValuesNullAndTellsTheWatchWhatTheyHold) {
  const std::string text =
      "{\"skip\": {\"signedSourcePopulation\": [1, 2]}, \"keep\": {\"skip\": \"x\", \"schema\": \"s\"}}";
  core::MarkerScanWatch markers;
  const Result<Value> read = read_strict_json_value_passing_over(text, "skip", &markers);
  ASSERT_TRUE(read.has_value()) << read.error();
  ASSERT_NE(read->find("skip"), nullptr);
  EXPECT_TRUE(read->find("skip")->is_null());
  EXPECT_TRUE(read->find("keep")->find("skip")->is_null());
  ASSERT_NE(read->find("keep")->find("schema")->as_text(), nullptr);
  EXPECT_EQ(*read->find("keep")->find("schema")->as_text(), "s");
  EXPECT_TRUE(markers.signed_found());
  EXPECT_FALSE(markers.legacy_found());
  EXPECT_FALSE(core::find_evidence_members(*read).signed_found);

  // A passed member named as a version is read as the scan reads one.
  core::MarkerScanWatch versions;
  ASSERT_TRUE(read_strict_json_value_passing_over("{\"schema\": \"ledvik.auditSample.v2-signed-x\"}", "schema", &versions));
  EXPECT_TRUE(versions.signed_found());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::json
