/*
 * Pins down the behaviour of dates: which days exist, how they are written and read, how months,
 * days and years are added, and how they map to spreadsheet serials. Most tests run a table of
 * cases through one loop, with SCOPED_TRACE naming the failing row. Results that may be absent are
 * turned into text by iso_or_none, so a table can expect "none" beside real days. The tests share
 * no state and can run in any order, but many build their input with ymd and so lean on
 * Date::from_ymd.
 */
#include "ledvik/core/date/date.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ledvik {
namespace {
namespace LEDVIK_UNITY_ID {

// Builds a day that the test takes to be real. A wrong one records a failure and yields a default
// Date, so the test carries on instead of reading an empty optional.
Date ymd(int y, unsigned m, unsigned d) {
  auto date = Date::from_ymd(y, m, d);
  if (!date) ADD_FAILURE() << "not a date: " << y << "-" << m << "-" << d;
  return date.value_or(Date());
}

// Lets one string comparison check both whether there is a date and which day it is, and shows the
// day in the failure message.
std::string iso_or_none(const std::optional<Date>& date) { return date ? date->to_iso() : "none"; }

// Covers the leap rules by 4, 100 and 400: 1900 has no 29 February and 2000 has one. Year 0 and
// negative years are valid, and -4 counts as a leap year. The last row steps one year past the
// upper limit.
TEST(DateValidity, OnlyRealCalendarDays) {
  struct Case {
    int year;
    unsigned month;
    unsigned day;
    bool valid;
  };
  const Case cases[] = {
      {2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
      {2023, 4, 31, false}, {2023, 4, 30, true},  {2023, 12, 31, true}, {2023, 0, 1, false},
      {2023, 13, 1, false}, {2023, 1, 0, false},  {2023, 1, 32, false}, {0, 1, 1, true},
      {-4, 2, 29, true},    {Date::kMaxYear + 1, 1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(Date::from_ymd(c.year, c.month, c.day).has_value(), c.valid);
  }
}

// Years 0 to 9999 take four padded digits and no sign. Outside that range a sign is always
// written, so 10000 becomes "+10000" and -1 becomes "-0001".
TEST(DateText, IsoFormWithSignOutsideFourDigitYears) {
  EXPECT_EQ(ymd(2024, 3, 1).to_iso(), "2024-03-01");
  EXPECT_EQ(ymd(0, 1, 1).to_iso(), "0000-01-01");
  EXPECT_EQ(ymd(987, 12, 31).to_iso(), "0987-12-31");
  EXPECT_EQ(ymd(-1, 1, 1).to_iso(), "-0001-01-01");
  EXPECT_EQ(ymd(10000, 1, 1).to_iso(), "+10000-01-01");
}

TEST(DateText, DayMonthYearFormAsTheScreensShowIt) {
  EXPECT_EQ(ymd(2025, 2, 28).to_day_month_year(), "28/02/2025");
  EXPECT_EQ(ymd(2024, 12, 1).to_day_month_year(), "01/12/2024");
  EXPECT_EQ(ymd(987, 3, 9).to_day_month_year(), "09/03/0987");
  EXPECT_EQ(ymd(-1, 1, 2).to_day_month_year(), "02/01/-0001");
  // Each reads back with the suite's day-first form.
  for (const Date& d : {ymd(2025, 2, 28), ymd(2000, 1, 1), ymd(1900, 12, 31)}) {
    // Feeds the written text straight back to the parser, so a change to the order, padding or
    // separator on either side shows up here.
    EXPECT_EQ(parse_date(d.to_day_month_year(), "%d/%m/%Y"), d);
  }
}

// Each row reads one text against one form. The expected value is the ISO text of the day, so a
// swap of day and month cannot pass unseen: "3/4/2024" with the day first must give 2024-04-03.
TEST(DateParse, WholeTextAgainstOneForm) {
  struct Case {
    const char* text;
    const char* form;
    const char* iso;  // "none" when it does not read
  };
  // Some refusals come from where the reading stops. "12024-03-01" gives 1202 to %Y and then meets
  // 4 instead of the hyphen; "31 March 2024" under %b stops after "Mar" and meets c instead of a
  // space. "2024-03-3" does read, because %d takes one or two digits.
  const Case cases[] = {
      // Numeric fields.
      {"2024-03-31", "%Y-%m-%d", "2024-03-31"},
      {"31/03/2024", "%d/%m/%Y", "2024-03-31"},
      {"3/4/2024", "%d/%m/%Y", "2024-04-03"},
      {"03/04/2024", "%d/%m/%Y", "2024-04-03"},
      {"04/13/2024", "%d/%m/%Y", "none"},
      {"13/13/2020", "%d/%m/%Y", "none"},
      {"29/02/2024", "%m/%d/%Y", "none"},
      {"02/29/2024", "%m/%d/%Y", "2024-02-29"},
      {"0000-01-01", "%Y-%m-%d", "0000-01-01"},
      // Invalid days are never moved to a neighbour.
      {"29 February 2023", "%d %B %Y", "none"},
      {"2024-02-30", "%Y-%m-%d", "none"},
      {"2024-00-10", "%Y-%m-%d", "none"},
      {"2024-04-00", "%Y-%m-%d", "none"},
      // The whole text, exactly.
      {"2024-03-31 ", "%Y-%m-%d", "none"},
      {" 2024-03-31", "%Y-%m-%d", "none"},
      {"2024-03-31x", "%Y-%m-%d", "none"},
      {"2024-03-3", "%Y-%m-%d", "2024-03-03"},
      {"2024-003-01", "%Y-%m-%d", "none"},
      {"24-03-01", "%Y-%m-%d", "none"},
      {"12024-03-01", "%Y-%m-%d", "none"},
      {"31  March 2024", "%d %B %Y", "none"},
      {"2024/03/31", "%Y-%m-%d", "none"},
      {"", "%Y-%m-%d", "none"},
      // English month names, any letter case, full or three letters per field.
      {"31 March 2024", "%d %B %Y", "2024-03-31"},
      {"31 MARCH 2024", "%d %B %Y", "2024-03-31"},
      {"1 march 2024", "%d %B %Y", "2024-03-01"},
      {"31 Mar 2024", "%d %b %Y", "2024-03-31"},
      {"31 mAR 2024", "%d %h %Y", "2024-03-31"},
      {"31 Mar 2024", "%d %B %Y", "none"},
      {"31 March 2024", "%d %b %Y", "none"},
      {"Mar 31 2024", "%b %d %Y", "2024-03-31"},
      {"September 9 2024", "%B %d %Y", "2024-09-09"},
      {"31 Sept 2024", "%d %b %Y", "none"},
      {"9 May 2024", "%d %B %Y", "2024-05-09"},
      {"9 May 2024", "%d %b %Y", "2024-05-09"},
      {"9 Maart 2024", "%d %B %Y", "none"},
      {" 5 Dec 2024", "%e %b %Y", "2024-12-05"},
      {"15 Dec 2024", "%e %b %Y", "2024-12-15"},
      // Two-digit years: 69-99 are 19xx, 00-68 are 20xx.
      {"24/03/31", "%y/%m/%d", "2024-03-31"},
      {"01/03/23", "%d/%m/%y", "2023-03-01"},
      {"68/12/31", "%y/%m/%d", "2068-12-31"},
      {"69/01/01", "%y/%m/%d", "1969-01-01"},
      {"99/01/01", "%y/%m/%d", "1999-01-01"},
      {"01/03/2023", "%d/%m/%y", "none"},
      {"2023/03/01", "%y/%m/%d", "none"},
      // Literal percent.
      {"2024%03%01", "%Y%%%m%%%d", "2024-03-01"},
      // Forms that cannot name a day read nothing.
      {"2024-03", "%Y-%m", "none"},
      {"03-31", "%m-%d", "none"},
      {"2024-03-31", "%Y-%m-%Q", "none"},
      {"2024-03-31", "%Y-%m-%d%", "none"},
      {"2024-03-31 10", "%Y-%m-%d %H", "none"},
      {"2024-03-31-2025", "%Y-%m-%d-%Y", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "' as '" + c.form + "'");
    EXPECT_EQ(iso_or_none(parse_date(c.text, c.form)), c.iso);
  }
}

// parse_iso wants both month and day with two digits, where parse_date with the same form takes
// one. The second half checks the clock fields and their limits.
TEST(DateParse, IsoIsStrictAndDateTimeReadsTheClock) {
  EXPECT_EQ(iso_or_none(parse_iso("2024-02-29")), "2024-02-29");
  EXPECT_EQ(iso_or_none(parse_iso("2024-3-1")), "none");
  EXPECT_EQ(iso_or_none(parse_iso("2024-03-1")), "none");
  EXPECT_EQ(iso_or_none(parse_iso("2023-02-29")), "none");

  const auto stamp = parse_date_time("03/07/2019 14:05", "%d/%m/%Y %H:%M");
  ASSERT_TRUE(stamp.has_value());
  // The form has no %S, so the seconds must come out as zero. The extra parentheses keep the
  // commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*stamp, (DateTime{ymd(2019, 7, 3), 14, 5, 0}));
  struct Case {
    const char* text;
    bool reads;
  };
  // 24:00 and 14:60 break the limits of 23 and 59, and 31 February fails as a day although its
  // clock is valid. "14:05:00" leaves ":00" unread, and the text without a clock ends before the
  // form does.
  const Case cases[] = {{"3/7/2019 4:05", true},    {"03/07/2019 23:59", true},
                        {"03/07/2019 24:00", false}, {"03/07/2019 14:60", false},
                        {"31/02/2019 14:05", false}, {"03/07/2019 14:05:00", false},
                        {"03/07/2019", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_date_time(c.text, "%d/%m/%Y %H:%M").has_value(), c.reads);
  }
}

// Adding months keeps the day number where the target month has it and otherwise takes that
// month's last day. 31 January 2024 plus 13 months lands in February 2025 and becomes the 28th.
TEST(DateArithmetic, MonthsClampToTheMonthEnd) {
  struct Case {
    Date from;
    std::int64_t months;
    const char* iso;
  };
  // Negative counts must cross year ends correctly too: 31 March 2024 less 25 months is February
  // 2022, hence the 28th. The last row goes back within year 0, whose February has 29 days.
  const Case cases[] = {
      {ymd(2024, 1, 31), 1, "2024-02-29"},   {ymd(2023, 1, 31), 1, "2023-02-28"},
      {ymd(2024, 2, 29), -12, "2023-02-28"}, {ymd(2024, 2, 29), 12, "2025-02-28"},
      {ymd(2024, 2, 29), 48, "2028-02-29"},  {ymd(2024, 3, 31), -1, "2024-02-29"},
      {ymd(2024, 5, 31), 1, "2024-06-30"},   {ymd(2023, 12, 15), 1, "2024-01-15"},
      {ymd(2024, 1, 15), -1, "2023-12-15"},  {ymd(2024, 1, 31), 13, "2025-02-28"},
      {ymd(2024, 3, 31), -25, "2022-02-28"}, {ymd(2024, 3, 31), 0, "2024-03-31"},
      {ymd(1, 1, 1), -12, "0000-01-01"},     {ymd(0, 3, 31), -1, "0000-02-29"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from.to_iso() + " + " + std::to_string(c.months));
    EXPECT_EQ(iso_or_none(c.from.add_months(c.months)), c.iso);
  }
  EXPECT_EQ(iso_or_none(ymd(2024, 2, 29).add_years(-1)), "2023-02-28");
  // One month past either end of the year range gives no date. The INT64_MAX case checks that a
  // huge count is refused as well, rather than wrapping to some valid month.
  EXPECT_EQ(iso_or_none(ymd(Date::kMaxYear, 12, 1).add_months(1)), "none");
  EXPECT_EQ(iso_or_none(ymd(Date::kMinYear, 1, 1).add_months(-1)), "none");
  EXPECT_EQ(iso_or_none(ymd(2024, 1, 1).add_months(INT64_MAX)), "none");
  // The day after a date, twelve months back: the start of its twelve months.
  EXPECT_EQ(iso_or_none(ymd(2024, 2, 29).add_days(1)->add_months(-12)), "2023-03-01");
  // Going to the next day first matters: 31 December 2023 becomes 1 January 2024, and twelve
  // months back is 1 January 2023, the first day of that year.
  EXPECT_EQ(iso_or_none(ymd(2023, 12, 31).add_days(1)->add_months(-12)), "2023-01-01");
}

// Fixed points on both sides of the epoch, so that division of negative day counts is tested as
// well as positive ones.
TEST(DateArithmetic, DayCountsAndWeekdays) {
  struct Case {
    Date date;
    std::int64_t epoch_days;
    Weekday weekday;
  };
  const Case cases[] = {
      {ymd(1970, 1, 1), 0, Weekday::Thursday},      {ymd(1969, 12, 31), -1, Weekday::Wednesday},
      {ymd(2000, 1, 1), 10957, Weekday::Saturday},  {ymd(2024, 2, 29), 19782, Weekday::Thursday},
      {ymd(1900, 1, 1), -25567, Weekday::Monday},   {ymd(1600, 3, 1), -135080, Weekday::Wednesday},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.to_iso());
    EXPECT_EQ(c.date.days_since_epoch(), c.epoch_days);
    EXPECT_EQ(c.date.day_of_week(), c.weekday);
    // The reverse conversion is checked on the same row, so an error that cancels out in a round
    // trip still fails against the fixed count.
    EXPECT_EQ(Date::from_days_since_epoch(c.epoch_days), c.date);
  }
  // The result is signed, second day minus first. From 1 March 2023 to 29 February 2024 is 365
  // days, and swapping the two gives -365.
  EXPECT_EQ(days_between(ymd(2023, 3, 1), ymd(2024, 2, 29)), 365);
  EXPECT_EQ(days_between(ymd(2024, 2, 29), ymd(2023, 3, 1)), -365);
  EXPECT_EQ(iso_or_none(ymd(2023, 12, 31).add_days(1)), "2024-01-01");
  EXPECT_EQ(iso_or_none(ymd(2024, 3, 1).add_days(-1)), "2024-02-29");

  // Every day across four centuries either side of the epoch follows the last.
  Date previous = *Date::from_days_since_epoch(-150000);
  // The range is about 410 years each way, which takes in the leap centuries 1600 and 2000 as well
  // as ordinary ones such as 1900. Assertions that stop the test are used because each step
  // dereferences the date and builds on the previous one.
  for (std::int64_t day = -149999; day <= 150000; ++day) {
    const auto date = Date::from_days_since_epoch(day);
    ASSERT_TRUE(date.has_value());
    ASSERT_EQ(date->days_since_epoch(), day);
    ASSERT_LT(previous, *date);
    const bool next_in_month = date->day() == previous.day() + 1 && date->month() == previous.month();
    // A new month may start only after the full length of the old one as days_in_month gives it,
    // which ties that function to the conversion.
    const bool next_month = date->day() == 1 && previous.day() == days_in_month(previous.year(), previous.month());
    ASSERT_TRUE(next_in_month || next_month) << date->to_iso();
    previous = *date;
  }
  // Counts far outside the supported years must give no date, including the extreme values where a
  // careless addition would overflow.
  EXPECT_FALSE(Date::from_days_since_epoch(INT64_MAX));
  EXPECT_FALSE(ymd(2024, 1, 1).add_days(INT64_MIN));
}

// One table for the prior year end and the year's first day; the pages'
// calendar test holds the same cases.
TEST(DateFinancialYear, PriorYearEndAndFirstDay) {
  struct Case {
    const char* year_end;
    const char* prior;
    const char* first;
  };
  // A year end on the last day of its month maps to the last day of that month a year earlier, so
  // 28 February 2025 gives 29 February 2024. 28 February 2024 is not a month end and keeps its day
  // number. The first day is in every row the day after the prior year end.
  const Case cases[] = {
      {"2025-02-28", "2024-02-29", "2024-03-01"},  // last day of February before a leap February
      {"2024-02-29", "2023-02-28", "2023-03-01"},
      {"2026-02-28", "2025-02-28", "2025-03-01"},
      {"2001-02-28", "2000-02-29", "2000-03-01"},  // 2000 is a leap year
      {"1901-02-28", "1900-02-28", "1900-03-01"},  // 1900 is not
      {"2024-02-28", "2023-02-28", "2023-03-01"},  // not the month's last day in 2024
      {"2025-02-27", "2024-02-27", "2024-02-28"},
      {"2025-03-31", "2024-03-31", "2024-04-01"},
      {"2025-06-30", "2024-06-30", "2024-07-01"},
      {"2024-12-31", "2023-12-31", "2024-01-01"},
      {"2025-06-15", "2024-06-15", "2024-06-16"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year_end);
    const auto end = parse_iso(c.year_end);
    ASSERT_TRUE(end.has_value());
    EXPECT_EQ(iso_or_none(prior_year_end(*end)), c.prior);
    EXPECT_EQ(iso_or_none(year_first_day(*end)), c.first);
  }
  // The prior year end would fall before the smallest year, so both functions have nothing to
  // return.
  EXPECT_FALSE(prior_year_end(ymd(Date::kMinYear, 12, 31)).has_value());
  EXPECT_FALSE(year_first_day(ymd(Date::kMinYear, 12, 31)).has_value());
}

// In the 1900 system serial 1 is 1 January 1900, in the 1904 system serial 0 is 1 January 1904.
// The two run 1462 days apart, as 45292 and 43830 show for the same day.
TEST(DateSpreadsheet, SerialDaysInBothSystems) {
  struct Case {
    std::int64_t serial;
    bool date1904;
    const char* iso;
  };
  const Case cases[] = {
      {1, false, "1900-01-01"},     {59, false, "1900-02-28"},     {60, false, "1900-02-28"},
      {61, false, "1900-03-01"},    {45292, false, "2024-01-01"},  {0, false, "1899-12-31"},
      {2958465, false, "9999-12-31"}, {0, true, "1904-01-01"},     {43830, true, "2024-01-01"},
      {-1462, true, "1899-12-31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.serial) + (c.date1904 ? " (1904)" : " (1900)"));
    const auto date = from_excel_serial(c.serial, c.date1904);
    EXPECT_EQ(iso_or_none(date), c.iso);
    // Serials 59 and 60 both read as 28 February 1900, so 60 cannot come back from the date and is
    // left out of the round trip.
    if (date && !(c.serial == 60 && !c.date1904)) {
      EXPECT_EQ(to_excel_serial(*date, c.date1904), c.serial);
    }
  }
  // The fictitious 29 February 1900 is never written back.
  EXPECT_EQ(to_excel_serial(ymd(1900, 2, 28), false), 59);
  EXPECT_FALSE(from_excel_serial(INT64_MAX, false));
  // A serial far below INT64_MAX but still well beyond the last supported day must be refused too.
  EXPECT_FALSE(from_excel_serial(std::int64_t{1} << 39, false));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik
