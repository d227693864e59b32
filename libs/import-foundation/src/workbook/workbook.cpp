/*
 * Holds the workbook model: how cells are gathered, stored and read back as text, numbers, dates
 * and formulas. A SheetBuilder takes cells in any order into blocks, and its finish moves them
 * into one array sorted by row and column, turns numbers with date formats into dates and hands
 * everything to a Sheet. The lookups of Sheet and Cell are binary searches that depend on that
 * order. Numbers stay as their stored text until asked for, and dates are worked out from serial
 * day numbers through milliseconds and a civil calendar. Sheets of one book share its styles and
 * its shared strings.
 */
#include "ledvik/import/workbook/workbook.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "workbook/sheet_builder.hpp"

namespace ledvik::import::workbook {

namespace {

constexpr std::array<std::string_view, 50> kBuiltinFormats = {
    "General", "0", "0.00", "#,##0", "#,##0.00", "", "", "", "", "0%", "0.00%", "0.00E+00", "# ?/?", "# \?\?/\?\?",
    "mm-dd-yy", "d-mmm-yy", "d-mmm", "mmm-yy", "h:mm AM/PM", "h:mm:ss AM/PM", "h:mm", "h:mm:ss", "m/d/yy h:mm",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "#,##0 ;(#,##0)", "#,##0 ;[Red](#,##0)",
    "#,##0.00;(#,##0.00)", "#,##0.00;[Red](#,##0.00)", "", "", "", "", "mm:ss", "[h]:mm:ss", "mmss.0", "##0.0E+0",
    "@"};

// The style is static because Cell::style returns it by reference.
const CellStyle& default_style() {
  static const CellStyle style{0, "General", FormatClass::general, false};
  return style;
}

// Days from 1970-01-01 to a civil date, and back (proleptic Gregorian).
std::int64_t days_from_civil(std::int64_t y, std::uint32_t m, std::uint32_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // is the last day of its year.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so negative years are shifted first to round down; year -1
  // falls in era -1.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<std::uint32_t>(y - era * 400);
  // Adding the unsigned form of -3 wraps round to m - 3, giving March 0 and January 10. The factor
  // 153/5 spreads the month lengths from March on. For 1899-12-30 this gives day 304 of its March
  // year.
  const std::uint32_t doy = (153 * (m + (m > 2 ? static_cast<std::uint32_t>(-3) : 9)) + 2) / 5 + d - 1;
  const std::uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146,097 days, and 719,468 days lie between 0000-03-01 and 1970-01-01.
  // 1899-12-30 comes out as -25569.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civil_from_days(std::int64_t z, std::int64_t& y, std::uint32_t& m, std::uint32_t& d) {
  z += 719468;
  // Rounds down for days before the start of era 0 too, so that doe is always from 0 to 146,096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::uint32_t>(z - era * 146097);
  // The divisions take out the leap days before dividing by 365, which keeps the last day of a
  // leap year from counting as the next year.
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint32_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  // Turns months counted from March back: 0 to 9 become March to December, 10 and 11 January and
  // February, which then belong to the next civil year.
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2 ? 1 : 0;
}

std::string two(std::uint32_t v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

// Pads the digits to four before the sign is put on, so -5 becomes "-0005".
std::string year_text(std::int64_t year) {
  std::string digits = std::to_string(year < 0 ? -year : year);
  while (digits.size() < 4) digits.insert(digits.begin(), '0');
  return year < 0 ? "-" + digits : digits;
}

}  // namespace

// An id outside the table and an id with an empty entry both give an empty text, which
// classify_number_format takes as general.
std::string_view builtin_number_format(std::uint32_t id) {
  if (id < kBuiltinFormats.size()) return kBuiltinFormats[id];
  return {};
}

// Scans the code once, noting which kinds of symbols occur, and decides at the end by precedence.
// Literal text is stepped over first, so that its letters do not count as date codes.
FormatClass classify_number_format(std::string_view code) {
  if (code.empty()) return FormatClass::general;
  // Only the first section (positive numbers) decides.
  bool date = false;
  bool time = false;
  bool elapsed = false;
  bool text = false;
  bool digits = false;
  bool general = false;
  char last_letter = 0;  // to tell minutes from months
  for (std::size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (c == ';') break;
    // Quoted text is skipped whole: the d in "days" is no day code. When the closing quote is
    // lacking, the scan stops and what was found so far decides.
    if (c == '"') {
      std::size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) break;
      i = close;
      continue;
    }
    // A backslash, an underscore and an asterisk each take the next character as their operand, so
    // that character is not a code.
    if (c == '\\' || c == '_' || c == '*') {
      ++i;
      continue;
    }
    if (c == '[') {
      std::size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) break;
      std::string_view inside = code.substr(i + 1, close - i - 1);
      if (!inside.empty()) {
        char first = static_cast<char>(inside[0] | 0x20);
        // Brackets around one repeated letter h, m or s, such as [h] or [mm], count elapsed time.
        // Others, such as [Red], are skipped without effect. Setting bit 0x20 makes letters lower
        // case for the comparison.
        bool all_same = std::all_of(inside.begin(), inside.end(), [&](char x) { return (x | 0x20) == first; });
        if (all_same && (first == 'h' || first == 'm' || first == 's')) elapsed = true;
      }
      i = close;
      continue;
    }
    char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == 'a') {
      std::string_view rest = code.substr(i);
      // The marker is taken whole, since its M would otherwise be read as a month. The loop adds
      // the last step, hence 4 for five characters.
      if (rest.size() >= 5 && (rest.substr(0, 5) == "AM/PM" || rest.substr(0, 5) == "am/pm")) {
        time = true;
        i += 4;
        continue;
      }
      if (rest.size() >= 3 && (rest.substr(0, 3) == "A/P" || rest.substr(0, 3) == "a/p")) {
        time = true;
        i += 2;
        continue;
      }
    }
    if (lower == 'g' && code.substr(i).size() >= 7) {
      std::string_view word = code.substr(i, 7);
      if (word == "General" || word == "general" || word == "GENERAL") {
        general = true;
        i += 6;
        continue;
      }
    }
    // Only year, day, month, hour, minute and second codes show a date or a
    // time; the E of an exponent (0.00E+00) is part of a number format.
    if (lower == 'y' || lower == 'd') {
      date = true;
      last_letter = lower;
    } else if (lower == 'h' || lower == 's') {
      time = true;
      last_letter = lower;
    } else if (lower == 'm') {
      // "m" after an hour or before seconds is minutes.
      std::size_t next = code.find_first_not_of("mM", i);
      std::string_view after = next == std::string_view::npos ? std::string_view() : code.substr(next);
      std::size_t skip = after.find_first_not_of(":. ");
      // In "mm:ss" the text after the run is ":ss", where one separator is followed by s, so the
      // run is minutes. In "mm-dd-yy" the dash is not a skipped separator and the run is a month.
      bool seconds_follow = skip != std::string_view::npos && skip > 0 && (after[skip] == 's' || after[skip] == 'S');
      if (last_letter == 'h' || seconds_follow) {
        time = true;
      } else {
        date = true;
      }
      last_letter = 'm';
      // Steps to the last m of the run, so that the whole run is judged once.
      i = next == std::string_view::npos ? code.size() : next - 1;
    } else if (c == '0' || c == '#' || c == '?') {
      digits = true;
    } else if (c == '@') {
      text = true;
    }
  }
  // Elapsed time goes first, because "[h]:mm:ss" also has time codes. Date and time codes outrank
  // digits, so the 0 in a format with fractions of a second does not make it a number.
  if (elapsed) return FormatClass::duration;
  if (date && time) return FormatClass::date_time;
  if (date) return FormatClass::date;
  if (time) return FormatClass::time;
  if (text) return FormatClass::text;
  if (digits) return FormatClass::number;
  if (general) return FormatClass::general;
  // A code with none of the known symbols, such as one of quoted text alone, still formats a
  // number.
  return FormatClass::number;
}

