/*
 * Converts between RFC 3339 text and a UtcInstant, which holds whole seconds since 1970-01-01 UTC
 * and a separate nanosecond part. Parsing moves one cursor from left to right, checks the ranges,
 * turns the civil date into a day number and subtracts the offset. Formatting goes the other way:
 * wall_clock_text shifts the seconds by the offset, splits off the days and converts them back to
 * a date, and the two public formatters append the zone.
 */
#include "ledvik/core/records/instant.hpp"

#include <cstdio>

namespace ledvik::records {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept {
  // Years are counted from March, so a leap day comes last in its year and the day offset of each
  // month stays fixed. January and February belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is shifted by 399 to round down: year -1
  // falls in era -1, not 0.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 2024-03-01, era is 5, yoe 24 and doy 0, so doe is 8766 and the result 730485 + 8766 -
  // 719468 = 19783.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Leap days are taken out before dividing. Day 1460 is the leap day that ends year 3: (1460 - 1)
  // / 365 gives 3, where 1460 / 365 would give 4.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
}

bool is_leap(std::int64_t y) noexcept { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(std::int64_t y, unsigned m) noexcept {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be within 1 to 12, as it indexes the table unchecked.
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// Reads exactly `n` digits at `pos`.
bool digits(std::string_view t, std::size_t& pos, std::size_t n, unsigned& out) noexcept {
  if (pos + n > t.size()) return false;
  out = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = t[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  // The cursor moves only once all digits are read; after a failure `out` may hold a partial
  // number.
  pos += n;
  return true;
}

bool expect(std::string_view t, std::size_t& pos, char c) noexcept {
  if (pos >= t.size() || t[pos] != c) return false;
  ++pos;
  return true;
}

char lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<UtcInstant> parse_rfc3339(std::string_view t) noexcept {
  std::size_t pos = 0;
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!digits(t, pos, 4, year) || !expect(t, pos, '-') || !digits(t, pos, 2, month) ||
      !expect(t, pos, '-') || !digits(t, pos, 2, day)) {
    return std::nullopt;
  }
  if (pos >= t.size() || (t[pos] != 'T' && t[pos] != 't' && t[pos] != ' ')) return std::nullopt;
  ++pos;
  if (!digits(t, pos, 2, hour) || !expect(t, pos, ':') || !digits(t, pos, 2, minute) ||
      !expect(t, pos, ':') || !digits(t, pos, 2, second)) {
    return std::nullopt;
  }
  // The month test has to come before days_in_month, which relies on it. A leap second written as
  // :60 is refused.
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::uint32_t nanos = 0;
  if (pos < t.size() && t[pos] == '.') {
    ++pos;
    std::size_t count = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9') {
      // Digits past the ninth are read but dropped, so the fraction is truncated, not rounded.
      if (count < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(t[pos] - '0');
      ++count;
      ++pos;
    }
    if (count == 0) return std::nullopt;
    // Scales a short fraction to nanoseconds: ".5" reads as 5 and becomes 500000000.
    for (std::size_t k = count; k < 9; ++k) nanos *= 10;
  }
  std::int64_t offset_seconds = 0;
  // A time without a zone is refused rather than taken as UTC.
  if (pos >= t.size()) return std::nullopt;
  if (t[pos] == 'Z' || t[pos] == 'z') {
    ++pos;
  } else if (t[pos] == '+' || t[pos] == '-') {
    const bool behind = t[pos] == '-';
    ++pos;
    unsigned oh = 0, om = 0;
    if (!digits(t, pos, 2, oh) || !expect(t, pos, ':') || !digits(t, pos, 2, om) || oh > 23 ||
        om > 59) {
      return std::nullopt;
    }
    offset_seconds = static_cast<std::int64_t>(oh) * 3600 + om * 60;
    if (behind) offset_seconds = -offset_seconds;
  } else if (t.size() - pos >= 3 && lower(t[pos]) == 'u' && lower(t[pos + 1]) == 't' &&
             lower(t[pos + 2]) == 'c') {
    pos += 3;
  } else {
    return std::nullopt;
  }
  for (; pos < t.size(); ++pos) {
    const char c = t[pos];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return std::nullopt;
  }
  const std::int64_t local = days_from_civil(year, month, day) * 86400 +
                             static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second;
  // A clock ahead of UTC shows a later time, so its offset is subtracted: 00:30 at +02:00 is 22:30
  // UTC the day before.
  return UtcInstant{local - offset_seconds, nanos};
}

namespace {

// The date, time and fraction of `instant` as a clock `offset_seconds` ahead
// of UTC shows it, without the offset.
std::string wall_clock_text(const UtcInstant& instant, std::int64_t offset_seconds) {
  const std::int64_t seconds = instant.seconds + offset_seconds;
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Before 1970 the remainder can be negative. Second -1 gives day 0 and rest -1, corrected to day
  // -1 and 86399, which is 1969-12-31T23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  std::int64_t y = 0;
  unsigned m = 0, d = 0;
  civil_from_days(days, y, m, d);
  char buffer[64];
  int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02u",
                        static_cast<long long>(y), m, d, static_cast<unsigned>(rest / 3600),
                        static_cast<unsigned>(rest / 60 % 60), static_cast<unsigned>(rest % 60));
  std::string out(buffer, static_cast<std::size_t>(n));
  const std::uint32_t ns = instant.nanoseconds;
  if (ns != 0) {
    // Uses the shortest of 3, 6 or 9 digits that loses nothing: 500000000 gives ".500", 1500 gives
    // ".000001500".
    if (ns % 1'000'000 == 0) {
      n = std::snprintf(buffer, sizeof buffer, ".%03u", ns / 1'000'000);
    } else if (ns % 1000 == 0) {
      n = std::snprintf(buffer, sizeof buffer, ".%06u", ns / 1000);
    } else {
      n = std::snprintf(buffer, sizeof buffer, ".%09u", ns);
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

std::string format_rfc3339(const UtcInstant& instant) {
  std::string out = wall_clock_text(instant, 0);
  out += 'Z';
  return out;
}

std::string format_rfc3339_with_offset(const UtcInstant& instant, int offset_minutes) {
  std::string out = wall_clock_text(instant, std::int64_t{offset_minutes} * 60);
  const unsigned magnitude =
      static_cast<unsigned>(offset_minutes < 0 ? -offset_minutes : offset_minutes);
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%c%02u:%02u", offset_minutes < 0 ? '-' : '+',
                              magnitude / 60 % 100, magnitude % 60);
  out.append(buffer, static_cast<std::size_t>(n));
  return out;
}

}  // namespace ledvik::records
