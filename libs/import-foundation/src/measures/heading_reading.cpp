#include "ledvik/import/measures/heading_reading.hpp"

#include <algorithm>
#include <array>

#include "ledvik/core/date/date.hpp"
#include "measures/text_rules.hpp"

namespace ledvik::import {
namespace {

// ---- Tokens -------------------------------------------------------------------

struct Token {
  std::string text;
  std::size_t group = 0;
  bool inside = false;
  bool bracket = false;
  bool separator = false;  // , : ;
  bool consumed = false;
};

bool is_split_char(char c) {
  return c == '(' || c == ')' || c == '[' || c == ']' || c == ',' || c == ':' || c == ';';
}

std::vector<Token> tokenise(std::string_view heading) {
  std::string spaced;
  spaced.reserve(heading.size() * 2);
  char previous = '\0';
  for (char c : heading) {
    const bool letter_digit = text::is_ascii_letter(previous) && text::is_ascii_digit(c);
    const bool digit_letter = text::is_ascii_digit(previous) && text::is_ascii_letter(c);
    if (letter_digit || digit_letter) spaced.push_back(' ');
    if (is_split_char(c)) {
      spaced.push_back(' ');
      spaced.push_back(c);
      spaced.push_back(' ');
    } else {
      spaced.push_back(c);
    }
    previous = c;
  }
  std::vector<Token> tokens;
  std::size_t depth = 0;
  std::size_t group = 0;
  for (auto piece : text::split_white_space(spaced)) {
    Token token;
    token.text = std::string(piece);
    token.inside = depth > 0;
    if (piece == "(" || piece == "[" || piece == ")" || piece == "]") {
      token.bracket = true;
      ++group;
      if (piece == "(" || piece == "[") {
        ++depth;
      } else if (depth > 0) {
        --depth;
      }
    } else if (piece == "," || piece == ":" || piece == ";") {
      token.separator = true;
    }
    token.group = group;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

using Run = std::vector<std::size_t>;  // token indices, separators left out

std::vector<Run> runs_of(const std::vector<Token>& tokens) {
  std::vector<Run> runs;
  Run current;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.bracket || t.consumed) {
      if (!current.empty()) runs.push_back(std::move(current));
      current.clear();
      continue;
    }
    if (t.separator) continue;
    if (!current.empty() && tokens[current.back()].group != t.group) {
      runs.push_back(std::move(current));
      current.clear();
    }
    current.push_back(i);
  }
  if (!current.empty()) runs.push_back(std::move(current));
  return runs;
}

struct FoundDate {
  std::size_t position;
  std::string date;
};

struct ReadingState {
  std::vector<Token> tokens;
  std::vector<FoundDate> dates;
  std::optional<std::size_t> last_date_token;  // the last token of any date found
  HeadingReading reading;

