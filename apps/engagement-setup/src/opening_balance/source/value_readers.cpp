/*
 * Turns stored cell contents into exact integer amounts, checks dates and single rows, and
 * computes the fingerprints that bind a snapshot. Amounts come in two scales, hundredths and a
 * precise one of twelve decimals; the precise reader tries hundredths first and goes finer where
 * that fails. A number that does not fit its scale, beyond the rounding noise of a double, is
 * refused and not rounded. Fingerprints are taken over a canonical text in which a number is
 * written as the bits of its double, so a change to that text form would change the digests of
 * unchanged records.
 */
#include "opening_balance/source/value_readers.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/text/unicode.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {

// The limits of a signed 128-bit integer, 2^127 - 1 and -2^127. The maximum is added up from two
// halves because 2^127 itself does not fit.
constexpr AmountUnits kMaxUnits = (AmountUnits{1} << 126) - 1 + (AmountUnits{1} << 126);
constexpr AmountUnits kMinUnits = -kMaxUnits - 1;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int two_digits(std::string_view t, std::size_t at) { return (t[at] - '0') * 10 + (t[at + 1] - '0'); }

// Accumulates digits into a magnitude counted as negative, so that the most
// negative count is reached exactly; false on overflow.
bool push_digit(AmountUnits& negative, int digit) {
  // Integer division drops the fraction towards zero, which for a negative bound is the exact
  // limit. With a smallest value of -128, -12 may take the digit 8 and reach -128, but for 9 the
  // bound is -11 and -12 is refused.
  if (negative < (kMinUnits + digit) / 10) return false;
  negative = negative * 10 - digit;
  return true;
}

bool is_dash(std::string_view t) { return t == "-" || t == "\u2013" || t == "\u2014"; }

bool has_external_reference(const SourceCell& cell) {
  return cell.formula && cell.formula->find('[') != std::string::npos;
}

bool is_uncached_formula(const SourceCell& cell) {
  return cell.formula.has_value() && !cell.has_cached_value;
}

bool raw_is_nothing(const SourceCell& cell) { return !cell.raw || cell.raw->is_null(); }

std::optional<double> number_of(const json::Value& v) {
  if (const double* d = v.as_float()) return *d;
  if (const std::uint64_t* u = v.as_unsigned()) return static_cast<double>(*u);
  if (const std::int64_t* s = v.as_signed()) return static_cast<double>(*s);
  return std::nullopt;
}

// The decimal text of an integer number as it stands, else the shortest text.
std::string number_text(const json::Value& v) {
  if (const std::uint64_t* u = v.as_unsigned()) return std::to_string(*u);
  if (const std::int64_t* s = v.as_signed()) return std::to_string(*s);
  const double* d = v.as_float();
  return d ? shortest_number_text(*d) : std::string();
}

CellAmount value(AmountUnits hundredths) { return {CellAmount::Kind::Value, hundredths}; }
constexpr CellAmount kBlank{CellAmount::Kind::Blank, 0};
constexpr CellAmount kUnreadable{CellAmount::Kind::Unreadable, 0};

CellAmount read_number(const json::Value& raw) {
  if (auto text = parse_amount_text(number_text(raw), false)) return value(*text);
  const double x = number_of(raw).value_or(0.0);
  if (!std::isfinite(x)) return kUnreadable;
  const double scaled = std::round(100.0 * x);
  constexpr double kLargest = 9007199254740991.0;  // 2^53 - 1
  if (std::fabs(scaled) > kLargest) return kUnreadable;
  // The allowance grows with the amount, as the spacing of doubles does, but stops at 1e-7, far
  // below half a hundredth.
  const double tolerance = std::min(1e-7, std::max(std::fabs(x), 1.0) * std::ldexp(1.0, -51));
  if (std::fabs(x - scaled / 100.0) > tolerance) return kUnreadable;
  // A number such as 1e-17 is within tolerance of zero, but what is not zero must not read as
  // zero.
  if (x != 0.0 && scaled == 0.0) return kUnreadable;
  return value(static_cast<AmountUnits>(static_cast<std::int64_t>(scaled)));
}

