/*
 * Checks the decimal type through its public functions: reading and printing, exact arithmetic and
 * ordering, division under a chosen precision, and conversion from and to doubles. Most results
 * are compared as plain text, because equality by value would not notice a lost or added trailing
 * zero.
 */
#include "engine/exact_decimal.hpp"

#include <gtest/gtest.h>

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

// Unreadable text records a failure and yields zero, so the rest of the test still runs.
ExactDecimal d(const char* text) {
  auto value = ExactDecimal::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(ExactDecimal());
}

TEST(ExactDecimal, ReadsAndPrintsPlainDigitsKeepingTheirPlaces) {
  struct Case {
    const char* text;
    const char* plain;
  };
  const Case cases[] = {
      {"0", "0"},          {"1.50", "1.50"},      {"-0.05", "-0.05"},   {"+7", "7"},
      {"1E+3", "1000"},    {"1.5e-3", "0.0015"},  {"-0", "0"},          {".5", "0.5"},
      {"123456789012345678901234567890.123456789012345678901234567890",
       "123456789012345678901234567890.123456789012345678901234567890"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plain_text(d(c.text)), c.plain);
  }
  // "1e9999999" has only seven exponent digits, so it passes the length test and is refused by the
  // exponent limit.
  for (const char* bad : {"", "-", ".", "1..2", "1,5", "1e", "e5", "1e+", "abc", "1 2", "1e9999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ExactDecimal::parse(bad).has_value());
  }
  EXPECT_EQ(amount(std::nullopt), std::nullopt);
  EXPECT_EQ(amount(d("2.10")), "2.10");
}

TEST(ExactDecimal, AddsSubtractsMultipliesAndComparesExactly) {
  EXPECT_EQ(plain_text(d("0.1") + d("0.2")), "0.3");
  EXPECT_EQ(plain_text(d("1000") - d("0.01")), "999.99");
  // 15 x -20 is -300 with exponent -1 - 2 = -3, so both trailing zeros stay.
  EXPECT_EQ(plain_text(d("1.5") * d("-0.20")), "-0.300");
  EXPECT_EQ(d("1.50"), d("1.5"));
  EXPECT_FALSE(d("1.50").same_representation(d("1.5")));
  // Both have leading power 0, so the subtraction decides; the next pair is settled by powers 30
  // and 29 alone.
  EXPECT_LT(d("-2"), d("-1.999"));
  EXPECT_GT(d("1E+30"), d("999999999999999999999999999999.9"));
  // 30 digits either side of the point add without rounding.
  const ExactDecimal wide = d("999999999999999999999999999999.999999999999999999999999999999");
  // The sum is 10^60 with exponent -30: 61 digits, within the context's 100, so all thirty places
  // remain.
  EXPECT_EQ(plain_text(add(wide, d("0.000000000000000000000000000001"), kExactContext)),
            "1000000000000000000000000000000.000000000000000000000000000000");
}

TEST(ExactDecimal, DividesInTheContextRoundingHalfToEven) {
  struct Case {
    const char* a;
    const char* b;
    int precision;
    const char* quotient;
  };
  // Exact quotients keep zeros only down to the ideal exponent. In the last case 9999 is cut to
  // 999, rounds up to 1000 and is shortened to 100 with exponent 1.
  const Case cases[] = {
      {"1", "4", 100, "0.25"},
      {"10", "4", 100, "2.5"},
      {"100", "10", 100, "10"},
      {"1.00", "2", 100, "0.50"},
      {"2", "3", 5, "0.66667"},
      {"1", "8", 2, "0.12"},    // 0.125 to two digits: the tie goes to the even 2
      {"3", "8", 2, "0.38"},    // 0.375: the tie goes to the even 8
      {"-1", "3", 3, "-0.333"},
      {"999", "1000.1", 3, "0.999"},
      {"9999", "10", 3, "1.00E+3"},  // printed plainly below
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    auto q = divide(d(c.a), d(c.b), DecimalContext{c.precision});
    ASSERT_TRUE(q.has_value());
    if (std::string(c.quotient) == "1.00E+3") {
      EXPECT_EQ(plain_text(*q), "1000");
      // The plain text cannot show how many digits are significant, so the count is checked
      // separately.
      EXPECT_EQ(q->digit_count(), 3);
    } else {
      EXPECT_EQ(plain_text(*q), c.quotient);
    }
  }
  const auto third = divide(d("1"), d("3"), kExactContext);
  ASSERT_TRUE(third.has_value());
  EXPECT_EQ(third->digit_count(), 100);
  // The divisor is zero by value, whatever its exponent.
  EXPECT_FALSE(divide(d("1"), d("0.00"), kExactContext).has_value());
}

TEST(ExactDecimal, ConvertsDoublesExactlyOrShortest) {
  EXPECT_EQ(plain_text(*ExactDecimal::from_double_shortest(0.1)), "0.1");
  // The shortest text gives 1 with exponent 31, not the longer digits of the stored binary value.
  EXPECT_EQ(plain_text(*ExactDecimal::from_double_shortest(1e31)), "10000000000000000000000000000000");
  EXPECT_EQ(plain_text(*ExactDecimal::from_double_exact(0.5)), "0.5");
  EXPECT_EQ(plain_text(*ExactDecimal::from_double_exact(0.1)),
            "0.1000000000000000055511151231257827021181583404541015625");
  EXPECT_EQ(plain_text(*ExactDecimal::from_double_exact(-3.0)), "-3");
  EXPECT_FALSE(ExactDecimal::from_double_exact(std::numeric_limits<double>::infinity()).has_value());
  EXPECT_FALSE(ExactDecimal::from_double_shortest(std::numeric_limits<double>::quiet_NaN()).has_value());
  // Exact equality is right here: this text is the shortest form of that double and must read back
  // to the same bits.
  EXPECT_EQ(d("0.30000000000000004").to_double(), 0.1 + 0.2);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
