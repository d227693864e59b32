/*
 * Checks that an engagement means the same whichever way it is read or written. Each text is read
 * twice, straight from the text and through a parsed JSON value, and both ways must accept or
 * refuse it together and give equal records. An accepted record is then written as a reply and
 * read back. Single checks follow for the stored value's keys, an enum's spelling and the words of
 * two refusals.
 */
#include "engagement/engagement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

// ---- Engagement ----------------------------------------------------------------

std::string replaced_text(std::string text, std::string_view from, std::string_view to) {
  // Changes the first occurrence only. `from` must occur in the text: otherwise `find` gives
  // `npos` and `replace` throws, so a case that no longer fits the base text fails instead of
  // testing nothing.
  text.replace(text.find(from), from.size(), to);
  return text;
}

// `materiality` is raw JSON, quotes included, so a case can pass a number as well as a string.
// `extra` follows the revision and must bring its own leading comma.
std::string engagement_text(std::string_view materiality = R"("500000.00")", std::string_view extra = {}) {
  return R"({"clientName":"Acme","yearEnd":"2026-02-28","framework":"ifrs","accountingSystem":"sage",)"
         R"("materiality":{"overall":)" + std::string(materiality) +
         R"(,"performance":"375000","clearlyTrivial":"0","workingPaperRef":"10.60","notes":1},)"
         R"("preparer":{"initials":"AB","fullName":"A B"},"preparedOn":"2026-03-01","revision":3)" +
         std::string(extra) + "}";
}

struct EngagementReads {
  Result<Engagement> text;
  Result<Engagement> value;
};
EngagementReads read_engagement_both(std::string_view text) {
  auto parsed = json::read_strict_json_value(text);
  // A parsing error becomes the value side's refusal, so text that the strict parser rejects, such
  // as a repeated member, still gives two comparable results.
  return {read_engagement_text(text, engagement_forms),
          parsed ? engagement_from_value(*parsed, engagement_forms) : Result<Engagement>(fail(parsed.error()))};
}

TEST(EngagementRecord, ReadsAndWritesItsMembers) {
  struct Case {
    std::string text;
    std::string reply_part;  // empty: refused
  };
  // Amounts must be strings, and `"500000.00"` keeps its two decimals while `"5e5"` comes back as
  // `"500000"`. An enum may also be an object with one null member, but its capitals must match. A
  // null confirmation counts as none; a given one needs `confirmedNonMonthEnd`, and a missing note
  // becomes empty text. The revision is refused below zero and at 4294967296, which is 2 to the
  // power 32 and so one more than 32 unsigned bits hold.
  const Case cases[] = {
      {engagement_text(), R"("overall":"500000.00")"},
      {engagement_text(R"("500000")"), R"("overall":"500000")"},
      {engagement_text(R"("750")"), R"("overall":"750")"},
      {engagement_text(R"("5e5")"), R"("overall":"500000")"},
      {engagement_text(R"(500000)"), ""},
      {engagement_text(R"("five")"), ""},
      {engagement_text(R"("1")", R"(,"yearEndConfirmation":{"confirmedNonMonthEnd":true})"),
       R"("yearEndConfirmation":{"confirmedNonMonthEnd":true,"note":""})"},
      {engagement_text(R"("1")", R"(,"yearEndConfirmation":{"note":"x"})"), ""},
      {engagement_text(R"("1")", R"(,"yearEndConfirmation":null,"notes":[{}])"), R"("revision":3})"},
      {replaced_text(engagement_text(), R"("accountingSystem":"sage")", R"("accountingSystem":{"sage":null})"),
       R"("accountingSystem":"sage")"},
      {replaced_text(engagement_text(), R"("accountingSystem":"sage")", R"("accountingSystem":"Sage")"), ""},
      {replaced_text(engagement_text(), R"("framework":"ifrs")", R"("framework":"IFRS")"), ""},
      {replaced_text(engagement_text(), R"("preparedOn":"2026-03-01",)", ""), ""},
      {replaced_text(engagement_text(), R"("revision":3)", R"("revision":-1)"), ""},
      {replaced_text(engagement_text(), R"("revision":3)", R"("revision":4294967296)"), ""},
      {replaced_text(engagement_text(), R"("clientName":"Acme",)", R"("clientName":"Acme","clientName":"Acme",)"),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const EngagementReads both = read_engagement_both(c.text);
    // Compared before the expected outcome, so a disagreement between the two readers shows up for
    // refused texts too.
    EXPECT_EQ(bool(both.text), bool(both.value));
    if (c.reply_part.empty()) {
      EXPECT_FALSE(both.text);
      continue;
    }
    ASSERT_TRUE(both.text) << both.text.error();
    ASSERT_TRUE(both.value) << both.value.error();
    EXPECT_EQ(*both.text, *both.value);
    const std::string reply = *engagement_reply_text(*both.text);
    EXPECT_NE(reply.find(c.reply_part), std::string::npos) << reply;
    EXPECT_EQ(*read_engagement_text(reply, engagement_forms), *both.text);
  }
  const Engagement plain = *read_engagement_text(engagement_text(), engagement_forms);
  EXPECT_FALSE(plain.year_end_confirmation);
  EXPECT_EQ(plain.framework, ReportingFramework::Ifrs);
  EXPECT_EQ(engagement_reply_text(plain)->find("yearEndConfirmation"), std::string::npos);
  const json::Value stored = engagement_to_value(plain);
  // Should the stored value not be an object, the list stays empty and the comparison fails. The
  // keys come in alphabetical order, so `yearEnd` follows `revision` here, whereas the reply above
  // ends with the revision.
  std::vector<std::string> keys;
  if (const json::Object* object = stored.as_object()) {
    for (const auto& [key, member] : *object) keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"accountingSystem", "clientName", "framework", "materiality", "preparedOn",
                                            "preparer", "revision", "yearEnd"}));
  // A two-word enum value shows the spelling that a single word cannot: the second word keeps its
  // capital.
  Engagement business = plain;
  business.accounting_system = AccountingSystem::BusinessCentral;
  EXPECT_NE(engagement_reply_text(business)->find(R"("accountingSystem":"businessCentral")"), std::string::npos);
  EXPECT_NE(read_engagement_text(replaced_text(engagement_text(), R"("preparedOn":"2026-03-01",)", ""), engagement_forms)
                .error()
                .find("missing field `preparedOn`"),
            std::string::npos);
  EXPECT_NE(read_engagement_text(replaced_text(engagement_text(), R"("clientName":"Acme",)",
                                               R"("clientName":"Acme","clientName":"Acme",)"), engagement_forms)
                .error()
                .find("duplicate field `clientName`"),
            std::string::npos);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
