/*
 * Reads dates out of cells and free text, and works out the as-of date of an age analysis. Text is
 * lower-cased and usually collapsed first, because the patterns and word lists are in lower case.
 * find_tokens locates dates inside a text, parse_date_text reads one date, and parse_asof_value
 * tries both day-first and month-first before it falls back on the given order. read_as_of
 * combines these: it collects dates beside labels, in titles and in print texts, ranks them by
 * kind of label, and names a date only when one candidate is left.
 */
#include "engine/dates.hpp"

#include <algorithm>
#include <cmath>
#include <regex>

#include "engine/headings.hpp"
#include "engine/words.hpp"
#include "ledvik/core/date/month_names.hpp"

namespace ledvik::ageing {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// bytes of non-ASCII text can be where char is signed. The length never changes, so offsets hold
// for both texts.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string collapse(std::string_view text) { return cell_text_of(CellValue{std::string(text)}); }

std::string trim_chars(std::string text, std::string_view chars) {
  const auto first = text.find_first_not_of(chars);
  // Text made up only of the given characters ends here; substr would throw if it were handed npos
  // as its start.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(chars);
  return text.substr(first, last - first + 1);
}

// Lower-case English and Afrikaans month names, full and short, with an optional point. Text must
// be lower-cased before it meets this pattern.
const std::string kMonth =
    "(?:january|february|march|april|may|june|july|august|september|october|november|december|januarie|"
    "februarie|maart|junie|julie|augustus|oktober|desember|jan|feb|mar|mrt|apr|mei|jun|jul|aug|sept|sep|oct|"
    "okt|nov|dec|des)\\.?";

// An ISO date takes a time joined by "t" into its token, but a time after a space stays outside. A
// month and year alone, such as "march 2026", is no token unless "end of" or "einde van" precedes
// it. A three-digit year can match here, but parse_date_text then refuses it. The static is built
// on the first call and reused.
const std::regex& token_pattern() {
  static const std::regex pattern(
      "(?:end of|einde van) " + kMonth + " \\d{4}|\\d{4}-\\d{2}-\\d{2}(?:t\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?"
      "(?:z|[+-]\\d{2}:?\\d{2})?)?|\\d{1,2}[ -]" + kMonth + "[ -]\\d{4}|" + kMonth +
      " \\d{1,2},? \\d{4}|\\d{1,2}/\\d{1,2}/\\d{2,4}|\\d{1,2}-\\d{1,2}-\\d{2,4}|\\d{1,2}\\.\\d{1,2}\\.\\d{2,4}");
  return pattern;
}

// An offset and length into the lower-case text that was searched, valid only while that text is
// unchanged.
struct Token {
  std::size_t at;
  std::size_t length;
};

// The date tokens of a lower-case text, where no letter or digit runs into
// them.
std::vector<Token> find_tokens(const std::string& lower) {
  std::vector<Token> tokens;
  auto begin = lower.cbegin();
  std::smatch m;
  while (std::regex_search(begin, lower.cend(), m, token_pattern())) {
    // The match position counts from begin, so the part already searched is added to get an offset
    // into the whole text.
    const auto at = static_cast<std::size_t>(m.position(0) + (begin - lower.cbegin()));
    const std::size_t end = at + static_cast<std::size_t>(m.length(0));
    // Looks back in the whole text, not just the part still being searched. In "112/01/2026" the
    // matches "12/01/2026" and "2/01/2026" both follow a digit, so a longer number is never cut
    // down to a date.
    const bool starts = at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]));
    const bool ends = end == lower.size() || !std::isdigit(static_cast<unsigned char>(lower[end])) ||
                      lower[end - 1] == '.';
    if (starts && ends) {
      tokens.push_back({at, end - at});
      begin = lower.cbegin() + static_cast<std::ptrdiff_t>(end);
    } else {
      // A refused match moves the search on by one character only, so a date that starts inside it
      // can still be found. Both branches advance begin, which is what ends the loop.
      begin = lower.cbegin() + static_cast<std::ptrdiff_t>(at + 1);
    }
    if (begin == lower.cend()) break;
  }
  return tokens;
}

std::string replace_regex(const std::string& text, const std::regex& pattern, const std::string& with) {
  return std::regex_replace(text, pattern, with);
}

// Afrikaans month words as English ones, "Sept" as "sep", a point after an
// abbreviation removed.
std::string normalise_months(std::string text) {
  // The lookahead keeps "september" whole, since there "sept" is followed by a letter.
  static const std::regex sept("\\bsept\\.?(?![a-z])");
  // The point goes only before a space or digit. parse_date_text allows none between day, month
  // and year, so "5 jan. 2026" has to become "5 jan 2026" here.
  static const std::regex point("\\b(jan|feb|mar|apr|jun|jul|aug|sep|oct|nov|dec)\\.(?=[ 0-9])");
  static const std::vector<std::pair<std::regex, std::string>> afrikaans = [] {
    std::vector<std::pair<std::regex, std::string>> out;
    for (const auto& [from, to] : std::initializer_list<std::pair<const char*, const char*>>{
             {"januarie", "january"}, {"februarie", "february"}, {"maart", "march"}, {"mrt", "mar"},
             {"mei", "may"}, {"junie", "june"}, {"julie", "july"}, {"augustus", "august"},
             {"oktober", "october"}, {"okt", "oct"}, {"desember", "december"}, {"des", "dec"}}) {
      // The word boundaries keep a short form from changing part of a longer word: "des" leaves
      // "desember" to its own entry.
      out.emplace_back(std::regex(std::string("\\b") + from + "\\b"), to);
    }
    return out;
  }();
  text = replace_regex(text, sept, "sep");
  text = replace_regex(text, point, "$1");
  for (const auto& [pattern, to] : afrikaans) text = replace_regex(text, pattern, to);
  return text;
}

// Two-digit years turn at 69: "69" gives 1969 and "68" gives 2068. Longer years are taken as
// written. The text must be digits, or std::stoi throws.
int full_year(const std::string& digits) {
  const int y = std::stoi(digits);
  if (digits.size() == 2) return y >= 69 ? 1900 + y : 2000 + y;
  return y;
}

std::optional<Date> ymd(int year, int month, int day) {
  // The range check comes before the casts, because a negative number would turn into a large
  // unsigned one. Whether the month has that many days is left to Date::from_ymd.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return Date::from_ymd(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}

std::optional<Date> last_day(int year, unsigned month) {
  return Date::from_ymd(year, month, days_in_month(year, month));
}

// Must accept the same three types as number_of. Booleans and digits held as text are not numbers
// here.
bool is_number(const CellValue& value) {
  return std::holds_alternative<WholeNumber>(value) || std::holds_alternative<double>(value) ||
         std::holds_alternative<ExactDecimal>(value);
}

std::optional<double> number_of(const CellValue& value) {
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* whole = std::get_if<WholeNumber>(&value)) return whole->value.to_double();
  if (const auto* decimal = std::get_if<ExactDecimal>(&value)) return decimal->to_double();
  return std::nullopt;
}

const std::regex& trailing_om() {
  static const std::regex pattern(" om \\d{1,2}:\\d{2}(?::\\d{2})?$");
  return pattern;
}
const std::regex& trailing_time() {
  static const std::regex pattern("[t ]\\d{1,2}:\\d{2}(?::\\d{2}(?:\\.\\d+)?)?(?:z|[+-]\\d{2}:?\\d{2})?$");
  return pattern;
}

// The " om 14:30" form has to go first. The general pattern would take only " 14:30" and leave a
// stray "om" that stops the date from matching.
std::string without_time(std::string text) {
  text = std::regex_replace(text, trailing_om(), "");
  return std::regex_replace(text, trailing_time(), "");
}

// On a match, rest becomes a view into the caller's text after the prefix and its spaces, so that
// text must outlive it. Without a match rest is left untouched.
bool note_prefixed(std::string_view lower, std::string_view* rest = nullptr) {
  for (std::string_view prefix : {"note:", "comment:", "nb:", "n.b.:"}) {
    if (lower.starts_with(prefix)) {
      if (rest != nullptr) {
        std::string_view r = lower.substr(prefix.size());
        while (!r.empty() && r.front() == ' ') r.remove_prefix(1);
        *rest = r;
      }
      return true;
    }
  }
  return false;
}

// These count only at the start of a text, which keeps a plain "date" in mid-sentence from
// becoming a label.
const std::initializer_list<std::string_view> kStartLabels = {
    "as at", "as of", "ageing date", "aging date", "soos op", "report date", "period ending", "period ended",
    "period end", "periode einde", "date", "datum"};
// asof_label_kind accepts these anywhere in a text, so "aged debtors as at 31/01/2026" is a label
// too.
const std::initializer_list<std::string_view> kTitleLabels = {"as at", "as of", "ageing date", "aging date",
                                                              "soos op", "report date"};
const std::initializer_list<std::string_view> kPeriodLabels = {"period ending", "period ended", "period end",
                                                               "periode einde"};
// Labels of dates that are not the as-of date. A cell that starts with one is no fallback date,
// and it ends a label's search for its own date.
const std::initializer_list<std::string_view> kOtherDateLabels = {
    "due", "payment", "invoice", "statement", "print", "printed", "run date", "generated", "exported", "page",
    "last payment"};
// These words turn a "date" label into no label at all and rule out unlabelled text, wherever in
// the text they stand.
const std::initializer_list<std::string_view> kDisqualifying = {"due", "payment", "invoice", "statement"};

