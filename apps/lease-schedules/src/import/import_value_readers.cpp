/*
 * Turns cell texts of an import row into checked values, or into one message that says what is
 * wrong. The public readers trim the text, hand it to a stricter reading step and put the row
 * number in front of a failure; read_import_date itself knows nothing of rows. Once a text has the
 * shape of a slash, day-first or named-month date it is settled there, so the order of the forms
 * decides the answer. Dates leave as "YYYY-MM-DD" texts, which check_import_date_order parses
 * again, so parse_import_date has to come first.
 */
#include "import/import_value_readers.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"
#include "ledvik/core/date/date.hpp"
#include "ledvik/core/date/month_names.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::lease {

namespace {
namespace LEDVIK_UNITY_ID {

std::string row_prefix(std::size_t n) { return "Row " + std::to_string(n) + ": "; }

// Code points, counting each lead byte once.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++count;
  }
  return count;
}

// A whole number as a program's integer reader takes it: an optional sign
// ("+" only when unsigned), then one or more ASCII digits, within the range.
std::optional<std::int64_t> whole_number(std::string_view text, bool may_be_negative, std::int64_t limit) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (may_be_negative && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (!text::is_all_ascii_digits(text)) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    value = value * 10 + (c - '0');
    // Checking after each digit keeps the product in range: the largest limit used here is
    // 4294967295, and ten times that is far below what 64 bits hold. The limit bounds the size
    // without the sign.
    if (value > limit) return std::nullopt;
  }
  return negative ? -value : value;
}
std::optional<unsigned> unsigned_part(std::string_view text) {
  auto value = whole_number(text, false, std::numeric_limits<std::uint32_t>::max());
  if (!value) return std::nullopt;
  return static_cast<unsigned>(*value);
}
std::optional<std::int64_t> signed_part(std::string_view text) {
  return whole_number(text, true, std::numeric_limits<std::int32_t>::max());
}

std::optional<Date> calendar_date(std::int64_t year, unsigned month, unsigned day) {
  // The year is compared as a 64-bit number first, so the cast to int below cannot change it. An
  // impossible day such as 31 February comes back empty from from_ymd.
  if (year < Date::kMinYear || year > Date::kMaxYear) return std::nullopt;
  return Date::from_ymd(static_cast<int>(year), month, day);
}

std::vector<std::string_view> split_at_any(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  // Runs one step past the last character to close the final part. Empty parts are kept, so
  // "15//2024" gives three parts and "1/2/3/4" four, which lets callers judge the shape by the
  // count.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
      parts.push_back(text.substr(from, i - from));
      from = i + 1;
    }
  }
  return parts;
}

// The words between runs of Unicode white space.
std::vector<std::string_view> white_space_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  std::optional<std::size_t> word_start;
  while (at < text.size()) {
    const auto decoded = text::decode_utf8_at(text, at);
    const bool space = decoded.code_point && text::is_white_space(*decoded.code_point);
    if (space && word_start) {
      words.push_back(text.substr(*word_start, at - *word_start));
      word_start.reset();
    } else if (!space && !word_start) {
      word_start = at;
    }
    at += decoded.length;
  }
  if (word_start) words.push_back(text.substr(*word_start));
  return words;
}

// Day, month name and year words: the date, or nothing.
std::optional<Date> named_month_date(std::string_view day_word, std::string_view month_word,
                                     std::string_view year_word) {
  const auto month = month_from_name(month_word);
  const auto day = unsigned_part(day_word);
  const auto year = signed_part(year_word);
  if (!month || !day || !year) return std::nullopt;
  return calendar_date(*year, *month, *day);
}

bool digit_word(std::string_view word) { return text::is_all_ascii_digits(word); }

// The date message of the first rule that applies to the trimmed text.
Result<Date> read_import_date(std::string_view t) {
  const std::string quoted = "'" + std::string(t) + "'";
  const std::string invalid = "Invalid date " + quoted;

  // Year, month and day joined by hyphens.
  if (auto iso = parse_iso_date_field(t)) return *iso;

  // Year first, with slashes.
  if (const auto parts = split_at_any(t, "/"); parts.size() == 3 && character_count(parts[0]) == 4) {
    // Settled here even when a part is no number: "2024/x/15" must not go on to the day-first
    // form, which would call it unrecognised.
    const auto year = signed_part(parts[0]);
    const auto month = unsigned_part(parts[1]);
    const auto day = unsigned_part(parts[2]);
    if (!year || !month || !day) return fail(invalid);
    if (auto date = calendar_date(*year, *month, *day)) return *date;
    return fail(invalid);
  }

  // Day first, with slashes or hyphens.
  if (t.find_first_of("/-") != std::string_view::npos && !t.empty() && text::is_ascii_digit(t.front())) {
    const std::string unrecognised = "Unrecognised date " + quoted;
    auto parts = split_at_any(t, "/-");
    if (parts.size() != 3) return fail(unrecognised);
    for (std::string_view& part : parts) part = text::trim_white_space(part);
    const auto day = unsigned_part(parts[0]);
    const auto month = unsigned_part(parts[1]);
    auto year = signed_part(parts[2]);
    if (!day || !month || !year) return fail(unrecognised);
    // The number of characters decides, not the value: "49" becomes 2049 and "50" becomes 1950,
    // while "2024" is left as it stands.
    if (character_count(parts[2]) == 2) *year += *year < 50 ? 2000 : 1900;
    // Comes before the calendar check because 03/04/2024 is a real date either way round and would
    // pass unnoticed. 04/04 reads the same both ways, so it is let through. 01/13/2024 is not
    // swapped round; month 13 makes it invalid below.
    if (*day >= 1 && *day <= 12 && *month >= 1 && *month <= 12 && *day != *month) {
      return fail("Ambiguous date " + quoted + " \xE2\x80\x94 could be DD/MM or MM/DD; use YYYY-MM-DD");
    }
    if (auto date = calendar_date(*year, *month, *day)) return *date;
    return fail(invalid);
  }

  // "15 January 2024".
  if (const auto words = white_space_words(t);
      words.size() == 3 && digit_word(words[0]) && digit_word(words[2]) && words[2].size() == 4) {
    if (auto date = named_month_date(words[0], words[1], words[2])) return *date;
    return fail(invalid);
  }

  // "Jan 15, 2024".
  std::string spaced(t);
  // Commas become spaces in a copy, so "Jan 15,2024" splits into three words too. The words are
  // views into this copy, which must therefore outlive them.
  for (char& c : spaced) {
    if (c == ',') c = ' ';
  }
  if (const auto words = white_space_words(spaced);
      words.size() == 3 && digit_word(words[1]) && digit_word(words[2]) && words[2].size() == 4) {
    if (auto date = named_month_date(words[1], words[0], words[2])) return *date;
    return fail(invalid);
  }

  // A serial day number.
  if (digit_word(t) && t.size() <= 5) {
    const auto serial = whole_number(t, false, 99999);
    // Five characters can still be a small number, as in "00123", so the value is checked too. For
    // 45306 the count from 1899-12-30 gives 2024-01-15.
    if (serial && *serial >= 10000) {
      if (auto date = Date::from_ymd(1899, 12, 30)->add_days(*serial)) return *date;
    }
  }

  return fail(invalid + ". Use YYYY-MM-DD or an unambiguous DD/MM/YYYY.");
}

}  // namespace LEDVIK_UNITY_ID
using namespace LEDVIK_UNITY_ID;
}  // namespace

Result<std::string> required_import_text(const ImportRow& row, std::size_t n, std::string_view heading) {
  const auto found = row.find(heading);
  const std::string_view text = found == row.end() ? std::string_view() : text::trim_white_space(found->second);
  if (text.empty()) return fail(row_prefix(n) + "Missing " + std::string(heading));
  return std::string(text);
}