  void record_date(std::size_t first, std::size_t last, std::string date) {
    dates.push_back({first, std::move(date)});
    for (std::size_t i = first; i <= last; ++i) tokens[i].consumed = true;
    if (!last_date_token || last > *last_date_token) last_date_token = last;
  }
  void set_undated_month() {
    reading.ambiguous = true;
    reading.undated_month = true;
  }
};

bool has_letter_or_digit(std::string_view word) {
  for (const auto& cp : text::code_points(word)) {
    if (text::is_alphanumeric(cp.value)) return true;
  }
  return false;
}

bool is_month(const Token& t) { return month_number(t.text).has_value(); }

bool is_small_number(std::string_view word) {
  return (word.size() == 1 || word.size() == 2) && text::all_ascii_digits(word);
}

bool is_day_number(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  return text::all_ascii_digits(word);
}

std::string join_texts(const std::vector<Token>& tokens, const std::vector<std::size_t>& at) {
  std::string out;
  for (std::size_t i = 0; i < at.size(); ++i) {
    if (i > 0) out.push_back(' ');
    out += tokens[at[i]].text;
  }
  return out;
}

// ---- Step 2: full dates ---------------------------------------------------------

void find_full_dates(ReadingState& s) {
  for (const Run& run : runs_of(s.tokens)) {
    for (std::size_t start = 0; start < run.size(); ++start) {
      for (std::size_t width : {std::size_t{1}, std::size_t{3}}) {
        if (start + width > run.size()) continue;
        std::vector<std::size_t> window(run.begin() + static_cast<std::ptrdiff_t>(start),
                                        run.begin() + static_cast<std::ptrdiff_t>(start + width));
        if (std::any_of(window.begin(), window.end(), [&](std::size_t i) { return s.tokens[i].consumed; }))
          continue;
        if (auto date = normalise_heading_date(join_texts(s.tokens, window))) {
          s.record_date(window.front(), window.back(), std::move(*date));
          break;
        }
      }
    }
  }
}

// ---- Step 3: a month with a bracketed year ------------------------------------------

struct BracketedYear {
  std::int32_t year;
  std::size_t closing;  // index of the closing bracket
};

std::optional<BracketedYear> bracketed_year_after(const std::vector<Token>& tokens, std::size_t anchor) {
  std::size_t i = anchor + 1;
  const std::size_t group = tokens[anchor].group;
  while (i < tokens.size() && tokens[i].separator && tokens[i].group == group) ++i;
  if (i >= tokens.size() || !(tokens[i].text == "(" || tokens[i].text == "[")) return std::nullopt;
  const std::string closing = tokens[i].text == "(" ? ")" : "]";
  ++i;
  while (i < tokens.size() && tokens[i].separator) ++i;
  if (i >= tokens.size()) return std::nullopt;
  const auto year = heading_year(tokens[i].text);
  if (!year) return std::nullopt;
  ++i;
  while (i < tokens.size() && tokens[i].separator) ++i;
  if (i >= tokens.size() || tokens[i].text != closing) return std::nullopt;
  for (std::size_t k = anchor; k <= i; ++k) {
    if (tokens[k].consumed) return std::nullopt;
  }
  return BracketedYear{*year, i};
}

void find_bracketed_years(ReadingState& s) {
  for (std::size_t m = 0; m < s.tokens.size(); ++m) {
    const Token& month_token = s.tokens[m];
    if (month_token.consumed || month_token.bracket || month_token.separator || !is_month(month_token))
      continue;
    const auto runs = runs_of(s.tokens);
    const Run* run = nullptr;
    std::size_t at = 0;
    for (const Run& r : runs) {
      auto found = std::find(r.begin(), r.end(), m);
      if (found != r.end()) {
        run = &r;
        at = static_cast<std::size_t>(found - r.begin());
        break;
      }
    }
    if (run == nullptr) continue;
    std::size_t anchor_at = at;
    auto bracketed = bracketed_year_after(s.tokens, m);
    if (!bracketed && at + 1 < run->size() && is_small_number(s.tokens[(*run)[at + 1]].text)) {
      anchor_at = at + 1;
      bracketed = bracketed_year_after(s.tokens, (*run)[anchor_at]);
    }
    if (!bracketed) continue;

    // Collect the words back from the anchor while they are months or hold no letter.
    std::size_t k = anchor_at + 1;
    while (k > 0) {
      const Token& t = s.tokens[(*run)[k - 1]];
      if (!(is_month(t) || !text::has_letter(t.text))) break;
      --k;
    }
    std::vector<std::size_t> words(run->begin() + static_cast<std::ptrdiff_t>(k),
                                   run->begin() + static_cast<std::ptrdiff_t>(anchor_at + 1));
    const std::size_t first_collected = words.empty() ? m : words.front();
    while (!words.empty() && !has_letter_or_digit(s.tokens[words.back()].text)) words.pop_back();
    if (words.size() > 2) words.erase(words.begin(), words.end() - 2);

    if (words.size() == 1 && is_month(s.tokens[words[0]])) {
      s.reading.periods.push_back(
          {bracketed->year, true, *month_number(s.tokens[words[0]].text)});
      for (std::size_t i = first_collected; i <= bracketed->closing; ++i) s.tokens[i].consumed = true;
    } else if (words.size() == 2 &&
               ((is_day_number(s.tokens[words[0]].text) && is_month(s.tokens[words[1]])) ||
                (is_month(s.tokens[words[0]]) && is_day_number(s.tokens[words[1]].text)))) {
      const std::string joined = s.tokens[words[0]].text + " " + s.tokens[words[1]].text + " " +
                                 std::to_string(bracketed->year);
      if (auto date = normalise_heading_date(joined)) {
        s.dates.push_back({words[0], *date});
        if (!s.last_date_token || bracketed->closing > *s.last_date_token)
          s.last_date_token = bracketed->closing;
      } else {
        s.reading.invalid_date = true;
      }
      for (std::size_t i = first_collected; i <= bracketed->closing; ++i) s.tokens[i].consumed = true;
    } else {
      s.set_undated_month();
      for (std::size_t i = first_collected; i <= bracketed->closing; ++i) s.tokens[i].consumed = true;
    }
  }
}

// ---- Step 4: the remaining words ------------------------------------------------------

constexpr std::array<std::string_view, 9> kPeriodWords = {"as",     "at",   "from",  "to", "date",
                                                          "period", "year", "month", "fy"};

const std::vector<std::string_view>& kind_words() {
  static const std::vector<std::string_view> words = {
      "closing",  "opening",   "movement",     "ytd",  "reported",         "rep",
      "preliminary", "prelim", "adjustment", "adjustments", "adj", "reclassification",
      "reclass",  "budget",    "prior",        "comparative", "py",        "vergelykend"};
  return words;
}

std::string trim_prose_marks(std::string_view word) {
  auto is_mark = [](char c) { return c == '!' || c == '"' || c == '\'' || c == '.' || c == '?'; };
  while (!word.empty() && is_mark(word.front())) word.remove_prefix(1);
  while (!word.empty() && is_mark(word.back())) word.remove_suffix(1);
  return std::string(word);
}

bool all_alphabetic(std::string_view word) {
  for (const auto& cp : text::code_points(word)) {
    if (!text::is_alphabetic(cp.value)) return false;
  }
  return true;
}

bool is_prose(const ReadingState& s, const Run& run) {
  const bool placed = s.tokens[run.front()].inside ||
                      (s.last_date_token && run.front() > *s.last_date_token);
  if (!placed) return false;
  std::vector<std::string> words;
  for (std::size_t i : run) {
    std::string w = trim_prose_marks(s.tokens[i].text);
    if (!w.empty()) words.push_back(text::full_lower(w));
  }
  if (std::find(words.begin(), words.end(), "may") == words.end()) return false;
  for (const auto& w : words) {
    if (!all_alphabetic(w)) return false;
    if (std::find(kPeriodWords.begin(), kPeriodWords.end(), w) != kPeriodWords.end()) return false;
    const auto& kinds = kind_words();
    if (std::find(kinds.begin(), kinds.end(), w) != kinds.end()) return false;
    if (w == "balance" || w == "saldo") return false;
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!month_number(words[i])) continue;
    if (words[i] != "may" || i + 1 >= words.size() || words[i + 1] != "include") return false;
  }
  return true;
}

bool has_month_letter_run(std::string_view word) {
  std::string current;
  auto flush = [&]() {
    const bool month = !current.empty() && month_number(current).has_value();
    current.clear();
    return month;
  };
  for (char c : word) {
    if (text::is_ascii_letter(c)) {
      current.push_back(c);
    } else if (flush()) {
      return true;
    }
  }
  return flush();
}

std::vector<std::string_view> split_slash_dash(std::string_view word) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= word.size(); ++i) {
    if (i == word.size() || word[i] == '/' || word[i] == '-') {
      parts.push_back(word.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

void examine_month(ReadingState& s, const Run& run, std::size_t at) {
  auto widenable = [&](std::size_t k) {
    const Token& t = s.tokens[run[k]];
    return is_month(t) || !text::has_letter(t.text);
  };
  std::size_t first = at;
  while (first > 0 && widenable(first - 1)) --first;
  std::size_t last = at;
  while (last + 1 < run.size() && widenable(last + 1)) ++last;
  while (first <= last && !has_letter_or_digit(s.tokens[run[first]].text)) ++first;
  while (last >= first && last > 0 && !has_letter_or_digit(s.tokens[run[last]].text)) --last;
  const std::size_t count = last >= first ? last - first + 1 : 0;
  if (count == 2 && is_month(s.tokens[run[first]]) && heading_year(s.tokens[run[last]].text)) return;
  if (count == 3) {
    std::vector<std::size_t> three = {run[first], run[first + 1], run[first + 2]};
    if (normalise_heading_date(join_texts(s.tokens, three))) return;
  }
  s.set_undated_month();
}

void examine_remaining(ReadingState& s) {
  for (const Run& run : runs_of(s.tokens)) {
    if (is_prose(s, run)) continue;
    for (std::size_t at = 0; at < run.size(); ++at) {
      const Token& token = s.tokens[run[at]];
      const std::string_view word = token.text;
      if (!is_month(token) && has_month_letter_run(word)) {
        s.set_undated_month();
        continue;
      }
      if (is_month(token)) {
        examine_month(s, run, at);
        continue;
      }
      if (text::contains(word, "..")) {
        s.reading.ambiguous = true;
        continue;
      }
      const auto parts = split_slash_dash(word);
      const bool all_digit_parts = std::all_of(parts.begin(), parts.end(),
                                               [](std::string_view p) { return text::all_ascii_digits(p); });
      if (parts.size() == 3 && all_digit_parts) {
        if (!normalise_heading_date(word)) {
          const bool four = std::any_of(parts.begin(), parts.end(), [](std::string_view p) { return p.size() == 4; });
          if (four) {
            s.reading.invalid_date = true;
          } else {
            s.reading.ambiguous = true;
          }
        }
        continue;
      }
      if (parts.size() == 2 && all_digit_parts && text::contains(word, "/") && parts[0].size() <= 2 &&
          (parts[1].size() == 2 || parts[1].size() == 4)) {
        const int month = std::stoi(std::string(parts[0]));
        int year = std::stoi(std::string(parts[1]));
        if (parts[1].size() == 2) year += 2000;
        if (month >= 1 && month <= 12 && year >= 1900 && year <= 2099) {
          s.reading.periods.push_back({year, true, static_cast<std::uint32_t>(month)});
        } else {
          s.reading.invalid_date = true;
        }
        continue;
      }
      if (auto year = heading_year(word)) {
        if (at >= 2) {
          const Token& a = s.tokens[run[at - 2]];
          const Token& b = s.tokens[run[at - 1]];
          const bool number_month = is_day_number(a.text) && is_month(b);
          const bool month_number_pair = is_month(a) && is_day_number(b.text);
          if (number_month || month_number_pair) {
            if (!normalise_heading_date(a.text + " " + b.text + " " + token.text)) {
              s.reading.invalid_date = true;
            }
            continue;
          }
        }
        PeriodMention mention{*year, false, 0};
        if (at >= 1) {
          if (auto month = month_number(s.tokens[run[at - 1]].text)) {
            mention.has_month = true;
            mention.month = *month;
          }
        }
        s.reading.periods.push_back(mention);
      }
    }
  }
}

}  // namespace

HeadingReading read_heading_periods(std::string_view heading) {
  ReadingState s;
  s.tokens = tokenise(heading);
  find_full_dates(s);
  find_bracketed_years(s);
  examine_remaining(s);
  std::stable_sort(s.dates.begin(), s.dates.end(),
                   [](const FoundDate& a, const FoundDate& b) { return a.position < b.position; });
  for (auto& found : s.dates) {
    if (std::find(s.reading.dates.begin(), s.reading.dates.end(), found.date) == s.reading.dates.end())
      s.reading.dates.push_back(std::move(found.date));
  }
  return s.reading;
}

bool has_period_mention(const HeadingReading& reading) {
  return !reading.periods.empty() || reading.invalid_date || reading.ambiguous;
}

std::vector<PeriodMention> heading_period_mentions(const std::vector<ObservedCell>& cells) {
  std::vector<PeriodMention> out;
  for (const auto& cell : cells) {
    const auto reading = read_heading_periods(cell.text);
    out.insert(out.end(), reading.periods.begin(), reading.periods.end());
  }
  return out;
}

std::optional<std::string> normalise_heading_date(std::string_view value) {
  static constexpr std::array<std::string_view, 6> kForms = {"%Y-%m-%d", "%d/%m/%Y", "%d %B %Y",
                                                             "%d %b %Y", "%B %d %Y", "%b %d %Y"};
  for (auto form : kForms) {
    if (auto date = parse_date(value, form)) {
      if (date->year() < 1900 || date->year() > 2099) return std::nullopt;
      return date->to_iso();
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> month_number(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, std::uint32_t>, 24> kMonths = {{
      {"jan", 1},  {"january", 1},  {"feb", 2},       {"february", 2}, {"mar", 3},      {"march", 3},
      {"apr", 4},  {"april", 4},    {"may", 5},       {"jun", 6},      {"june", 6},     {"jul", 7},
      {"july", 7}, {"aug", 8},      {"august", 8},    {"sep", 9},      {"sept", 9},     {"september", 9},
      {"oct", 10}, {"october", 10}, {"nov", 11},      {"november", 11}, {"dec", 12},    {"december", 12},
  }};
  const std::string lowered = text::ascii_lower(word);
  for (const auto& [name, number] : kMonths) {
    if (lowered == name) return number;
  }
  return std::nullopt;
}

std::optional<std::int32_t> heading_year(std::string_view word) {
  if (word.size() != 4 || !text::all_ascii_digits(word)) return std::nullopt;
  const int year = std::stoi(std::string(word));
  if (year < 1900 || year > 2099) return std::nullopt;
  return year;
}

std::set<std::string> measure_kinds_of_heading(std::string_view heading) {
  struct KindWords {
    std::string_view kind;
    std::vector<std::string_view> words;
  };
  static const std::vector<KindWords> kKinds = {
      {"closing", {"closing"}},
      {"opening", {"opening"}},
      {"movement", {"movement", "ytd"}},
      {"reported", {"reported", "rep"}},
      {"preliminary", {"preliminary", "prelim"}},
      {"adjustment", {"adjustment", "adjustments", "adj"}},
      {"reclassification", {"reclassification", "reclass"}},
      {"budget", {"budget"}},
      {"comparative", {"prior", "comparative", "py", "vergelykend"}},
  };
  std::set<std::string> kinds;
  const auto words = text::words_of(heading);
  for (const auto& entry : kKinds) {
    for (const auto& word : words) {
      if (std::find(entry.words.begin(), entry.words.end(), word) != entry.words.end()) {
        kinds.emplace(entry.kind);
        break;
      }
    }
  }
  const std::string lowered = text::full_lower(heading);
  if (text::contains(lowered, "last year") || text::contains(lowered, "previous year"))
    kinds.emplace("comparative");
  return kinds;
}

bool heading_has_word(std::string_view heading, const std::vector<std::string_view>& words) {
  return text::has_any_word(heading, words);
}

bool is_heading_cell(const ObservedCell& cell) {
  static const std::vector<std::string_view> kHeadingWords = {
      "balance", "closing", "opening", "movement", "amount", "prior",   "comparative", "reported",
      "rep",     "prelim",  "preliminary", "adjustment", "adj", "reclass", "budget",  "debit",
      "debits",  "credit",  "credits", "dr",       "cr",     "ytd",     "period",      "current",
      "py",      "cy",      "saldo",   "bedrag",   "debiet", "krediet", "vergelykend"};
  if (heading_has_word(cell.text, kHeadingWords)) return true;
  if (text::contains(text::full_lower(cell.text), "last year")) return true;
  const auto reading = read_heading_periods(cell.text);
  if (!reading.dates.empty() || has_period_mention(reading)) return true;
  return cell.native_date.has_value();
}

bool is_title_line(std::string_view value) {
  const std::string lowered = text::full_lower(value);
  return text::contains(lowered, "trial balance") || text::contains(lowered, "year end:") ||
         text::contains(lowered, "year-period [");
}

std::vector<ObservedCell> heading_cells_of_column(const std::vector<ObservedCell>& cells,
                                                  const ObservedCell& reference, std::uint32_t first_row,
                                                  std::uint32_t end_row) {
  std::vector<ObservedCell> out;
  for (const auto& cell : cells) {
    if (cell.column != reference.column || cell.row < first_row || cell.row >= end_row) continue;
    if (is_heading_cell(cell) && !is_title_line(cell.text)) out.push_back(cell);
  }
  return out;
}

namespace {

std::string folded_heading(std::string_view value) { return text::full_lower(text::trim(value)); }

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

}  // namespace

bool is_code_heading(std::string_view value) {
  return is_one_of(folded_heading(value),
                   {"no", "no.", "code", "acct", "kode", "acc no", "account", "gl code", "acc no.",
                    "rekening", "account no", "account no.", "rekening nr", "account code",
                    "nominal code", "account number", "rekeningnommer"});
}

bool is_code_heading_not_account(std::string_view value, bool account_is_name) {
  if (account_is_name && folded_heading(value) == "account") return false;
  return is_code_heading(value);
}

bool is_name_heading(std::string_view value) {
  return is_one_of(folded_heading(value), {"name", "naam", "beskrywing", "description", "account name",
                                           "account description"});
}

bool is_name_heading_or_account(std::string_view value, bool account_is_name) {
  return is_name_heading(value) || (account_is_name && folded_heading(value) == "account");
}

bool is_code_name_heading(std::string_view value) {
  if (is_name_heading(value)) return false;
  // Words are separated by white space, "&", "-" and "/": "Account/Name" and
  // "Code & Description" hold both identities as much as "Code Name" does.
  std::vector<std::string> parts;
  std::string current;
  for (const auto& cp : text::code_points(value)) {
    const bool separator = text::is_white_space(cp.value) || cp.value == U'&' || cp.value == U'-' ||
                           cp.value == U'/';
    if (separator) {
      if (!current.empty()) parts.push_back(text::full_lower(current));
      current.clear();
    } else {
      current.append(value.substr(cp.offset, cp.length));
    }
  }
  if (!current.empty()) parts.push_back(text::full_lower(current));
  return parts.size() == 2 && (parts[0] == "code" || parts[0] == "account") &&
         (parts[1] == "name" || parts[1] == "description");
}

std::vector<std::string> year_runs(std::string_view value) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < value.size()) {
    if (!text::is_ascii_digit(value[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < value.size() && text::is_ascii_digit(value[j])) ++j;
    const std::string_view run = value.substr(i, j - i);
    if (run.size() == 4 && (run.substr(0, 2) == "19" || run.substr(0, 2) == "20")) out.emplace_back(run);
    i = j;
  }
  return out;
}

std::string normalise_amount_heading(std::string_view value) {
  std::string out;
  for (auto piece : text::split_white_space(value)) {
    if (!out.empty()) out.push_back(' ');
    out.append(text::ascii_lower(piece));
  }
  return out;
}

}  // namespace ledvik::import
