/*
 * Reads one cell as an exact decimal or refuses it with a reason, and works out which decimal and
 * grouping marks a file uses. Text goes through `money_text`, which peels off brackets, debit or
 * credit markers, signs and currency marks before it looks at separators; numeric cells skip that
 * and only face the magnitude rule. Separately, `infer_amount_separators` sorts the texts of the
 * amount columns into kinds and `separators_from_kinds` settles them into a decimal and grouping
 * pair of the form `money` takes. A reading that could mean two amounts is refused, with the aim
 * that no value is silently off by a factor of a thousand.
 */
#include "engine/money.hpp"

#include <array>
#include <cmath>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::ageing {

namespace {

constexpr const char* kOutside = "Amount outside supported magnitude or precision";
constexpr const char* kAmbiguous = "Ambiguous decimal/grouping separator";
constexpr const char* kAmbiguousComma =
    "Ambiguous decimal/grouping separator; if this file uses comma decimals, pass --decimal-separator ,";
constexpr const char* kMultiple = "Multiple decimal separators";
constexpr const char* kDuplicate = "Duplicate negative markers";
constexpr const char* kDebit = "Conflicting debit marker";
constexpr const char* kConflicting = "Conflicting negative markers";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string trimmed(std::string_view text) { return std::string(text::trim_white_space(text)); }

// Resumes after the inserted text, so a replacement is never searched again. `from` must not be
// empty, or the search would match forever.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

bool has_digit(std::string_view text) {
  for (const char c : text) {
    if (is_digit(c)) return true;
  }
  return false;
}

std::size_t count_of(std::string_view text, char c) {
  std::size_t n = 0;
  for (const char x : text) n += x == c ? 1 : 0;
  return n;
}

// 1 to 3 digits, then one or more groups of a grouping character and three
// digits, then optionally the decimal character and digits.
bool is_grouped(std::string_view text, std::string_view grouping, char decimal, std::size_t min_groups = 1) {
  std::size_t i = 0;
  while (i < text.size() && is_digit(text[i])) ++i;
  // More than three leading digits means the text was not written in groups: "1234,567" fails
  // here, "1,234" goes on.
  if (i < 1 || i > 3) return false;
  std::size_t groups = 0;
  while (i < text.size() && grouping.find(text[i]) != std::string_view::npos) {
    // The separator and its three digits must all fit, which also keeps the reads below inside the
    // text.
    if (i + 4 > text.size()) return false;
    for (std::size_t k = 1; k <= 3; ++k) {
      if (!is_digit(text[i + k])) return false;
    }
    i += 4;
    ++groups;
  }
  if (groups < min_groups) return false;
  if (i == text.size()) return true;
  // A `decimal` of 0 allows no fraction, so the groups must reach the end of the text. A decimal
  // mark with nothing after it is refused as well.
  if (decimal == 0 || text[i] != decimal || i + 1 == text.size()) return false;
  for (++i; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
  }
  return true;
}

// Digits, the separator, and a count of digits `fits` accepts.
template <class Fits>
bool is_digits_separator_digits(std::string_view text, char separator, Fits fits) {
  const auto at = text.find(separator);
  // Splits at the first separator; a second one lands in the fraction and fails the digit check,
  // so "1.2.3" is refused.
  if (at == std::string_view::npos || at == 0) return false;
  const std::string_view whole = text.substr(0, at);
  const std::string_view fraction = text.substr(at + 1);
  return text::is_all_ascii_digits(whole) && text::is_all_ascii_digits(fraction) && fits(fraction.size());
}

std::string without(std::string_view text, std::string_view removed) {
  std::string out;
  for (const char c : text) {
    if (removed.find(c) == std::string_view::npos) out.push_back(c);
  }
  return out;
}

// A trailing marker (any letter case) after a digit or a closing bracket,
// spaces allowed between: its start, or npos.
std::size_t trailing_marker(std::string_view text, std::initializer_list<std::string_view> markers) {
  for (const std::string_view marker : markers) {
    // The marker needs something before it; a cell holding only "CR" is not an amount.
    if (text.size() <= marker.size()) continue;
    const std::size_t start = text.size() - marker.size();
    if (!text::equals_ignore_ascii_case(text.substr(start), marker)) continue;
    std::size_t before = start;
    while (before > 0 && text[before - 1] == ' ') --before;
    // Requires an amount before the marker, so words that merely end in these letters do not
    // count. For "100 CR" the result is 4, and the caller trims the space left behind.
    if (before > 0 && (is_digit(text[before - 1]) || text[before - 1] == ')')) return start;
  }
  return std::string_view::npos;
}

constexpr std::array<std::string_view, 8> kCurrencyMarks = {"ZAR", "USD", "GBP", "EUR", "R",
                                                             "$", "\xC2\xA3", "\xE2\x82\xAC"};

// The text without a currency mark at its start and the spaces after it.
std::string_view without_currency(std::string_view text) {
  // Takes off one mark at most, so a second one stays in the text and makes the amount
  // unrecognized.
  for (const std::string_view mark : kCurrencyMarks) {
    if (text::starts_with_ignore_ascii_case(text, mark)) {
      text.remove_prefix(mark.size());
      while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
      break;
    }
  }
  return text;
}

// Numeric cells get the same magnitude rule that `money_text` applies to parsed text.
Reading<std::optional<ExactDecimal>> accepted(const ExactDecimal& value) {
  if (auto refusal = magnitude_refusal(value)) return review_required(*refusal);
  return std::optional<ExactDecimal>(value);
}

// The order of the steps matters: each one expects the outer marks to be gone already. `negative`
// and `debit` record what was removed, so a later mark that contradicts them can be refused.
Reading<std::optional<ExactDecimal>> money_text(std::string_view raw, std::string_view decimal,
                                                std::optional<std::string_view> thousands) {
  std::string s = trimmed(text::normalise_compatibility(raw));
  replace_all(s, "\xE2\x88\x92", "-");  // minus sign
  replace_all(s, "\xE2\x80\x93", "-");  // en dash
  replace_all(s, "\xE2\x80\x94", "-");  // em dash
  // A blank cell is no amount, which is different from the zero that a lone dash gives below.
  if (s.empty()) return std::optional<ExactDecimal>();
  if (s.find('%') != std::string::npos) return review_required("Percentage is not a balance");

  bool negative = false;
  bool debit = false;
  // Brackets around the whole text say negative; a second negative marker
  // (or a debit marker) beside them is a contradiction, never a guess.
  auto strip_brackets = [&]() -> std::optional<std::string> {
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
      if (debit) return std::string(kDebit);
      if (negative) return std::string(kDuplicate);
      negative = true;
      s = trimmed(std::string_view(s).substr(1, s.size() - 2));
    }
    return std::nullopt;
  };
  // First of two calls. This one handles "(R 100)", where the brackets are outermost; "R (100)"
  // has to wait until the currency mark is gone.
  if (auto refusal = strip_brackets()) return review_required(*refusal);