Result<std::string> parse_import_date(std::size_t n, std::string_view heading, std::string_view text) {
  auto date = read_import_date(text::trim_white_space(text));
  if (!date) return fail(row_prefix(n) + date.error() + " (" + std::string(heading) + ")");
  if (!within_lease_date_range(*date)) return fail(row_prefix(n) + lease_date_range_message(heading));
  return date->to_iso();
}

Result<void> check_import_date_order(std::size_t n, std::string_view start, std::string_view import,
                                     std::string_view end) {
  LEDVIK_TRY(Date first, parse_iso_date_field(start));
  LEDVIK_TRY(Date imported, parse_iso_date_field(import));
  LEDVIK_TRY(Date last, parse_iso_date_field(end));
  // Tested first so that a term whose end lies before its start is reported as such; with such a
  // term no import date could pass the next check.
  if (last < first) return fail(row_prefix(n) + "start_date must be on or before end_date");
  if (imported < first || imported > last) return fail(row_prefix(n) + "Import date falls outside lease term");
  return ok();
}

Result<Decimal> parse_import_amount(std::size_t n, std::string_view heading, std::string_view text) {
  std::string kept;
  for (const char c : text::trim_white_space(text)) {
    if (c != ',') kept.push_back(c);
  }
  std::string_view rest = kept;
  // Takes marks one after another, so "rR$ 3" comes down to " 3". A mark after the number, as in
  // "12R", stays and makes the parse fail.
  for (;;) {
    if (rest.starts_with("R") || rest.starts_with("r") || rest.starts_with("$")) {
      rest.remove_prefix(1);
    } else if (rest.starts_with("\xC2\xA3")) {  // £
      rest.remove_prefix(2);
    } else if (rest.starts_with("\xE2\x82\xAC")) {  // €
      rest.remove_prefix(3);
    } else {
      break;
    }
  }
  // The space between mark and number was inside the text at the first trim, so a second one is
  // needed: "R 1,250,000.00" is " 1250000.00" at this point.
  rest = text::trim_white_space(rest);
  if (rest.empty()) return fail(row_prefix(n) + "Missing " + std::string(heading));
  auto amount = Decimal::parse(rest);
  if (!amount) return fail(row_prefix(n) + "Invalid " + std::string(heading));
  return *amount;
}

Result<double> parse_import_rate(std::size_t n, std::string_view text) {
  std::string kept;
  for (const char c : text::trim_white_space(text)) {
    if (c != ',' && c != '%') kept.push_back(c);
  }
  if (kept.empty()) return fail(row_prefix(n) + "Missing interest_rate");
  const std::string invalid = row_prefix(n) + "Invalid interest rate";
  std::string_view number = kept;
  // A leading plus sign is read as a number reader reads it; a second sign is not.
  if (number.size() > 1 && number.front() == '+' && number[1] != '-' && number[1] != '+') number.remove_prefix(1);
  double value = 0;
  const auto read = std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so the end is checked as well: "8.5 %"
  // has become "8.5 " and its last space refuses it.
  if (read.ec != std::errc() || read.ptr != number.data() + number.size()) return fail(invalid);
  // "inf" and "nan" are valid to from_chars, and 1e300 fits a double but not the exact decimal;
  // these tests refuse them.
  if (!std::isfinite(value) || !decimal_from_float(value) || value < 0) return fail(invalid);
  // A text of "-0" reads as minus zero, which is not below zero and so gets this far; it leaves as
  // plain zero.
  return value == 0 ? 0.0 : value;
}

std::optional<unsigned> month_from_name(std::string_view word) {
  const std::string lowered = text::ascii_lower(word);
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    // Three letters tell all twelve months apart, which two would not: "ju" fits June and July. A
    // shorter word such as "De" matches nothing.
    if (lowered.starts_with(kMonthNames[i].substr(0, 3))) return static_cast<unsigned>(i + 1);
  }
  return std::nullopt;
}

}  // namespace ledvik::lease
