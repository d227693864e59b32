/*
 * Runs `split_delimited` over small texts, comparing complete rows for accepted input and the
 * exact failure kind for refused input.
 */
#include "textexport/delimited.hpp"

#include <gtest/gtest.h>

namespace ledvik::ageing {
namespace {
namespace LEDVIK_UNITY_ID {

TEST(SplitDelimited, SplitsStrictlyOnTheChosenDelimiter) {
  struct Case {
    const char* name;
    std::string text;
    char delimiter;
    TextRows rows;
  };
  const std::vector<Case> cases = {
      {"comma", "a,b\r\nc,d\n", ',', {{"a", "b"}, {"c", "d"}}},
      {"quoted delimiter and doubled quote", "\"a;b\";\"say \"\"hi\"\"\"\n", ';', {{"a;b", "say \"hi\""}}},
      {"line end inside quotes", "\"x\ny\",z", ',', {{"x\ny", "z"}}},
      {"trailing delimiter", "a|", '|', {{"a", ""}}},
      {"other delimiters are text", "a,b\tc", '\t', {{"a,b", "c"}}},
      {"bare CR line ends", "a\rb", ',', {{"a"}, {"b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto rows = split_delimited(c.text, c.delimiter, 100);
    ASSERT_TRUE(rows.has_value());
    EXPECT_EQ(*rows, c.rows);
  }
}

TEST(SplitDelimited, FailsOnAMalformedQuoteOrOverTheBudget) {
  // The first text never closes its quote; the second closes it and then goes on with "b" where a
  // delimiter or line end is required.
  for (const char* text : {"\"open", "\"a\"b,c"}) {
    SCOPED_TRACE(text);
    auto rows = split_delimited(text, ',', 100);
    ASSERT_FALSE(rows.has_value());
    EXPECT_EQ(rows.error(), SplitFailure::malformed_quote);
  }
  EXPECT_TRUE(split_delimited("a,b\nc,d", ',', 4).has_value());
  // The pair fixes the edge of the budget: four cells fit a budget of 4, while the added "e" is
  // the fifth and fails the whole split, with no partial rows returned.
  auto over = split_delimited("a,b\nc,d\ne", ',', 4);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), SplitFailure::cell_budget);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ageing