  // Credit means negative. In "(100 CR)" the brackets have already set `negative`, so the marker
  // is a duplicate.
  if (const auto at = trailing_marker(s, {"CR", "KT"}); at != std::string::npos) {
    if (negative) return review_required(kDuplicate);
    negative = true;
    s = trimmed(std::string_view(s).substr(0, at));
    // "(100) CR" only shows its brackets once the marker is off; they would negate the amount a
    // second time.
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') return review_required(kDuplicate);
  }
  if (const auto at = trailing_marker(s, {"DR", "DT"}); at != std::string::npos) {
    // A debit amount is positive, so brackets or a leading minus contradict it: "-100 DR" is
    // refused.
    if (negative || (!s.empty() && s.front() == '-')) return review_required(kDebit);
    debit = true;
    s = trimmed(std::string_view(s).substr(0, at));
    if (s.size() >= 2 && s.front() == '(' && s.back() == ')') return review_required(kDebit);
  }
  // A trailing minus, as in "100-". The digit check leaves a lone "-" alone so that it can be read
  // as zero further down.
  if (!s.empty() && s.back() == '-' && has_digit(s)) {
    if (negative || s.front() == '-' || s.front() == '+') return review_required(kConflicting);
    negative = true;
    s = trimmed(std::string_view(s).substr(0, s.size() - 1));
  }

  // A currency mark after an optional leading sign; the sign stays.
  {
    std::string sign;
    std::string_view rest = s;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
      sign = rest.front();
      rest.remove_prefix(1);
    }
    s = sign + std::string(without_currency(rest));
    // Opens "R (100)". It also catches doubled brackets: "((100))" lost one pair in the first
    // call, so the second pair is refused as a duplicate. After a leading sign the brackets stay,
    // and the text fails as unrecognized.
    if (sign.empty()) {
      if (auto refusal = strip_brackets()) return review_required(*refusal);
    }
  }
  replace_all(s, "\xC2\xA0", " ");
  s = trimmed(s);
  // A lone dash stands for zero, also when it came with a currency mark, as in "R -".
  if (s == "-") return std::optional<ExactDecimal>(ExactDecimal());
  if (decimal != "." && decimal != ",") return review_required("Unsupported decimal separator");

  std::string sign;
  std::string body = s;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    sign = body.front();
    body = trimmed(std::string_view(body).substr(1));
  }
  const bool points_group = thousands && *thousands == ".";
  if (decimal == ",") {
    // Removes grouping while the comma is still the decimal mark: "1.234,56" becomes "1234,56". A
    // point that does not fit the groups is refused.
    if (is_grouped(body, points_group ? ". " : " .", ',')) {
      body = without(body, ". ");
    } else if (body.find('.') != std::string::npos) {
      return review_required(points_group ? kAmbiguous : kAmbiguousComma);
    }
    if (count_of(body, ',') > 1) return review_required(kMultiple);
    // No point is left in the text by now, so the swap cannot confuse the two marks, and the steps
    // below only have to know the point as decimal.
    for (char& c : body) {
      if (c == ',') c = '.';
    }
  }
  if (!points_group) {
    // Under a decimal point, "1,234.50" becomes "1234.50", while "12,50" does not form groups and
    // is refused with a hint about the option.
    if (is_grouped(body, ", ", '.')) {
      body = without(body, ", ");
    } else if (body.find(',') != std::string::npos) {
      return review_required(kAmbiguousComma);
    }
    // "1.234" may be 1234 or 1.234. Without a known grouping mark it is refused; with "," given as
    // the grouping mark the point must be decimal, and it reads as 1.234.
    if (!thousands && is_digits_separator_digits(body, '.', [](std::size_t n) { return n == 3; })) {
      return review_required(kAmbiguous);
    }
  }

  // What is left: digits, optionally a point and digits.
  const bool plain = text::is_all_ascii_digits(body) ||
                     is_digits_separator_digits(body, '.', [](std::size_t n) { return n > 0; });
  if (!plain) return review_required("Unrecognized amount");
  auto value = ExactDecimal::parse(sign + body);
  if (!value) return review_required("Unrecognized amount");
  if (auto refusal = magnitude_refusal(*value)) return review_required(*refusal);
  // A minus inside the text and one from the brackets or a marker would cancel out, so "(-100)" is
  // refused, while "(+100)" gives -100.
  if (negative && value->is_negative()) return review_required(kConflicting);
  return std::optional<ExactDecimal>(negative ? value->negated() : *value);
}