CellAmount read_text(std::string_view whole, bool dash_as_zero) {
  const std::string_view t = text::trim_white_space(whole);
  if (t.empty()) return kBlank;
  if (is_dash(t)) return dash_as_zero ? value(0) : kUnreadable;
  // Round brackets mark a negative: (12.50) gives -1250 hundredths. The smallest 128-bit value is
  // refused because it has no positive counterpart to negate into.
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    auto inside = parse_amount_text(t.substr(1, t.size() - 2), false);
    if (!inside || *inside == kMinUnits) return kUnreadable;
    return value(-*inside);
  }
  if (auto units = parse_amount_text(t, false)) return value(*units);
  return kUnreadable;
}

std::optional<AmountUnits> to_precise(AmountUnits hundredths) {
  // The range is tested by division before multiplying, since signed overflow is undefined
  // behaviour.
  if (hundredths > kMaxUnits / kPreciseUnitsPerHundredth ||
      hundredths < kMinUnits / kPreciseUnitsPerHundredth) {
    return std::nullopt;
  }
  return hundredths * kPreciseUnitsPerHundredth;
}

bool is_blank_text(const json::Value& v) {
  const std::string* t = v.as_text();
  return t && text::trim_white_space(*t).empty();
}

// Integers and floats share one form, so 1 and 1.0 both give the bits 3ff0000000000000, and
// negative zero is folded into zero. A number thus keeps its fingerprint whichever way it was
// stored.
std::uint64_t sealed_bits(const json::Value& v) {
  const double d = number_of(v).value_or(0.0);
  return d == 0.0 ? 0 : std::bit_cast<std::uint64_t>(d);
}

void append_hex16(std::string& out, std::uint64_t bits) {
  static constexpr char kHex[] = "0123456789abcdef";
  char hex[16];
  for (std::size_t i = 0; i < 16; ++i) hex[15 - i] = kHex[(bits >> (4 * i)) & 0xF];
  out.append(hex, 16);
}

void append_sealed_number(std::string& out, const json::Value& v) {
  out.append(R"({"$number":")");
  append_hex16(out, sealed_bits(v));
  out.append(R"("})");
}

// The canonical text of the sealed value, written straight from the value.
bool append_sealed(std::string& out, const json::Value& v) {
  if (v.is_number()) {
    append_sealed_number(out, v);
    return true;
  }
  if (const std::string* t = v.as_text()) return json::append_quoted_text(out, *t);
  if (const json::Array* array = v.as_array()) {
    out.push_back('[');
    for (std::size_t i = 0; i < array->size(); ++i) {
      if (i > 0) out.push_back(',');
      // On failure the text stays half written; digest_of then refuses to hash it.
      if (!append_sealed(out, (*array)[i])) return false;
    }
    out.push_back(']');
    return true;
  }
  if (const json::Object* object = v.as_object()) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, member] : *object) {
      if (!first) out.push_back(',');
      first = false;
      if (!json::append_quoted_text(out, key)) return false;
      out.push_back(':');
      if (!append_sealed(out, member)) return false;
    }
    out.push_back('}');
    return true;
  }
  if (const bool* b = v.as_bool()) {
    out.append(*b ? "true" : "false");
    return true;
  }
  out.append("null");
  return true;
}

void append_key(std::string& out, bool& first, std::string_view quoted_key) {
  if (!first) out.push_back(',');
  first = false;
  out.append(quoted_key);
  out.push_back(':');
}

void append_sealed_integer(std::string& out, std::uint64_t u) {
  out.append(R"({"$number":")");
  append_hex16(out, sealed_bits(json::Value(u)));
  out.append(R"("})");
}

// One cell as its written record, sealed and in canonical key order.
bool append_sealed_cell(std::string& out, const SourceCell& c) {
  bool first = true;
  out.push_back('{');
  // The keys are written out by hand in ascending byte order, with formatted before formula. A new
  // field must go into its sorted place, or the text would no longer be the canonical one for the
  // record.
  append_key(out, first, R"("address")");
  if (!json::append_quoted_text(out, c.address)) return false;
  // An unset optional field is left out altogether, so an unset bold and a false one give
  // different digests. For raw, a stored null counts as unset.
  if (c.bold) {
    append_key(out, first, R"("bold")");
    out.append(*c.bold ? "true" : "false");
  }
  if (c.cell_type) {
    append_key(out, first, R"("cellType")");
    if (!json::append_quoted_text(out, *c.cell_type)) return false;
  }
  append_key(out, first, R"("columnNumber")");
  append_sealed_integer(out, c.column_number);
  append_key(out, first, R"("formatted")");
  if (!json::append_quoted_text(out, c.formatted)) return false;
  if (c.formula) {
    append_key(out, first, R"("formula")");
    if (!json::append_quoted_text(out, *c.formula)) return false;
  }
  append_key(out, first, R"("hasCachedValue")");
  out.append(c.has_cached_value ? "true" : "false");
  if (c.number_format) {
    append_key(out, first, R"("numberFormat")");
    if (!json::append_quoted_text(out, *c.number_format)) return false;
  }
  if (c.raw && !c.raw->is_null()) {
    append_key(out, first, R"("raw")");
    if (!append_sealed(out, *c.raw)) return false;
  }
  append_key(out, first, R"("rowNumber")");
  append_sealed_integer(out, c.row_number);
  out.push_back('}');
  return true;
}

