/*
 * Checks that lower-case English month names and their three-letter forms give the month number,
 * and that other words give nothing.
 */
#include "ledvik/core/date/month_names.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(MonthNames, NamesAndAbbreviationsToTheirMonth) {
  struct Case {
    std::string_view word;
    std::optional<unsigned> month;
  };
  const Case cases[] = {
      {"january", 1u}, {"jan", 1u},   {"may", 5u},     {"september", 9u}, {"sep", 9u}, {"december", 12u},
      {"dec", 12u},    {"sept", {}},  {"January", {}}, {"ja", {}},        {"", {}},    {"decembers", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ledvik::month_of_english_name(c.word), c.month) << c.word;
  // Fails the build, not the run, if the lookup stops being usable in constant expressions.
  static_assert(ledvik::month_of_english_name("mar") == 3u);
  EXPECT_EQ(ledvik::kMonthNames.front(), "january");
  EXPECT_EQ(ledvik::kMonthNames.back(), "december");
}

}  // namespace
