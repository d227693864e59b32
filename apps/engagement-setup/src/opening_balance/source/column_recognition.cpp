/*
 * Decides whether the amount columns chosen for an import can be taken as balances at one expected
 * date. Control enters at recognise_selected_columns, which tests any stored evidence first, then
 * the wording and dates of the chosen header cells, and last the reporting column on sheets with
 * working trial balance headings. The readers of dates, cell addresses and side words keep no
 * state and answer with an empty optional when text does not fit, which the checks turn into a
 * refusal or a skipped heading. Dates are compared as "YYYY-MM-DD" text, so the expected date must
 * come in that form.
 */
#include "opening_balance/source/column_recognition.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/date/month_names.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "opening_balance/source/label_text.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {

// Found anywhere inside lower-cased text, so entries must be lower case, and "prelim" also catches
// "preliminary".
constexpr std::array<std::string_view, 8> kForbiddenInMeasureHeading = {
    "movement", "ytd", "year-to-date", "budget", "forecast", "prelim", "reclass", "adjustment"};

// Applied to the header cells of the chosen columns whether or not there is evidence. Matching is
// by substring on lower-cased text, as above.
constexpr std::array<std::string_view, 6> kForbiddenInColumnHeader = {
    "ytd", "year-to-date", "year to date", "movement", "period debit", "period credit"};

bool contains(std::string_view t, std::string_view word) { return t.find(word) != std::string_view::npos; }

template <std::size_t N>
bool contains_any(std::string_view t, const std::array<std::string_view, N>& words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return contains(t, w); });
}

bool is_digit(char c) { return text::is_ascii_digit(c); }

// An unsigned decimal number with an optional leading "+"; values past
// 9999 are of no use to a date and read as none.
std::optional<unsigned> unsigned_number(std::string_view t) {
  // Only one "+" is dropped; in "++5" the second one fails the digits test.
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || !text::is_all_ascii_digits(t)) return std::nullopt;
  while (t.size() > 1 && t.front() == '0') t.remove_prefix(1);
  // Leading zeros are gone by now, so "00012" still reads as 12. The four-digit limit also keeps
  // the sum below from overflowing.
  if (t.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : t) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

std::string two_digit(unsigned n) {
  std::string s = std::to_string(n);
  return s.size() < 2 ? "0" + s : s;
}

// The year goes in as written and the month and day are padded, so acceptance rests on
// parse_iso_date alone.
std::optional<std::string> calendar(std::string_view year, unsigned month, unsigned day) {
  std::string iso = std::string(year) + "-" + two_digit(month) + "-" + two_digit(day);
  if (!parse_iso_date(iso)) return std::nullopt;
  return iso;
}

// The position in kMonthNames gives the number, index 2 becoming month 3. The lenient form also
// takes the first three letters of a name; the token must already be in the case of the table.
std::optional<unsigned> month_of(std::string_view token, bool lenient) {
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    if (token == kMonthNames[i] || (lenient && token.size() == 3 && kMonthNames[i].starts_with(token))) {
      return static_cast<unsigned>(i + 1);
    }
  }
  return std::nullopt;
}