Result<std::string> digest_of(const std::string& text, bool written) {
  if (!written) return fail("a text of the record is not well-formed UTF-8");
  return core::source_sha256_hex(text);
}

// Builds the sealed form as a JSON value instead of text. The number bits, the $number wrapper and
// the folding of negative zero must match append_sealed, as both stand for the same record.
void seal_into(const json::Value& v, json::Value& out) {
  if (v.is_number()) {
    const double d = number_of(v).value_or(0.0);
    const std::uint64_t bits = d == 0.0 ? 0 : std::bit_cast<std::uint64_t>(d);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(16, '0');
    for (std::size_t i = 0; i < 16; ++i) hex[15 - i] = kHex[(bits >> (4 * i)) & 0xF];
    json::Object object;
    object.emplace("$number", json::Value(std::move(hex)));
    out = json::Value(std::move(object));
  } else if (const json::Array* array = v.as_array()) {
    json::Array sealed(array->size());
    for (std::size_t i = 0; i < array->size(); ++i) seal_into((*array)[i], sealed[i]);
    out = json::Value(std::move(sealed));
  } else if (const json::Object* object = v.as_object()) {
    json::Object sealed;
    for (const auto& [key, member] : *object) {
      seal_into(member, sealed.emplace_hint(sealed.end(), key, json::Value())->second);
    }
    out = json::Value(std::move(sealed));
  } else {
    out = v;
  }
}

}  // namespace

// Takes exactly YYYY-MM-DD. The shape is checked first because two_digits tests neither digits nor
// bounds. 2023-02-29 fails since that February has 28 days; 1900-02-29 fails too, as 1900 divides
// by 100 but not by 400.
bool parse_iso_date(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  static constexpr std::size_t kDigitAt[] = {0, 1, 2, 3, 5, 6, 8, 9};
  for (std::size_t i : kDigitAt) {
    if (!is_digit(t[i])) return false;
  }
  const int year = two_digits(t, 0) * 100 + two_digits(t, 2);
  const int month = two_digits(t, 5);
  const int day = two_digits(t, 8);
  if (year < 1900 || year > 2100 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int length = month == 2 && leap ? 29 : kDays[month - 1];
  return day <= length;
}

// Reads plain digits with an optional leading minus: no plus sign, spaces, separators or exponent,
// and neither .5 nor 5. passes. Missing decimals count as zeros, so -50.5 becomes -5050
// hundredths: 50, then 5, then an added 0. The precise form fills up to twelve decimals and allows
// 20 whole digits, 32 in total, which stays far below the 128-bit limit of about 1.7e38.
std::optional<AmountUnits> parse_amount_text(std::string_view t, bool precise) {
  const bool negative = !t.empty() && t.front() == '-';
  if (negative) t.remove_prefix(1);
  const std::size_t dot = t.find('.');
  const std::string_view whole = t.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : t.substr(dot + 1);
  const std::size_t max_fraction = precise ? 12 : 2;
  if (whole.empty() || (precise && whole.size() > 20)) return std::nullopt;
  if (dot != std::string_view::npos && (fraction.empty() || fraction.size() > max_fraction)) {
    return std::nullopt;
  }
  AmountUnits count = 0;  // held negative while it is built
  for (char c : whole) {
    if (!is_digit(c) || !push_digit(count, c - '0')) return std::nullopt;
  }
  for (std::size_t i = 0; i < max_fraction; ++i) {
    const int digit = i < fraction.size() ? fraction[i] - '0' : 0;
    if (i < fraction.size() && !is_digit(fraction[i])) return std::nullopt;
    if (!push_digit(count, digit)) return std::nullopt;
  }
  if (negative) return count;
  // A positive amount of 2^127 is one past the maximum, although its negative fits.
  if (count == kMinUnits) return std::nullopt;
  return -count;
}

std::string shortest_number_text(double x) {
  char buffer[400];
  const double size = std::fabs(x);
  const bool exponent = x != 0.0 && (size >= 1e21 || size < 1e-6);
  const auto done = exponent ? std::to_chars(buffer, buffer + sizeof buffer, x)
                             : std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed);
  if (done.ec != std::errc{}) return {};
  std::string text(buffer, done.ptr);
  // Plain to_chars prefers fixed notation when it is no longer than the scientific one, as with
  // 17-digit values near 1.2e21, which take 22 characters either way. The added e+0 marks the text
  // as an exponent form, which parse_amount_text refuses.
  if (exponent && text.find('e') == std::string::npos) text += "e+0";
  return text;
}

