/*
 * Checks the label routines on short texts and hand-built cells, with the edge cases next to the
 * plain ones: empty text, non-breaking spaces, byte order marks and equal columns.
 */
#include "opening_balance/source/label_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

// A separator needs a piece on both sides, so "-1", "10/" and "10..2" fail, as does a letter
// outside ASCII.
TEST(LabelText, CodeWords) {
  const struct {
    const char* word;
    bool code;
  } cases[] = {{"1000", true},  {"1000/010", true}, {"4000.01", true}, {"A-12", true},
               {"1.2.3", true}, {"", false},        {".", false},      {"-1", false},
               {"10/", false},  {"10..2", false},   {"10 2", false},   {"Caf\u00e9", false}};
  for (const auto& c : cases) EXPECT_EQ(is_code_word(c.word), c.code) << c.word;
}

// "1000 2024 500" stays at 1 because its third word has no letters, and "1000 12-3 Sales" because
// "12-3" is not number-like. A code alone, such as "1000/010", is no label and gives 0.
TEST(LabelText, CodeLabelClasses) {
  const struct {
    const char* text;
    int label_class;
  } cases[] = {
      {"1000 Sales", 1},      {"1000 2024 Sales", 2}, {"1000 2024 500", 1}, {"AUD 100 Bank", 2},
      {"Sales 2024", 0},      {"ABCD 12 Cash", 0},    {"abc 12 cash", 0},   {"1000", 0},
      {"1000/010", 0},        {"1000 FY2024 Sales", 2}, {"1000 FYE2024 Sales", 1},
      {"1000 12-3 Sales", 1}, {"AUD 100 200", 0},     {"1000\u00a0Q4\tCash", 2},
      {"  1000   Sales  ", 1}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(classify_code_label(c.text), c.label_class) << c.text;
}

// Sets just the two fields the search reads.
SourceCell cell(std::uint32_t column, std::string text) {
  SourceCell c;
  c.column_number = column;
  c.formatted = std::move(text);
  return c;
}

TEST(LabelText, NextNonblankCellIsTheNearestFilledOneToTheRight) {
  const std::vector<SourceCell> filled = {cell(5, "x"), cell(3, "y"), cell(4, "z")};
  EXPECT_EQ(next_nonblank_cell(filled, 2, 5, &filled[0]), &filled[1]);

  // The blank cell in column 3 is nearer but is skipped, so column 4 wins.
  const std::vector<SourceCell> spaced = {cell(5, "x"), cell(3, "   "), cell(4, "z")};
  EXPECT_EQ(next_nonblank_cell(spaced, 2, 5, &spaced[0]), &spaced[2]);

  // Cells at or left of the column never count; a tie keeps the earlier cell.
  const std::vector<SourceCell> tied = {cell(2, "a"), cell(6, "b"), cell(4, "c"), cell(4, "d")};
  EXPECT_EQ(next_nonblank_cell(tied, 2, 6, &tied[1]), &tied[2]);
  // Nothing lies beyond column 6, so the starting cell comes back, here null.
  EXPECT_EQ(next_nonblank_cell(tied, 6, 99, nullptr), nullptr);
}

// The accented capital is lowered too, which ASCII folding would leave unchanged.
TEST(LabelText, NormalisedLabels) {
  const struct {
    const char* text;
    const char* folded;
  } cases[] = {{" Final\u00a0 TRIAL\tbalance ", "final trial balance"},
               {"\ufeffFinal\ufeffTrial Balance", "final trial balance"},
               {" \u00a0\ufeff\t ", ""},
               {"\u00c9TAT Financier", "\u00e9tat financier"}};
  for (const auto& c : cases) EXPECT_EQ(normalise_label(c.text), c.folded) << c.text;
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