bool starts_with_start_label(std::string_view text) {
  for (std::string_view label : kStartLabels) {
    if (starts_with_word(text, label)) return true;
  }
  // "per" counts only when a digit follows at once, as in "per 31/01/2026". The length test comes
  // first so that text[4] exists.
  return text.size() >= 5 && text.starts_with("per ") && std::isdigit(static_cast<unsigned char>(text[4]));
}

// True only when nothing but the print words is left after trimming: "Printed:" passes, "printed
// 31/01/2026" does not. read_as_of uses this to tell that the print date stands in a neighbouring
// cell.
bool is_print_label_alone(std::string_view lower) {
  const std::string t = trim_chars(std::string(lower), " :");
  for (std::string_view word : {"print", "printed", "printed on", "printed at", "print date", "gedruk",
                                "gedruk op", "run date", "generated", "generated on", "exported", "exported on"}) {
    if (t == word) return true;
  }
  return false;
}

bool starts_with_other_date_label(std::string_view lower) {
  for (std::string_view label : kOtherDateLabels) {
    if (starts_with_word(lower, label)) return true;
  }
  return false;
}

bool is_generic_label(std::string_view lower) {
  // One letter, up to 24 more letters, spaces, points, slashes or hyphens, then a colon at the
  // end. Digits are not allowed, so a date followed by a colon is not a label.
  static const std::regex generic("^[a-z][a-z ./-]{0,24}:$");
  return std::regex_match(lower.begin(), lower.end(), generic);
}

const CellValue kNone{};
// Rows can differ in length, so a position outside the grid reads as the default cell instead of
// running past a row. The result is a reference into rows or to kNone, not a copy.
const CellValue& at(const Rows& rows, std::size_t r, std::size_t c) {
  return r < rows.size() && c < rows[r].size() ? rows[r][c] : kNone;
}

// Numbers, dates and empty cells all give an empty string, so they never match a word test.
std::string lower_text(const CellValue& value) {
  const auto* text = cell_text(value);
  return text ? ascii_lower(collapse(*text)) : std::string();
}

// A cell that labels something: print or run words, an as-at label, another
// date's label or a generic "Label:".
bool is_label_cell(const CellValue& value) {
  if (!cell_text(value)) return false;
  const std::string lower = lower_text(value);
  if (lower.empty()) return false;
  return has_print_words(lower) || is_print_label_alone(lower) || asof_label_kind(lower) ||
         starts_with_other_date_label(lower) || is_generic_label(lower);
}

// Only the first token is tried; if it cannot be read, later dates in the text are not used
// instead.
std::optional<Date> first_token_date(std::string_view text, Date epoch, DateOrder order) {
  const std::string lower = ascii_lower(collapse(text));
  const auto tokens = find_tokens(lower);
  if (tokens.empty()) return std::nullopt;
  return parse_asof_value(CellValue{lower.substr(tokens.front().at, tokens.front().length)}, epoch, order);
}

// With allow_time the time is cut off first, so "31/01/2026 14:30" gives its day. Without it, a
// time other than midnight refuses the cell.
std::optional<Date> wholly_date(const CellValue& value, Date epoch, DateOrder order, bool allow_time) {
  if (is_empty_cell(value)) return std::nullopt;
  if (!allow_time) return cell_is_date_only(value, epoch, order);
  if (const auto* text = cell_text(value)) {
    const std::string stripped = without_time(ascii_lower(trim_chars(collapse(*text), "[] ")));
    return cell_is_date_only(CellValue{stripped}, epoch, order);
  }
  if (std::holds_alternative<Date>(value) || is_number(value)) return parse_date(value, epoch, order);
  return std::nullopt;
}

}  // namespace

// Names must match exactly, so "dmy" is refused. date_order_name gives back the same spellings.
Reading<DateOrder> date_order_named(std::string_view name) {
  if (name == "DMY") return DateOrder::dmy;
  if (name == "MDY") return DateOrder::mdy;
  if (name == "strict") return DateOrder::strict;
  return review_required("Unsupported date order");
}

std::string date_order_name(DateOrder order) {
  switch (order) {
    case DateOrder::dmy: return "DMY";
    case DateOrder::mdy: return "MDY";
    case DateOrder::strict: return "strict";
  }
  return "strict";
}

std::vector<std::string> date_tokens(std::string_view text) {
  const std::string lower = ascii_lower(collapse(text));
  std::vector<std::string> out;
  for (const Token& token : find_tokens(lower)) out.push_back(lower.substr(token.at, token.length));
  return out;
}

bool has_print_words(std::string_view text) {
  const std::string lower = ascii_lower(text);
  return has_any_word(lower, {"print", "printed", "print date", "gedruk", "run date", "generated", "exported"});
}

std::optional<Date> parse_date_text(std::string_view raw, DateOrder order) {
  std::string text = ascii_lower(trim_chars(collapse(raw), "[] "));
  if (text.empty()) return std::nullopt;
  // The time must go before matching because most patterns below are anchored at the end of the
  // text. Month names are then made English, so one set of patterns serves both languages.
  text = without_time(text);
  text = normalise_months(text);

  static const std::regex end_of("(?:end of|einde van) ([a-z]+) (\\d{4})");
  std::smatch m;
  // This pattern is searched for inside the text, unlike the whole-text matches below. "einde van
  // februarie 2024" has become "einde van february 2024" by now and gives 29 February 2024. An
  // unknown month word falls through to the other patterns.
  if (std::regex_search(text, m, end_of)) {
    if (auto month = month_of_english_name(m[1].str())) return last_day(std::stoi(m[2].str()), *month);
  }

  // The back-reference demands the same separator twice, so "1/2-2026" is no date.
  static const std::regex numeric("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{2}|\\d{4})$");
  if (std::regex_match(text, m, numeric)) {
    const int a = std::stoi(m[1].str());
    const int b = std::stoi(m[3].str());
    const int year = full_year(m[4].str());
    // Strict order refuses "3/4/2026", which could be April or March. "5/5/2026" reads the same
    // both ways, and "3.4.2026" passes because dates with points are taken as day first.
    if (order == DateOrder::strict && m[2].str() != "." && a <= 12 && b <= 12 && a != b) return std::nullopt;
    // Month-first has no second try: "13/2/2026" gives nothing under this order.
    if (order == DateOrder::mdy) return ymd(year, a, b);
    if (auto day_first = ymd(year, b, a)) return day_first;
    // Reached when day-first fails. "1/13/2026" has no thirteenth month, so strict order reads 13
    // January, while day-first order gives nothing.
    if (order == DateOrder::strict) return ymd(year, a, b);
    return std::nullopt;
  }
  static const std::regex iso("^(\\d{4})-(\\d{2})-(\\d{2})$");
  if (std::regex_match(text, m, iso)) {
    return ymd(std::stoi(m[1].str()), std::stoi(m[2].str()), std::stoi(m[3].str()));
  }
  static const std::regex day_month("^(\\d{1,2})( |-)([a-z]+)\\2(\\d{4})$");
  if (std::regex_match(text, m, day_month)) {
    if (auto month = month_of_english_name(m[3].str())) {
      return ymd(std::stoi(m[4].str()), static_cast<int>(*month), std::stoi(m[1].str()));
    }
    return std::nullopt;
  }
  static const std::regex month_day("^([a-z]+)\\.? (\\d{1,2}),? (\\d{4})$");
  if (std::regex_match(text, m, month_day)) {
    if (auto month = month_of_english_name(m[1].str())) {
      return ymd(std::stoi(m[3].str()), static_cast<int>(*month), std::stoi(m[2].str()));
    }
  }
  return std::nullopt;
}

std::optional<Date> parse_date(const CellValue& value, Date epoch, DateOrder order) {
  if (std::holds_alternative<bool>(value)) return std::nullopt;
  if (const auto* date = std::get_if<Date>(&value)) return *date;
  if (auto number = number_of(value)) {
    // A number is a day count from epoch, from 1 up to but not including 150000. Written as a
    // negated range, the test also refuses NaN, for which both comparisons are false.
    if (!(*number >= 1 && *number < 150000)) return std::nullopt;
    // Rounding down drops the time of day: 45000.75 gives the same date as 45000.
    return epoch.add_days(static_cast<std::int64_t>(std::floor(*number)));
  }
  if (const auto* text = cell_text(value)) return parse_date_text(*text, order);
  return std::nullopt;
}

// The order matters only when both readings exist and differ. "3/4/2026" gives 3 April, 4 March
// or, under strict order, nothing. "31/01/2026" has one reading and gives it even under
// month-first order, where parse_date_text alone would refuse it.
std::optional<Date> parse_asof_value(const CellValue& value, Date epoch, DateOrder order) {
  const auto day_first = parse_date(value, epoch, DateOrder::dmy);
  const auto month_first = parse_date(value, epoch, DateOrder::mdy);
  if (day_first && month_first && *day_first != *month_first) {
    if (order == DateOrder::dmy) return day_first;
    if (order == DateOrder::mdy) return month_first;
    return std::nullopt;
  }
  if (day_first) return day_first;
  if (month_first) return month_first;
  return parse_date(value, epoch, order);
}