namespace {

// The serial day number as milliseconds from 1899-12-30, rounded half away
// from zero; nothing when out of the calendar's range.
std::optional<std::int64_t> serial_milliseconds(double serial, DateSystem system) {
  if (!std::isfinite(serial)) return std::nullopt;
  double v = serial;
  // The 1904 system starts 1,462 days later, so its serial 0 becomes 1462, which is 1904-01-01.
  if (system == DateSystem::from1904) v += 1462;
  // Spreadsheets count a 29 February 1900 that did not exist. Counting from 1899-12-30 suits the
  // serials after it, and the earlier ones need one more day: 1 becomes 2, which is 1900-01-01.
  // Serials 59 and 60 both give 1900-02-28, and 61 gives 1 March.
  if (v < 60) v += 1;
  double ms = std::round(v * 86'400'000.0);
  // The bound is ten thousand million days, well within 64 bits, so the cast below is defined. The
  // narrower limit on years is applied in civil_of_milliseconds.
  if (std::fabs(ms) > 8.64e17) return std::nullopt;
  return static_cast<std::int64_t>(ms);
}

std::optional<CivilDateTime> civil_of_milliseconds(std::int64_t total) {
  // Rounds days down for negative totals, so the rest is never negative: -1 ms gives day -1 and
  // 23:59:59.999.
  std::int64_t days = total >= 0 ? total / 86'400'000 : -((-total + 86'399'999) / 86'400'000);
  std::int64_t rest = total - days * 86'400'000;
  CivilDateTime out;
  civil_from_days(days_from_civil(1899, 12, 30) + days, out.year, out.month, out.day);
  if (out.year < -9999 || out.year > 9999) return std::nullopt;
  out.hour = static_cast<std::uint32_t>(rest / 3'600'000);
  out.minute = static_cast<std::uint32_t>(rest / 60'000 % 60);
  out.second = static_cast<std::uint32_t>(rest / 1000 % 60);
  out.millisecond = static_cast<std::uint32_t>(rest % 1000);
  return out;
}

}  // namespace

std::optional<CivilDateTime> serial_date_time(double serial, DateSystem system) {
  auto total = serial_milliseconds(serial, system);
  if (!total) return std::nullopt;
  return civil_of_milliseconds(*total);
}

std::optional<CivilDateTime> serial_date_time_to_second(double serial, DateSystem system) {
  auto total = serial_milliseconds(serial, system);
  if (!total) return std::nullopt;
  // Half a second or more shows as the next second, as spreadsheets show it.
  std::int64_t ms = *total;
  // Halves go to the later second on both sides of zero: 1500 gives 2 and -500 gives 0.
  std::int64_t whole = ms >= 0 ? (ms + 500) / 1000 : -((-ms + 499) / 1000);
  // The rounding comes before the split into fields, so 23:59:59.5 carries over to midnight of the
  // next day and never shows 60 seconds.
  return civil_of_milliseconds(whole * 1000);
}

// Moves the decimal point within the characters and never converts to a double, so no digit is
// lost or added. A text that is not a plain or exponent number comes back unchanged.
std::string plain_decimal_text(std::string_view stored) {
  std::string_view s = stored;
  bool negative = false;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    negative = s[i] == '-';
    ++i;
  }
  std::string digits;
  std::int64_t point = -1;  // digits before the decimal point
  std::size_t start = i;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c >= '0' && c <= '9') {
      digits.push_back(c);
    } else if (c == '.' && point < 0) {
      point = static_cast<std::int64_t>(digits.size());
    } else {
      break;
    }
  }
  if (digits.empty() || i == start) return std::string(stored);
  if (point < 0) point = static_cast<std::int64_t>(digits.size());
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E') return std::string(stored);
    ++i;
    bool exponent_negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
      exponent_negative = s[i] == '-';
      ++i;
    }
    if (i == s.size()) return std::string(stored);
    std::int64_t exponent = 0;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9') return std::string(stored);
      exponent = exponent * 10 + (s[i] - '0');
      // Ends the loop before the exponent can overflow, and bounds the number of zeros padded
      // below.
      if (exponent > 400) return std::string(stored);  // beyond any double
    }
    point += exponent_negative ? -exponent : exponent;
  }
  // Place the point: pad with zeros on either side.
  if (point <= 0) {
    // For "1E-7" the point is 1 - 7 = -6, so seven zeros go in front of the 1. With the point then
    // at 1, the result is 0.0000001.
    digits.insert(0, static_cast<std::size_t>(-point) + 1, '0');
    point = 1;
  } else if (point > static_cast<std::int64_t>(digits.size())) {
    // For "1.5E3" the digits are 15 and the point is 4, so two zeros are added to give 1500.
    digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
  }
  std::string whole = digits.substr(0, static_cast<std::size_t>(point));
  std::string fraction = digits.substr(static_cast<std::size_t>(point));
  std::size_t lead = whole.find_first_not_of('0');
  whole = lead == std::string::npos ? "0" : whole.substr(lead);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out = whole;
  if (!fraction.empty()) out += "." + fraction;
  // The sign is dropped when nothing but zero is left, so "-0.00" becomes "0".
  if (negative && out != "0") out.insert(out.begin(), '-');
  return out;
}

