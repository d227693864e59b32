#include "ledvik/core/amounts/amount_entry.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ledvik {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(AmountEntry, NormalisesSouthAfricanNotation) {
  struct Case {
    const char* text;
    const char* normalised;  // "" when rejected
  };
  const Case cases[] = {
      {"R 1 250 000.50", "1250000.50"},
      {"r1,250", "1250"},
      {"1 250,000", ""},  // the comma is the separator; first group "1 250" is too long
      {"12,50", ""},
      {"1234,567", ""},
      {".5", ""},
      {"10.125", ""},
      {"-100", ""},
      {"1.2.3", ""},
      {"1\xC2\xA0" "000", "1000"},  // no-break space as a separator
      {"  R1 000.5  ", "1000.5"},
      {"R\xC2\xA0" "500", "500"},
      {"1,234,567.89", "1234567.89"},
      {"999", "999"},
      {"0.0", "0.0"},
      {"007", "007"},
      {"Rr5", ""},  // one mark only
      {"ZAR 5", ""},
      {"5.", ""},
      {"5.a", ""},
      {"1 2345", ""},
      {"1,,234", ""},
      {",123", ""},
      {"1,234 567", ""},
      {"1\xE2\x80\x89" "000", ""},  // thin space is not a separator
      {"+5", ""},
      {"", ""},
      {"R", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(normalise_amount_text(c.text), c.normalised);
  }
}

TEST(AmountEntry, ParsesOrNamesTheField) {
  struct Case {
    const char* text;
    const char* value;  // scale-keeping text; nullptr when refused
  };
  const Case cases[] = {
      {"R 1 250 000.50", "1250000.50"},
      {"r1,250", "1250"},
      {"1\xC2\xA0" "000", "1000"},
      {"0.5", "0.5"},
      {"   ", nullptr},
      {"12,50", nullptr},
      {"-100", nullptr},
      {"abc", nullptr},
      {"79228162514264337593543950335", "79228162514264337593543950335"},
      // Passes the notation but is too large for the decimal.
      {"79228162514264337593543950336", nullptr},
      {"79,228,162,514,264,337,593,543,950,336.00", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_decimal_input("overall materiality", c.text);
    if (c.value != nullptr) {
      ASSERT_TRUE(parsed.has_value()) << parsed.error();
      EXPECT_EQ(parsed->to_text(), c.value);
    } else {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), "Please enter overall materiality as a valid amount.");
    }
  }
  EXPECT_EQ(parse_decimal_input("clearly trivial materiality", "x").error(),
            "Please enter clearly trivial materiality as a valid amount.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik
