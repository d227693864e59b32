/*
 * Tests how engagement accounts are written to JSON and read back, as objects and as positional
 * arrays. Most accepted inputs go through both the text reader and the value reader, which must
 * agree, and are then written out again and compared with one plain account. Refusals are checked
 * by their message.
 */
#include "ledvik/sample_planning/engagement/engagement_account.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engagement/engagement_fixture.hpp"
#include "ledvik/core/json/reader.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

using ::testing::HasSubstr;

// The smallest form the writer produces: eight members, without codes, plan or project, in the
// order they are written.
constexpr std::string_view plain_account =
    R"({"accountId":"a1","accountName":"Revenue","auditObjective":"Occurrence","samplingUnitDescription":"Line",)"
    R"("completenessConsideration":"","misstatementDefinition":"","specificMateriality":{"source":"inherited"},)"
    R"("judgements":[]})";

// Changes only the first quoted match. The offset of one skips the opening quote, and a key that
// is not found leaves the text as it was.
std::string replaced_key(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find("\"" + std::string(from) + "\"");
  if (at != std::string::npos) text.replace(at + 1, from.size(), to);
  return text;
}

std::string compact(const EngagementAccount& account) {
  records::TextBuffer buffer;
  records::CompactWriter<records::TextBuffer> out(buffer);
  write_engagement_account_json(out, account);
  EXPECT_TRUE(out.finish());
  return std::move(buffer).take();
}

// Reads the same text by both routes. They must agree on success and on the accounts, but error
// texts are not compared, as only the text reader adds a line and column.
Result<std::vector<EngagementAccount>> from_both(std::string_view text) {
  auto from_text = read_engagement_account_from_text(text);
  auto parsed = json::read_strict_json_value(text);
  // Text that is not strict JSON has no value to read, so only the text reader's answer counts.
  if (parsed) {
    auto from_value = read_engagement_account_from_value(*parsed);
    EXPECT_EQ(from_text.has_value(), from_value.has_value()) << text;
    if (from_text && from_value) {
      EXPECT_EQ(*from_text, *from_value);
    }
  }
  return from_text;
}

TEST(EngagementAccounts, APlainAccountHasEightMembersAndReadsBackToTheSameBytes) {
  auto read = from_both("[" + std::string(plain_account) + "]");
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->size(), 1u);
  const EngagementAccount& account = read->front();
  EXPECT_TRUE(account.gl_account_codes.empty());
  EXPECT_FALSE(account.ppe_plan);
  EXPECT_FALSE(account.project);
  EXPECT_EQ(compact(account), plain_account);
  EXPECT_EQ(*json::to_compact_text(engagement_account_to_value(account)),
            *json::to_compact_text(*json::read_strict_json_value(plain_account)));
}

// An empty code list and null for plan or project are accepted but dropped on writing, so the
// output is the plain account again. Member names respect case, so "Judgements" and "AccountId"
// are passed over as unknown, whatever they hold.
TEST(EngagementAccounts, EmptyAndNullMembersReadAsAbsentAndAreNotWrittenBack) {
  // Without its closing brace the plain account can take further members.
  const std::string base(plain_account.substr(0, plain_account.size() - 1));
  for (const char* extra : {R"(,"glAccountCodes":[])", R"(,"ppePlan":null)", R"(,"project":null)",
                            R"(,"Judgements":5,"AccountId":"x")"}) {
    SCOPED_TRACE(extra);
    auto read = from_both("[" + base + extra + "}]");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(compact(read->front()), plain_account);
  }
}

TEST(EngagementAccounts, RefusalsNameTheFirstProblem) {
  const std::string base(plain_account.substr(0, plain_account.size() - 1));
  // Nine elements end at the materiality, so the list of judgements is the first thing missing.
  const std::string positional9 = R"(["a1","Revenue","Occurrence","Line","","",[],null,{"source":"inherited"}])";
  struct Case {
    std::string text;
    const char* expected;
  };
  // The six-element array is reported as length 8, not 6: the codes and the plan at 6 and 7 may be
  // absent, so the materiality at index 8 is the first element really missed.
  const Case cases[] = {
      {"[" + base + R"(,"glAccountCodes":null})" + "]", "invalid type: null, expected a sequence"},
      {"[" + replaced_key(base, "accountId", "AccountId") + "}]", "missing field `accountId`"},
      {R"([{"accountId":"a","auditObjective":"o"}])", "missing field `accountName`"},
      {"[" + base + "}," + base + R"(,"judgements":[]}]")", "duplicate field `judgements`"},
      {"[" + positional9 + "]", "invalid length 9, expected struct EngagementAccount with 11 elements"},
      {R"([["a1","Revenue","o","Line","",""]])", "invalid length 8, expected struct EngagementAccount with 11 elements"},
      {R"([5])", "invalid type: integer `5`, expected struct EngagementAccount"},
      {R"({"accounts":[]})", "expected a sequence"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = read_engagement_account_from_text(c.text);
    ASSERT_FALSE(read);
    EXPECT_THAT(read.error(), HasSubstr(c.expected));
    // The text reader adds the place of the problem, and the inputs are all on one line.
    EXPECT_THAT(read.error(), HasSubstr(" at line 1 column "));
  }
}

TEST(EngagementAccounts, PositionalFormsOfTenAndElevenAreRead) {
  // The tenth element is the list of judgements. The project comes last and may be left out, which
  // is why ten elements are enough.
  const std::string ten = R"(["a1","Revenue","Occurrence","Line","","",[],null,{"source":"inherited"},[]])";
  // Drops the closing bracket and adds a null project as the eleventh element.
  const std::string eleven = ten.substr(0, ten.size() - 1) + ",null]";
  for (const std::string& form : {ten, eleven}) {
    auto read = from_both("[" + form + "]");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(compact(read->front()), plain_account);
  }
  // Again drops the closing bracket, then adds a twelfth element and closes both the account and
  // the list.
  auto twelve = read_engagement_account_from_value(
      *json::read_strict_json_value("[" + eleven.substr(0, eleven.size() - 1) + ",1]]"));
  ASSERT_FALSE(twelve);
  EXPECT_EQ(twelve.error(), "invalid length 12, expected fewer elements in array");
}

// The accounts before and after the broken one are valid, so the test shows that no partial list
// is returned.
TEST(EngagementAccounts, AListWithABrokenSecondAccountYieldsNoAccounts) {
  const std::string list = "[" + std::string(plain_account) + R"(,{"accountId":"a2"},)" + std::string(plain_account) + "]";
  auto read = from_both(list);
  ASSERT_FALSE(read);
  EXPECT_THAT(read.error(), HasSubstr("missing field `accountName`"));
}

TEST(EngagementAccounts, JudgementListsAreWrittenAsTheirKeyAndArray) {
  const std::vector<mus::AssertionJudgement> judgements = {
      {mus::Assertion::Completeness, mus::RiskGrade::Medium, mus::AssuranceLevel::None}};
  records::TextBuffer buffer;
  records::CompactWriter<records::TextBuffer> out(buffer);
  // The judgement writer emits only a key and its array, so the caller has to open and close the
  // object around it.
  out.begin_object();
  write_assertion_judgements_json(out, judgements);
  out.end_object();
  ASSERT_TRUE(out.finish());
  json::Object holder;
  assertion_judgements_to_value(holder, judgements);
  // Compares the writer's output with the value form after parsing, so the two ways of producing
  // the member cannot drift apart.
  EXPECT_EQ(*json::read_strict_json_value(buffer.bytes()), json::Value(std::move(holder)));
  EXPECT_THAT(buffer.bytes(), HasSubstr(R"({"judgements":[{"assertion":)"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
