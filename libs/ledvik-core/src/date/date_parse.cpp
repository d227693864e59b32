// Whole-text reading of dates against strftime-style forms.

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/date/month_names.hpp"

namespace ledvik {
namespace {

// Folds ASCII A to Z only and ignores the locale, so any other byte passes through unchanged.
constexpr char lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the text is folded, so word must already be in lower case. The caller must keep pos at or
// below text.size(), since the unsigned subtraction would wrap otherwise; read_fields does so by
// checking the size before each step forward.
bool starts_with_word(std::string_view text, std::size_t pos, std::string_view word) noexcept {
  if (text.size() - pos < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(text[pos + i]) != word[i]) return false;
  }
  return true;
}

// An empty slot means the form did not ask for that field. read_fields insists on year, month and
// day, while the clock slots may stay empty and become zero in parse_date_time.
struct Fields {
  std::optional<int> year;
  std::optional<unsigned> month;
  std::optional<unsigned> day;
  std::optional<unsigned> hour;
  std::optional<unsigned> minute;
  std::optional<unsigned> second;
};

// Reads min_digits..max_digits ASCII digits greedily.
std::optional<unsigned> read_number(std::string_view text, std::size_t& pos, std::size_t min_digits,
                                    std::size_t max_digits) noexcept {
  unsigned value = 0;
  std::size_t count = 0;
  while (count < max_digits && pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[pos] - '0');
    ++pos;
    ++count;
  }
  // pos has already moved past the digits that were read, so a caller must give up on failure and
  // not try again from pos.
  if (count < min_digits) return std::nullopt;
  return value;
}

// A field may be given once only.
template <class T>
bool assign(std::optional<T>& slot, T value) noexcept {
  if (slot.has_value()) return false;
  slot = value;
  return true;
}

// Walks the form once and moves pos through the text beside it. A literal character must match
// exactly, case and spaces included. Month and day are taken as bare numbers here, so 13 or 32
// gets through and is left to Date::from_ymd.
std::optional<Fields> read_fields(std::string_view text, std::string_view form) noexcept {
  Fields fields;
  std::size_t pos = 0;
  for (std::size_t f = 0; f < form.size(); ++f) {
    const char c = form[f];
    if (c != '%') {
      if (pos >= text.size() || text[pos] != c) return std::nullopt;
      ++pos;
      continue;
    }
    if (++f >= form.size()) return std::nullopt;
    const char field = form[f];
    switch (field) {
      case '%':
        if (pos >= text.size() || text[pos] != '%') return std::nullopt;
        ++pos;
        break;
      case 'Y': {
        const auto v = read_number(text, pos, 4, 4);
        if (!v || !assign(fields.year, static_cast<int>(*v))) return std::nullopt;
        break;
      }
      case 'y': {
        const auto v = read_number(text, pos, 1, 2);
        if (!v) return std::nullopt;
        // The pivot lies between 68 and 69: "68" gives 2068 and "69" gives 1969.
        const int year = static_cast<int>(*v) + (*v >= 69 ? 1900 : 2000);
        if (!assign(fields.year, year)) return std::nullopt;
        break;
      }
      case 'm': {
        const auto v = read_number(text, pos, 1, 2);
        if (!v || !assign(fields.month, *v)) return std::nullopt;
        break;
      }
      case 'e':
        // Skips one padding space at most, then reads the day as %d does, so " 5" and "15" both
        // fit %e.
        if (pos < text.size() && text[pos] == ' ') ++pos;
        [[fallthrough]];
      case 'd': {
        const auto v = read_number(text, pos, 1, 2);
        if (!v || !assign(fields.day, *v)) return std::nullopt;
        break;
      }
      case 'B': {
        std::optional<unsigned> found;
        for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
          if (starts_with_word(text, pos, kMonthNames[i])) {
            found = static_cast<unsigned>(i + 1);
            pos += kMonthNames[i].size();
            break;
          }
        }
        if (!found || !assign(fields.month, *found)) return std::nullopt;
        break;
      }
      case 'b':
      case 'h': {
        std::optional<unsigned> found;
        for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
          // Exactly three letters are consumed. For "31 Sept 2024" the t is left over and fails
          // against the space that the form "%d %b %Y" wants next.
          if (starts_with_word(text, pos, kMonthNames[i].substr(0, 3))) {
            found = static_cast<unsigned>(i + 1);
            pos += 3;
            break;
          }
        }
        if (!found || !assign(fields.month, *found)) return std::nullopt;
        break;
      }
      case 'H': {
        const auto v = read_number(text, pos, 1, 2);
        if (!v || *v > 23 || !assign(fields.hour, *v)) return std::nullopt;
        break;
      }
      case 'M': {
        const auto v = read_number(text, pos, 1, 2);
        if (!v || *v > 59 || !assign(fields.minute, *v)) return std::nullopt;
        break;
      }
      case 'S': {
        const auto v = read_number(text, pos, 1, 2);
        if (!v || *v > 59 || !assign(fields.second, *v)) return std::nullopt;
        break;
      }
      default:
        return std::nullopt;
    }
  }
  // Text left over once the form is used up is a failure, so a trailing space or letter is
  // refused.
  if (pos != text.size()) return std::nullopt;
  if (!fields.year || !fields.month || !fields.day) return std::nullopt;
  return fields;
}

// Steps over the form in pairs after each percent sign, so that in "%%H" the H counts as a literal
// and not as the hour.
bool has_time_field(std::string_view form) noexcept {
  for (std::size_t f = 0; f + 1 < form.size(); ++f) {
    if (form[f] != '%') continue;
    const char field = form[f + 1];
    if (field == 'H' || field == 'M' || field == 'S') return true;
    ++f;  // skip the field letter (also "%%")
  }
  return false;
}

}  // namespace

// A form with a clock field is refused before reading, because a Date has no place for the time
// and it would be dropped without notice.
std::optional<Date> parse_date(std::string_view text, std::string_view form) noexcept {
  if (has_time_field(form)) return std::nullopt;
  const auto fields = read_fields(text, form);
  if (!fields) return std::nullopt;
  return Date::from_ymd(*fields->year, *fields->month, *fields->day);
}

std::optional<Date> parse_iso(std::string_view text) noexcept {
  // %m and %d also accept one digit. With four year digits and two hyphens fixed, a length of 10
  // forces two digits for both, so "2024-3-1" fails.
  if (text.size() != 10) return std::nullopt;
  return parse_date(text, "%Y-%m-%d");
}

// Unlike parse_date this accepts forms with or without clock fields; hour, minute and second
// default to zero when the form leaves them out.
std::optional<DateTime> parse_date_time(std::string_view text, std::string_view form) noexcept {
  const auto fields = read_fields(text, form);
  if (!fields) return std::nullopt;
  const auto date = Date::from_ymd(*fields->year, *fields->month, *fields->day);
  if (!date) return std::nullopt;
  return DateTime{*date, fields->hour.value_or(0), fields->minute.value_or(0),
                  fields->second.value_or(0)};
}

}  // namespace ledvik