// The text with its signs, brackets, currency marks and debit or credit
// markers taken off both ends.
std::string bare_amount(std::string_view raw) {
  std::string s = trimmed(raw);
  // Two passes, because one mark can hide another. "R (100)" loses the R and the closing bracket
  // in the first pass and the opening bracket in the second. Contradictions are not checked here,
  // as only the separators matter to the callers.
  for (int pass = 0; pass < 2; ++pass) {
    if (!s.empty() && s.front() == '(') s = trimmed(std::string_view(s).substr(1));
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) s = trimmed(std::string_view(s).substr(1));
    s = trimmed(without_currency(s));
    for (const std::string_view marker : {"CR", "DR", "KT", "DT"}) {
      if (s.size() > marker.size() &&
          text::equals_ignore_ascii_case(std::string_view(s).substr(s.size() - marker.size()), marker)) {
        s = trimmed(std::string_view(s).substr(0, s.size() - marker.size()));
        break;
      }
    }
    while (!s.empty() && (s.back() == ')' || s.back() == '-' || s.back() == '+')) {
      s = trimmed(std::string_view(s).substr(0, s.size() - 1));
    }
  }
  return s;
}

}  // namespace

std::optional<std::string> magnitude_refusal(const ExactDecimal& value) {
  // Zero has no leading digit to measure, so it is accepted whatever its exponent.
  if (value.is_zero()) return std::nullopt;
  const std::int64_t adjusted = value.adjusted_exponent();
  // The adjusted exponent is the power of ten of the leading digit: 10^30 is accepted and 10^31
  // refused. The plain exponent limits the decimal places to 30.
  if (adjusted > 30 || adjusted < -30 || value.exponent() < -30) return std::string(kOutside);
  return std::nullopt;
}

// Dispatches on the type held in the cell. The separators only affect text; booleans and dates are
// refused rather than converted to numbers.
Reading<std::optional<ExactDecimal>> money(const CellValue& value, std::string_view decimal_separator,
                                           std::optional<std::string_view> thousands_separator) {
  struct Visit {
    std::string_view decimal;
    std::optional<std::string_view> thousands;
    Reading<std::optional<ExactDecimal>> operator()(std::monostate) const {
      return std::optional<ExactDecimal>();
    }
    Reading<std::optional<ExactDecimal>> operator()(const std::string& text) const {
      return money_text(text, decimal, thousands);
    }
    Reading<std::optional<ExactDecimal>> operator()(const WholeNumber& number) const {
      return accepted(number.value);
    }
    Reading<std::optional<ExactDecimal>> operator()(double number) const {
      auto exact = ExactDecimal::from_double_shortest(number);
      if (!exact) return review_required("Non-finite amount");
      return accepted(*exact);
    }
    Reading<std::optional<ExactDecimal>> operator()(const ExactDecimal& number) const {
      return accepted(number);
    }
    Reading<std::optional<ExactDecimal>> operator()(bool) const {
      return review_required("Boolean is not an amount");
    }
    Reading<std::optional<ExactDecimal>> operator()(const Date&) const {
      return review_required("Date in amount column");
    }
  };
  return std::visit(Visit{decimal_separator, thousands_separator}, value);
}

// The tests run from the most telling form to the least. "1.234,56" is "eu" and "1,234.56" is "us"
// because both marks appear; a plain "1234" shows no separator and has no kind.
std::optional<std::string> separator_kind(std::string_view raw) {
  const std::string s = bare_amount(raw);
  const std::string_view t = s;
  if (is_grouped(t, ".", ',') && t.find(',') != std::string_view::npos) return "eu";
  if (is_grouped(t, ",", '.') && t.find('.') != std::string_view::npos) return "us";
  if (is_grouped(t, " ", '.') || is_grouped(t, " ", ',')) return "space";
  // One mark before exactly three digits could be grouping or decimal, so "1.234" gets a kind of
  // its own instead of being settled here.
  if (is_digits_separator_digits(t, '.', [](std::size_t n) { return n == 3; })) return "dot3";
  if (is_digits_separator_digits(t, ',', [](std::size_t n) { return n == 3; })) return "comma3";
  if (is_digits_separator_digits(t, '.', [](std::size_t n) { return n == 1 || n == 2 || n >= 4; })) {
    return "dot_dec";
  }
  if (is_digits_separator_digits(t, ',', [](std::size_t n) { return n == 1 || n == 2; })) return "comma_dec";
  // Two groups are needed: "1.234.567" can only be grouping, since a number has one decimal mark.
  if (is_grouped(t, ".", 0, 2)) return "dotgroup";
  if (is_grouped(t, ",", 0, 2)) return "commagroup";
  return std::nullopt;
}

