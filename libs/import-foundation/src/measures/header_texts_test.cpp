#include "ledvik/import/measures/header_texts.hpp"

#include <gtest/gtest.h>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(HeaderTexts, WordsOfTheHeaderAreaLowerCasedAndJoined) {
  SelectedEvidence evidence;
  evidence.header_row = 3;
  const std::vector<ObservedCell> cells = {
      {1, 1, "  Final  Trial\tBalance ", std::nullopt},
      {1, 3, "\xEF\xBB\xBFTRIAL\xEF\xBB\xBF" "BALANCE", std::nullopt},  // U+FEFF splits words
      {2, 1, " \xC2\xA0 ", std::nullopt},                               // no-break space only: no word
      {2, 2, "\xC3\x89TAT\xE2\x80\x83" "Final", std::nullopt},          // em space; full lower-casing
      {3, 1, "Account", std::nullopt},
      {4, 1, "Below the heading row", std::nullopt},
  };
  EXPECT_EQ(normalise_header_texts(cells, evidence),
            (std::vector<std::string>{"final trial balance", "trial balance", "\xC3\xA9tat final", "account"}));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