// A formula, a cell type of b, d or e, any shown text or even a raw text of spaces makes the cell
// non-blank. An unset type passes, since an empty optional equals none of the letters.
bool is_blank_cell(const SourceCell* cell) {
  return !cell || (!cell->formula && cell->cell_type != "b" && cell->cell_type != "d" &&
                   cell->cell_type != "e" &&
                   (raw_is_nothing(*cell) || (cell->raw->as_text() && cell->raw->as_text()->empty())) &&
                   cell->formatted.empty());
}

// The pointer refers into the row's own cells and lasts only while that list is unchanged.
const SourceCell* cell_in_column(const SourceRow& row, std::uint32_t column) {
  for (const SourceCell& cell : row.cells) {
    if (cell.column_number == column) return &cell;
  }
  return nullptr;
}

CellAmount read_cell_amount(const SourceCell* cell, bool dash_as_zero) {
  if (!cell) return kBlank;
  // An error, or a formula whose value was never saved, has no amount even
  // when nothing is stored for it: it must not pass as a blank (zero).
  if (cell->cell_type == "e" || is_uncached_formula(*cell)) return kUnreadable;
  if (raw_is_nothing(*cell)) return kBlank;
  const json::Value& raw = *cell->raw;
  if (raw.is_number()) return read_number(raw);
  if (const std::string* t = raw.as_text()) return read_text(*t, dash_as_zero);
  return kUnreadable;
}

// The hundredths reading comes first, so that 0.30000000000000004 comes out as exactly 0.30; finer
// amounts such as 100.505 fail there and are parsed again with twelve decimals. Blanks and dashes
// give no amount, which leaves the caller to decide on zero.
std::optional<AmountUnits> read_precise_cell_amount(const SourceCell* cell) {
  if (!cell || cell->cell_type == "e" || is_uncached_formula(*cell) ||
      has_external_reference(*cell)) {
    return std::nullopt;
  }
  const CellAmount standard = read_cell_amount(cell, false);
  if (standard.kind == CellAmount::Kind::Value) return to_precise(standard.hundredths);
  if (raw_is_nothing(*cell)) return std::nullopt;
  const json::Value& raw = *cell->raw;
  if (raw.is_number()) {
    if (std::fabs(number_of(raw).value_or(0.0)) > 90071992547409.9) return std::nullopt;
    return parse_amount_text(number_text(raw), true);
  }
  if (const std::string* t = raw.as_text()) {
    std::string_view inside = text::trim_white_space(*t);
    if (inside.size() >= 2 && inside.front() == '(' && inside.back() == ')') {
      return parse_amount_text("-" + std::string(text::trim_white_space(inside.substr(1, inside.size() - 2))), true);
    }
    if (!inside.empty() && inside.front() == '+') inside.remove_prefix(1);
    return parse_amount_text(inside, true);
  }
  return std::nullopt;
}