namespace {

// Calls `each(a, b)` for every numeric date a/b/y of the text.
template <class Each>
void numeric_dates(std::string_view text, Each&& each) {
  auto digit = [&](std::size_t i) { return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Starts only at the first digit of a run, so the tail of a longer number is not taken for a
    // day or month.
    if (!digit(i) || (i > 0 && digit(i - 1))) continue;
    std::size_t j = i;
    while (digit(j) && j - i < 3) ++j;
    // The scan above stops at three digits, which is enough to see that the run is too long. The
    // year below is scanned to five for the same reason, so "1/2/20261" is refused.
    if (j - i > 2 || j >= text.size()) continue;
    const char sep = text[j];
    if (sep != '/' && sep != '-' && sep != '.') continue;
    std::size_t k = j + 1;
    while (digit(k) && k - j - 1 < 3) ++k;
    if (k - j - 1 < 1 || k - j - 1 > 2 || k >= text.size() || text[k] != sep) continue;
    std::size_t e = k + 1;
    while (digit(e) && e - k - 1 < 5) ++e;
    const std::size_t year_digits = e - k - 1;
    if (year_digits != 2 && year_digits != 4) continue;
    const int a = std::stoi(std::string(text.substr(i, j - i)));
    const int b = std::stoi(std::string(text.substr(j + 1, k - j - 1)));
    // The two numbers are not checked against the calendar, so callers must cope with values such
    // as 45 and 99.
    each(a, b);
    // The loop's own step then lands just past the year. Without this, "1/2/26/3/26" would also
    // yield a second, overlapping date from "26/3/26".
    i = e - 1;
  }
}

}  // namespace

// Each date votes by its size: "31/01/2026" proves day first, "01/31/2026" month first,
// "05/05/2026" fits both, and "03/04/2026" says nothing. One proof settles the order even if all
// other dates are silent.
std::optional<std::string> infer_numeric_date_order(const std::vector<const CellValue*>& values) {
  bool day_first = false;
  bool month_first = false;
  bool equal = false;
  for (const CellValue* value : values) {
    const auto* text = cell_text(*value);
    if (text == nullptr) continue;
    numeric_dates(*text, [&](int a, int b) {
      if (a > 12 && b <= 12) day_first = true;
      else if (b > 12 && a <= 12) month_first = true;
      else if (a == b && a >= 1) equal = true;
    });
  }
  // Conflict must be tested before the single flags, or one proof would hide the other. "either"
  // is returned only when there are equal pairs and no proof.
  if (day_first && month_first) return "conflict";
  if (month_first) return "MDY";
  if (day_first) return "DMY";
  if (equal) return "either";
  return std::nullopt;
}

// Tells apart two cases for which infer_numeric_date_order returns nothing: no numeric date at
// all, and only undecided ones such as "03/04/2026".
bool has_numeric_date(const std::vector<const CellValue*>& values) {
  bool found = false;
  for (const CellValue* value : values) {
    const auto* text = cell_text(*value);
    if (text == nullptr) continue;
    numeric_dates(*text, [&](int, int) { found = true; });
    if (found) return true;
  }
  return false;
}

bool has_nonzero_time(const CellValue& value) {
  if (std::holds_alternative<Date>(value) || std::holds_alternative<bool>(value)) return false;
  // The fraction of a number is the time of day. One second is about 0.0000116 of a day, so the
  // tolerance passes over rounding noise without losing a real second.
  if (auto number = number_of(value)) return *number - std::floor(*number) > 1e-9;
  const auto* text = cell_text(value);
  if (text == nullptr) return false;
  static const std::regex time("(?:t| |om )(\\d{1,2}):(\\d{2})(?::(\\d{2}))?");
  // Kept in a named variable because the iterator and its matches point into it. A written
  // midnight such as "00:00" does not count as a time.
  const std::string lower = ascii_lower(*text);
  for (auto it = std::sregex_iterator(lower.begin(), lower.end(), time); it != std::sregex_iterator(); ++it) {
    const auto& m = *it;
    if (std::stoi(m[1].str()) != 0 || std::stoi(m[2].str()) != 0 || (m[3].matched && std::stoi(m[3].str()) != 0)) {
      return true;
    }
  }
  return false;
}

std::optional<Date> cell_is_date_only(const CellValue& value, Date epoch, DateOrder order) {
  if (is_empty_cell(value) || has_nonzero_time(value) || std::holds_alternative<bool>(value)) return std::nullopt;
  if (std::holds_alternative<Date>(value) || is_number(value)) return parse_date(value, epoch, order);
  const auto* text = cell_text(value);
  if (text == nullptr) return std::nullopt;
  const std::string lower = ascii_lower(collapse(*text));
  const auto tokens = find_tokens(lower);
  if (tokens.empty()) return std::nullopt;
  std::string rest;
  std::size_t from = 0;
  for (const Token& token : tokens) {
    rest += lower.substr(from, token.at - from);
    from = token.at + token.length;
  }
  rest += lower.substr(from);
  // Whatever stands outside the tokens must be brackets, punctuation or spaces: "[31/01/2026]"
  // passes and "paid 31/01/2026" does not. A midnight after a space leaves digits behind and is
  // refused too, which is why wholly_date can cut the time off beforehand.
  for (char c : rest) {
    if (std::string_view("[](){},.;:- ").find(c) == std::string_view::npos) return std::nullopt;
  }
  return parse_asof_value(CellValue{lower.substr(tokens.front().at, tokens.front().length)}, epoch, order);
}