// The flags tell how the payload is to be read: as the text itself, as an index into the book's
// shared strings, or as an offset and a length in the sheet's pool. The view points into that
// storage and must not outlive it.
std::string_view Cell::stored_text() const noexcept {
  const detail::CellRecord& r = *record_;
  switch (r.kind) {
    case CellKind::empty:
      return {};
    case CellKind::boolean:
      return boolean_value() ? "TRUE" : "FALSE";
    default:
      break;
  }
  if ((r.flags & detail::kInlineText) != 0) return std::string_view(r.payload.data(), r.inline_length);
  std::uint32_t a;
  std::uint32_t b;
  std::memcpy(&a, r.payload.data(), 4);
  std::memcpy(&b, r.payload.data() + 4, 4);
  if ((r.flags & detail::kSharedString) != 0) {
    const auto& shared = *sheet_->shared_;
    // An index past the shared strings gives an empty text.
    if (a >= shared.shared_ends.size()) return {};
    // Only the ends are kept, so a string starts where the one before it ends, and the first
    // starts at 0.
    std::uint32_t begin = a == 0 ? 0 : shared.shared_ends[a - 1];
    return std::string_view(shared.shared_pool).substr(begin, shared.shared_ends[a] - begin);
  }
  return std::string_view(sheet_->pool_).substr(a, b);
}

