/*
 * Turns spreadsheet cells into dates and decimal amounts, or into a failure that says why the cell
 * was refused. Dates go through parse_date_cell, which tries the ISO form first and then,
 * depending on the convention, either a year-day-month fallback or a named month followed by three
 * plain numbers. Amounts go through parse_amount_cell, which hands text cells to parse_amount_text
 * and turns a failure code into a blocked ImportIssue. The amount parser peels off brackets, signs
 * and one currency token in a fixed order, sharing one negative flag, before it checks the
 * separators.
 */
#include "ledvik/sample_planning/import/advice/cell_values.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::sample_planning {

namespace {

namespace tx = ledvik::text;

std::string utf8_of(char32_t c) {
  std::string out;
  tx::append_utf8(out, c);
  return out;
}

// Leading "+" then ASCII digits; at most 9 digits so the value fits.
std::optional<unsigned> small_number(std::string_view part) {
  // The sign goes before the length check, so "+" with nine digits still passes. A "+" alone
  // leaves nothing and is refused.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty() || part.size() > 9 || !tx::is_all_ascii_digits(part)) return std::nullopt;
  unsigned value = 0;
  for (char c : part) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

// Four ASCII digits, or a sign followed by three digits.
std::optional<int> year_part(std::string_view part) {
  // The fixed width refuses short years: "24" fails, while "0024" is year 24 and "-044" is year
  // -44.
  if (part.size() != 4) return std::nullopt;
  if (tx::is_all_ascii_digits(part)) return std::stoi(std::string(part));
  if ((part[0] == '+' || part[0] == '-') && tx::is_all_ascii_digits(part.substr(1))) {
    const int magnitude = std::stoi(std::string(part.substr(1)));
    return part[0] == '-' ? -magnitude : magnitude;
  }
  return std::nullopt;
}

// Keeps empty parts, so n separators give n + 1 parts: "1//2" split on "/" yields "1", "" and "2".
// The callers' demand for exactly three parts depends on this. The parts are views into text,
// which must outlive them.
std::vector<std::string_view> split_any(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // The loop runs one step past the last character to close the final part; the size test comes
    // first so that text[i] is not read there.
    if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Unlike split_any, a whole run counts as one break, and white space at the ends gives no empty
// parts. start is npos while the scan is between words.
std::vector<std::string_view> split_white_space_runs(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  std::size_t start = std::string_view::npos;
  while (pos < text.size()) {
    // Decoding whole code points lets white space of several bytes split words too. Bytes without
    // a code point count as part of a word.
    const auto d = tx::decode_utf8_at(text, pos);
    const bool space = d.code_point && tx::is_white_space(*d.code_point);
    if (space) {
      if (start != std::string_view::npos) parts.push_back(text.substr(start, pos - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = pos;
    }
    pos += d.length;
  }
  if (start != std::string_view::npos) parts.push_back(text.substr(start));
  return parts;
}

std::optional<unsigned> month_of_name(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, unsigned>, 40> names{{
      {"jan", 1},      {"january", 1},   {"januarie", 1}, {"feb", 2},       {"february", 2},
      {"februarie", 2}, {"mar", 3},      {"mrt", 3},      {"march", 3},     {"maart", 3},
      {"apr", 4},      {"april", 4},     {"may", 5},      {"mei", 5},       {"jun", 6},
      {"june", 6},     {"junie", 6},     {"jul", 7},      {"july", 7},      {"julie", 7},
      {"aug", 8},      {"august", 8},    {"augustus", 8}, {"sep", 9},       {"sept", 9},
      {"september", 9}, {"oct", 10},     {"okt", 10},     {"october", 10},  {"oktober", 10},
      {"nov", 11},     {"november", 11}, {"dec", 12},     {"des", 12},      {"december", 12},
      {"desember", 12}, {"", 0},         {"", 0},         {"", 0},          {"", 0},
  }};
  const std::string lower = tx::ascii_lower(name);
  for (const auto& [n, m] : names) {
    // The m != 0 test skips the filler entries at the end of the table, which would otherwise give
    // an empty name month 0.
    if (m != 0 && n == lower) return m;
  }
  return std::nullopt;
}

// Runs after parse_iso has refused the text and accepts one further form: year, day, month, where
// the middle number is too large to be a month. "2024-25-03" becomes 25 March 2024; a middle
// number of 12 or less is refused.
Result<Date, DateFailure> iso_only_reading(std::string_view t) {
  const auto parts = split_any(t, "-");
  if (parts.size() != 3) return fail(DateFailure::Unparseable);
  const auto year = year_part(parts[0]);
  const auto second = small_number(parts[1]);
  const auto third = small_number(parts[2]);
  if (!year || !second || !third) return fail(DateFailure::Unparseable);
  if (*second >= 13 && *third >= 1 && *third <= 12) {
    // The range test above sets no upper limit on the day, so a middle number such as 45 is left
    // for from_ymd to judge.
    if (auto d = Date::from_ymd(*year, *third, *second)) return *d;
  }
  return fail(DateFailure::Unparseable);
}

// The month's name settles the order, so no convention is needed: "5 Mrt 2024" is 5 March. A
// mismatch gives nullopt rather than a failure, which sends parse_date_cell on to the numeric
// reading.
std::optional<Date> named_month_reading(std::string_view t) {
  const auto parts = split_white_space_runs(t);
  if (parts.size() != 3 || parts[2].size() != 4) return std::nullopt;
  const auto day = small_number(parts[0]);
  const auto month = month_of_name(parts[1]);
  const auto year = year_part(parts[2]);
  if (!day || !month || !year) return std::nullopt;
  return Date::from_ymd(*year, *month, *day);
}

Result<Date, DateFailure> numeric_reading(std::string_view t, DateConvention convention) {
  const auto parts = split_any(t, "/-.");
  if (parts.size() != 3) return fail(DateFailure::Unparseable);
  for (auto p : parts) {
    // These limits guarantee that small_number returns a value for each part, which the
    // dereferences below depend on. They also refuse the "+" that small_number would accept.
    if (p.empty() || p.size() > 9 || !tx::is_all_ascii_digits(p)) return fail(DateFailure::Unparseable);
  }
  if (parts[2].size() != 4 && parts[2].size() != 2) return fail(DateFailure::Unparseable);
  const unsigned first = *small_number(parts[0]);
  const unsigned second = *small_number(parts[1]);
  int year = static_cast<int>(*small_number(parts[2]));
  // Two-digit years pivot at 70: "69" becomes 2069 and "70" becomes 1970. Four-digit years are
  // taken as written.
  if (parts[2].size() == 2) year += year < 70 ? 2000 : 1900;
  unsigned day = 0;
  unsigned month = 0;
  switch (convention) {
    case DateConvention::DayMonthYear:
      day = first;
      month = second;
      break;
    case DateConvention::MonthDayYear:
      month = first;
      day = second;
      break;
    default:
      // With no order fixed by the convention, a first number above 12 can only be a day:
      // 25/03/2024 is 25 March, whereas 03/04/2024 is reported as Ambiguous instead of being
      // guessed.
      if (first >= 13 && second <= 12) {
        day = first;
        month = second;
      } else {
        return fail(DateFailure::Ambiguous);
      }
  }
  if (auto d = Date::from_ymd(year, month, day)) return *d;
  return fail(DateFailure::Unparseable);
}

// Decides whether a leading currency token may be removed. With token "R", "R 50" leaves "50" and
// qualifies, but "Rand 50" leaves "and 50" and does not.
bool starts_with_digit_sign_or_point(std::string_view s) {
  if (s.empty()) return false;
  const char c = s.front();
  return tx::is_ascii_digit(c) || c == '+' || c == ',' || c == '-' || c == '.';
}

// Removes a leading "-" (negative) or "+"; a second minus is refused.
bool take_leading_sign(std::string& s, bool& negative) {
  if (!s.empty() && s.front() == '-') {
    // negative may already be set by brackets, a trailing minus or an earlier sign, so "(-5)" and
    // "-R-5" fail instead of cancelling out.
    if (negative) return false;
    negative = true;
    s.erase(0, 1);
  } else if (!s.empty() && s.front() == '+') {
    s.erase(0, 1);
  }
  return true;
}

std::string trimmed(std::string_view s) { return std::string(tx::trim_white_space(s)); }

}  // namespace

SourceValueKind source_value_kind(SheetCellKind kind) noexcept {
  switch (kind) {
    case SheetCellKind::empty: return SourceValueKind::Empty;
    case SheetCellKind::text: return SourceValueKind::Text;
    case SheetCellKind::number: return SourceValueKind::Number;
    case SheetCellKind::dateTime: return SourceValueKind::NativeDate;
    case SheetCellKind::boolean: return SourceValueKind::Boolean;
    case SheetCellKind::error: return SourceValueKind::Error;
  }
  // Reached only if kind holds a value outside the cases above.
  return SourceValueKind::Empty;
}

SourceValueSnapshot snapshot_of(const SheetCell& cell) {
  SourceValueSnapshot s;
  s.kind = source_value_kind(cell.kind);
  s.raw = cell.text;
  if (auto f = cell.formula()) s.formula = std::string(*f);
  return s;
}

bool is_blank_cell(const SheetCell& cell) noexcept {
  // Blank text makes a cell of whatever kind count as blank, a number or error cell included.
  return cell.kind == SheetCellKind::empty || tx::is_blank(cell.text);
}

Result<Date, DateFailure> parse_date_cell(const SheetCell& cell, DateConvention convention) {
  switch (cell.kind) {
    // A number is not converted to a date; its own failure code lets callers tell it from
    // unreadable text.
    case SheetCellKind::number: return fail(DateFailure::NumericNotDate);
    case SheetCellKind::dateTime:
      if (cell.native_date) return *cell.native_date;
      return fail(DateFailure::Unparseable);
    case SheetCellKind::text: break;
    default: return fail(DateFailure::Unparseable);
  }
  const std::string_view t = tx::trim_white_space(cell.text);
  // The ISO form is tried before the convention is consulted, so it is accepted under all of them.
  if (auto iso = parse_iso(t)) return *iso;
  // Named months and the other numeric orders are not tried under IsoOnly.
  if (convention == DateConvention::IsoOnly) return iso_only_reading(t);
  if (auto named = named_month_reading(t)) return *named;
  return numeric_reading(t, convention);
}

// The order of steps matters. "(R 1,234.50)" with point decimal, comma thousands and token "R"
// loses its brackets and turns negative, then loses "R", then the comma, and ends as "-1234.50". A
// lone dash must return before step 3, which would take it for a trailing minus and leave nothing.
Result<Decimal, AmountFailure> parse_amount_text(std::string_view text, char32_t decimal_separator,
                                                 std::optional<char32_t> thousands_separator,
                                                 const std::set<std::string>& accepted_tokens) {
  // Separators become UTF-8 strings because the text is searched by bytes and one separator may
  // take several. An empty t means there is no thousands separator.
  const std::string d = utf8_of(decimal_separator);
  const std::string t = thousands_separator ? utf8_of(*thousands_separator) : std::string();
  // 1: trim, no-break spaces become spaces.
  std::string s = trimmed(text);
  // A space given as thousands separator therefore also matches groups split by no-break spaces.
  for (std::size_t at = s.find("\xC2\xA0"); at != std::string::npos; at = s.find("\xC2\xA0", at)) {
    s.replace(at, 2, " ");
  }
  // front() and back() are read below, so empty text has to leave here.
  if (s.empty()) return fail(AmountFailure::Invalid);
  // 2: a lone dash.
  if (s == "-" || s == "\xE2\x80\x93" || s == "\xE2\x80\x94") return Decimal();
  bool negative = false;
  // 3: parentheses, then a trailing minus.
  if (s.front() == '(') {
    // A lone "(" also fails here, since its last character is not ")"; size() - 2 below therefore
    // cannot wrap around.
    if (s.back() != ')') return fail(AmountFailure::Invalid);
    s = trimmed(std::string_view(s).substr(1, s.size() - 2));
    negative = true;
  } else if (s.back() == ')') {
    // Brackets count only around the whole text, so "R (50)" is refused.
    return fail(AmountFailure::Invalid);
  }
  if (!s.empty() && s.back() == '-') {
    if (negative) return fail(AmountFailure::Invalid);
    s = trimmed(std::string_view(s).substr(0, s.size() - 1));
    negative = true;
  }
  // 4: leading sign.
  if (!take_leading_sign(s, negative)) return fail(AmountFailure::Invalid);
  // 5: one accepted currency token, longest first.
  std::vector<std::string> tokens;
  for (const std::string& token : accepted_tokens) {
    std::string tt = trimmed(token);
    if (!tt.empty()) tokens.push_back(std::move(tt));
  }
  // With tokens "R" and "R.", the text "R.50" must lose "R." and leave "50"; trying "R" first
  // would leave ".50", which has no integer digits and fails.
  std::stable_sort(tokens.begin(), tokens.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  s = trimmed(s);
  const std::string lower = tx::lower_case(s);
  for (const std::string& token : tokens) {
    const std::string lt = tx::lower_case(token);
    // The remainder is taken from the lower-cased text: digits and the
    // separators are the same there, and anything else is refused below.
    if (lower.starts_with(lt)) {
      const std::string rest = trimmed(std::string_view(lower).substr(lt.size()));
      if (!rest.empty() && starts_with_digit_sign_or_point(rest)) {
        s = rest;
        // Stopping here limits removal to one token. In "R 50 ZAR" the other one stays behind and
        // step 7 refuses it.
        break;
      }
    }
    if (lower.size() >= lt.size() && lower.ends_with(lt)) {
      const std::string rest = trimmed(std::string_view(lower).substr(0, lower.size() - lt.size()));
      if (!rest.empty() && tx::is_ascii_digit(rest.back())) {
        s = rest;
        break;
      }
    }
  }
  // 6: leading sign again.
  if (!take_leading_sign(s, negative)) return fail(AmountFailure::Invalid);
  s = trimmed(s);
  if (s.empty()) return fail(AmountFailure::Invalid);
  // 7: only digits and the two separators remain.
  for (std::size_t pos = 0; pos < s.size();) {
    if (tx::is_ascii_digit(s[pos])) {
      ++pos;
    } else if (std::string_view(s).substr(pos).starts_with(d)) {
      pos += d.size();
    } else if (!t.empty() && std::string_view(s).substr(pos).starts_with(t)) {
      pos += t.size();
    } else {
      // Without a thousands separator even the comma in "1,234" ends here when the decimal
      // separator is a point.
      return fail(AmountFailure::UnconfirmedSymbol);
    }
  }
  // 8: one decimal separator at most, digits after it.
  std::string integer = s;
  std::string fraction;
  bool has_fraction = false;
  if (const std::size_t at = s.find(d); at != std::string::npos) {
    if (s.find(d, at + d.size()) != std::string::npos) return fail(AmountFailure::ConventionConflict);
    integer = s.substr(0, at);
    fraction = s.substr(at + d.size());
    has_fraction = true;
    if (fraction.empty()) return fail(AmountFailure::Invalid);
    // With point decimal and comma thousands, "1.234,50" leaves "234,50" as its fraction: a sign
    // of the opposite convention, hence ConventionConflict and not Invalid.
    if (!tx::is_all_ascii_digits(fraction)) return fail(AmountFailure::ConventionConflict);
  }
  // 9: thousands groups.
  if (!t.empty() && integer.find(t) != std::string::npos) {
    std::string joined;
    std::size_t start = 0;
    bool first = true;
    while (true) {
      const std::size_t at = integer.find(t, start);
      const std::string group = integer.substr(start, at == std::string::npos ? std::string::npos : at - start);
      // The first group has one to three digits and later ones exactly three: "1,234,567" passes,
      // "12,34" and "1234,567" do not.
      const bool fits = first ? (group.size() >= 1 && group.size() <= 3) : group.size() == 3;
      if (!fits || !tx::is_all_ascii_digits(group)) return fail(AmountFailure::ConventionConflict);
      joined += group;
      first = false;
      if (at == std::string::npos) break;
      start = at + t.size();
    }
    integer = std::move(joined);
  }
  // 10, 11.
  if (integer.empty()) return fail(AmountFailure::Invalid);
  // The canonical text uses "." whatever separator the input had. An amount such as ".50" has
  // already been refused for want of integer digits.
  std::string canonical = negative ? "-" : "";
  canonical += integer;
  if (has_fraction) canonical += "." + fraction;
  auto value = Decimal::parse(canonical);
  if (!value) return fail(AmountFailure::Invalid);
  return *value;
}

ImportIssue amount_failure_issue(AmountFailure failure, std::string_view text,
                                 const MappedField& field) {
  ImportIssue issue;
  issue.severity = ImportIssueSeverity::Blocked;
  issue.field = field;
  const std::string quoted = "Amount '" + std::string(text) + "' ";
  switch (failure) {
    case AmountFailure::Invalid:
      issue.code = ImportIssueCode::InvalidAmount;
      issue.message = quoted + "cannot be parsed exactly as a decimal.";
      break;
    case AmountFailure::ConventionConflict:
      issue.code = ImportIssueCode::AmbiguousAmountFormat;
      issue.message = quoted + "conflicts with the selected decimal/thousands convention.";
      break;
    case AmountFailure::UnconfirmedSymbol:
      issue.code = ImportIssueCode::UnconfirmedCurrencyToken;
      issue.message = quoted + "contains a currency token or symbol that was not explicitly confirmed.";
      break;
  }
  return issue;
}

// Gives one of three outcomes: AbsentAmount for a missing or blank cell, a Decimal, or an issue to
// report. A dash in a text cell is a value, not an absence.
AmountCellReading parse_amount_cell(const SheetCell* cell, const DecimalConvention& convention,
                                    const std::set<std::string>& accepted_tokens,
                                    const MappedField& field) {
  if (cell == nullptr || is_blank_cell(*cell)) return AbsentAmount{};
  switch (cell->kind) {
    case SheetCellKind::number: {
      // Separators and currency tokens concern typed text, so a number cell bypasses both.
      auto value = Decimal::parse_with_exponent(cell->text);
      if (!value) return amount_failure_issue(AmountFailure::Invalid, cell->text, field);
      return *value;
    }
    case SheetCellKind::text: {
      auto value = parse_amount_text(cell->text, convention.decimal_separator,
                                     convention.thousands_separator, accepted_tokens);
      if (!value) return amount_failure_issue(value.error(), cell->text, field);
      return *value;
    }
    // Date, boolean and error cells with text in them are refused as amounts.
    default: return amount_failure_issue(AmountFailure::Invalid, cell->text, field);
  }
}

}  // namespace ledvik::sample_planning