bool looks_comma_decimal(const Rows& grid) {
  std::size_t comma_texts = 0;
  for (const Row& row : grid) {
    for (const CellValue& cell : row) {
      const std::string* text = cell_text(cell);
      if (text == nullptr) continue;
      // Inner spaces go too, so "1 234,56" is judged as "1234,56".
      std::string bare = without(bare_amount(*text), " \t()");
      const std::string_view t = bare;
      // Only texts with a separator just before the last two digits count as evidence. In "1.234"
      // the character at that place is a digit, so the text is ignored.
      const bool two_places = t.size() >= 3 && is_digit(t[t.size() - 1]) && is_digit(t[t.size() - 2]);
      if (!two_places) continue;
      const char separator = t[t.size() - 3];
      const std::string_view head = t.substr(0, t.size() - 3);
      // One amount with a decimal point, such as 12.50 or 1,234.56, settles the whole grid at
      // once, however many comma amounts were seen.
      if (separator == '.' && (text::is_all_ascii_digits(head) || is_grouped(head, ",", 0))) return false;
      if (separator == ',' && (text::is_all_ascii_digits(head) || is_grouped(head, ".", 0))) ++comma_texts;
    }
  }
  return comma_texts >= 2;
}

AmountSeparators separators_from_kinds(const std::set<std::string>& kinds,
                                       std::string_view decimal_separator) {
  const auto has = [&](const char* kind) { return kinds.count(kind) > 0; };
  const AmountSeparators given{std::string(decimal_separator), std::nullopt, false};
  const AmountSeparators ambiguous{std::string(decimal_separator), std::nullopt, true};
  if (kinds.empty()) return given;
  // An "eu" text shows both marks in use, so a "1.234" elsewhere in the file can be read as 1234,
  // unless other texts use the point as decimal.
  if (has("eu") && !has("us") && !has("dot_dec")) return {",", ".", false};
  // Looks for other texts that explain "1.234". Commas used for grouping make its point decimal;
  // point groups or comma decimals make it a grouping mark. Witnesses for both sides settle
  // nothing.
  if (has("dot3") && !has("eu") && !has("space")) {
    const bool us_witness = has("us") || has("commagroup");
    const bool eu_witness = has("dotgroup") || has("comma_dec");
    if (us_witness && !eu_witness && !has("comma3")) return {".", ",", false};
    if (eu_witness && !us_witness && !has("dot_dec")) return {",", ".", false};
  }
  // With both "1.234" and "12.50" present and no witness above, the point may be decimal in one
  // and grouping in the other.
  if (has("dot3") && has("dot_dec")) return ambiguous;
  if (has("comma3") && has("comma_dec") && decimal_separator == ".") return ambiguous;
  // Nothing in the file explains the three digits after the point; space-grouped amounts do not
  // help, as they fit either decimal mark.
  if (kinds == std::set<std::string>{"dot3"} || kinds == std::set<std::string>{"dot3", "space"}) {
    return ambiguous;
  }
  // Keeps the caller's decimal mark and names no grouping mark, so `money` still applies its own
  // check to texts like "1.234".
  return given;
}

// Kinds are collected as a set, so one "12.50" weighs as much as a thousand. Cells that are not
// text add nothing, and if no kind is found the caller's separator stands.
AmountSeparators infer_amount_separators(const Rows& grid, const std::vector<std::size_t>& amount_columns,
                                         std::size_t header_end, std::string_view decimal_separator) {
  std::set<std::string> kinds;
  for (std::size_t r = header_end; r < grid.size(); ++r) {
    for (const std::size_t c : amount_columns) {
      // Rows may be shorter than the header, so a missing cell is skipped.
      if (c >= grid[r].size()) continue;
      if (const std::string* text = cell_text(grid[r][c])) {
        if (auto kind = separator_kind(*text)) kinds.insert(*kind);
      }
    }
  }
  return separators_from_kinds(kinds, decimal_separator);
}

}  // namespace ledvik::ageing
