/*
 * Checks the JSON forms of a command error, the repair of broken text and the wording chosen for a
 * full disk. Expected JSON is written out byte for byte, so member order and escaping are part of
 * what is tested.
 */
#include "ledvik/program_kit/command_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "ledvik/program_kit/engagement_failures.hpp"

#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::program_kit {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(CommandErrorTest, WritesBothForms) {
  struct Case {
    CommandError error;
    std::string two;
    std::string three;
  };
  const Case cases[] = {
      {{"SESSION_WRITE_FAILED", "Not saved.", {}},
       R"({"code":"SESSION_WRITE_FAILED","message":"Not saved."})",
       R"({"code":"SESSION_WRITE_FAILED","message":"Not saved.","issues":[]})"},
      {{"AUDIT_X", "First.",
        {field_issue("AUDIT_X", "First.", "samplingPlan.method"), field_issue("AUDIT_Y", "Second.")}},
       R"({"code":"AUDIT_X","message":"First."})",
       R"({"code":"AUDIT_X","message":"First.","issues":[{"code":"AUDIT_X","message":"First.",)"
       R"("field":"samplingPlan.method"},{"code":"AUDIT_Y","message":"Second.","field":null}]})"},
      {{"Q", "Say \"no\"\n\x01 caf\xC3\xA9 \xE2\x80\x99", {}},
       "{\"code\":\"Q\",\"message\":\"Say \\\"no\\\"\\n\\u0001 caf\xC3\xA9 \xE2\x80\x99\"}",
       "{\"code\":\"Q\",\"message\":\"Say \\\"no\\\"\\n\\u0001 caf\xC3\xA9 \xE2\x80\x99\",\"issues\":[]}"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code_message_json(c.error), c.two);
    EXPECT_EQ(with_issues_json(c.error), c.three);
  }
}

// The two-member form is what the bridge has always carried: the same bytes
// as quoting each text on its own, for every byte a message can hold.
TEST(CommandErrorTest, TwoMemberFormMatchesTheBridgeQuoting) {
  std::string every;
  // Covers bytes 1 to 127, leaving out zero; the two-byte and four-byte characters added next must
  // match too.
  for (int b = 1; b < 0x80; ++b) every.push_back(static_cast<char>(b));
  every += "\xC3\xA9\xF0\x9F\x98\x80";
  const CommandError e{"CODE", every, {}};
  EXPECT_EQ(code_message_json(e),
            "{\"code\":\"CODE\",\"message\":" + platform::json_quote(every) + "}");
}

TEST(CommandErrorTest, IllFormedTextIsRepairedNeverLost) {
  // Three kinds of broken text: a byte FF in the middle, a C3 lead byte cut off at the end, and FE
  // inside a field. Each becomes one replacement character.
  const CommandError e{"CODE", "file \xFF.csv", {field_issue("I", "bad \xC3", "f\xFE")}};
  EXPECT_EQ(code_message_json(e), "{\"code\":\"CODE\",\"message\":\"file \xEF\xBF\xBD.csv\"}");
  EXPECT_EQ(with_issues_json(e),
            "{\"code\":\"CODE\",\"message\":\"file \xEF\xBF\xBD.csv\",\"issues\":[{\"code\":\"I\","
            "\"message\":\"bad \xEF\xBF\xBD\",\"field\":\"f\xEF\xBF\xBD\"}]}");
}

TEST(CommandErrorTest, ValueFormReadsBackAsTheRecord) {
  const CommandError e{"AUDIT_X", "First.", {field_issue("A", "a.", "status"), field_issue("B", "b.")}};
  const json::Value v = with_issues_value(e);
  // Reading back must give an equal error, so the absent field of the second issue has to survive.
  auto back = records::read_record<CommandError>(v);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, e);
  const json::Value* issues = v.find("issues");
  ASSERT_NE(issues, nullptr);
  ASSERT_TRUE(issues->is_array());
}


// A write the system refused for want of space is told as a full disk, with
// the way on; any other failure keeps the plain words.
TEST(EngagementFailuresTest, AFullDiskIsToldAsOne) {
  struct Case {
    int error;
    bool full;
  };
  for (const Case c : {Case{ENOSPC, true}, Case{EDQUOT, true}, Case{EACCES, false}, Case{EIO, false}}) {
    SCOPED_TRACE(std::strerror(c.error));
    // The reason is built with the system's own words for the error number, since
    // engagement_write_failed is given only text to judge by.
    const std::string reason = std::string("Cannot write temp file: ") + std::strerror(c.error);
    const CommandError error = engagement_write_failed(reason);
    // The code stays the same in all four cases and only the message changes.
    EXPECT_EQ(error.code, "ENGAGEMENT_WRITE_FAILED");
    EXPECT_EQ(error.message, c.full ? engagement_disk_full().message : engagement_write_failed().message);
  }
  EXPECT_NE(engagement_disk_full().message.find("the disk is full"), std::string::npos);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::program_kit
