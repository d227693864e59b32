/*
 * Runs the row readers over tables of texts, each beside the value or the exact message it must
 * give. Results are turned into text or set against an optional, so that accepted and refused
 * texts can stand in one table, and a failing case prints its text. The row number differs from
 * test to test, which shows that the number passed in is the one reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "import/import_value_readers.hpp"

namespace ledvik::lease {
namespace {
namespace LEDVIK_UNITY_ID {

constexpr const char* dash = "\xE2\x80\x94";

// The reader's date, or its message.
std::string date_of(const std::string& text, std::size_t row = 4) {
  auto date = parse_import_date(row, "start_date", text);
  return date ? *date : date.error();
}

TEST(LeaseImportDates, EachFormAndItsRefusal) {
  // Ends the message of a text that fits no form. A text that had a form's shape and then failed
  // lacks it, so the table also shows which step refused a text.
  const std::string use_iso = ". Use YYYY-MM-DD or an unambiguous DD/MM/YYYY. (start_date)";
  struct Case {
    std::string text, expected;
  };
  // Some rows depend on the order of the forms. "15-01-24" is taken by the hyphen form as 24
  // January of the year 15, hence the range message; "15-01-75" has no day 75 there, so it falls
  // to the day-first form and becomes 1975. "9999" and "100000" lie just outside the serial
  // numbers read, "10000" and "99999" on their edges.
  const Case cases[] = {
      {"15/01/2024", "2024-01-15"},
      {"15/01/24", "2024-01-15"},
      {"15 / 01 / 2024", "2024-01-15"},
      {"2024/01/15", "2024-01-15"},
      {"15 January 2024", "2024-01-15"},
      {"Jan 15, 2024", "2024-01-15"},
      {"45306", "2024-01-15"},
      {"  2024-1-5 ", "2024-01-05"},
      {"15/01/75", "1975-01-15"},
      {"15-01-75", "1975-01-15"},
      {"15/01/49", "2049-01-15"},
      {"15/01/50", "1950-01-15"},
      {"15-01-24", "Row 4: start_date must be between 1900-01-01 and 2199-12-31."},
      {"-122026-01-01", "Row 4: start_date must be between 1900-01-01 and 2199-12-31."},
      {"1899-12-31", "Row 4: start_date must be between 1900-01-01 and 2199-12-31."},
      {"1900-01-01", "1900-01-01"},
      {"2199-12-31", "2199-12-31"},
      {"01/01/2200", "Row 4: start_date must be between 1900-01-01 and 2199-12-31."},
      {"03/04/2024", std::string("Row 4: Ambiguous date '03/04/2024' ") + dash +
                         " could be DD/MM or MM/DD; use YYYY-MM-DD (start_date)"},
      {"04/04/2024", "2024-04-04"},
      {"01/13/2024", "Row 4: Invalid date '01/13/2024' (start_date)"},
      {"31/02/2024", "Row 4: Invalid date '31/02/2024' (start_date)"},
      {"2024/02/30", "Row 4: Invalid date '2024/02/30' (start_date)"},
      {"2024/x/15", "Row 4: Invalid date '2024/x/15' (start_date)"},
      {"15-Jan-2024", "Row 4: Unrecognised date '15-Jan-2024' (start_date)"},
      {"15/01", "Row 4: Unrecognised date '15/01' (start_date)"},
      {"1/2/3/4", "Row 4: Unrecognised date '1/2/3/4' (start_date)"},
      {"2024.01.15", "Row 4: Invalid date '2024.01.15'" + use_iso},
      {"9999", "Row 4: Invalid date '9999'" + use_iso},
      {"100000", "Row 4: Invalid date '100000'" + use_iso},
      {"10000", "1927-05-18"},
      {"99999", "2173-10-13"},
      {"15 Sept 2024", "2024-09-15"},
      {"15 September 2024", "2024-09-15"},
      {"15 sep. 2024", "2024-09-15"},
      {"15 Se 2024", "Row 4: Invalid date '15 Se 2024' (start_date)"},
      {"15 Foo 2024", "Row 4: Invalid date '15 Foo 2024' (start_date)"},
      {"30 February 2024", "Row 4: Invalid date '30 February 2024' (start_date)"},
      {"February 29, 2024", "2024-02-29"},
      {"SEPT 1 2024", "2024-09-01"},
      {"15 January 24", "Row 4: Invalid date '15 January 24'" + use_iso},
      {"next tuesday", "Row 4: Invalid date 'next tuesday'" + use_iso},
  };
  for (const Case& c : cases) EXPECT_EQ(date_of(c.text), c.expected) << c.text;
}

TEST(LeaseImportDates, MonthNames) {
  struct Case {
    const char* word;
    std::optional<unsigned> month;
  };
  // Longer words match on their first three letters, so "Juni" is June and "januar" January; "De"
  // is one letter short.
  const Case cases[] = {{"Jan", 1u},       {"february", 2u}, {"MAR", 3u},      {"Sept", 9u},  {"September", 9u},
                        {"sep.", 9u},      {"Dec", 12u},     {"De", std::nullopt}, {"x", std::nullopt},
                        {"", std::nullopt}, {"Juni", 6u},    {"januar", 1u}};
  for (const Case& c : cases) EXPECT_EQ(month_from_name(c.word), c.month) << c.word;
}

TEST(LeaseImportDates, DateOrder) {
  struct Case {
    const char *start, *import, *end;
    std::string expected;
  };
  // An empty expected text means the order is accepted. The import may fall on the first or the
  // last day, and a lease of one day passes. The last row breaks both rules, since 2030-06-01 also
  // lies after the end, and pins which one is reported.
  const Case cases[] = {
      {"2024-01-01", "2024-01-01", "2029-12-31", ""},
      {"2024-01-01", "2029-12-31", "2029-12-31", ""},
      {"2024-01-01", "2024-01-01", "2024-01-01", ""},
      {"2024-01-01", "2030-01-01", "2029-12-31", "Row 3: Import date falls outside lease term"},
      {"2024-01-01", "2023-12-31", "2029-12-31", "Row 3: Import date falls outside lease term"},
      {"2024-01-01", "2030-06-01", "2023-12-31", "Row 3: start_date must be on or before end_date"},
  };
  for (const Case& c : cases) {
    auto order = check_import_date_order(3, c.start, c.import, c.end);
    EXPECT_EQ(order ? std::string() : order.error(), c.expected) << c.start << " " << c.import << " " << c.end;
  }
}

TEST(LeaseImportAmounts, CurrencyMarksAndSeparators) {
  struct Case {
    const char* text;
    std::string expected;
  };
  // The euro and pound marks stand in separate literals because a hex escape would swallow the
  // digits that follow it. Amounts are compared as texts, so "1250000.00" also shows that the two
  // decimals survive. "ZAR 10" starts with no mark the reader drops, so nothing is taken off.
  const Case cases[] = {
      {"R 1,250,000.00", "1250000.00"},
      {"\xE2\x82\xAC" "500", "500"},
      {"\xC2\xA3" "12.5", "12.5"},
      {"$ 7", "7"},
      {"rR$ 3", "3"},
      {"1,5", "15"},
      {"-5", "-5"},
      {"  450000 ", "450000"},
      {"1 250 000", "Row 2: Invalid liability_at_import"},
      {"R", "Row 2: Missing liability_at_import"},
      {"R ,", "Row 2: Missing liability_at_import"},
      {"12R", "Row 2: Invalid liability_at_import"},
      {"1e5", "Row 2: Invalid liability_at_import"},
      {"ZAR 10", "Row 2: Invalid liability_at_import"},
  };
  for (const Case& c : cases) {
    auto amount = parse_import_amount(2, "liability_at_import", c.text);
    EXPECT_EQ(amount ? amount->to_text() : amount.error(), c.expected) << c.text;
  }
}

TEST(LeaseImportRates, PercentSignsAndCommas) {
  struct Case {
    const char* text;
    std::optional<double> rate;
    std::string error;
  };
  // Both 1e400, too large for a double, and 1e300, which fits one but not the exact decimal, give
  // the same message. "10,5" is 105 because commas are dropped.
  const Case cases[] = {
      {"10.5%", 10.5, ""},
      {"10.5", 10.5, ""},
      {" 10.5 ", 10.5, ""},
      {"10,5", 105, ""},
      {"0", 0, ""},
      {"+8", 8, ""},
      {"1.25e1", 12.5, ""},
      {"8.5 %", std::nullopt, "Row 7: Invalid interest rate"},
      {"-1", std::nullopt, "Row 7: Invalid interest rate"},
      {"%", std::nullopt, "Row 7: Missing interest_rate"},
      {"inf", std::nullopt, "Row 7: Invalid interest rate"},
      {"nan", std::nullopt, "Row 7: Invalid interest rate"},
      {"1e400", std::nullopt, "Row 7: Invalid interest rate"},
      {"1e300", std::nullopt, "Row 7: Invalid interest rate"},
      {"ten", std::nullopt, "Row 7: Invalid interest rate"},
      {"++1", std::nullopt, "Row 7: Invalid interest rate"},
  };
  for (const Case& c : cases) {
    auto rate = parse_import_rate(7, c.text);
    if (c.rate) {
      // ASSERT stops the test here, so the value is not read from a refusal; the branch below does
      // the same before it asks for the error.
      ASSERT_TRUE(rate) << c.text << ": " << rate.error();
      EXPECT_EQ(*rate, *c.rate) << c.text;
    } else {
      ASSERT_FALSE(rate) << c.text;
      EXPECT_EQ(rate.error(), c.error) << c.text;
    }
  }
}

TEST(LeaseImportTexts, RequiredTextIsTrimmed) {
  // One heading holds only white space and "end_date" is absent; both must read as missing.
  const ImportRow row = {{"provider", "  Lessor  "}, {"lease_number", "   "}};
  EXPECT_EQ(*required_import_text(row, 5, "provider"), "Lessor");
  EXPECT_EQ(required_import_text(row, 5, "lease_number").error(), "Row 5: Missing lease_number");
  EXPECT_EQ(required_import_text(row, 5, "end_date").error(), "Row 5: Missing end_date");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::lease