std::optional<double> Cell::number_value() const noexcept {
  CellKind k = kind();
  if (k != CellKind::number && k != CellKind::date_time) return std::nullopt;
  std::string_view text = stored_text();
  // std::from_chars does not accept a leading plus sign.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "12abc" gives no value instead of 12.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string_view> Cell::formula() const noexcept {
  // The flag spares cells without a formula the search. The search itself needs the formulas in
  // order of row and column.
  if ((record_->flags & detail::kHasFormula) == 0) return std::nullopt;
  const auto& formulas = sheet_->formulas_;
  auto it = std::lower_bound(formulas.begin(), formulas.end(), *record_, [](const detail::FormulaRecord& f,
                                                                            const detail::CellRecord& c) {
    return f.row != c.row ? f.row < c.row : f.column < c.column;
  });
  if (it == formulas.end() || it->row != record_->row || it->column != record_->column) return std::nullopt;
  return std::string_view(sheet_->pool_).substr(it->offset, it->length);
}

const CellStyle& Cell::style() const noexcept {
  const auto& styles = sheet_->shared_->styles;
  // A style index outside the book's table falls back to General instead of failing.
  if (record_->style < styles.size()) return styles[record_->style];
  return default_style();
}

std::optional<CivilDateTime> Cell::date_time() const {
  CellKind k = kind();
  if (k != CellKind::date_time) return std::nullopt;
  auto value = number_value();
  if (!value) return std::nullopt;
  return serial_date_time(*value, sheet_->shared_->date_system);
}

std::string Cell::display_text() const {
  switch (kind()) {
    case CellKind::empty:
      return {};
    case CellKind::number:
      return plain_decimal_text(stored_text());
    case CellKind::date_time: {
      auto value = number_value();
      if (!value) return plain_decimal_text(stored_text());
      if (style().format_class == FormatClass::duration) {
        // Very large values keep their stored form; the bound also keeps the seconds within what
        // the unsigned cast can hold.
        if (!std::isfinite(*value) || std::fabs(*value) > 1e9) return plain_decimal_text(stored_text());
        // A duration is rounded as a size and signed afterwards. Hours are not cut at 24: 1.5 days
        // are 129,600 seconds, shown as "36:00:00".
        double seconds = std::round(std::fabs(*value) * 86400.0);
        auto total = static_cast<std::uint64_t>(seconds);
        return (*value < 0 ? "-" : "") + std::to_string(total / 3600) + ":" +
               two(static_cast<std::uint32_t>(total / 60 % 60)) + ":" + two(static_cast<std::uint32_t>(total % 60));
      }
      // 45292.5625 is 2024-01-01 with 0.5625 of a day, which is 13:30:00. A serial outside the
      // calendar shows as its plain number.
      auto when = serial_date_time_to_second(*value, sheet_->shared_->date_system);
      if (!when) return plain_decimal_text(stored_text());
      std::string date = year_text(when->year) + "-" + two(when->month) + "-" + two(when->day);
      std::string clock = two(when->hour) + ":" + two(when->minute) + ":" + two(when->second);
      if (style().format_class == FormatClass::time) return clock;
      // A time of exactly midnight is left out, even when the format has a time.
      if (when->hour == 0 && when->minute == 0 && when->second == 0) return date;
      return date + " " + clock;
    }
    default:
      return std::string(stored_text());
  }
}

// Where one position was added more than once, this finds the cell added first, because the lookup
// takes the first match and finish sorts stably. The returned Cell points into this sheet, so the
// sheet must stay in place while it is used.
std::optional<Cell> Sheet::find(std::uint32_t row, std::uint32_t column) const noexcept {
  auto it = std::lower_bound(cells_.begin(), cells_.end(), std::pair{row, column},
                             [](const detail::CellRecord& c, const std::pair<std::uint32_t, std::uint32_t>& key) {
                               return c.row != key.first ? c.row < key.first : c.column < key.second;
                             });
  if (it == cells_.end() || it->row != row || it->column != column) return std::nullopt;
  return Cell(this, &*it);
}

// Gives a half-open range of indexes into the sorted cells. For a row without cells both are
// equal.
std::pair<std::size_t, std::size_t> Sheet::row_cells(std::uint32_t row) const noexcept {
  auto first = std::lower_bound(cells_.begin(), cells_.end(), row,
                                [](const detail::CellRecord& c, std::uint32_t r) { return c.row < r; });
  auto last = std::upper_bound(first, cells_.end(), row,
                               [](std::uint32_t r, const detail::CellRecord& c) { return r < c.row; });
  return {static_cast<std::size_t>(first - cells_.begin()), static_cast<std::size_t>(last - cells_.begin())};
}

// Needs the sorted list without repeats that finish leaves.
bool Sheet::row_hidden(std::uint32_t row) const noexcept {
  return std::binary_search(hidden_rows_.begin(), hidden_rows_.end(), row);
}

// The spans are kept as they were added and may overlap, so each is tried in turn; both ends count
// as hidden.
bool Sheet::column_hidden(std::uint32_t column) const noexcept {
  return std::any_of(hidden_columns_.begin(), hidden_columns_.end(),
                     [&](const ColumnSpan& span) { return column >= span.first && column <= span.last; });
}

// Names are compared exactly, case included. The first match wins, and no match gives null.
const Sheet* Workbook::find_sheet(std::string_view name) const noexcept {
  for (const Sheet& sheet : sheets_) {
    if (sheet.name() == name) return &sheet;
  }
  return nullptr;
}

namespace detail {

CellRecord& SheetBuilder::push(std::uint32_t row, std::uint32_t column, std::uint16_t style, CellKind kind) {
  // A cell that does not come strictly after the last one, a repeated position included, makes
  // finish sort. Cells already in order are spared that.
  if (count_ > 0 && (row < last_.row || (row == last_.row && column <= last_.column))) ordered_ = false;
  last_.row = row;
  // Columns are kept in 16 bits, so a column must be below 65,536 to keep its value.
  last_.column = static_cast<std::uint16_t>(column);
  if (count_ == capacity_) {
    // The new block starts at the old total capacity, so subtracting last_block_ gives the place
    // within it. The blocks hold 1,024 cells, then 2,048 and so on. Earlier blocks never move, so
    // references to their records stay good.
    last_block_ = capacity_;
    capacity_ += block_capacity(blocks_.size());
    blocks_.push_back(std::make_unique<CellRecord[]>(block_capacity(blocks_.size())));
  }
  CellRecord& record = blocks_.back()[count_++ - last_block_];
  record.row = row;
  record.column = static_cast<std::uint16_t>(column);
  record.style = style;
  record.kind = kind;
  return record;
}

void SheetBuilder::store_text(CellRecord& record, std::string_view text) {
  // A text that fits the payload is kept in the record itself and needs no room in the pool. A
  // longer one goes to the pool, and the payload holds its offset and length, as Cell::stored_text
  // reads them.
  if (text.size() <= record.payload.size()) {
    record.flags |= kInlineText;
    record.inline_length = static_cast<std::uint8_t>(text.size());
    std::memcpy(record.payload.data(), text.data(), text.size());
    return;
  }
  auto offset = static_cast<std::uint32_t>(pool_.size());
  auto length = static_cast<std::uint32_t>(text.size());
  pool_.append(text);
  std::memcpy(record.payload.data(), &offset, 4);
  std::memcpy(record.payload.data() + 4, &length, 4);
}

void SheetBuilder::add_number(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                              NumberStorage storage) {
  CellRecord& record = push(row, column, style, CellKind::number);
  record.storage = storage;
  store_text(record, text);
}

void SheetBuilder::add_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                            CellKind kind) {
  CellRecord& record = push(row, column, style, kind);
  store_text(record, text);
}

void SheetBuilder::add_shared_text(std::uint32_t row, std::uint32_t column, std::uint16_t style,
                                   std::uint32_t index) {
  CellRecord& record = push(row, column, style, CellKind::text);
  record.flags |= kSharedString;
  // Just the index is kept; stored_text looks it up when the cell is read, and the text is not
  // copied into the sheet.
  std::memcpy(record.payload.data(), &index, 4);
}

void SheetBuilder::add_boolean(std::uint32_t row, std::uint32_t column, std::uint16_t style, bool value) {
  CellRecord& record = push(row, column, style, CellKind::boolean);
  if (value) record.flags |= kBooleanTrue;
}

void SheetBuilder::add_empty(std::uint32_t row, std::uint32_t column, std::uint16_t style) {
  push(row, column, style, CellKind::empty);
}

CellRecord& SheetBuilder::at(std::size_t index) {
  std::size_t block = 0;
  // Takes the size of each block off the index until it falls within one: 3,500 less 1,024 and
  // 2,048 leaves 428, so the cell is number 428 of block 2.
  for (; index >= block_capacity(block); ++block) index -= block_capacity(block);
  return blocks_[block][index];
}

// Applies to the cell added last, so at least one cell must have been added before.
void SheetBuilder::set_formula(std::string_view text) { set_formula_at(count_ - 1, text); }

