/*
 * Checks the printed-amount reader with tables of cell texts, each paired with the plain text its
 * value must print or with nullptr when it must be refused. Comparing through to_text fixes the
 * scale as well as the number, so "7.50" may not come back as "7.5". The second test covers the
 * variant that reads blank text as zero. The third covers the check for a leading foreign mark,
 * which stands apart from parsing: "$12" parses to 12 and is flagged as foreign too.
 */
#include "ledvik/import/money/money.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(ParseMoney, ReadsPrintedAmountsExactly) {
  struct Case {
    const char* text;
    const char* value;  // scale-keeping text; nullptr when not an amount
  };
  // Brackets and a minus together do not cancel out: "(-5)" is -5. A negative zero loses its sign
  // but keeps its scale. The largest accepted number is 2^96 - 1 and the next integer is refused;
  // a place past the scale limit is refused even when its digit is zero.
  const Case cases[] = {
      // Currency marks, any ASCII case, "ZAR" before "R".
      {"R 1 234.56", "1234.56"},
      {"ZAR1,234.00", "1234.00"},
      {"r1234.5", "1234.5"},
      {"zar 5", "5"},
      {"$12", "12"},
      {"\xE2\x82\xAC" "12", "12"},
      {"\xC2\xA3" "7.50", "7.50"},
      {"RAND 5", nullptr},
      {"R R5", nullptr},
      {"R$5", nullptr},
      {"R", nullptr},
      {"ZAR", nullptr},
      // Brackets negate; they must enclose the mark.
      {"(R500)", "-500"},
      {"(1,234.50)", "-1234.50"},
      {"(-5)", "-5"},
      {"( 5 )", "-5"},
      {"R(500)", nullptr},
      {"-R500", nullptr},
      {"()", nullptr},
      {"((5))", nullptr},
      {"(5", nullptr},
      // White space anywhere is grouping.
      {"1 234 567.89", "1234567.89"},
      {"1 234 567.8 9", "1234567.89"},
      {"\xC2\xA0" "1\xE2\x80\xAF" "234\xE3\x80\x80", "1234"},
      {"- 5", "-5"},
      // Comma grouping before the point only, in threes.
      {"1,234,567.50", "1234567.50"},
      {"-1,234", "-1234"},
      {"+1,234", "1234"},
      {"12,34", nullptr},
      {"1,2345", nullptr},
      {",123", nullptr},
      {"1,234.5,6", nullptr},
      {"1234,56", nullptr},
      {"1.234,56", nullptr},
      {"R 1 234,56", nullptr},
      {"1,23a", nullptr},
      // Signs and points.
      {"+5", "5"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-0.00", "0.00"},
      {"--5", nullptr},
      {"5-", nullptr},
      {"1.2.3", nullptr},
      {"-", nullptr},
      {".", nullptr},
      {"1e3", nullptr},
      // Anything else is not an amount.
      {"", nullptr},
      {" \t ", nullptr},
      {"5 Cr", nullptr},
      {"Dr 5", nullptr},
      {"1'234", nullptr},
      {"1_234", nullptr},
      {"5%", nullptr},
      {"\xD9\xA3", nullptr},  // ARABIC-INDIC DIGIT THREE
      {"5\xFF", nullptr},
      // Range and precision are never rounded.
      {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
      {"0.00000000000000000000000000010", nullptr},
      {"1.00000000000000000000000000000", nullptr},
      {"79,228,162,514,264,337,593,543,950,335", "79228162514264337593543950335"},
      {"79228162514264337593543950336", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_money(c.text);
    if (c.value == nullptr) {
      // The streamed text is evaluated only when the expectation fails, which is when parsed holds
      // a value to print.
      EXPECT_FALSE(parsed.has_value()) << parsed->to_text();
    } else {
      // An ASSERT, because the next line dereferences parsed; a failure here ends the test and
      // leaves the later rows unchecked.
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(parsed->to_text(), c.value);
    }
  }
}

TEST(ParseMoney, BlankCountsAsZeroOnlyWhenAsked) {
  struct Case {
    const char* text;
    const char* value;
  };
  // A no-break space counts as blank, but a lone "R" does not: a mark without digits is still
  // refused.
  const Case cases[] = {{"", "0"}, {" \xC2\xA0 ", "0"}, {"R", nullptr}, {"(R5)", "-5"}, {"x", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_money_or_zero(c.text);
    if (c.value == nullptr) {
      EXPECT_FALSE(parsed.has_value());
    } else {
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(parsed->to_text(), c.value);
    }
  }
}

TEST(ParseMoney, ForeignCurrencyMarks) {
  struct Case {
    const char* text;
    bool foreign;
  };
  // The mark must come before the digits, with only brackets and white space ahead of it. "((( $5"
  // passes, while a second bracket after a space, as in "( ( $5", does not.
  const Case cases[] = {
      {"$12", true},    {"(\xC2\xA3" "12)", true}, {"   \xE2\x82\xAC" "1", true},
      {"((( $5", true}, {"( ( $5", false},         {"R12", false},
      {"ZAR 12", false}, {"12 $", false},          {"", false},
      {"US$ 5", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(starts_with_foreign_currency_mark(c.text), c.foreign);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