// A readable amount wins; the rest decides when a blank is zero. A recognized blank policy takes
// precedence over blank_as_zero and accepts only what is_blank_cell accepts, while blank_as_zero
// also takes spaces and a formula saved with an empty result. An absent cell counts as blank under
// either.
std::optional<AmountUnits> read_signed_amount(const SourceRow& row,
                                              const ImportSelection& selection) {
  const SourceCell* cell =
      selection.signed_balance_column ? cell_in_column(row, *selection.signed_balance_column) : nullptr;
  if (auto units = read_precise_cell_amount(cell)) return units;
  if (selection.recognized_blank_policy) {
    if (is_blank_cell(cell)) return AmountUnits{0};
    return std::nullopt;
  }
  if (!selection.blank_as_zero) return std::nullopt;
  if (!cell) return AmountUnits{0};
  const bool formula_fine =
      !cell->formula || (cell->has_cached_value && !has_external_reference(*cell));
  if (cell->cell_type != "e" && formula_fine && (raw_is_nothing(*cell) || is_blank_text(*cell->raw))) {
    return AmountUnits{0};
  }
  return std::nullopt;
}

// Checks one row by itself, without comparing ids or totals across rows. What the row must hold
// depends on its disposition, and an unknown disposition fails at the end.
bool validate_source_row(const SourceRow& row, bool allow_unresolved, bool precise) {
  if (row.id.empty() || row.source_row_number < 1 || row.cells.size() > 256) return false;
  for (const SourceCell& cell : row.cells) {
    if (cell.row_number != row.source_row_number || cell.column_number < 1 ||
        cell.column_number > 256) {
      return false;
    }
    if (cell.raw && (cell.raw->is_array() || cell.raw->is_object())) return false;
  }
  if (row.confidence && *row.confidence != "high" && *row.confidence != "ambiguous" &&
      *row.confidence != "manual") {
    return false;
  }
  if (row.split_candidates.size() > 4) return false;
  for (const CombinedCandidate& candidate : row.split_candidates) {
    if (candidate.account_code.empty() || candidate.description.empty()) return false;
  }
  // Corrections form a chain: revisions rise strictly, each starts from the state the last one
  // left, and the final state must equal the row as it stands. Changing a corrected row without
  // recording it therefore makes the row invalid.
  for (std::size_t i = 0; i < row.corrections.size(); ++i) {
    const RowCorrection& c = row.corrections[i];
    if (c.revision < 1 || text::trim_white_space(c.reason).empty()) return false;
    if (i > 0) {
      const RowCorrection& previous = row.corrections[i - 1];
      if (c.revision <= previous.revision || !(c.before == previous.after)) return false;
    }
  }
  if (!row.corrections.empty() && !(row.corrections.back().after == current_state(row))) {
    return false;
  }
  const auto amount_parses = [&] { return row.amount && parse_amount_text(*row.amount, precise); };
  if (row.disposition == "accepted") {
    return row.account_code && !row.account_code->empty() && !row.description.empty() &&
           amount_parses() && row.issues.empty();
  }
  if (row.disposition == "excluded") return !row.amount || amount_parses();
  if (row.disposition == "retainedZero") {
    // The amount is compared as text, so 0 passes and 0.00 does not.
    return precise && !row.account_code && row.amount == "0" && row.confidence == "ambiguous" &&
           std::find(row.issues.begin(), row.issues.end(), "UNCLASSIFIED_ZERO_ROW") != row.issues.end();
  }
  if (row.disposition == "unresolved") return allow_unresolved;
  return false;
}

std::string source_binding(const PriorSource& source) {
  return source.role + ":" + source.byte_fingerprint + ":" + source.selection_fingerprint + ":" +
         std::to_string(source.source_revision);
}

json::Value seal_json_value(const json::Value& value) {
  json::Value out;
  seal_into(value, out);
  return out;
}

Result<std::string> canonical_json_text(const json::Value& value) {
  // The compact writer is already canonical: objects keep their members in
  // ascending byte order and strings take exactly the escapes above.
  return json::to_compact_text(value);
}

Result<std::string> record_fingerprint(const json::Value& value) {
  // The buffer keeps its capacity between calls on the same thread, so it must be cleared before
  // use.
  thread_local std::string text;
  text.clear();
  const bool written = append_sealed(text, value);
  return digest_of(text, written);
}

Result<std::string> cells_fingerprint(const std::vector<SourceCell>& cells) {
  thread_local std::string text;
  text.clear();
  text.push_back('[');
  bool written = true;
  for (std::size_t i = 0; i < cells.size() && written; ++i) {
    if (i > 0) text.push_back(',');
    written = append_sealed_cell(text, cells[i]);
  }
  text.push_back(']');
  return digest_of(text, written);
}

}  // namespace ledvik::engagement_setup::opening_balance
