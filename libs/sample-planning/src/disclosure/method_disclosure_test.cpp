#include "ledvik/sample_planning/disclosure/method_disclosure.hpp"

#include <gtest/gtest.h>

#include "ledvik/core/json/reader.hpp"

namespace ledvik::sample_planning {
namespace {

const std::string mus_text = "// monetary-unit sampling\r\nint interval() { return 7; }\n";
const std::string sampling_text = "// selection \xE2\x80\x94 seeded draws\n";

MethodDisclosureInputs inputs_with(std::string_view mus, std::string_view sampling) {
  return {"1.1.1",
          "sha256-counter-fisher-yates-v3",
          "audit-sample-run-v2",
          {"qrm-2.78-1.74-0.96-v1", "2.78", "1.74", "0.96"},
          mus,
          sampling};
}

TEST(MethodDisclosure, WritesTheMembersInOrderWithTextFactorsAndTheModuleTextsWhole) {
  auto text = method_disclosure_json(inputs_with(mus_text, sampling_text));
  ASSERT_TRUE(text) << text.error();
  // SHA-256 of the two texts above, worked out independently of the code under test.
  const std::string expected =
      R"({"crateVersion":"1.1.1","selectionAlgorithmVersion":"sha256-counter-fisher-yates-v3",)"
      R"("sampleRunSchemaVersion":"audit-sample-run-v2","riskFactorPolicy":{"policyVersion":)"
      R"("qrm-2.78-1.74-0.96-v1","high":"2.78","medium":"1.74","low":"0.96"},"disclaimer":)"
      R"("Ledvik does not determine an ISA-compliant sample size or make an audit conclusion. )"
      R"(Every threshold, priority, score and sample-size input is supplied by the user or their )"
      R"(firm methodology. A risk flag is a transparent selection/review indicator, not proof of )"
      R"(error, fraud or misstatement.","musSource":"// monetary-unit sampling\r\nint interval() )"
      R"({ return 7; }\n","musSourceSha256":"518ec59ca06410755ca22bb1f04a55d2b5db65d213718c512fa8d1a1576b487e","samplingSource":"// selection )"
      "\xE2\x80\x94"
      R"( seeded draws\n","samplingSourceSha256":"d0212cda38ce02d373bd3942c186d1885d2c1cae8fafd921d4d5fc306dc83ad7"})";
  EXPECT_EQ(*text, expected);
  EXPECT_EQ(method_disclaimer.size(), 289u);
}

// The member's text in the disclosure written for these module texts.
std::string member_of(std::string_view mus, std::string_view key) {
  auto text = method_disclosure_json(inputs_with(mus, sampling_text));
  if (!text) return "unwritten";
  auto value = json::read_strict_json_value(*text);
  if (!value) return "unreadable";
  const json::Value* member = value->find(key);
  const std::string* member_text = member == nullptr ? nullptr : member->as_text();
  return member_text == nullptr ? "missing" : *member_text;
}

TEST(MethodDisclosure, OneChangedByteChangesOnlyThatModulesDigest) {
  std::string changed = mus_text;
  changed[3] = 'M';
  EXPECT_NE(member_of(mus_text, "musSourceSha256"), member_of(changed, "musSourceSha256"));
  EXPECT_EQ(member_of(mus_text, "samplingSourceSha256"), member_of(changed, "samplingSourceSha256"));
  EXPECT_EQ(member_of(changed, "musSource"), changed);
}

TEST(MethodDisclosure, RefusesAModuleTextThatIsNotUtf8) {
  EXPECT_FALSE(method_disclosure_json(inputs_with("\xFF\xFE", sampling_text)));
}

}  // namespace
}  // namespace ledvik::sample_planning