std::optional<std::string> asof_label_kind(std::string_view raw) {
  const std::string lower = ascii_lower(collapse(raw));
  std::string_view text = lower;
  std::string_view rest;
  if (note_prefixed(text, &rest)) {
    // After a note prefix the label must come first: "note: as at 31/01/2026" counts, but a label
    // later in the note does not.
    if (!starts_with_start_label(rest)) return std::nullopt;
    text = rest;
  } else {
    bool title = false;
    for (std::string_view label : kTitleLabels) title = title || has_word(text, label);
    if (!starts_with_start_label(text) && !title) return std::nullopt;
  }
  // A bare "date" is the weakest kind, used only when no other kind gives a date. Words such as
  // "due" or "invoice" anywhere in the text take the label away, so "date due" gives nothing.
  if (starts_with_word(text, "date") || starts_with_word(text, "datum")) {
    if (has_any_word(lower, kDisqualifying)) return std::nullopt;
    return std::string("date");
  }
  for (std::string_view label : kPeriodLabels) {
    if (starts_with_word(text, label)) return std::string("period");
  }
  return std::string("asof");
}

std::optional<Date> embedded_title_date(std::string_view raw, Date epoch, DateOrder order) {
  const std::string lower = ascii_lower(collapse(raw));
  if (has_nonzero_time(CellValue{lower}) || note_prefixed(lower)) return std::nullopt;
  const auto tokens = find_tokens(lower);
  // Exactly one date is required; a title with a range of two dates gives none.
  if (tokens.size() != 1) return std::nullopt;
  std::string rest = collapse(lower.substr(0, tokens[0].at) + " " + lower.substr(tokens[0].at + tokens[0].length));
  rest = trim_chars(rest, " :-");
  for (std::string_view word : {"period end", "periode einde", "statement sent", "statements sent", "printed",
                                "run date", "due", "payment", "invoice", "statement"}) {
    if (contains(rest, word)) return std::nullopt;
  }
  // Collapsed text has single spaces, so the words are the spaces plus one. More than eight words
  // beside the date are refused, while "age analysis 31/01/2026" leaves only two.
  if (!rest.empty() && std::count(rest.begin(), rest.end(), ' ') + 1 > 8) return std::nullopt;
  return parse_asof_value(CellValue{lower.substr(tokens[0].at, tokens[0].length)}, epoch, order);
}

