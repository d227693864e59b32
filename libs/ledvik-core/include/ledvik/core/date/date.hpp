#pragma once
// Date: a calendar day of the proleptic Gregorian calendar, with no time of
// day and no time zone. Every Date is valid (there is no 2023-02-29); the
// years run from -999999 to 999999.
//
//   auto year_end = ledvik::parse_date("29 February 2024", "%d %B %Y");
//   year_end->to_iso();                 // "2024-02-29"
//   year_end->add_months(-12)->to_iso() // "2023-02-28" (day clamped)
//   ledvik::prior_year_end(*year_end)     // 2023-02-28: the month's last day
//
// Nothing here depends on the process locale: month names are English,
// digits are ASCII.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ledvik {

// ISO numbering: Monday is 1, Sunday is 7.
enum class Weekday : std::uint8_t {
  Monday = 1,
  Tuesday,
  Wednesday,
  Thursday,
  Friday,
  Saturday,
  Sunday
};

class Date {
 public:
  static constexpr int kMinYear = -999999;
  static constexpr int kMaxYear = 999999;

  // ---- Construction ------------------------------------------------------

  // 1970-01-01, so that records holding a date can be default-constructed.
  constexpr Date() noexcept = default;

  // No value for a day that does not exist (month outside 1..12, day outside
  // the month, year outside the range).
  [[nodiscard]] static std::optional<Date> from_ymd(int year, unsigned month, unsigned day) noexcept;
  // Day 0 is 1970-01-01; no value outside the year range.
  [[nodiscard]] static std::optional<Date> from_days_since_epoch(std::int64_t days) noexcept;

  // ---- Inspection ----------------------------------------------------------

  [[nodiscard]] constexpr int year() const noexcept { return year_; }
  [[nodiscard]] constexpr unsigned month() const noexcept { return month_; }
  [[nodiscard]] constexpr unsigned day() const noexcept { return day_; }
  [[nodiscard]] std::int64_t days_since_epoch() const noexcept;
  [[nodiscard]] Weekday day_of_week() const noexcept;

  friend constexpr bool operator==(const Date&, const Date&) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(const Date&, const Date&) noexcept = default;

  // ---- Arithmetic ----------------------------------------------------------

  // No value when the result leaves the year range.
  [[nodiscard]] std::optional<Date> add_days(std::int64_t days) const noexcept;
  // Calendar months forward (or back, when negative) with the day clamped to
  // the last day of the target month: 2024-01-31 + 1 = 2024-02-29,
  // 2023-01-31 + 1 = 2023-02-28, 2024-02-29 - 12 = 2023-02-28.
  [[nodiscard]] std::optional<Date> add_months(std::int64_t months) const noexcept;
  // add_months(12 * years).
  [[nodiscard]] std::optional<Date> add_years(std::int64_t years) const noexcept;

  // ---- Printing ------------------------------------------------------------

  // "YYYY-MM-DD": four-digit year, two-digit month and day; a year outside
  // 0 to 9999 is written with its sign ("-0001-01-01", "+10000-01-01").
  [[nodiscard]] std::string to_iso() const;
  // "DD/MM/YYYY", the form the suite shows dates in and its date fields take
  // (a year outside 0 to 9999 written as to_iso writes it).
  [[nodiscard]] std::string to_day_month_year() const;

 private:
  constexpr Date(int year, unsigned month, unsigned day) noexcept
      : year_(year), month_(static_cast<std::uint8_t>(month)), day_(static_cast<std::uint8_t>(day)) {}

  std::int32_t year_ = 1970;
  std::uint8_t month_ = 1;
  std::uint8_t day_ = 1;
};

[[nodiscard]] bool is_leap_year(int year) noexcept;
// 28 to 31; 0 for a month outside 1..12.
[[nodiscard]] unsigned days_in_month(int year, unsigned month) noexcept;
// to - from in days (negative when `to` is earlier).
[[nodiscard]] std::int64_t days_between(const Date& from, const Date& to) noexcept;

// ---- Financial years ---------------------------------------------------------

// The year end one year before `year_end`: the same day of the same month a
// year earlier, except that a year end on the last day of its month has the
// last day of that month a year earlier (2025-02-28 gives 2024-02-29,
// 2024-02-29 gives 2023-02-28, 2025-06-30 gives 2024-06-30). No value when
// the result leaves the year range. Every program takes a prior year end or
// a comparative date from here.
[[nodiscard]] std::optional<Date> prior_year_end(const Date& year_end) noexcept;
// The first day of the financial year ending on `year_end`: the day after
// prior_year_end (2025-02-28 gives 2024-03-01, 2024-12-31 gives 2024-01-01).
[[nodiscard]] std::optional<Date> year_first_day(const Date& year_end) noexcept;

// ---- Parsing ---------------------------------------------------------------

// Reads the WHOLE text against one strftime-style form; no value when any
// character is left over, a field does not read, or the fields do not name a
// real day. The form's fields:
//
//   %Y  exactly four ASCII digits (0000 to 9999)
//   %y  one or two ASCII digits; 69-99 are 1969-1999, 00-68 are 2000-2068
//   %m  month, one or two ASCII digits (1 to 12, "03" and "3" alike)
//   %d  day of month, one or two ASCII digits
//   %e  as %d, and a single leading space is allowed (" 5")
//   %B  full English month name, any letter case ("March", "MARCH")
//   %b  three-letter English month name, any letter case ("Mar"); %h alike
//   %%  a literal "%"
//
// Any other character of the form (space, "/", "-", ",") must stand in the
// text exactly once; spaces are not elastic. Digits are read greedily up to
// the field's width. The form must hold one year, one month and one day
// field; a form without them, or with an unknown field, reads nothing.
[[nodiscard]] std::optional<Date> parse_date(std::string_view text, std::string_view form) noexcept;

// parse_date(text, "%Y-%m-%d"): exactly "YYYY-MM-DD" with two-digit month
// and day ("2024-3-1" is refused here).
[[nodiscard]] std::optional<Date> parse_iso(std::string_view text) noexcept;

// A calendar day with a time of day (no zone, no fraction of a second).
struct DateTime {
  Date date;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
  friend constexpr bool operator==(const DateTime&, const DateTime&) noexcept = default;
};

// As parse_date, with three more fields, each one or two ASCII digits:
// %H hour 0-23, %M minute 0-59, %S second 0-59. Missing time fields are 0.
// Example form: "%d/%m/%Y %H:%M" for "03/07/2019 14:05".
[[nodiscard]] std::optional<DateTime> parse_date_time(std::string_view text,
                                                      std::string_view form) noexcept;

// ---- Spreadsheet day numbers ----------------------------------------------

// The calendar day of a whole spreadsheet day number. In the 1904 system
// day 0 is 1904-01-01. In the 1900 system day 1 is 1900-01-01 and day 60 is
// the non-existent 29 February 1900, which gives 1900-02-28 (as do days 59
// and 60), so that day 61 is 1900-03-01; days below 1 count back from
// 1899-12-31 (day 0). No value outside the year range.
[[nodiscard]] std::optional<Date> from_excel_serial(std::int64_t serial, bool date1904) noexcept;
// The day number of a date; for 1900-03-01 onwards the inverse of
// from_excel_serial, and 1900-02-28 gives 59 (never the fictitious 60).
[[nodiscard]] std::int64_t to_excel_serial(const Date& date, bool date1904) noexcept;

}  // namespace ledvik
