/*
 * Checks the label keys and the agreement of two texts with a label.
 */
#include "ledvik/import/labels/label_agreement.hpp"

#include <gtest/gtest.h>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(LabelAgreement, KeysAndAgreement) {
  EXPECT_EQ(account_label_key("1000-Bank / cash"), "1000 BANK CASH");
  EXPECT_EQ(account_label_key("--"), "UNCODED");

  struct Case {
    std::string first;
    std::string second;
    std::string label;
    bool agree;
  };
  // "1000.Bank" and "Bank & Cash" fail because the key drops the full stop and the ampersand while
  // the texts keep them. The label "--" has the key UNCODED, so those texts agree.
  const std::vector<Case> cases = {
      {"1000-Bank", "1000 bank", "1000 Bank", true},
      {"1000/BANK", "1000\u00a0Bank", "  1000 Bank ", true},
      {"1000 Bank", "1000 Cash", "1000 Bank", false},
      {"1000.Bank", "1000 Bank", "1000 Bank", false},
      {"Bank & Cash", "Bank Cash", "Bank & Cash", false},
      {"", "", "   ", false},
      {"UNCODED", "uncoded", "--", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first + " | " + c.second + " | " + c.label);
    EXPECT_EQ(texts_agree_with_label(c.first, c.second, c.label), c.agree);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