// Rows above header_row form the preamble, the only cells from which candidate dates are taken.
// All dates left after ranking go to candidates, but as_of is set only when there is exactly one,
// so an unset as_of can mean none or several.
AsOfFacts read_as_of(const Rows& rows, std::size_t header_row, std::size_t last_header_row,
                     const std::vector<std::string>& print_texts, Date epoch, DateOrder order) {
  AsOfFacts facts;
  const std::size_t preamble = std::min(header_row, rows.size());

  // The ageing basis, from the preamble and the heading rows.
  std::string all_text;
  // Includes the heading rows, unlike the date passes below, since the basis may be named in a
  // heading. If both phrases occur, the due date wins.
  for (std::size_t r = 0; r <= last_header_row && r < rows.size(); ++r) {
    for (const CellValue& cell : rows[r]) all_text += " " + lower_text(cell);
  }
  if (contains(all_text, "by due date")) facts.ageing_basis = "due_date";
  else if (contains(all_text, "by invoice date")) facts.ageing_basis = "invoice_date";

  std::map<std::string, std::vector<Date>> labelled;  // kind -> dates
  // direct and across record how a labelled date was reached, so that a date found only over a
  // wide gap can be marked later. fallback holds dates that no label claims.
  std::set<Date> direct;
  std::set<Date> across;
  std::vector<Date> fallback;
  auto add_labelled = [&](const std::string& kind, Date date, bool blanks, bool timed) {
    labelled[kind].push_back(date);
    (blanks ? across : direct).insert(date);
    if (timed) facts.has_time = true;
  };

  for (std::size_t r = 0; r < preamble; ++r) {
    const Row& row = rows[r];
    bool labelled_row = false;
    for (const CellValue& cell : row) {
      if (cell_text(cell) && asof_label_kind(*cell_text(cell))) labelled_row = true;
    }
    if (labelled_row) {
      facts.saw_asof_label = true;
      for (std::size_t c = 0; c < row.size(); ++c) {
        const auto* text = cell_text(row[c]);
        if (text == nullptr) continue;
        const auto kind = asof_label_kind(*text);
        if (!kind || has_print_words(*text)) continue;
        // A label with a date in its own cell never looks at its neighbours, even if that date
        // cannot be read.
        if (!date_tokens(*text).empty()) {
          if (auto date = first_token_date(*text, epoch, order)) {
            add_labelled(*kind, *date, false, has_nonzero_time(row[c]));
          }
          continue;
        }
        // The date this label owns: right, left, down, up.
        struct Walk {
          long dr;
          long dc;
          bool across_blanks;
        };
        // Directions are tried in this order until one meets a value. Only the sideways walks may
        // pass over empty cells; up and down look no further than the first gap.
        for (const Walk walk : {Walk{0, 1, true}, Walk{0, -1, true}, Walk{1, 0, false}, Walk{-1, 0, false}}) {
          long rr = static_cast<long>(r);
          long cc = static_cast<long>(c);
          std::size_t blanks = 0;
          std::optional<Date> found;
          bool timed = false;
          bool decided = false;
          while (!decided) {
            rr += walk.dr;
            cc += walk.dc;
            if (rr < 0 || cc < 0 || static_cast<std::size_t>(rr) >= rows.size()) break;
            const std::size_t ur = static_cast<std::size_t>(rr);
            const std::size_t uc = static_cast<std::size_t>(cc);
            if (walk.dc != 0 && uc >= rows[ur].size()) break;
            const CellValue& next = at(rows, ur, uc);
            if (is_empty_cell(next) || (cell_text(next) && collapse(*cell_text(next)).empty())) {
              if (!walk.across_blanks) break;
              ++blanks;
              continue;
            }
            // Labels of the same kind may stand side by side and share a date: "As at" next to
            // "Report date" walks on, as both are of kind "asof".
            if (const auto* t = cell_text(next); t && asof_label_kind(*t) == kind) continue;
            // Another label ends the walk, because the value beyond it belongs to that label.
            if (is_label_cell(next)) break;
            decided = true;
            // A time beside the date is accepted only when no empty cell lies between the date and
            // its label.
            found = wholly_date(next, epoch, order, blanks == 0);
            timed = has_nonzero_time(next);
          }
          if (found) {
            // One empty cell still counts as direct; two or more put the date among those reached
            // across a gap.
            add_labelled(*kind, *found, blanks >= 2, timed);
            break;
          }
          // The first value met settles the search even if it is no date: with plain text on the
          // right, the cells to the left, below and above are not tried.
          if (decided) break;
        }
      }
      // A row with a label adds nothing to fallback, so other dates in it stay unused.
      continue;
    }
    // A row without a label: a plain date in the heading area.
    std::set<std::size_t> ignored;
    for (std::size_t c = 0; c < row.size(); ++c) {
      const auto* text = cell_text(row[c]);
      if (text == nullptr || !has_print_words(*text)) continue;
      ignored.insert(c);
      // A print label with no date of its own marks the cells on both sides, so the print date
      // next to it is not taken for the as-of date.
      if (is_print_label_alone(lower_text(row[c]))) {
        if (c > 0) ignored.insert(c - 1);
        ignored.insert(c + 1);
      }
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (ignored.contains(c) || is_empty_cell(row[c])) continue;
      if (cell_text(row[c]) != nullptr) {
        const std::string lower = lower_text(row[c]);
        if (note_prefixed(lower) || starts_with_other_date_label(lower) || has_any_word(lower, kDisqualifying)) {
          continue;
        }
      }
      const bool beside_label = (r > 0 && is_label_cell(at(rows, r - 1, c))) || is_label_cell(at(rows, r + 1, c)) ||
                                (c > 0 && is_label_cell(at(rows, r, c - 1))) || is_label_cell(at(rows, r, c + 1));
      // A date touching any label on its four sides is left to that label and does not count as
      // unlabelled.
      if (beside_label) continue;
      if (auto date = cell_is_date_only(row[c], epoch, order)) {
        // A cell that is nothing but a date is tried first; only other text goes through the
        // stricter title test.
        fallback.push_back(*date);
      } else if (const auto* text = cell_text(row[c])) {
        if (auto embedded = embedded_title_date(*text, epoch, order)) fallback.push_back(*embedded);
      }
    }
  }

  // Title periods and the document cut-off.
  static const std::regex month_year("\\b([a-z]{3,9})\\.? (\\d{4})\\b");
  static const std::regex dmy_date("\\d{1,2}/\\d{1,2}/\\d{4}");
  for (std::size_t r = 0; r < preamble; ++r) {
    std::string joined;
    for (const CellValue& cell : rows[r]) {
      const std::string t = lower_text(cell);
      if (!t.empty()) joined += (joined.empty() ? "" : " ") + t;
    }
    if (contains(joined, "cutoff by document date")) {
      std::smatch m;
      if (std::regex_search(joined, m, dmy_date)) facts.document_cutoff = parse_date_text(m.str(), order);
    }
    std::string stripped = joined;
    const auto tokens = find_tokens(stripped);
    // Replaced from last to first, because each replacement changes the length and would shift the
    // offsets of later tokens. Full dates must go before month_year runs, so that "31 january
    // 2026" does not count as a title period.
    for (auto it = tokens.rbegin(); it != tokens.rend(); ++it) stripped.replace(it->at, it->length, " ");
    stripped = std::regex_replace(stripped, dmy_date, " ");
    stripped = normalise_months(stripped);
    for (auto it = std::sregex_iterator(stripped.begin(), stripped.end(), month_year); it != std::sregex_iterator();
         ++it) {
      // "for march 2026" adds the pair 2026 and 3. Other words before a four-digit number also
      // match the pattern but name no month and are dropped.
      if (auto month = month_of_english_name((*it)[1].str())) facts.title_periods.emplace(std::stoi((*it)[2].str()), *month);
    }
  }

  // Print headers and footers.
  for (const std::string& text : print_texts) {
    const auto kind = asof_label_kind(text);
    if (!kind) continue;
    facts.saw_asof_label = true;
    if (auto date = first_token_date(text, epoch, order)) add_labelled(*kind, *date, false, has_nonzero_time(CellValue{text}));
  }

  // std::unique removes only neighbouring duplicates, so sorting comes first. The binary search
  // below relies on the same order.
  auto unique_sorted = [](std::vector<Date> dates) {
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
  };
  std::vector<Date> chosen;
  const auto asof = unique_sorted(labelled["asof"]);
  const auto period = unique_sorted(labelled["period"]);
  if (!asof.empty()) {
    chosen = asof;
    // A period date matters only if it disagrees. As at 31 January with a period ending 31 January
    // leaves one candidate; a period ending 28 February leaves two, and as_of stays unset.
    const bool extra = std::any_of(period.begin(), period.end(),
                                   [&](Date d) { return !std::binary_search(asof.begin(), asof.end(), d); });
    if (extra) chosen = unique_sorted([&] {
      auto both = asof;
      both.insert(both.end(), period.begin(), period.end());
      return both;
    }());
  } else if (!period.empty()) {
    chosen = period;
  } else {
    chosen = unique_sorted(labelled["date"]);
  }
  // Unlabelled dates are used only when no label gave a date, so they never compete with a
  // labelled one.
  if (chosen.empty()) chosen = unique_sorted(fallback);
  facts.candidates = chosen;
  if (chosen.size() == 1) facts.as_of = chosen.front();

  if (facts.as_of) {
    const Date as_of = *facts.as_of;
    // One title month that differs is enough: "january 2026" in a title conflicts with an as-of
    // date of 28 February 2026.
    facts.title_period_conflict = std::any_of(facts.title_periods.begin(), facts.title_periods.end(), [&](const auto& p) {
      return p.first != as_of.year() || p.second != as_of.month();
    });
    // If any label reached the same date directly, the gap no longer matters.
    facts.across_blank = across.contains(as_of) && !direct.contains(as_of);
    if (facts.across_blank) {
      // Looks for independent support for a date reached across a gap. The set removes repeats and
      // puts the names in alphabetical order before they are copied out.
      std::set<std::string> sources;
      if (facts.title_periods.contains({as_of.year(), as_of.month()})) sources.insert("title_month");
      if (std::find(fallback.begin(), fallback.end(), as_of) != fallback.end()) {
        sources.insert("unlabelled_date_in_heading");
      }
      for (const std::string& text : print_texts) {
        if (has_print_words(text)) continue;
        for (const std::string& token : date_tokens(text)) {
          if (parse_asof_value(CellValue{token}, epoch, order) == as_of) sources.insert("print_header_footer");
        }
      }
      // Below the headings only cells with an as-of label are searched, and their dates can
      // support the chosen date but never add a candidate.
      for (std::size_t r = last_header_row + 1; r < rows.size(); ++r) {
        for (const CellValue& cell : rows[r]) {
          const auto* text = cell_text(cell);
          if (text == nullptr || !asof_label_kind(*text)) continue;
          for (const std::string& token : date_tokens(*text)) {
            if (parse_asof_value(CellValue{token}, epoch, order) == as_of) sources.insert("footer_as_at");
          }
        }
      }
      facts.corroboration.assign(sources.begin(), sources.end());
    }
  }
  return facts;
}

}  // namespace ledvik::ageing
