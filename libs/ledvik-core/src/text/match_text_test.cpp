/*
 * Folds a table of texts in both modes and compares bytes. The plain mode is asked for by bool and
 * by enum value, which must agree.
 */
#include "ledvik/core/text/match_text.hpp"

#include <gtest/gtest.h>

namespace ledvik::text {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(FoldMatchText, BothModes) {
  struct Case {
    const char* text;
    const char* plain;
    const char* compact;
  };
  // Literals are split after a hex escape because the escape takes in all hex digits that follow:
  // "\x89COLE" would swallow the C. É keeps its case in plain, which lowers ASCII only. ΣΣ folds
  // to two ordinary small sigmas, with no final form.
  const Case cases[] = {
      {"  4000-A  ", "4000-a", "4000a"},
      {"  40-100 / A  ", "40-100 / a", "40100a"},
      {"40100A", "40100a", "40100a"},
      {"\xC3\x89" "COLE", "\xC3\x89" "cole", "\xC3\xA9" "cole"},  // ÉCOLE
      {"--//", "--//", "--//"},
      {" - ", "-", "-"},
      {"  /  ", "/", "/"},
      {"", "", ""},
      {"   ", "", ""},
      // No-break and ideographic spaces: trimmed in plain, dropped anywhere in compact.
      {"\xC2\xA0" "40\xC2\xA0" "100\xE3\x80\x80" "A\xE3\x80\x80", "40\xC2\xA0" "100\xE3\x80\x80" "a",
       "40100a"},
      {"\xC4\xB0" "D-1", "\xC4\xB0" "d-1", "i\xCC\x87" "d1"},                       // İD-1
      {"\xCE\xA3\xCE\xA3", "\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x83"},                // ΣΣ
      {"A\tB\nC", "a\tb\nc", "abc"},
      {"A_B.C", "a_b.c", "a_b.c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fold_match_text(c.text, true), c.plain);
    EXPECT_EQ(fold_match_text(c.text, MatchFold::Plain), c.plain);
    EXPECT_EQ(fold_match_text(c.text, false), c.compact);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::text
