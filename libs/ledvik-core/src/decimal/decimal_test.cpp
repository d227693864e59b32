/*
 * Checks Decimal against tables of results worked out in advance: texts are parsed, an operation
 * runs, and the text, scale or error that comes back is compared. The limits probed are a
 * magnitude of 2^96 - 1 and 28 decimal places, with rows on both sides of each. Comparing through
 * to_text pins the scale as well as the value, whereas == ignores the scale, so the choice between
 * them is part of each expectation. Operands mostly come from dec, which makes the parse tests the
 * base for the others. The tests share constants but no mutable state, so they can run in any
 * order.
 */
#include "ledvik/core/decimal/decimal.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ledvik {
namespace {
namespace LEDVIK_UNITY_ID {

// 2^96 - 1, the largest magnitude.
constexpr const char* kMax = "79228162514264337593543950335";
// 28 places.
constexpr const char* kTiny = "0.0000000000000000000000000001";

// Turns a table text into an operand. A text that does not parse marks the test as failed but lets
// it go on with a default Decimal, because gtest's fatal ASSERT macros cannot be used in a
// function that returns a value.
Decimal dec(std::string_view text) {
  auto parsed = Decimal::parse(text);
  if (!parsed) ADD_FAILURE() << "test value does not parse: " << text;
  return parsed.value_or(Decimal());
}

// Leading zeros do not count toward the magnitude, so 35 digits ending in 1 parse as 1, but
// trailing zeros after the point do count toward the scale. Zero loses its minus sign and keeps
// its places: "-0.00" becomes "0.00" with scale 2.
TEST(DecimalParse, AcceptsPlainNotationAndKeepsTheWrittenScale) {
  struct Case {
    const char* text;
    const char* kept;
    unsigned scale;
  };
  const Case cases[] = {
      {"0", "0", 0},
      {"1500.50", "1500.50", 2},
      {"-12", "-12", 0},
      {"+5", "5", 0},
      {"5.", "5", 0},
      {".5", "0.5", 1},
      {"-.5", "-0.5", 1},
      {"007", "7", 0},
      {"-0.00", "0.00", 2},
      {kMax, kMax, 0},
      {kTiny, kTiny, 28},
      {"0.0000000000000000000000000000", "0.0000000000000000000000000000", 28},
      {"7.9228162514264337593543950335", "7.9228162514264337593543950335", 28},
      {"00000000000000000000000000000000001", "1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Decimal::parse(c.text);
    // ASSERT leaves the whole test on failure, which keeps the dereferences below from running on
    // an error; later rows are then not tried.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->to_text(), c.kept);
    EXPECT_EQ(parsed->scale(), c.scale);
  }
}

// Malformed text, too large a magnitude and too many places are told apart by error code. The
// limit applies to the digits without the point: 7922816251426433759354395033.6 is a modest value,
// yet its digits form 2^96 and overflow. A 29th place is refused even when it is a zero.
TEST(DecimalParse, RefusesEverythingElse) {
  struct Case {
    const char* text;
    DecimalError error;
  };
  const Case cases[] = {
      {"", DecimalError::InvalidText},
      {"-", DecimalError::InvalidText},
      {"+", DecimalError::InvalidText},
      {".", DecimalError::InvalidText},
      {"-.", DecimalError::InvalidText},
      {"--5", DecimalError::InvalidText},
      {"+-5", DecimalError::InvalidText},
      {"5-", DecimalError::InvalidText},
      {"1.2.3", DecimalError::InvalidText},
      {" 5", DecimalError::InvalidText},
      {"5 ", DecimalError::InvalidText},
      {"1,000", DecimalError::InvalidText},
      {"1_000", DecimalError::InvalidText},
      {"1e3", DecimalError::InvalidText},
      {"R5", DecimalError::InvalidText},
      {"0x10", DecimalError::InvalidText},
      {"\xd9\xa3", DecimalError::InvalidText},  // ARABIC-INDIC DIGIT THREE
      {"79228162514264337593543950336", DecimalError::Overflow},
      {"7922816251426433759354395033.6", DecimalError::Overflow},
      {"0.00000000000000000000000000001", DecimalError::TooPrecise},
      {"0.00000000000000000000000000000", DecimalError::TooPrecise},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = Decimal::parse(c.text);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), c.error);
  }
}

// Equality, ordering and hashing go by value, so 1.50 and 1.5 must be equal and share a hash, or
// hashed containers would treat them as two keys. identical is the stricter test that also tells
// their scales apart.
TEST(DecimalCompare, ComparesByValueWhateverTheScale) {
  EXPECT_EQ(dec("1.50"), dec("1.5"));
  EXPECT_FALSE(dec("1.50").identical(dec("1.5")));
  EXPECT_EQ(dec("-0.00"), Decimal(0));
  EXPECT_FALSE(dec("-0.00").is_negative());
  EXPECT_EQ(Decimal(-3), dec("-3.000"));
  EXPECT_EQ(std::hash<Decimal>{}(dec("2.500")), std::hash<Decimal>{}(dec("2.5")));

  // Each row is strictly less than the next.
  const char* ascending[] = {"-79228162514264337593543950335", "-1", "-0.9999",
                             "-0.0000000000000000000000000001", "0", kTiny, "0.1",
                             "0.1000000000000000000000000001", "1", "1.0000000000000000000000000001",
                             kMax};
  // Some neighbours differ just in the 28th place, such as 0.1 and 0.1000000000000000000000000001.
  // A comparison that went through double would find them equal.
  std::vector<Decimal> values;
  for (const char* text : ascending) values.push_back(dec(text));
  // Checking each adjacent pair is enough to pin the order of the table, and both directions are
  // tried so that < and > cannot disagree.
  for (std::size_t i = 0; i + 1 < values.size(); ++i) {
    SCOPED_TRACE(values[i].to_text() + " < " + values[i + 1].to_text());
    EXPECT_LT(values[i], values[i + 1]);
    EXPECT_GT(values[i + 1], values[i]);
    EXPECT_NE(values[i], values[i + 1]);
  }
}

TEST(DecimalConstruct, IntegersAndParts) {
  // The lowest int64 is written as a subtraction because the literal 9223372036854775808 does not
  // fit a signed 64-bit type. Its magnitude, 2^63, does not fit either, so a constructor that
  // simply negated the int64 would overflow.
  EXPECT_EQ(Decimal(std::int64_t{-9223372036854775807 - 1}).to_text(), "-9223372036854775808");
  EXPECT_EQ(Decimal(std::uint64_t{18446744073709551615ULL}).to_text(), "18446744073709551615");
  EXPECT_EQ(Decimal(42).scale(), 0U);
  // The parts are magnitude, scale and sign: 150 with 2 places and the negative flag gives -1.50.
  // With magnitude 0 the flag is dropped, as in parsing.
  EXPECT_EQ(Decimal::from_parts(150, 2, true)->to_text(), "-1.50");
  EXPECT_FALSE(Decimal::from_parts(0, 2, true)->is_negative());
  EXPECT_EQ(Decimal::from_parts(Decimal::kMaxMagnitude + 1, 0, false).error(), DecimalError::Overflow);
  EXPECT_EQ(Decimal::from_parts(1, 29, false).error(), DecimalError::TooPrecise);
  EXPECT_EQ(Decimal::max().to_text(), kMax);
  EXPECT_EQ(Decimal::min().to_text(), std::string("-") + kMax);
  // The mantissa carries the sign and keeps trailing zeros: -12.340 has scale 3, so it is -12340
  // and not -1234.
  EXPECT_EQ(dec("-12.340").mantissa(), -12340);
}

// The scale every operation gives its result: one table for all of them.
TEST(DecimalScale, EveryOperationKeepsTheStatedScale) {
  enum class Op { Add, Sub, Mul, Div, Rem, Neg, Abs, Normalize, Trunc, Round1, Rescale4 };
  struct Case {
    Op op;
    const char* a;
    const char* b;
    const char* result;  // scale-keeping text
  };
  // Sums, differences and remainders take the larger of the two scales, and products take the sum
  // of both: 1.50 * 2.0 has 2 + 1 places, hence 3.000. When that scale does not fit, trailing
  // zeros are given up first. A quotient grows places as needed, so 1 / 4 is 0.25, and one that
  // does not end is rounded to the digits that fit: 28 places for 1 / 3, but 23 for 1000000 /
  // 1.74, whose integer part takes six digits.
  const Case cases[] = {
      {Op::Add, "1.5", "2.25", "3.75"},
      {Op::Add, "1.50", "2", "3.50"},
      {Op::Add, "0.10", "-0.1", "0.00"},
      {Op::Add, "1.50", "-1.50", "0.00"},
      {Op::Add, "-2.5", "1.0", "-1.5"},
      // Natural scale 1 would need a magnitude of 8e28; the trailing zero goes.
      {Op::Add, "4000000000000000000000000000.0", "4000000000000000000000000000.0",
       "8000000000000000000000000000"},
      {Op::Sub, "10.50", "0.5", "10.00"},
      {Op::Sub, "1", "3.25", "-2.25"},
      {Op::Mul, "1.50", "2.0", "3.000"},
      {Op::Mul, "0.1", "0.1", "0.01"},
      {Op::Mul, "-2", "0.5", "-1.0"},
      {Op::Mul, "0.00000000000001", "0.00000000000001", kTiny},
      // Natural scale 30; the two trailing zeros are exact and go.
      {Op::Mul, "0.000000000000010", "0.000000000000010", "0.0000000000000000000000000001"},
      {Op::Div, "10.00", "2", "5.00"},
      {Op::Div, "1", "4", "0.25"},
      {Op::Div, "1", "3", "0.3333333333333333333333333333"},
      {Op::Div, "2", "3", "0.6666666666666666666666666667"},
      {Op::Div, "1", "7", "0.1428571428571428571428571429"},
      {Op::Div, "-7", "2", "-3.5"},
      {Op::Div, "1000000", "1.74", "574712.64367816091954022988506"},
      {Op::Div, kMax, "3", "26409387504754779197847983445"},
      {Op::Div, "0", "3.5", "0"},
      {Op::Div, "0.00", "3", "0.00"},
      {Op::Rem, "5000.00", "1000", "0.00"},
      {Op::Rem, "5500", "1000.0", "500.0"},
      {Op::Rem, "-7.5", "2", "-1.5"},
      {Op::Rem, "7", "-2", "1"},
      {Op::Rem, "-6", "3", "0"},
      {Op::Rem, "1", "0.3", "0.1"},
      {Op::Rem, "0.5", "1", "0.5"},
      {Op::Rem, "0", "0.25", "0.00"},
      // The dividend at 28 places is far wider than 96 bits; the remainder is not.
      {Op::Rem, kMax, kTiny, "0.0000000000000000000000000000"},
      {Op::Rem, kMax, "0.0000000000000000000000000003", "0.0000000000000000000000000000"},
      {Op::Rem, kMax, "0.0000000000000000000000000011", "0.0000000000000000000000000008"},
      {Op::Rem, kTiny, kMax, kTiny},
      {Op::Neg, "1.50", "", "-1.50"},
      {Op::Neg, "0.00", "", "0.00"},
      {Op::Abs, "-1.50", "", "1.50"},
      {Op::Normalize, "1500.500", "", "1500.5"},
      {Op::Normalize, "-0.00", "", "0"},
      {Op::Normalize, "100", "", "100"},
      {Op::Trunc, "-12.99", "", "-12"},
      {Op::Round1, "1.25", "", "1.2"},
      {Op::Round1, "1.5", "", "1.5"},
      {Op::Round1, "7", "", "7"},
      {Op::Rescale4, "1.5", "", "1.5000"},
      {Op::Rescale4, "1.500000", "", "1.5000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b + " -> " + c.result);
    const Decimal a = dec(c.a);
    // Starts as a success so that the variable has a value to hold; the case picked below replaces
    // it.
    Result<Decimal, DecimalError> r = Decimal();
    // The second operand is parsed inside the binary cases and not before the switch, because
    // unary rows leave it empty and dec would report an empty text as a failure.
    switch (c.op) {
      case Op::Add: r = a.checked_add(dec(c.b)); break;
      case Op::Sub: r = a.checked_sub(dec(c.b)); break;
      case Op::Mul: r = a.checked_mul(dec(c.b)); break;
      case Op::Div: r = a.checked_div(dec(c.b)); break;
      // The remainder takes the dividend's sign: -7.5 by 2 gives -1.5, and 7 by -2 gives 1. For
      // the largest magnitude by 11 units of the 28th place, the dividend is (2^96 - 1) * 10^28
      // units; modulo 11 the factors leave 8 and 1, so 8 units remain.
      case Op::Rem: r = a.checked_rem(dec(c.b)); break;
      case Op::Neg: r = a.negated(); break;
      case Op::Abs: r = a.abs(); break;
      case Op::Normalize: r = a.normalized(); break;
      case Op::Trunc: r = a.trunc(); break;
      // Rounding to one place does not pad, so 7 stays "7", whereas with_scale below fills up with
      // zeros and turns 1.5 into 1.5000.
      case Op::Round1: r = a.round_dp(1, RoundingMode::HalfEven); break;
      case Op::Rescale4: r = a.with_scale(4); break;
    }
    // The message after << is evaluated just when the assertion fails, so error() is not called on
    // a success.
    ASSERT_TRUE(r.has_value()) << describe(r.error());
    EXPECT_EQ(r->to_text(), c.result);
  }
}

// Refusals of the checked operations, each with its exact error. Division differs from the others:
// it rounds a quotient that does not end, so its rows here are zero divisors, whatever their scale
// or sign, and quotients too large to hold.
TEST(DecimalArithmetic, RefusesResultsItCannotHoldExactly) {
  enum class Op { Add, Sub, Mul, Div, Rem, Rescale };
  struct Case {
    Op op;
    const char* a;
    const char* b;
    DecimalError error;
  };
  // Overflow and TooPrecise depend on which limit is hit. The largest magnitude plus 0.5 needs 30
  // digits and overflows, while 1e-14 * 1e-15 is a single unit at 29 places, with no trailing zero
  // to give up, and is too precise.
  const Case cases[] = {
      {Op::Add, kMax, "1", DecimalError::Overflow},
      {Op::Add, kMax, "0.5", DecimalError::Overflow},
      {Op::Sub, "-79228162514264337593543950335", "1", DecimalError::Overflow},
      // The exact difference needs 29 integer digits and one place.
      {Op::Sub, kMax, kTiny, DecimalError::Overflow},
      {Op::Mul, "4294967296", "18446744073709551616", DecimalError::Overflow},  // 2^32 * 2^64
      {Op::Mul, "0.00000000000001", "0.000000000000001", DecimalError::TooPrecise},
      {Op::Mul, kTiny, "0.5", DecimalError::TooPrecise},
      {Op::Div, "1", "0", DecimalError::DivisionByZero},
      {Op::Div, "1", "0.000", DecimalError::DivisionByZero},
      {Op::Div, kMax, "0.1", DecimalError::Overflow},
      {Op::Div, kMax, "0.5", DecimalError::Overflow},
      {Op::Rem, "1", "0", DecimalError::DivisionByZero},
      {Op::Rem, "1", "-0.00", DecimalError::DivisionByZero},
      {Op::Rescale, "1.25", "1", DecimalError::DigitsLost},
      {Op::Rescale, "1", "29", DecimalError::TooPrecise},
      {Op::Rescale, kMax, "1", DecimalError::Overflow},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " , " + c.b);
    const Decimal a = dec(c.a);
    Result<Decimal, DecimalError> r = Decimal();
    switch (c.op) {
      case Op::Add: r = a.checked_add(dec(c.b)); break;
      case Op::Sub: r = a.checked_sub(dec(c.b)); break;
      case Op::Mul: r = a.checked_mul(dec(c.b)); break;
      case Op::Div: r = a.checked_div(dec(c.b)); break;
      case Op::Rem: r = a.checked_rem(dec(c.b)); break;
      // For this operation the second text is the target scale and not an operand, so it is read
      // as a plain integer. Going from 1.25 to one place would drop the 5, which with_scale
      // refuses where round_dp would round.
      case Op::Rescale: r = a.with_scale(static_cast<unsigned>(std::stoi(c.b))); break;
    }
    ASSERT_FALSE(r.has_value()) << r->to_text();
    EXPECT_EQ(r.error(), c.error);
  }
}

TEST(DecimalArithmetic, ExactResultsAtTheEdgesOfTheRange) {
  // One step down from the largest magnitude and back up must lose nothing, and the two opposite
  // extremes below must cancel to a plain zero.
  EXPECT_EQ(dec(kMax).checked_sub(Decimal(1))->checked_add(Decimal(1))->to_text(), kMax);
  EXPECT_EQ(dec(kMax).checked_add(dec("-79228162514264337593543950335"))->to_text(), "0");
  // 7e27 + 0.10: natural scale 2 does not fit, scale 1 does.
  EXPECT_EQ(dec("7000000000000000000000000000").checked_add(dec("0.10"))->to_text(),
            "7000000000000000000000000000.1");
  // 2^95 * 2 is 2^96, one past the largest magnitude; 2^95 - 1 times 2, plus 1, is the largest.
  EXPECT_EQ(dec("-39614081257132168796771975168").checked_mul(Decimal(2)).error(), DecimalError::Overflow);
  EXPECT_EQ(dec("39614081257132168796771975167").checked_mul(Decimal(2))->checked_add(Decimal(1))->to_text(),
            kMax);
}

// Multiples are judged on exact decimals: 0.30 is three times 0.1, which a remainder taken in
// double would miss. The sign does not matter, zero is a multiple of 7, and a zero divisor answers
// false instead of reporting an error.
TEST(DecimalRemainder, MultipleTestIsExactWhateverTheScales) {
  struct Case {
    const char* a;
    const char* b;
    bool multiple;
  };
  const Case cases[] = {
      {"5000.00", "1000", true},
      {"5000.01", "1000", false},
      {"-3000", "1000", true},
      {"0.30", "0.1", true},
      {"0.3", "0.07", false},
      {"100", "0.01", true},
      {"0", "7", true},
      {"5", "0", false},
      {kMax, "5", true},
      {kMax, "2", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " % " + c.b);
    EXPECT_EQ(dec(c.a).is_multiple_of(dec(c.b)), c.multiple);
  }
}

TEST(DecimalDivision, RoundsTheLastPlaceHalfToEven) {
  // 1e-28 / 2 is exactly half a unit of the last place: to the even digit 0
  // (at the dividend's scale, the preferred one).
  EXPECT_EQ(dec(kTiny).checked_div(Decimal(2))->to_text(), "0.0000000000000000000000000000");
  // 3e-28 / 2 = 1.5 units: to 2.
  EXPECT_EQ(dec("0.0000000000000000000000000003").checked_div(Decimal(2))->to_text(),
            "0.0000000000000000000000000002");
  // 2.5 units is a tie between 2 and 3 and goes down to the even 2, where 1.5 above went up to the
  // same digit. The negative row below shows that the sign does not change the choice.
  EXPECT_EQ(dec("0.0000000000000000000000000005").checked_div(Decimal(2))->to_text(),
            "0.0000000000000000000000000002");
  EXPECT_EQ(dec("-0.0000000000000000000000000005").checked_div(Decimal(2))->to_text(),
            "-0.0000000000000000000000000002");
  // Dividing by 1 or -1 must return all 29 digits, although the mantissa has no room left for
  // another place.
  EXPECT_EQ(dec(kMax).checked_div(Decimal(1))->to_text(), kMax);
  EXPECT_EQ(dec(kMax).checked_div(Decimal(-1))->to_text(), std::string("-") + kMax);
}

// The half modes differ just on ties, so 2.51 goes to 3 in those tried with it while 2.5 depends
// on the mode. Floor and Ceiling follow the sign: -2.1 gives -3 and -2. The requested places are
// an upper bound, so a shorter value is left alone, and a negative value that rounds to zero loses
// its sign.
TEST(DecimalRounding, EveryModeOnTiesAndNonTies) {
  using M = RoundingMode;
  struct Case {
    const char* value;
    unsigned places;
    M mode;
    const char* result;
  };
  // With HalfEven at two places, 0.125 becomes 0.12 because 2 is even, and 0.135 becomes 0.14
  // because 3 is odd.
  const Case cases[] = {
      {"2.5", 0, M::HalfEven, "2"},          {"3.5", 0, M::HalfEven, "4"},
      {"-2.5", 0, M::HalfEven, "-2"},        {"2.51", 0, M::HalfEven, "3"},
      {"2.5", 0, M::HalfAwayFromZero, "3"},  {"-2.5", 0, M::HalfAwayFromZero, "-3"},
      {"2.49", 0, M::HalfAwayFromZero, "2"}, {"2.5", 0, M::HalfTowardZero, "2"},
      {"-2.5", 0, M::HalfTowardZero, "-2"},  {"2.51", 0, M::HalfTowardZero, "3"},
      {"2.9", 0, M::TowardZero, "2"},        {"-2.9", 0, M::TowardZero, "-2"},
      {"2.1", 0, M::AwayFromZero, "3"},      {"-2.1", 0, M::AwayFromZero, "-3"},
      {"2.0", 0, M::AwayFromZero, "2"},      {"2.1", 0, M::Floor, "2"},
      {"-2.1", 0, M::Floor, "-3"},           {"2.1", 0, M::Ceiling, "3"},
      {"-2.1", 0, M::Ceiling, "-2"},         {"-0.4", 0, M::Ceiling, "0"},
      {"1234.565", 2, M::HalfEven, "1234.56"}, {"1234.565", 2, M::HalfAwayFromZero, "1234.57"},
      {"0.125", 2, M::HalfEven, "0.12"},     {"0.135", 2, M::HalfEven, "0.14"},
      {"-0.004", 2, M::HalfAwayFromZero, "0.00"},
      {"1.5", 5, M::HalfEven, "1.5"},  // fewer places than asked: unchanged
      {"79228162514264337593543950.335", 2, M::AwayFromZero, "79228162514264337593543950.34"},
      {"7.9228162514264337593543950335", 0, M::Ceiling, "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " to " + std::to_string(c.places));
    EXPECT_EQ(dec(c.value).round_dp(c.places, c.mode).to_text(), c.result);
  }
}

// Conversion to cents succeeds when the value has no fraction of a cent, however it is written:
// 12.3 gives 1230 and 1.230000 gives 123.
TEST(DecimalCents, ExactWholeCentsOnly) {
  struct Case {
    const char* value;
    std::int64_t cents;
  };
  const Case exact[] = {{"12.3", 1230}, {"-0.05", -5}, {"7", 700}, {"1.230000", 123}, {"0.00", 0},
                        {"-92233720368547758.08", INT64_MIN}, {"92233720368547758.07", INT64_MAX}};
  for (const auto& c : exact) {
    SCOPED_TRACE(c.value);
    auto cents = dec(c.value).to_cents_exact();
    ASSERT_TRUE(cents.has_value());
    EXPECT_EQ(*cents, c.cents);
    // The way back is compared by value, since from_cents writes two places and the table text may
    // have another scale: 1230 cents is 12.30, the row says 12.3.
    EXPECT_EQ(Decimal::from_cents(c.cents), dec(c.value));
  }
  EXPECT_EQ(dec("12.345").to_cents_exact().error(), DecimalError::DigitsLost);
  // The same digits pass with a minus sign in the table above, because int64 reaches one further
  // below zero than above it.
  EXPECT_EQ(dec("92233720368547758.08").to_cents_exact().error(), DecimalError::OutOfRange);
  EXPECT_EQ(Decimal::from_cents(-150).to_text(), "-1.50");
  EXPECT_EQ(dec("-42.000").to_int64_exact().value(), -42);
  EXPECT_EQ(dec("42.5").to_int64_exact().error(), DecimalError::DigitsLost);
  EXPECT_EQ(dec(kMax).to_int64_exact().error(), DecimalError::OutOfRange);
  // -1234.5 has an exact binary form, so the expected double carries no rounding of its own.
  EXPECT_DOUBLE_EQ(dec("-1234.5").to_double(), -1234.5);
}

// Rounded addition and multiplication give up places to make the result fit. In 10 +
// 0.0000000000000000000000000015, 28 places would need a mantissa near 1e29, so 27 are kept and
// the small term is 1.5 units, which goes to the even 2. Rounding has to look at all dropped
// digits at once: 2.5 units goes to 2, but 2.5000000000001 units goes to 3.
TEST(DecimalRounded, SumsAndProductsRoundHalfEvenToTheLargestFittingScale) {
  struct Case {
    const char* a;
    char op;
    const char* b;
    const char* expected;  // exact text, scale included
  };
  const Case cases[] = {
      // Exact results that fit are kept as checked arithmetic keeps them.
      {"1.50", '*', "2", "3.00"},
      {"0.1", '+', "0.25", "0.35"},
      {"-2.5", '*', "4", "-10.0"},
      {"5.00", '+', "-5", "0.00"},
      // An interval walk: 1,000,000 / 1.74 times 14, then the start added.
      {"574712.64367816091954022988506", '*', "14", "8045977.011494252873563218391"},
      {"292", '+', "8045977.011494252873563218391", "8046269.011494252873563218391"},
      // Too many places for the magnitude: rounded half to even.
      {"1", '+', "0.0000000000000000000000000005", "1.0000000000000000000000000005"},
      {"10", '+', "0.0000000000000000000000000005", "10.000000000000000000000000000"},
      {"10", '+', "0.0000000000000000000000000015", "10.000000000000000000000000002"},
      {"10", '+', "0.0000000000000000000000000025", "10.000000000000000000000000002"},
      {"10", '+', "0.0000000000000000000000000026", "10.000000000000000000000000003"},
      {"-10", '+', "-0.0000000000000000000000000015", "-10.000000000000000000000000002"},
      // A tie at the last place that only a lower dropped digit breaks.
      {"0.00000000000001", '*', "0.000000000000025000000000001", "0.0000000000000000000000000003"},
      {"0.00000000000001", '*', "0.000000000000025", "0.0000000000000000000000000002"},
      // Beyond 28 places the product is rounded even when it would fit.
      {"0.00000000000001", '*', "0.000000000000001", "0.0000000000000000000000000000"},
      // Rounding up to 2^96 carries into one place fewer.
      {"7922816251426433759354395033.5", '+', "0.49", "7922816251426433759354395034"},
      {"79228162514264337593543950335", '+', "0.4", "79228162514264337593543950335"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.op + " " + c.b);
    // Any operator character other than '*' is taken as addition.
    const auto result = c.op == '*' ? dec(c.a).rounded_mul(dec(c.b)) : dec(c.a).rounded_add(dec(c.b));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->to_text(), c.expected);
  }
  // Only an integer part that does not fit refuses.
  EXPECT_EQ(dec(kMax).rounded_add(dec("1")).error(), DecimalError::Overflow);
  // Adding 0.5 is a tie at zero places. The largest magnitude is odd, so the even neighbour is
  // 2^96, which does not fit; adding 0.4 in the table above rounds down and succeeds.
  EXPECT_EQ(dec(kMax).rounded_add(dec("0.5")).error(), DecimalError::Overflow);
  // The product is 1e29, past the limit of about 7.9e28, and no decimal places are left to give
  // up.
  EXPECT_EQ(dec("10000000000000000").rounded_mul(dec("10000000000000")).error(), DecimalError::Overflow);
  // Where checked arithmetic refuses, the rounded forms answer.
  const Decimal interval = dec("574712.64367816091954022988506");
  // The exact product is 8045977.01149425287356321839084, 30 digits with no trailing zero to drop.
  // The rounded form keeps 21 places, because at 22 the mantissa would start with 804 and pass the
  // limit, which starts with 792.
  EXPECT_FALSE(interval.checked_mul(Decimal(14)).has_value());
  EXPECT_TRUE(interval.rounded_mul(Decimal(14)).has_value());
}

// The two conversions succeed or fail independently. 700.5 is not whole but is 70050 cents, and
// 2^64 - 1 fits as a whole value but not once multiplied by 100. Negative values are out of range,
// except that -0.00 counts as zero.
TEST(DecimalConversion, UnsignedWholeValuesAndCents) {
  struct Case {
    const char* value;
    bool whole_ok;
    std::uint64_t whole;
    bool cents_ok;
    std::uint64_t cents;
  };
  const Case cases[] = {
      {"0", true, 0, true, 0},
      {"-0.00", true, 0, true, 0},
      {"12", true, 12, true, 1200},
      {"12.000", true, 12, true, 1200},
      {"700.5", false, 0, true, 70050},
      {"0.155", false, 0, false, 0},
      {"-1", false, 0, false, 0},
      {"-0.01", false, 0, false, 0},
      {"18446744073709551615", true, UINT64_MAX, false, 0},
      {"18446744073709551616", false, 0, false, 0},
      {"184467440737095516.15", false, 0, true, UINT64_MAX},
      {"184467440737095516.16", false, 0, false, 0},
      {kMax, false, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto whole = dec(c.value).to_u64_exact();
    const auto cents = dec(c.value).to_cents_u64_exact();
    // The success flags are compared first; otherwise a refusal would pass for a real zero through
    // value_or(0) below, where refused rows list 0.
    ASSERT_EQ(whole.has_value(), c.whole_ok);
    ASSERT_EQ(cents.has_value(), c.cents_ok);
    EXPECT_EQ(whole.value_or(0), c.whole);
    EXPECT_EQ(cents.value_or(0), c.cents);
  }
  EXPECT_EQ(dec("0.5").to_u64_exact().error(), DecimalError::DigitsLost);
  EXPECT_EQ(dec("-3").to_u64_exact().error(), DecimalError::OutOfRange);
  EXPECT_EQ(dec("0.155").to_cents_u64_exact().error(), DecimalError::DigitsLost);
}

// Unlike checked_sub, which gives 10.50 - 0.5 as 10.00, decimal_difference drops trailing zeros
// and returns 10 with scale 0. The last row subtracts -2^95 from 2^95 - 1 and lands exactly on the
// largest magnitude.
TEST(DecimalHelpers, DifferenceIsExactAndNormalised) {
  struct Case {
    const char* a;
    const char* b;
    const char* difference;
    unsigned scale;
  };
  const Case cases[] = {
      {"10.50", "0.5", "10", 0},
      {"0.1", "0.10", "0", 0},
      {"1", "3.25", "-2.25", 2},
      {"-0.00", "0.000", "0", 0},
      {"0.3", "-0.20", "0.5", 1},
      {"39614081257132168796771975167", "-39614081257132168796771975168", kMax, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " - " + c.b);
    auto d = decimal_difference(dec(c.a), dec(c.b));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->to_text(), c.difference);
    EXPECT_EQ(d->scale(), c.scale);
  }
  // A common-scale count beyond 128 bits, and a difference reaching 2^96.
  EXPECT_FALSE(decimal_difference(dec(kMax), dec("0.0000000000000000000000000001")));
  EXPECT_FALSE(decimal_difference(dec(kMax), Decimal(-1)));
  // One decimal place is needed for the .5, and that takes 30 digits, so there is no scale at
  // which this difference fits.
  EXPECT_FALSE(decimal_difference(dec("-79228162514264337593543950335"), dec("0.5")));
}

TEST(DecimalHelpers, TextIsNormalisedAndParsesBack) {
  struct Case {
    const char* value;
    const char* text;
  };
  const Case cases[] = {{"1.2300", "1.23"}, {"100", "100"}, {"-0.50", "-0.5"},
                        {"-0.00", "0"},     {".5", "0.5"},   {kTiny, kTiny}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string text = decimal_text(dec(c.value));
    EXPECT_EQ(text, c.text);
    auto back = parse_decimal_text(text);
    ASSERT_TRUE(back.has_value());
    // Compared by value because the written scale is gone from the text; identical would fail for
    // 1.2300.
    EXPECT_EQ(*back, dec(c.value));
  }
  EXPECT_FALSE(parse_decimal_text("1 000"));
  EXPECT_FALSE(parse_decimal_text("79228162514264337593543950336"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik
