/*
 * Stores sheets in a compact pooled form and turns stored workbook values and raw cell text into
 * the strings, numbers, dates and account codes that mapping works with. A sheet is filled in
 * order: begin_row opens a row and the cells added next belong to it, with their text in one
 * shared pool and their serials and formulas in side tables. The text readers build on trimmed and
 * on a word splitter that handles ASCII directly and leaves other code points to the Unicode
 * helpers. Date and code readers return nothing when the text does not settle the answer.
 */
#include "ledvik/ledger_source/mapping/source_cells.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"

namespace ledvik::ledger_source {

// ---- Cells and sheets ---------------------------------------------------------------

SourceCell CellView::to_cell() const {
  // Copies the text and the formula into strings of their own, so the result no longer depends on
  // the sheet's storage.
  SourceCell cell;
  cell.text = std::string(text);
  cell.excel_serial = excel_serial;
  if (formula) cell.formula = std::string(*formula);
  return cell;
}

std::string_view visibility_word(SourceSheetVisibility visibility) noexcept {
  switch (visibility) {
    case SourceSheetVisibility::visible: return "visible";
    case SourceSheetVisibility::hidden: return "hidden";
    case SourceSheetVisibility::veryHidden: return "veryHidden";
    case SourceSheetVisibility::unknown: return "unknown";
  }
  // Reached only for a value outside the enumerators, which a cast could produce.
  return "unknown";
}

// Records where the row's cells will start, which is the current end of the cell list. Rows are
// therefore filled one after another, and a row must be open before a cell is added.
void SourceSheet::begin_row(std::uint32_t number) {
  rows_.push_back(RowRecord{number, static_cast<std::uint32_t>(cells_.size()), 0});
}

// Appends the bytes and returns their offset and size. Offsets stay right when the pool grows and
// moves, which pointers would not. Empty text takes no space, and nothing is returned once the
// pool would pass what 32 bits can address.
std::optional<SourceSheet::PooledText> SourceSheet::pool_text(std::string_view text) {
  if (text.empty()) return PooledText{};
  if (pool_.size() + text.size() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  PooledText pooled{static_cast<std::uint32_t>(pool_.size()), static_cast<std::uint32_t>(text.size())};
  pool_.append(text);
  return pooled;
}

// Takes text that is already in the pool, so several cells can share one copy. Returns false when
// a side table or the pool is full, and in that case no cell is added to the row.
bool SourceSheet::add_pooled_cell(PooledText text, std::optional<std::int64_t> excel_serial,
                                  std::optional<std::string_view> formula) {
  CellRecord record{text.begin, text.size, kNoExtra};
  // Zero stands for "no serial" in the side tables, so an absent, zero or negative serial is
  // stored the same way.
  const std::int64_t serial = excel_serial && *excel_serial > 0 ? *excel_serial : 0;
  if (formula) {
    auto pooled = pool_text(*formula);
    if (!pooled || formulas_.size() >= kFormulaExtra - 1) return false;
    // The extra field is an index into one of two tables, and the kFormulaExtra bit tells which. A
    // cell with a formula keeps its serial inside the formula entry, so one index serves both.
    record.extra = kFormulaExtra | static_cast<std::uint32_t>(formulas_.size());
    formulas_.push_back(Formula{serial, pooled->begin, pooled->size});
  } else if (serial != 0) {
    if (serials_.size() >= kFormulaExtra) return false;
    record.extra = static_cast<std::uint32_t>(serials_.size());
    serials_.push_back(serial);
  }
  cells_.push_back(record);
  RowRecord& row = rows_.back();
  ++row.cell_count;
  if (row.cell_count > width_) width_ = row.cell_count;
  return true;
}

// Pools the text first, since the cell record holds only an offset and a size.
bool SourceSheet::add_cell(std::string_view text, std::optional<std::int64_t> excel_serial,
                           std::optional<std::string_view> formula) {
  auto pooled = pool_text(text);
  if (!pooled) return false;
  return add_pooled_cell(*pooled, excel_serial, formula);
}

void SourceSheet::add_empty_cells(std::size_t count) {
  // Leaving here means that a count of zero needs no open row.
  if (count == 0) return;
  cells_.insert(cells_.end(), count, CellRecord{});
  RowRecord& row = rows_.back();
  row.cell_count += static_cast<std::uint32_t>(count);
  if (row.cell_count > width_) width_ = row.cell_count;
}

void SourceSheet::reserve(std::size_t rows, std::size_t cells) {
  rows_.reserve(rows);
  cells_.reserve(cells);
  // Room for a serial in every cell: only the serials written take memory,
  // and the list never grows by copying.
  serials_.reserve(cells);
}

void SourceSheet::set_identity(std::string name, SourceSheetVisibility visibility) {
  name_ = std::move(name);
  visibility_ = visibility;
}

// The index counts cells across the whole sheet, not within a row. The old bytes stay in the pool,
// where another cell may still refer to them.
void SourceSheet::set_cell_text(std::size_t cell_index, PooledText text) noexcept {
  cells_[cell_index].text_begin = text.begin;
  cells_[cell_index].text_size = text.size;
}

// Writes zero in place of the serial and leaves the entry where it is, because removing it would
// shift the positions that other cells refer to.
void SourceSheet::clear_excel_serial(std::size_t cell_index) noexcept {
  const std::uint32_t extra = cells_[cell_index].extra;
  if (extra == kNoExtra) return;
  if (extra & kFormulaExtra) {
    formulas_[extra & ~kFormulaExtra].excel_serial = 0;
  } else {
    serials_[extra] = 0;
  }
}

// The cell's formula entry, made (with the serial it held) when it had none.
SourceSheet::Formula& SourceSheet::formula_of(CellRecord& record) {
  // kNoExtra is tested before the flag bit, as it is a marker and not an index. A serial found in
  // the serial table moves into the new formula entry, and its old slot is simply no longer
  // referred to. The returned reference is good only until the formula table grows again.
  if (record.extra == kNoExtra || !(record.extra & kFormulaExtra)) {
    const std::int64_t serial = record.extra == kNoExtra ? 0 : serials_[record.extra];
    record.extra = kFormulaExtra | static_cast<std::uint32_t>(formulas_.size());
    formulas_.push_back(Formula{serial, 0, 0});
  }
  return formulas_[record.extra & ~kFormulaExtra];
}

// Works on the cell added last, so it must be called before the next cell is added. Without a
// cached value, the cell's text becomes the marker for that state and its serial is cleared.
bool SourceSheet::attach_formula(std::string_view formula, bool without_cached_value) {
  CellRecord& record = cells_.back();
  if (without_cached_value) {
    auto text = pool_text(kFormulaWithoutCachedValue);
    if (!text) return false;
    record.text_begin = text->begin;
    record.text_size = text->size;
  }
  // The formula is pooled before the cell's entry is made, so the table never gains an entry
  // without its text.
  auto pooled = pool_text(formula);
  if (!pooled || formulas_.size() >= kFormulaExtra - 1) return false;
  Formula& entry = formula_of(record);
  if (without_cached_value) entry.excel_serial = 0;
  entry.begin = pooled->begin;
  entry.size = pooled->size;
  return true;
}

// Adds no cell records. The sheet's width can grow here but not shrink, while the padded width
// takes the value given.
void SourceSheet::pad_rows(std::size_t width) noexcept {
  padded_width_ = static_cast<std::uint32_t>(width);
  if (width > width_) width_ = width;
}

// Compares what the rows show and not how they are stored, so two sheets whose pools were filled
// in a different order can still be equal. The cheap comparisons come first.
bool operator==(const SourceSheet& a, const SourceSheet& b) {
  if (a.visibility_ != b.visibility_ || a.name_ != b.name_ || a.rows_.size() != b.rows_.size()) return false;
  for (std::size_t r = 0; r < a.rows_.size(); ++r) {
    const RowView ra = a.row(r);
    const RowView rb = b.row(r);
    if (ra.number() != rb.number() || ra.size() != rb.size()) return false;
    for (std::size_t c = 0; c < ra.size(); ++c) {
      if (!(ra[c] == rb[c])) return false;
    }
  }
  return true;
}

// ---- Small helpers ----------------------------------------------------------------------

namespace {

// The cast matters because char may be signed, and a byte such as 0xC3 would then be negative and
// pass as ASCII.
constexpr bool is_ascii_byte(char c) noexcept { return static_cast<unsigned char>(c) < 0x80; }
// ASCII white space: tab, line feed, vertical tab, form feed, carriage return, space.
constexpr bool is_ascii_white_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The code point at `pos`, decoded in place when it is ASCII.
text::Decoded decode_at(std::string_view text, std::size_t pos) noexcept {
  if (is_ascii_byte(text[pos])) return {static_cast<char32_t>(static_cast<unsigned char>(text[pos])), 1};
  return text::decode_utf8_at(text, pos);
}

// Bytes that do not decode have no code point and count as ordinary content, not as white space.
bool is_white_space_at(const text::Decoded& d) noexcept {
  return d.code_point && (*d.code_point < 0x80 ? is_ascii_white_space(static_cast<char>(*d.code_point))
                                               : text::is_white_space(*d.code_point));
}

}  // namespace

// Returns a view into the caller's text, so that text must outlive the result. Inner white space
// is kept.
std::string_view trimmed(std::string_view text) noexcept {
  // ASCII ends are settled here; the first byte of another code point hands
  // that end to the Unicode trim.
  std::size_t begin = 0;
  while (begin < text.size() && is_ascii_byte(text[begin]) && is_ascii_white_space(text[begin])) ++begin;
  text.remove_prefix(begin);
  if (!text.empty() && !is_ascii_byte(text.front())) text = text::trim_white_space_start(text);
  std::size_t end = text.size();
  while (end > 0 && is_ascii_byte(text[end - 1]) && is_ascii_white_space(text[end - 1])) --end;
  text = text.substr(0, end);
  if (!text.empty() && !is_ascii_byte(text.back())) text = text::trim_white_space_end(text);
  return text;
}

namespace {

// Calls f with each run of characters between white space, as views into the text. Leading,
// trailing and repeated white space produce no empty words.
template <typename F>
void for_each_word(std::string_view text, F&& f) {
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < text.size()) {
    const text::Decoded d = decode_at(text, pos);
    const bool space = is_white_space_at(d);
    if (space) {
      if (start != std::string_view::npos) f(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += d.length;
  }
  // The last word has no white space after it to close it, so it is passed on here.
  if (start != std::string_view::npos) f(text.substr(start));
}

// The parts of a text between separators: the first three kept, all counted.
struct Parts {
  std::array<std::string_view, 3> part;
  std::size_t count = 0;
  [[nodiscard]] std::size_t size() const noexcept { return count; }
  [[nodiscard]] std::string_view operator[](std::size_t i) const noexcept { return part[i]; }
};

// Each separator ends a part even when nothing stands before it, so "1//2" gives three parts with
// an empty middle one, and an empty text gives one part. Callers compare the count with 3 before
// using the parts, which is why a fourth part is counted though not kept.
Parts split_any(std::string_view text, std::string_view separators) {
  Parts parts;
  auto add = [&](std::string_view piece) {
    if (parts.count < parts.part.size()) parts.part[parts.count] = piece;
    ++parts.count;
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (separators.find(text[i]) != std::string_view::npos) {
      add(text.substr(start, i - start));
      start = i + 1;
    }
  }
  add(text.substr(start));
  return parts;
}

// Digits with an optional leading "+" (and "-" when `allow_minus`); nothing
// for an empty part, a lone sign or a value beyond 64 bits.
std::optional<std::int64_t> read_whole(std::string_view part, bool allow_minus) {
  bool negative = false;
  // from_chars does not accept a leading plus, so the sign is taken off by hand.
  if (!part.empty() && (part[0] == '+' || (allow_minus && part[0] == '-'))) {
    negative = part[0] == '-';
    part.remove_prefix(1);
  }
  // from_chars would accept a minus of its own, so without the digit check "+-5" would be read as
  // a number.
  if (part.empty() || !text::is_all_ascii_digits(part)) return std::nullopt;
  std::int64_t value = 0;
  auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || ptr != part.data() + part.size()) return std::nullopt;
  return negative ? -value : value;
}

bool is_leap(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table directly; format_iso_date checks this first.
std::int64_t month_length(std::int64_t year, std::int64_t month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap(year)) return 29;
  return kDays[static_cast<std::size_t>(month - 1)];
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civil_from_days(std::int64_t z, std::int64_t& y, std::int64_t& m, std::int64_t& d) {
  // Moves day zero to 0000-03-01. With years starting in March the leap day falls at the end, so
  // the month arithmetic needs no leap case. Day 0 becomes 719468, which is era 4, day 135080 of
  // it, year 369 and day-of-year 306; that is month index 10, so January, and the year goes up
  // from 1969 to 1970.
  z += 719468;
  // An era is 400 years or 146097 days. The adjustment for negative values makes the division
  // round down instead of towards zero.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

constexpr std::int64_t kDays1899_12_30 = -25569;  // days from 1970-01-01
constexpr std::int64_t kDays1904_01_01 = -24107;

// Four characters: either four digits or a sign with three digits. Longer and shorter years are
// refused before read_whole sees them.
bool valid_year_text(std::string_view year) {
  if (year.size() != 4) return false;
  if (text::is_all_ascii_digits(year)) return true;
  return (year[0] == '+' || year[0] == '-') && text::is_all_ascii_digits(year.substr(1));
}

}  // namespace

std::string join_words(std::string_view text) {
  // ASCII words already joined by single spaces come back as they are.
  bool joined = !text.empty() && text.front() != ' ' && text.back() != ' ';
  for (std::size_t i = 0; joined && i < text.size(); ++i) {
    const char c = text[i];
    // Looking one character ahead stays inside the text because the last character is known not to
    // be a space. A tab, a double space or a byte outside ASCII ends the short path.
    joined = is_ascii_byte(c) && (c == ' ' ? text[i + 1] != ' ' : !is_ascii_white_space(c));
  }
  if (joined) return std::string(text);
  std::string out;
  for_each_word(text, [&](std::string_view word) {
    if (!out.empty()) out.push_back(' ');
    out += word;
  });
  return out;
}

bool is_ascii_text(std::string_view text) noexcept {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// ASCII is lowered byte by byte; other text goes to the Unicode lowering, which may change its
// length.
std::string lower_case_text(std::string_view text) {
  if (!is_ascii_text(text)) return text::lower_case(text);
  std::string out(text);
  for (char& c : out) c = text::ascii_lower(c);
  return out;
}

bool contains_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const text::Decoded d = decode_at(text, pos);
    if (is_white_space_at(d)) return true;
    pos += d.length;
  }
  return false;
}

// ---- Numbers and dates of workbook values ------------------------------------------------

std::string number_text(double x) {
  if (!std::isfinite(x)) return std::string(kNumberOutsideDecimalRange);
  // Minus zero is not treated as negative, so it comes out as 0.
  const bool negative = std::signbit(x) && x != 0;
  const double ax = std::fabs(x);
  if (ax == 0) return "0";
  int exponent = 0;
  const double fraction = std::frexp(ax, &exponent);  // ax = fraction * 2^exponent, fraction in [0.5, 1)
  // ax = mantissa * 2^(exponent - 53) with a 53-bit whole mantissa.
  const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int e = exponent - 53;
  using U = Decimal::Magnitude;
  const U max_magnitude = (U{1} << 96) - 1;

  std::optional<Decimal> exact;  // the value when it has at most two places
  bool beyond_range = false;
  bool snapped = false;
  if (e >= 0) {
    // The mantissa is at least 2^52, so a shift of 44 already reaches 2^96, one past the largest
    // magnitude allowed. Testing the exponent first also keeps the shift itself from overflowing.
    if (e >= 44 || (U{mantissa} << e) > max_magnitude) {
      beyond_range = true;
    } else {
      auto d = Decimal::from_parts(U{mantissa} << e, 0, negative);
      if (d) exact = *d;
    }
  } else {
    const int k = -e;
    if (k <= 2) {
      // Here the value is a multiple of 1/2 or 1/4. As 100 is divisible by 4, the shift loses
      // nothing and two places hold the value exactly.
      auto d = Decimal::from_parts((U{mantissa} * 100u) >> k, 2, negative);
      if (d) exact = d->normalized();
    } else {
      // Distance to the nearest hundredth c/100: |100 * ax - c| = |mantissa * 100 - c * 2^k| / 2^k.
      const long double hundred_x = std::ldexp(static_cast<long double>(mantissa) * 100.0L, e);
      const auto c = static_cast<std::uint64_t>(std::llround(hundred_x));
      long double numerator_over_2k;  // |100 * ax - c|
      // The difference is taken in whole numbers so that it is exact. From k = 64 on the value is
      // below 2^-11, so its nearest hundredth is zero and the floating-point difference is enough.
      if (k < 64) {
        const U lhs = U{mantissa} * 100u;
        const U rhs = U{c} << k;
        const U diff = lhs > rhs ? lhs - rhs : rhs - lhs;
        numerator_over_2k = std::ldexp(static_cast<long double>(diff), -k);
      } else {
        numerator_over_2k = std::fabs(hundred_x - static_cast<long double>(c));
      }
      const long double distance = numerator_over_2k / 100.0L;
      const long double ulp = std::ldexp(1.0L, exponent - 1 - 52);
      // The floor of 1e-8 covers small values. From 2^26 = 67,108,864 upwards one step of a double
      // is wider than that, so the step becomes the tolerance. The cap of 0.0005 below stops large
      // values, whose steps are wider still, from being rounded to a hundredth they do not
      // represent.
      const long double tolerance = std::max(1e-8L, ulp);
      if (distance < 0.0005L && distance <= tolerance) {
        auto d = Decimal::from_parts(U{c}, 2, negative);
        if (d) {
          exact = d->normalized();
          snapped = true;
        }
      }
    }
  }
  (void)snapped;
  if (exact && !beyond_range) return exact->to_text();

  // The shortest decimal that reads back as exactly x, without an exponent.
  std::array<char, 400> buffer{};
  auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed);
  if (ec != std::errc()) return std::string(kNumberOutsideDecimalRange);
  auto parsed = Decimal::parse(std::string_view(buffer.data(), static_cast<std::size_t>(ptr - buffer.data())));
  if (!parsed) return std::string(kNumberOutsideDecimalRange);
  return parsed->to_normalized_text();
}

std::optional<std::string_view> plain_number_text(std::string_view stored) {
  // -?(0|[1-9][0-9]{0,12})(\.[0-9]{1,2})?: the double nearest such a decimal
  // lies within a hundredth's storage noise of it, so number_text gives the
  // decimal itself, trailing zeros dropped: the stored text up to its last
  // significant place.
  std::string_view digits = stored;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  const std::size_t point = digits.find('.');
  const std::string_view whole = digits.substr(0, point);
  const std::string_view places = point == std::string_view::npos ? std::string_view{} : digits.substr(point + 1);
  const auto all_digits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  // Thirteen whole digits and two places make at most fifteen digits. A leading zero as in 007, an
  // exponent or a bare trailing point is refused, and the caller then falls back on the double.
  const bool plain = !whole.empty() && whole.size() <= 13 && (whole.size() == 1 || whole.front() != '0') &&
                     all_digits(whole) && (point == std::string_view::npos || (!places.empty() && places.size() <= 2 &&
                                                                                 all_digits(places)));
  if (!plain) return std::nullopt;
  std::string_view kept = places;
  while (!kept.empty() && kept.back() == '0') kept.remove_suffix(1);
  // Zero in its various spellings, such as 0.00 or -0.0, gives plain 0 without a sign. This view
  // refers to a literal, not to the stored text.
  if (whole == "0" && kept.empty()) return std::string_view("0");
  // Counts the sign, the whole digits and, when places remain, the point and those places: -12.50
  // gives 1 + 2 + 1 + 1 = 5 characters, so -12.5.
  const std::size_t length = (negative ? 1 : 0) + whole.size() + (kept.empty() ? 0 : 1 + kept.size());
  return stored.substr(0, length);
}

std::optional<PlainNumber> read_plain_number(std::string_view stored) {
  const std::optional<std::string_view> text = plain_number_text(stored);
  if (!text) return std::nullopt;
  // At most fifteen digits: the digits as a whole number and the power of
  // ten of its places are exact in a double, so the one rounding of their
  // quotient gives the double nearest the decimal.
  const bool negative = stored.front() == '-';
  std::uint64_t digits = 0;
  std::uint64_t scale = 1;
  bool in_places = false;
  // Reads 12.50 as the digits 1250 with scale 100, and their quotient is 12.5.
  for (char c : stored.substr(negative ? 1 : 0)) {
    if (c == '.') {
      in_places = true;
      continue;
    }
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
    if (in_places) scale *= 10;
  }
  double value = static_cast<double>(digits);
  if (scale != 1) value /= static_cast<double>(scale);
  return PlainNumber{*text, negative ? -value : value};
}

// Prefers the digits as stored when they have the plain form, which avoids the work of converting
// the double; both routes give the same text for such a number.
std::string stored_number_text(std::string_view stored, double value) {
  if (auto plain = plain_number_text(stored)) return std::string(*plain);
  return number_text(value);
}

std::optional<std::string> date_of_day_number(double value, bool date_1904) {
  if (std::isnan(value)) return std::nullopt;
  double floor_value = std::floor(value);
  // Negative day numbers are treated as day 0. NaN was refused above because comparing it would
  // not catch it.
  if (floor_value < 0) floor_value = 0;
  if (floor_value > 365'000'000.0) return std::nullopt;
  const auto n = static_cast<std::int64_t>(floor_value);
  std::int64_t days = 0;
  if (date_1904) {
    days = kDays1904_01_01 + n;
  } else if (n == 0) {
    return std::string("1899-12-31");
  } else if (n == 60) {
    // The 1900 date system counts a 29 February 1900 that the calendar does not have. Day 59 is
    // 1900-02-28 and day 61 is 1900-03-01, so day 60 is given as literal text and earlier days
    // need one day more than later ones.
    return std::string("1900-02-29");
  } else if (n < 60) {
    days = kDays1899_12_30 + 1 + n;  // day 1 is 1900-01-01
  } else {
    // Day 45000 is 45000 - 25569 = 19431 days after 1970-01-01, which is 2023-03-15.
    days = kDays1899_12_30 + n;
  }
  std::int64_t y = 0, m = 0, d = 0;
  civil_from_days(days, y, m, d);
  return format_iso_date(y, m, d);
}

// Builds the text a mapping reads, plus a serial when the number could be a date. Durations and
// empty values leave the text empty, and a value stored as a date gets date text but no serial.
SourceCell cell_from_workbook_value(const StoredValue& value, std::optional<std::string_view> formula) {
  SourceCell cell;
  switch (value.kind) {
    case StoredKind::integer:
      cell.text = std::to_string(value.integer);
      if (value.integer > 0) cell.excel_serial = value.integer;
      break;
    case StoredKind::floating:
      cell.text = value.text.empty() ? number_text(value.number) : stored_number_text(value.text, value.number);
      // Only whole values from 1 to 99,999 are kept as serials: 45000.0 gives serial 45000, while
      // 45000.5 gives none.
      if (std::isfinite(value.number) && value.number >= 1 && value.number <= 99'999 &&
          std::floor(value.number) == value.number) {
        cell.excel_serial = static_cast<std::int64_t>(value.number);
      }
      break;
    case StoredKind::text: cell.text = std::string(trimmed(value.text)); break;
    case StoredKind::boolean: cell.text = value.boolean ? "TRUE" : "FALSE"; break;
    case StoredKind::date_time: {
      auto date = date_of_day_number(value.number, value.date_1904);
      cell.text = date ? *date : number_text(value.number);
      break;
    }
    case StoredKind::iso_date_time: cell.text = std::string(value.text); break;
    case StoredKind::duration: break;
    case StoredKind::error: cell.text = std::string(value.text); break;
    case StoredKind::empty: break;
  }
  if (formula && !formula->empty()) {
    cell.formula = std::string(*formula);
    // A formula without a stored result must not look like a blank cell, so it gets a marker text,
    // which is_spreadsheet_error_text recognises as an error.
    if (value.kind == StoredKind::empty) {
      cell.text = std::string(kFormulaWithoutCachedValue);
      cell.excel_serial.reset();
    }
  }
  return cell;
}

// ---- Dates as text ------------------------------------------------------------------------

std::optional<std::string> format_iso_date(std::int64_t year, std::int64_t month, std::int64_t day) {
  // The month is checked before month_length uses it as an index. This is also the calendar check
  // for the date readers, which pass on day and month as read and rely on an empty result for 31
  // April.
  if (month < 1 || month > 12 || day < 1 || day > month_length(year, month)) return std::nullopt;
  // The year's digits, at least four, then "-MM-DD".
  std::array<char, 32> buffer{};
  std::size_t length = 0;
  // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
  // counterpart does not fit the signed type.
  std::uint64_t rest = year < 0 ? 0 - static_cast<std::uint64_t>(year) : static_cast<std::uint64_t>(year);
  std::array<char, 20> digits{};
  std::size_t count = 0;
  do {
    // The digits come out last first, so they are collected here and copied in reverse after the
    // zero padding. Year 7 becomes 0007.
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (year < 0) buffer[length++] = '-';
  for (std::size_t pad = count; pad < 4; ++pad) buffer[length++] = '0';
  while (count > 0) buffer[length++] = digits[--count];
  for (std::int64_t part : {month, day}) {
    buffer[length++] = '-';
    buffer[length++] = static_cast<char>('0' + part / 10);
    buffer[length++] = static_cast<char>('0' + part % 10);
  }
  return std::string(buffer.data(), length);
}

// Tries the text with the day first and with the month first and keeps whichever are real dates.
// 25/04/2025 gives only the day-first reading, while 05/04/2025 gives both. The text must already
// be trimmed, since blanks around a number make it unreadable.
DateAlternatives read_date_alternatives(std::string_view text) {
  DateAlternatives result;
  // A text that opens with four digits worth 32 or more and a separator (an
  // ISO date) can take that number neither as a day nor as a month.
  if (text.size() >= 5 && (text[4] == '-' || text[4] == '/') && text::is_all_ascii_digits(text.substr(0, 4)) &&
      (text[0] != '0' || text[1] != '0' || text[2] > '3' || (text[2] == '3' && text[3] >= '2'))) {
    return result;
  }
  const Parts parts = split_any(text, "/-");
  if (parts.size() != 3) return result;
  std::string year_text(parts[2]);
  // A two-digit year is placed in the 2000s, so 99 becomes 2099.
  if (year_text.size() == 2 && text::is_all_ascii_digits(year_text)) year_text = "20" + year_text;
  if (!valid_year_text(year_text)) return result;
  auto year = read_whole(year_text, true);
  auto first = read_whole(parts[0], false);
  auto second = read_whole(parts[1], false);
  if (!year || !first || !second) return result;
  result.day_first = format_iso_date(*year, *second, *first);
  result.month_first = format_iso_date(*year, *first, *second);
  return result;
}

// Reads a date in the given order, after first recognising text that starts with the year, which
// needs no order. If the month is above 12 and the swapped reading is a real date, the swap is
// taken: 04/25/2025 under dayMonthYear still gives 2025-04-25. 31/04/2025 is not swapped, because
// its month is valid.
std::optional<std::string> read_date_text(std::string_view raw, DateOrder order) {
  std::string_view text = trimmed(raw);
  if (text.size() == 10 && is_iso_date_text(text)) {
    // YYYY-MM-DD in digits, read in place.
    auto number = [&](std::size_t from, std::size_t count) {
      std::int64_t value = 0;
      for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
      return value;
    };
    const std::int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
    auto date = format_iso_date(year, month, day);
    if (!date && month >= 13) date = format_iso_date(year, day, month);
    return date;
  }
  if (text.size() >= 10 && text[4] == '-') {
    // Only the first ten bytes are read as the date, so a time may follow. If the eleventh byte
    // continues a character, the cut would split that character and the text is refused.
    if (text.size() > 10 && (static_cast<unsigned char>(text[10]) & 0xC0) == 0x80) return std::nullopt;
    const Parts parts = split_any(text.substr(0, 10), "-");
    if (parts.size() != 3) return std::nullopt;
    auto year = read_whole(parts[0], true);
    auto month = read_whole(parts[1], false);
    auto day = read_whole(parts[2], false);
    if (!year || !month || !day) return std::nullopt;
    auto date = format_iso_date(*year, *month, *day);
    if (!date && *month >= 13) date = format_iso_date(*year, *day, *month);
    return date;
  }
  const Parts parts = split_any(text, "/-");
  if (parts.size() != 3) return std::nullopt;
  switch (order) {
    // Year-first text was handled above, so what is left is not in ISO form.
    case DateOrder::iso: return std::nullopt;
    case DateOrder::source: {
      DateAlternatives alt = read_date_alternatives(text);
      if (alt.day_first && alt.month_first) {
        // When both readings work they must name the same day, as 05/05/2025 does; otherwise the
        // text alone cannot decide.
        return *alt.day_first == *alt.month_first ? alt.day_first : std::nullopt;
      }
      return alt.day_first ? alt.day_first : alt.month_first;
    }
    case DateOrder::dayMonthYear:
    case DateOrder::monthDayYear: {
      std::string year_text(parts[2]);
      if (year_text.size() == 2) year_text = "20" + year_text;
      if (!valid_year_text(year_text)) return std::nullopt;
      auto year = read_whole(year_text, true);
      auto first = read_whole(parts[0], false);
      auto second = read_whole(parts[1], false);
      if (!year || !first || !second) return std::nullopt;
      std::int64_t day = order == DateOrder::dayMonthYear ? *first : *second;
      std::int64_t month = order == DateOrder::dayMonthYear ? *second : *first;
      auto date = format_iso_date(*year, month, day);
      if (!date && month >= 13) date = format_iso_date(*year, day, month);
      return date;
    }
  }
  return std::nullopt;
}

// Checks the shape only: 2025-99-99 passes, so whether the date exists is left to format_iso_date.
bool is_iso_date_text(std::string_view raw) {
  std::string_view t = trimmed(raw);
  if (t.size() != 10) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    if (i == 4 || i == 7) {
      if (t[i] != '-') return false;
    } else if (!text::is_ascii_digit(t[i])) {
      return false;
    }
  }
  return true;
}

// Also a check of shape only. Both separators must be the same, so 25/04-2025 fails.
bool is_two_digit_first_date_text(std::string_view raw) {
  std::string_view t = trimmed(raw);
  if (t.size() != 10 || (t[2] != '/' && t[2] != '-') || t[5] != t[2]) return false;
  for (std::size_t i = 0; i < 10; ++i) {
    if (i != 2 && i != 5 && !text::is_ascii_digit(t[i])) return false;
  }
  return true;
}

// Compares with lower-case names exactly, after dropping trailing dots: "sept." gives 9, while
// "Sept" gives nothing.
std::optional<unsigned> month_from_name(std::string_view word) {
  while (!word.empty() && word.back() == '.') word.remove_suffix(1);
  static constexpr std::array<std::pair<std::string_view, unsigned>, 24> kNames = {{
      {"jan", 1},  {"feb", 2},      {"mar", 3},     {"apr", 4},        {"may", 5},       {"jun", 6},
      {"jul", 7},  {"aug", 8},      {"sep", 9},     {"oct", 10},       {"nov", 11},      {"dec", 12},
      {"june", 6}, {"july", 7},     {"sept", 9},    {"march", 3},      {"april", 4},     {"august", 8},
      {"january", 1}, {"october", 10}, {"february", 2}, {"november", 11}, {"december", 12}, {"september", 9},
  }};
  for (const auto& [name, number] : kNames) {
    if (word == name) return number;
  }
  return std::nullopt;
}

// Words after the third are ignored, so "25 apr 2025 posted" passes. The day's range is not
// checked.
bool is_day_month_name_year_text(std::string_view raw) {
  std::vector<std::string_view> words;
  for_each_word(trimmed(raw), [&](std::string_view w) { words.push_back(w); });
  return words.size() >= 3 && text::is_all_ascii_digits(words[0]) && month_from_name(words[1]).has_value() &&
         text::is_all_ascii_digits(words[2]);
}

// ---- Account codes ------------------------------------------------------------------------

bool has_account_code_form(std::string_view text) {
  std::size_t length = 0;
  std::size_t digits = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const text::Decoded d = decode_at(text, pos);
    if (is_white_space_at(d)) {
      pos += d.length;
      continue;
    }
    const char c = text[pos];
    if (d.length != 1 || !(text::is_ascii_alphanumeric(c) || c == '-' || c == '/')) return false;
    if (text::is_ascii_digit(c)) ++digits;
    ++length;
    pos += 1;
  }
  return length >= 1 && length <= 16 && digits >= 2;
}

// Stricter than the form check: the same characters, but without white space between them.
bool is_account_code_token(std::string_view text) {
  std::string_view t = trimmed(text);
  return !contains_white_space(t) && has_account_code_form(t);
}

namespace {
bool has_letter_text(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    text::Decoded d = text::decode_utf8_at(text, pos);
    if (d.code_point) {
      char32_t c = *d.code_point;
      // No code point from U+0080 to U+00A9 is alphabetic, so the table lookup can be skipped for
      // them.
      if (c < 0x80 ? text::is_ascii_letter(static_cast<char>(c)) : (c > 0xA9 && text::is_alphabetic(c))) {
        return true;
      }
    }
    pos += d.length;
  }
  return false;
}
}  // namespace

// Splits at the first space. "1000 Bank" gives code 1000 and name Bank, while "1000 2000" is
// refused because the second part has no letter. Text that starts with a space has an empty code
// and is refused too.
std::optional<CodeAndName> split_code_and_name(std::string_view text) {
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::string_view code = text.substr(0, space);
  std::string_view name = text.substr(space + 1);
  if (!is_account_code_token(code) || !has_letter_text(name)) return std::nullopt;
  return CodeAndName{std::string(code), std::string(trimmed(name))};
}

// A colon is preferred to a spaced dash, so "1000: Bank - main" gives code 1000 and name "Bank -
// main". Both sides must be present, and the code may contain inner spaces here.
std::optional<CodeAndName> split_account_label(std::string_view raw) {
  std::string_view text = trimmed(raw);
  std::size_t at = text.find(':');
  std::size_t width = 1;
  if (at == std::string_view::npos) {
    at = text.find(" - ");
    width = 3;
  }
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view left = trimmed(text.substr(0, at));
  std::string_view right = trimmed(text.substr(at + width));
  if (!has_account_code_form(left) || right.empty()) return std::nullopt;
  return CodeAndName{std::string(left), std::string(right)};
}

// ---- Errors and amounts -------------------------------------------------------------------

bool is_spreadsheet_error_text(std::string_view text) noexcept {
  static constexpr std::array<std::string_view, 12> kErrors = {
      "#N/A",    "#REF!",    "#NUM!",   "#NAME?",    "#NULL!",        "#CALC!",
      "#VALUE!", "#DIV/0!",  "#SPILL!", "#UNKNOWN!", "#GETTING_DATA", kFormulaWithoutCachedValue};
  for (std::string_view e : kErrors) {
    if (text == e) return true;
  }
  return false;
}

// Recognises unsigned digits with an optional fraction and no grouping. Twelve whole digits stay
// below 10^12, which lets is_amount_within_limit accept such text without parsing it.
bool is_plain_amount_text(std::string_view text) noexcept {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  if (whole.empty() || whole.size() > 12 || !text::is_all_ascii_digits(whole)) return false;
  if (whole.size() > 1 && whole[0] == '0') return false;
  if (point == std::string_view::npos) return true;
  const std::string_view fraction = text.substr(point + 1);
  return !fraction.empty() && fraction.size() <= 15 && text::is_all_ascii_digits(fraction);
}

// An empty amount is within the limit and an unreadable one is not, so false does not always mean
// too large. The limit itself, 9,000,000,000,000, is accepted, and negative amounts are measured
// by their size.
bool is_amount_within_limit(std::string_view text) {
  std::string_view t = trimmed(text);
  if (t.empty() || is_plain_amount_text(t)) return true;
  std::optional<Decimal> value = import::parse_money(t);
  if (!value) return false;
  static const Decimal kLimit = Decimal(9'000'000'000'000LL);
  return value->abs() <= kLimit;
}

// ---- Captions -------------------------------------------------------------------------------

bool is_account_total_caption(std::string_view text) { return text::equals_ignore_ascii_case(text, "Account total"); }

// The title must be followed by the end of the text, white space or one of three marks. "General
// Ledger (2024)" passes, but "General ledgers" does not.
bool is_report_title_text(std::string_view raw) {
  const std::string lower = lower_case_text(trimmed(raw));
  static constexpr std::array<std::string_view, 4> kTitles = {"general ledger", "account transactions",
                                                              "ledger report", "journal report"};
  for (std::string_view title : kTitles) {
    if (!std::string_view(lower).starts_with(title)) continue;
    std::string_view rest = std::string_view(lower).substr(title.size());
    if (rest.empty() || rest[0] == '(' || rest[0] == '.' || rest[0] == ':') return true;
    text::Decoded d = text::decode_utf8_at(rest, 0);
    if (d.code_point && text::is_white_space(*d.code_point)) return true;
  }
  return false;
}

bool is_dc_caption(std::string_view text) { return trimmed(text) == "D/C"; }

bool is_signed_amount_caption(std::string_view text) {
  return text::equals_ignore_ascii_case(text, "Net Amount (debit positive)");
}

// The target must already be in lower case with single spaces, because only the cell's text is
// normalised here.
bool matches_normalised_caption(std::string_view text, std::string_view lower_target) {
  std::string_view t = trimmed(text);
  if (t.empty()) return false;
  return lower_case_text(join_words(t)) == lower_target;
}

namespace {
// A currency code, units, currency or thousands in brackets: "(ZAR)",
// "(LCY, units)", "(thousands)".
bool has_bracketed_qualifier(std::string_view text) {
  // Looks at each bracket pair in turn, so a plain "(1)" does not hide a later "(ZAR)". An opening
  // bracket that is never closed ends the search.
  std::size_t open = text.find('(');
  while (open != std::string_view::npos) {
    const std::size_t close = text.find(')', open);
    if (close == std::string_view::npos) return false;
    std::string inside = text::ascii_lower(text.substr(open + 1, close - open - 1));
    for (char& c : inside) {
      if (c == ',') c = ' ';
    }
    bool found = false;
    for_each_word(inside, [&](std::string_view word) {
      // No list of currencies is consulted: three ASCII letters are taken as a code.
      const bool code = word.size() == 3 && text::is_ascii_letter(word[0]) && text::is_ascii_letter(word[1]) &&
                        text::is_ascii_letter(word[2]);
      if (code || word == "units" || word == "currency" || word == "thousands") found = true;
    });
    if (found) return true;
    open = text.find('(', close);
  }
  return false;
}
}  // namespace

bool is_money_heading(std::string_view text) {
  return amount_heading_word(text).has_value() || is_currency_or_unit_heading(text) || has_bracketed_qualifier(text);
}

}  // namespace ledvik::ledger_source
