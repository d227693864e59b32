/*
 * Converts calendar dates to and from a count of days since 1970-01-01, and builds date
 * arithmetic, weekdays, financial years and spreadsheet serials on that count. Day steps go
 * through the count, while month and year steps work on a month index and shorten the day where
 * the target month is shorter. Operations that could leave the supported years return nothing
 * instead of a clamped date.
 */
#include "ledvik/core/date/date.hpp"

#include <array>

namespace ledvik {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian), by
// counting whole 400-year eras of 146097 days from 0000-03-01.
constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept {
  // January and February count as the end of the previous year, which puts the leap day last and
  // keeps it out of the month formula.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first to round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(y - era * 400);                 // [0, 399]
  // With March as month 0, (153 * m + 2) / 5 gives the days before a month: January is month 10,
  // so 1532 / 5 = 306.
  const unsigned day_of_year = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Inverse of days_from_civil, using the same years that start in March. Day 306 of such a year
// gives month 10 and day 1, hence 1 January, and the year is raised by one.
constexpr Civil civil_from_days(std::int64_t z) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(z - era * 146097);  // [0, 146096]
  // Taking out the leap days first lets a plain division by 365 find the year within the era.
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  const unsigned d = day_of_year - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(year_of_era) + era * 400 + (m <= 2 ? 1 : 0);
  return {y, m, d};
}

constexpr std::int64_t kMinDays = days_from_civil(Date::kMinYear, 1, 1);
constexpr std::int64_t kMaxDays = days_from_civil(Date::kMaxYear, 12, 31);

}  // namespace

bool is_leap_year(int year) noexcept {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Gives 0 for a month outside 1 to 12.
unsigned days_in_month(int year, unsigned month) noexcept {
  static constexpr std::array<unsigned, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && is_leap_year(year)) return 29;
  return kDays[month - 1];
}

std::optional<Date> Date::from_ymd(int year, unsigned month, unsigned day) noexcept {
  if (year < kMinYear || year > kMaxYear) return std::nullopt;
  if (month < 1 || month > 12) return std::nullopt;
  if (day < 1 || day > days_in_month(year, month)) return std::nullopt;
  return Date(year, month, day);
}

std::optional<Date> Date::from_days_since_epoch(std::int64_t days) noexcept {
  // Checked before the conversion, so the year fits the narrowing cast to int below.
  if (days < kMinDays || days > kMaxDays) return std::nullopt;
  const Civil c = civil_from_days(days);
  return Date(static_cast<int>(c.year), c.month, c.day);
}

std::int64_t Date::days_since_epoch() const noexcept { return days_from_civil(year_, month_, day_); }

Weekday Date::day_of_week() const noexcept {
  // 1970-01-01 was a Thursday (ISO 4).
  const std::int64_t days = days_since_epoch();
  // The remainder can be negative before 1970, so 7 is added; the 3 places day 0 on Thursday. Day
  // -1 gives (-1 + 7 + 3) % 7 = 2, a Wednesday.
  const std::int64_t shifted = ((days % 7) + 7 + 3) % 7;  // 0 = Monday
  return static_cast<Weekday>(shifted + 1);
}

std::optional<Date> Date::add_days(std::int64_t days) const noexcept {
  constexpr std::int64_t kSpan = kMaxDays - kMinDays;
  // A step longer than the whole range cannot land inside it, and refusing it here keeps the
  // addition below from overflowing.
  if (days > kSpan || days < -kSpan) return std::nullopt;
  return from_days_since_epoch(days_since_epoch() + days);
}

std::optional<Date> Date::add_months(std::int64_t months) const noexcept {
  constexpr std::int64_t kSpan = (static_cast<std::int64_t>(kMaxYear) - kMinYear + 1) * 12;
  if (months > kSpan || months < -kSpan) return std::nullopt;
  const std::int64_t index = static_cast<std::int64_t>(year_) * 12 + (month_ - 1) + months;
  // Rounds down for negative indexes: index -1 gives year -1 and month 12.
  const std::int64_t year = (index >= 0 ? index : index - 11) / 12;
  const auto month = static_cast<unsigned>(index - year * 12 + 1);
  if (year < kMinYear || year > kMaxYear) return std::nullopt;
  const int y = static_cast<int>(year);
  const unsigned last = days_in_month(y, month);
  // The day is cut to the month's last, so 31 January plus one month is 28 or 29 February, and
  // going back a month does not restore the 31st.
  return Date(y, month, day_ < last ? day_ : last);
}