// Day comes first: "31/3/2024" gives "2024-03-31". Exactly two slashes and a four-character year
// are required, so "31/3/24" is not read here.
std::optional<std::string> slash_date(std::string_view token) {
  const std::size_t first = token.find('/');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = token.find('/', first + 1);
  if (second == std::string_view::npos || token.find('/', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const auto day = unsigned_number(token.substr(0, first));
  const auto month = unsigned_number(token.substr(first + 1, second - first - 1));
  const std::string_view year = token.substr(second + 1);
  if (!day || !month || year.size() != 4) return std::nullopt;
  return calendar(year, *month, *day);
}

// Lets "31," be read as a day. Marks inside the word stay, and the result is a view into the
// caller's text.
std::string_view strip_punctuation(std::string_view t) {
  while (!t.empty() && (t.front() == ',' || t.front() == ';')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ',' || t.back() == ';')) t.remove_suffix(1);
  return t;
}

// The trimmed, ASCII lower-cased text.
std::string lower_trimmed(std::string_view t) { return text::ascii_lower(text::trim_white_space(t)); }

// Tests the form only: exactly 64 hex digits in either case.
bool is_hex_fingerprint(std::string_view t) {
  return t.size() == 64 && std::all_of(t.begin(), t.end(), [](char c) {
           return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Strict address: one to three capitals, a row without a leading zero,
// column at most 16,384 and row from 1 to 1,048,576.
std::optional<CellPosition> read_strict_address(std::string_view address) {
  std::size_t letters = 0;
  while (letters < address.size() && address[letters] >= 'A' && address[letters] <= 'Z') ++letters;
  if (letters < 1 || letters > 3) return std::nullopt;
  const std::string_view row = address.substr(letters);
  // Seven digits are enough for the largest row, 1,048,576.
  if (row.empty() || row.front() == '0' || row.size() > 7 || !text::is_all_ascii_digits(row)) {
    return std::nullopt;
  }
  auto position = read_cell_address(address);
  // Three letters can reach ZZZ, column 18,278, so the letter count alone does not hold the column
  // limit.
  if (!position || position->column > 16384 || position->row > 1048576) return std::nullopt;
  return position;
}

// The range must start at the heading's own cell, stay in one row, span at least two columns and
// cover at least one chosen column.
bool is_valid_merge_range(std::string_view range, const MeasureHeadingEvidence& heading,
                          std::uint32_t header_row, const std::vector<std::uint32_t>& columns) {
  const std::size_t colon = range.find(':');
  if (colon == std::string_view::npos || range.substr(0, colon) != heading.address) return false;
  const auto start = read_strict_address(range.substr(0, colon));
  const auto end = read_strict_address(range.substr(colon + 1));
  if (!start || !end || start->row != end->row) return false;
  // The range must lie one to three rows above the header: for header row 10, rows 7 to 9 pass.
  // Adding 3 to the start, not taking it from the header row, avoids unsigned wrap-around near the
  // top of the sheet.
  if (start->row >= header_row || start->row + 3 < header_row) return false;
  if (start->column >= end->column) return false;
  return std::any_of(columns.begin(), columns.end(),
                     [&](std::uint32_t c) { return c >= start->column && c <= end->column; });
}

// "dd/dd/dd" .. "dd/dd/dd" after "period:".
bool is_two_digit_date(std::string_view t) {
  // The length test comes first because the fixed indexes after it rely on it.
  return t.size() == 8 && is_digit(t[0]) && is_digit(t[1]) && t[2] == '/' && is_digit(t[3]) &&
         is_digit(t[4]) && t[5] == '/' && is_digit(t[6]) && is_digit(t[7]);
}

// Expects lower-cased, trimmed text such as "period: 01/04/23..31/03/24". Only the shape is
// tested; the digits are not read as dates here.
bool is_period_interval(std::string_view lower) {
  if (!lower.starts_with("period:")) return false;
  const std::string_view rest = lower.substr(7);
  const std::size_t dots = rest.find("..");
  if (dots == std::string_view::npos || rest.find("..", dots + 2) != std::string_view::npos) return false;
  return is_two_digit_date(text::trim_white_space(rest.substr(0, dots))) &&
         is_two_digit_date(text::trim_white_space(rest.substr(dots + 2)));
}

// The three numbers of "a/b/c", each written with digits only.
std::optional<std::array<std::string_view, 3>> three_numbers(std::string_view t) {
  std::array<std::string_view, 3> parts;
  std::size_t at = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    // The last part runs to the end of the text, so a third slash falls inside it and fails the
    // digits test.
    const std::size_t slash = i < 2 ? t.find('/', at) : t.size();
    if (slash == std::string_view::npos) return std::nullopt;
    parts[i] = t.substr(at, slash - at);
    // At most four digits a part also keeps number_of within an int.
    if (parts[i].empty() || parts[i].size() > 4 || !text::is_all_ascii_digits(parts[i])) return std::nullopt;
    at = slash + 1;
  }
  return parts;
}

// The text must be digits only and short; the callers here pass four at most.
int number_of(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

// A two-digit year is taken in the century; any other is used as written.
int year_of(std::string_view digits, int century) {
  // With century 2000, "24" becomes 2024, while "024" stays 24.
  return digits.size() == 2 ? century + number_of(digits) : number_of(digits);
}

std::optional<Date> iso_date(int year, int month, int day) {
  // Zero is turned away before the casts to unsigned.
  if (month < 1 || day < 1) return std::nullopt;
  auto date = Date::from_ymd(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  // The round trip holds the date to what parse_iso_date accepts, the same test the text dates
  // pass.
  if (!date || !parse_iso_date(date->to_iso())) return std::nullopt;
  return date;
}

// The caller must have checked that measure_evidence is set, since it is dereferenced at once. The
// evidence must match the selection, each heading must fit the sheet and the expected date, and
// each chosen header cell must be listed among the headings.
bool measure_evidence_holds(const ImportSelection& selection,
                            const std::vector<SourceCell>& header_cells,
                            std::string_view expected) {
  const MeasureSelectionEvidence& evidence = *selection.measure_evidence;
  const std::vector<std::uint32_t> columns = selected_amount_columns(selection);
  // Rebuilds the identifier the evidence must carry. Sheet "TB", header row 5 and columns 3 and 4
  // give "v1:TB:5:3,4"; with no header row the number is "null". Changing this format or the
  // column order makes stored evidence fail.
  std::string id = "v1:" + selection.sheet_name + ":" +
                   (selection.header_row ? std::to_string(*selection.header_row) : "null") + ":";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) id.push_back(',');
    id += std::to_string(columns[i]);
  }
  static constexpr std::array<std::string_view, 4> kRoles = {"closing", "opening", "reported",
                                                             "comparative"};
  static constexpr std::array<std::string_view, 3> kDecisions = {
      "sourceHeadings", "confirmedPriorClose", "casewareReported"};
  // Columns are compared in order as well as by value, and the cap of 32 headings bounds the loops
  // below.
  if (evidence.version != 1 || evidence.columns != columns || evidence.measure_id != id ||
      !is_hex_fingerprint(evidence.source_fingerprint) || evidence.as_of != expected ||
      std::find(kRoles.begin(), kRoles.end(), evidence.role) == kRoles.end() ||
      std::find(kDecisions.begin(), kDecisions.end(), evidence.decision) == kDecisions.end() ||
      evidence.headings.size() > 32) {
    return false;
  }
  if (evidence.decision == "casewareReported" &&
      (evidence.role != "reported" || selection.role != "priorAuditedClosing")) {
    return false;
  }
  // A balance and period pair has already had its interval checked against the balance date, so it
  // counts as dated and is spared the interval test below.
  const bool pair = is_balance_period_pair(selection);
  bool dated = pair;
  const auto in_columns = [&](std::uint32_t c) {
    return std::find(columns.begin(), columns.end(), c) != columns.end();
  };
  std::set<std::string_view> seen;
  for (const MeasureHeadingEvidence& heading : evidence.headings) {
    // An address may be listed only once. The set holds views into the evidence, which outlives
    // it.
    if (!seen.insert(heading.address).second || heading.text.size() > 2048) return false;
    const auto position = read_cell_address(heading.address);
    if (!position || position->row < 1 || !selection.header_row) return false;
    const std::uint32_t header_row = *selection.header_row;
    // Headings may sit in the header row or up to three rows above: for header row 5, rows 2 to 5.
    if (position->row > header_row || position->row + 3 < header_row) return false;
    const bool merged = heading.merge_range.has_value();
    // A merge has to start above the header row, so a heading in the header row itself cannot
    // carry one.
    if (merged && !is_valid_merge_range(*heading.merge_range, heading, header_row, columns)) return false;
    const SourceCell* header_cell = nullptr;
    for (const SourceCell& cell : header_cells) {
      if (cell.address == heading.address) {
        header_cell = &cell;
        break;
      }
    }
    // In the header row, the heading must repeat the actual cell's column and text. Passing this
    // also means header_cell is set when the raw date test below uses it.
    if (position->row == header_row) {
      if (!header_cell || header_cell->column_number != position->column ||
          header_cell->formatted != heading.text) {
        return false;
      }
    } else if (!in_columns(position->column) && !merged) {
      return false;
    }
    const std::string lower = text::ascii_lower(heading.text);
    if (contains_any(lower, kForbiddenInMeasureHeading)) return false;
    // Text that reads as a span is refused, except a well-formed "period:" interval under a
    // confirmed prior close.
    if (!pair && (contains(lower, "..") || contains(lower, " to "))) {
      if (evidence.decision != "confirmedPriorClose" || !is_period_interval(lower_trimmed(heading.text))) {
        return false;
      }
    }
    if (heading.raw_date) {
      if (*heading.raw_date != expected || !parse_iso_date(*heading.raw_date)) return false;
      dated = true;
      // For a heading in the header row, the date must also equal the text stored in the cell.
      if (position->row == header_row) {
        const std::string* raw = header_cell->raw ? header_cell->raw->as_text() : nullptr;
        if (!raw || *raw != *heading.raw_date) return false;
      }
    }
    // A date with a full month name or in figures must agree, or the evidence fails. A date that
    // only the lenient reading finds can mark the evidence as dated but does not refuse it: for
    // 2024-03-31, "31 Mar 2024" counts and "31 Mar 2023" is passed over.
    if (auto strict = read_year_end_date(heading.text, false)) {
      if (*strict != expected) return false;
      dated = true;
    } else if (read_year_end_date(heading.text, true) == std::optional<std::string>(expected)) {
      dated = true;
    }
  }
  // The reverse check: a header cell over a chosen column cannot be left out of the evidence or
  // listed with other text.
  for (const SourceCell& cell : header_cells) {
    if (!in_columns(cell.column_number)) continue;
    const bool listed = std::any_of(evidence.headings.begin(), evidence.headings.end(), [&](const auto& h) {
      return h.address == cell.address && h.text == cell.formatted;
    });
    if (!listed) return false;
  }
  // When one signed column carries the balance, a heading naming a single side, such as "Debit",
  // would describe only half of it. It passes only if the headings between them name both sides;
  // "Dr/Cr" in one heading names no single side and is not counted.
  if (selection.signed_balance_column && !selection.debit_column && !selection.credit_column) {
    bool sided = false;
    bool debit = false;
    bool credit = false;
    for (const MeasureHeadingEvidence& heading : evidence.headings) {
      const auto side = side_word(heading.text);
      if (!side) continue;
      const auto position = read_cell_address(heading.address);
      if (position && position->column == *selection.signed_balance_column) sided = true;
      (*side == Side::Debit ? debit : credit) = true;
    }
    if (sided && !(debit && credit)) return false;
  }
  // Only the decision based on source headings needs a date found in them.
  return evidence.decision != "sourceHeadings" || dated;
}

// Every "YYYY-MM-DD" or "DD/MM/YYYY" written in the text is the expected date.
bool dates_written_agree(std::string_view lower, std::string_view expected) {
  // Slides a ten-character window over the text, so dates are found inside longer words too. Text
  // shorter than ten characters never enters the loop and agrees.
  for (std::size_t i = 0; i + 10 <= lower.size(); ++i) {
    const std::string_view w = lower.substr(i, 10);
    const auto digits_at = [&](std::initializer_list<std::size_t> at) {
      return std::all_of(at.begin(), at.end(), [&](std::size_t k) { return is_digit(w[k]); });
    };
    // Only years starting 19 or 20 count as dates; other digit patterns are ignored.
    if (w[4] == '-' && w[7] == '-' && (w.starts_with("19") || w.starts_with("20")) &&
        digits_at({2, 3, 5, 6, 8, 9})) {
      if (w != expected) return false;
    } else if (w[2] == '/' && w[5] == '/' && (w.substr(6, 2) == "19" || w.substr(6, 2) == "20") &&
               digits_at({0, 1, 3, 4, 8, 9})) {
      // Reorders day, month and year, so "31/03/2024" is compared as "2024-03-31".
      const std::string iso = std::string(w.substr(6, 4)) + "-" + std::string(w.substr(3, 2)) + "-" +
                              std::string(w.substr(0, 2));
      if (iso != expected) return false;
    }
  }
  return true;
}

bool reporting_column_holds(const ImportSelection& selection,
                            const std::vector<SourceCell>& header_cells,
                            std::string_view expected) {
  if (header_cells.empty() || !selection.signed_balance_column) return false;
  const auto cell = std::find_if(header_cells.begin(), header_cells.end(), [&](const SourceCell& c) {
    return c.column_number == *selection.signed_balance_column;
  });
  if (cell == header_cells.end()) return false;
  const std::string heading = lower_trimmed(cell->formatted);
  const auto& report = selection.report_date;
  // A bare "rep" names no month, so the report date must be exactly the expected one.
  if (heading == "rep") return report && *report == expected;
  if (!heading.starts_with("rep ")) return false;
  const std::string_view rest = std::string_view(heading).substr(4);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view month_text = text::trim_white_space(rest.substr(0, slash));
  const std::string_view year_text = text::trim_white_space(rest.substr(slash + 1));
  const auto month = unsigned_number(month_text);
  // unsigned_number allows a leading "+", which is not wanted in a month here.
  if (month_text.starts_with('+') || !month || *month < 1 || *month > 12) return false;
  std::string year;
  if (year_text.size() == 2 && text::is_all_ascii_digits(year_text)) {
    // A two-digit year borrows the century of the expected date: "24" with 2024-03-31 gives 2024.
    year = std::string(expected.substr(0, 2)) + std::string(year_text);
  } else if (year_text.size() == 4 && text::is_all_ascii_digits(year_text)) {
    year = std::string(year_text);
  } else {
    return false;
  }
  // "rep 3/24" becomes "2024-03" and must equal the year and month of the expected date.
  if (year + "-" + two_digit(*month) != expected.substr(0, 7)) return false;
  // ISO dates sort as text in date order, so this accepts a report date on or after the expected
  // one.
  return report && *report >= expected;
}

}  // namespace

// The order is signed, debit, credit, with unset columns skipped. The evidence check compares both
// its column list and its identifier in this order.
std::vector<std::uint32_t> selected_amount_columns(const ImportSelection& s) {
  std::vector<std::uint32_t> columns;
  for (const auto& c : {s.signed_balance_column, s.debit_column, s.credit_column}) {
    if (c) columns.push_back(*c);
  }
  return columns;
}

std::optional<CellPosition> read_cell_address(std::string_view address) {
  std::size_t letters = 0;
  std::uint64_t column = 0;
  while (letters < address.size() && address[letters] >= 'A' && address[letters] <= 'Z') {
    // Letters count in base 26 from A = 1, so "AB12" gives column 1 * 26 + 2 = 28 and row 12.
    column = column * 26 + static_cast<std::uint64_t>(address[letters] - 'A' + 1);
    // Tested after each letter, so the 64-bit total cannot overflow and the final cast loses
    // nothing. The row is handled the same way.
    if (column > 0xFFFFFFFFu) return std::nullopt;
    ++letters;
  }
  const std::string_view digits = address.substr(letters);
  // Row 0 and leading zeros pass here; callers that mind test for them.
  if (letters == 0 || digits.empty() || !text::is_all_ascii_digits(digits)) return std::nullopt;
  std::uint64_t row = 0;
  for (char c : digits) {
    row = row * 10 + static_cast<std::uint64_t>(c - '0');
    if (row > 0xFFFFFFFFu) return std::nullopt;
  }
  return CellPosition{static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row)};
}

std::optional<std::string> read_year_end_date(std::string_view input, bool lenient) {
  // The words below are views into this string, so it must live as long as they do.
  std::string lower = text::ascii_lower(input);
  std::string_view t = lower;
  if (const std::size_t marker = t.find("year end:"); marker != std::string_view::npos) {
    // Skips the nine characters of "year end:", so dates before the marker are ignored.
    t = t.substr(marker + 9);
  }
  std::vector<std::string_view> tokens = white_space_words(text::trim_white_space(t));
  for (std::string_view& token : tokens) token = strip_punctuation(token);
  // All words are tried as complete dates first, so a date in figures wins over a month name that
  // comes earlier.
  for (std::string_view token : tokens) {
    if (parse_iso_date(token)) return std::string(token);
    if (auto date = slash_date(token)) return date;
  }
  // Slides over three words at a time. In "31 March 2024" the first word is no month, so the
  // second is tried and the first becomes the day; "March 31, 2024" matches at once, its comma
  // already stripped.
  for (std::size_t i = 0; i + 3 <= tokens.size(); ++i) {
    std::optional<unsigned> month = month_of(tokens[i], lenient);
    std::string_view day_text = tokens[i + 1];
    if (!month) {
      month = month_of(tokens[i + 1], lenient);
      day_text = tokens[i];
    }
    if (!month) continue;
    const auto day = unsigned_number(day_text);
    if (!day) continue;
    if (auto date = calendar(tokens[i + 2], *month, *day)) return date;
  }
  return std::nullopt;
}

// Compares whole words, so "Credits" counts and "creditors" does not. Text naming both sides, or
// neither, gives no side.
std::optional<Side> side_word(std::string_view input) {
  bool debit = false;
  bool credit = false;
  std::size_t at = 0;
  while (at < input.size()) {
    while (at < input.size() && !text::is_ascii_alphanumeric(input[at])) ++at;
    const std::size_t start = at;
    while (at < input.size() && text::is_ascii_alphanumeric(input[at])) ++at;
    // No word was found, so only separators were left.
    if (at == start) break;
    const std::string word = text::ascii_lower(input.substr(start, at - start));
    if (word == "dr" || word == "debit" || word == "debits") debit = true;
    if (word == "cr" || word == "credit" || word == "credits") credit = true;
  }
  if (debit && !credit) return Side::Debit;
  if (credit && !debit) return Side::Credit;
  return std::nullopt;
}

// The three headings may come in any order. "account" and "prelim" must be the whole cell, while
// "rep" need only begin it, as in "Rep 3/24".
bool has_working_trial_balance_headings(const std::vector<SourceCell>& cells) {
  bool account = false;
  bool prelim = false;
  bool rep = false;
  for (const SourceCell& cell : cells) {
    const std::string_view t = text::trim_white_space(cell.formatted);
    account = account || text::equals_ignore_ascii_case(t, "account");
    prelim = prelim || text::equals_ignore_ascii_case(t, "prelim");
    rep = rep || text::starts_with_ignore_ascii_case(t, "rep");
  }
  return account && prelim && rep;
}

// Accepts exactly two headings, "Balance" and then a "period:" interval, if the interval can be
// read in just one way as a full year ending on the balance date.
bool is_balance_period_pair(const ImportSelection& s) {
  if (!s.recognized_blank_policy || !s.measure_evidence) return false;
  const MeasureSelectionEvidence& evidence = *s.measure_evidence;
  if (evidence.decision != "sourceHeadings" || evidence.role != "closing" ||
      !s.signed_balance_column || evidence.headings.size() != 2) {
    return false;
  }
  const MeasureHeadingEvidence& first = evidence.headings[0];
  const MeasureHeadingEvidence& second = evidence.headings[1];
  if (!text::equals_ignore_ascii_case(text::trim_white_space(first.text), "balance") ||
      first.raw_date || second.raw_date) {
    return false;
  }
  const std::string period = lower_trimmed(second.text);
  if (!period.starts_with("period:")) return false;
  const std::string_view rest = std::string_view(period).substr(7);
  const std::size_t dots = rest.find("..");
  if (dots == std::string_view::npos || rest.find("..", dots + 2) != std::string_view::npos) return false;
  const auto from = three_numbers(text::trim_white_space(rest.substr(0, dots)));
  const auto to = three_numbers(text::trim_white_space(rest.substr(dots + 2)));
  if (!from || !to || s.balance_date.size() < 4 || !text::is_all_ascii_digits(s.balance_date.substr(0, 4))) {
    return false;
  }
  const int balance_year = number_of(std::string_view(s.balance_date).substr(0, 4));
  if (balance_year < 1900 || balance_year > 2099) return false;
  // Integer division drops the last two digits: 2024 gives 2000.
  const int century = balance_year / 100 * 100;
  std::vector<std::string> ends;
  // Tries year/month/day and then day/month/year. For "01/04/23..31/03/24" in century 2000 the
  // first runs from 2001-04-23 to 2031-03-24 and fails; the second runs from 2023-04-01 to
  // 2024-03-31 and holds.
  for (const bool year_first : {true, false}) {
    const auto read = [&](const std::array<std::string_view, 3>& p) {
      return year_first ? iso_date(year_of(p[0], century), number_of(p[1]), number_of(p[2]))
                        : iso_date(year_of(p[2], century), number_of(p[1]), number_of(p[0]));
    };
    const auto start = read(*from);
    const auto end = read(*to);
    // 29 February has no same day in the next year, so such a start is skipped.
    if (!start || !end || (start->month() == 2 && start->day() == 29)) continue;
    // The interval must end the day before the start's anniversary: 2023-04-01 leads to
    // 2024-04-01, less one day 2024-03-31.
    const auto year_later = Date::from_ymd(start->year() + 1, start->month(), start->day());
    const auto last_day = year_later ? year_later->add_days(-1) : std::nullopt;
    if (!last_day || !(*last_day == *end)) continue;
    const std::string reading = start->to_iso() + ".." + end->to_iso();
    if (std::find(ends.begin(), ends.end(), reading) == ends.end()) ends.push_back(reading);
  }
  // Two different readings would leave the period ambiguous. A date and ".." take 12 characters,
  // so the rest is the end date.
  return ends.size() == 1 && ends.front().substr(12) == s.balance_date;
}

bool recognise_selected_columns(const ImportSelection& selection,
                                const std::vector<SourceCell>& header_cells,
                                std::string_view expected) {
  // Evidence is optional, but once present it must hold in full; the header checks below run
  // either way.
  if (selection.measure_evidence && !measure_evidence_holds(selection, header_cells, expected)) {
    return false;
  }
  const std::vector<std::uint32_t> columns = selected_amount_columns(selection);
  for (const SourceCell& cell : header_cells) {
    // Headings over columns that were not chosen have no say here.
    if (std::find(columns.begin(), columns.end(), cell.column_number) == columns.end()) continue;
    const std::string lower = text::ascii_lower(cell.formatted);
    if (contains_any(lower, kForbiddenInColumnHeader) || !dates_written_agree(lower, expected)) {
      return false;
    }
  }
  if (!has_working_trial_balance_headings(header_cells)) {
    // Without working trial balance headings, only a prior audited closing with a report date has
    // a further test: that date may not be later than the expected one.
    if (selection.role == "priorAuditedClosing" && selection.report_date) {
      return *selection.report_date <= expected;
    }
    return true;
  }
  // Here the signed balance column must itself be the "rep" column for the expected date.
  return reporting_column_holds(selection, header_cells, expected);
}

}  // namespace ledvik::engagement_setup::opening_balance