void SheetBuilder::set_formula_at(std::size_t index, std::string_view text) {
  CellRecord& record = at(index);
  record.flags |= kHasFormula;
  FormulaRecord formula;
  formula.row = record.row;
  formula.column = record.column;
  // Formula texts share the pool with long cell texts. Offsets stay good as it grows, where views
  // into it would not.
  formula.offset = static_cast<std::uint32_t>(pool_.size());
  formula.length = static_cast<std::uint32_t>(text.size());
  pool_.append(text);
  formulas_.push_back(formula);
}

// Empties the builder into the sheet: cells, formulas, pool and the lists of merged and hidden
// parts are moved, not copied. The style table must be complete by now, since number cells get
// their final kind here.
Sheet SheetBuilder::finish(std::string name, SheetVisibility visibility, SheetType type,
                           std::shared_ptr<const BookShared> shared) {
  auto by_position = [](const auto& a, const auto& b) { return a.row != b.row ? a.row < b.row : a.column < b.column; };
  std::vector<CellRecord> cells;
  cells.reserve(count_);
  for (std::size_t i = 0, start = 0; i < blocks_.size(); start += block_capacity(i), ++i) {
    // The last block may be partly filled, so just the cells still left in the count are taken.
    // Each block is freed right after it is copied, which keeps down the memory held at once.
    std::size_t in_block = std::min(block_capacity(i), count_ - start);
    cells.insert(cells.end(), blocks_[i].get(), blocks_[i].get() + in_block);
    blocks_[i].reset();
  }
  blocks_.clear();
  count_ = 0;
  capacity_ = 0;
  last_block_ = 0;
  if (!ordered_) {
    // The stable sort keeps cells of one position in the order they were added, which decides the
    // one Sheet::find returns.
    std::stable_sort(cells.begin(), cells.end(), by_position);
    std::stable_sort(formulas_.begin(), formulas_.end(), by_position);
  }
  Sheet sheet;
  if (!cells.empty()) {
    // Rows come from the first and last cell, as the cells are sorted by row. Columns need the
    // loop, and start reversed so that the first cell sets both. A sheet without cells leaves
    // used_ as it was made.
    CellRange used{cells.front().row, UINT32_MAX, cells.back().row, 0};
    for (CellRecord& record : cells) {
      used.first_column = std::min<std::uint32_t>(used.first_column, record.column);
      used.last_column = std::max<std::uint32_t>(used.last_column, record.column);
      // A cell with a style outside the table stays a plain number, in line with the General style
      // that Cell::style gives it.
      if (record.kind == CellKind::number && record.style < shared->styles.size()) {
        FormatClass format = shared->styles[record.style].format_class;
        // Elapsed-time formats ([h]:mm:ss) show a date-time number too.
        if (format == FormatClass::date || format == FormatClass::time || format == FormatClass::date_time ||
            format == FormatClass::duration) {
          record.kind = CellKind::date_time;
        }
      }
    }
    sheet.used_ = used;
  }
  std::sort(hidden_rows_.begin(), hidden_rows_.end());
  // Sorting comes first because unique drops only neighbouring repeats.
  hidden_rows_.erase(std::unique(hidden_rows_.begin(), hidden_rows_.end()), hidden_rows_.end());
  sheet.name_ = std::move(name);
  sheet.visibility_ = visibility;
  sheet.type_ = type;
  sheet.cells_ = std::move(cells);
  sheet.formulas_ = std::move(formulas_);
  sheet.pool_ = std::move(pool_);
  sheet.merged_ = std::move(merged_);
  sheet.hidden_rows_ = std::move(hidden_rows_);
  sheet.hidden_columns_ = std::move(hidden_columns_);
  sheet.header_footer_ = std::move(header_footer_);
  sheet.shared_ = std::move(shared);
  return sheet;
}

Workbook WorkbookBuilder::make(WorkbookFormat format, std::vector<Sheet> sheets,
                               std::shared_ptr<const BookShared> shared) {
  Workbook book;
  book.format_ = format;
  book.sheets_ = std::move(sheets);
  book.shared_ = std::move(shared);
  return book;
}

}  // namespace detail

}  // namespace ledvik::import::workbook