std::optional<Date> Date::add_years(std::int64_t years) const noexcept {
  constexpr std::int64_t kSpan = static_cast<std::int64_t>(kMaxYear) - kMinYear + 1;
  if (years > kSpan || years < -kSpan) return std::nullopt;
  return add_months(years * 12);
}

// Years are padded to four digits, and those outside 0 to 9999 carry a sign: 44 becomes "0044" and
// 12345 becomes "+12345".
std::string Date::to_iso() const {
  std::string out;
  const bool signed_year = year_ < 0 || year_ > 9999;
  std::int64_t magnitude = year_ < 0 ? -static_cast<std::int64_t>(year_) : year_;
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  while (digits.size() < 4) digits.insert(digits.begin(), '0');
  if (signed_year) out.push_back(year_ < 0 ? '-' : '+');
  out += digits;
  out.push_back('-');
  out.push_back(static_cast<char>('0' + month_ / 10));
  out.push_back(static_cast<char>('0' + month_ % 10));
  out.push_back('-');
  out.push_back(static_cast<char>('0' + day_ / 10));
  out.push_back(static_cast<char>('0' + day_ % 10));
  return out;
}

std::string Date::to_day_month_year() const {
  const std::string iso = to_iso();
  // The iso text ends "-MM-DD"; what comes before is the year.
  const std::size_t n = iso.size();
  // Counted from the end because the year's length varies.
  return iso.substr(n - 2) + "/" + iso.substr(n - 5, 2) + "/" + iso.substr(0, n - 6);
}

std::int64_t days_between(const Date& from, const Date& to) noexcept {
  return to.days_since_epoch() - from.days_since_epoch();
}

// ---- Financial years ---------------------------------------------------------

std::optional<Date> prior_year_end(const Date& year_end) noexcept {
  const int year = year_end.year() - 1;
  if (year < Date::kMinYear) return std::nullopt;
  const unsigned month = year_end.month();
  const unsigned earlier_last = days_in_month(year, month);
  // A month end maps to a month end, so 28 February 2025 goes back to 29 February 2024, not to the
  // 28th.
  const bool month_end = year_end.day() == days_in_month(year_end.year(), month);
  const unsigned day = month_end || year_end.day() > earlier_last ? earlier_last : year_end.day();
  return Date::from_ymd(year, month, day);
}

std::optional<Date> year_first_day(const Date& year_end) noexcept {
  const std::optional<Date> prior = prior_year_end(year_end);
  if (!prior) return std::nullopt;
  return prior->add_days(1);
}

// ---- Spreadsheet day numbers ----------------------------------------------

namespace {
// Serials from 61 on count from this day, since Excel's numbering includes a 29 February 1900 that
// never existed.
constexpr std::int64_t kExcelBase = days_from_civil(1899, 12, 30);
constexpr std::int64_t k1904Offset = 1462;
}  // namespace

std::optional<Date> from_excel_serial(std::int64_t serial, bool date1904) noexcept {
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;  // far beyond any valid date
  if (serial > kLimit || serial < -kLimit) return std::nullopt;
  std::int64_t v = serial + (date1904 ? k1904Offset : 0);
  // Serials before that phantom day need one more: serial 1 becomes 2 and gives 1 January 1900.
  // Serials 59 and 60 both give 28 February 1900.
  if (v < 60) v += 1;
  return Date::from_days_since_epoch(kExcelBase + v);
}

std::int64_t to_excel_serial(const Date& date, bool date1904) noexcept {
  std::int64_t v = date.days_since_epoch() - kExcelBase;
  // Undoes the shift above; 28 February 1900 is 60 days from the base and comes back as 59, so 60
  // is not produced in the 1900 system.
  if (v <= 60) v -= 1;
  return v - (date1904 ? k1904Offset : 0);
}

}  // namespace ledvik
