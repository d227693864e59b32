/*
 * Reads the heading cells stacked above an amount column and decides the column's role, its date
 * or interval, and which conflicts to report. A second path infers a date for a signed balance by
 * looking for a twelve-month range that ends on one of the caller's candidate dates. Both paths
 * collect dates through the same helper and then check the result against looser year and month
 * mentions. Dates travel as ISO text, whose fixed width makes string comparison chronological. The
 * word tables are constant, so calls do not affect one another.
 */
#include "ledvik/import/measures/measure_dates.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "ledvik/import/measures/heading_reading.hpp"
#include "measures/text_rules.hpp"

namespace ledvik::import {
namespace {

// These are single words; the phrases "last year" and "previous year" are searched for separately
// in classify_measure_stack.
const std::vector<std::string_view> kRelativePriorWords = {"prior", "comparative", "py", "vergelykend"};
const std::vector<std::string_view> kIntervalWords = {"from", "period", "to"};
const std::vector<std::string_view> kDebitWords = {"debit", "debits", "dr", "debiet"};
const std::vector<std::string_view> kCreditWords = {"credit", "credits", "cr", "krediet"};

struct KindRow {
  std::string_view kind;
  std::vector<std::string_view> words;
};

// There is no row for comparative, because prior-period wording is tracked apart from the kinds:
// "Prior year closing" becomes closing with relative_prior set. Row order does not affect the
// role, since two or more kinds give "unknown" whatever their order.
const std::vector<KindRow>& kind_table() {
  static const std::vector<KindRow> table = {
      {"closing", {"closing"}},
      {"opening", {"opening"}},
      {"movement", {"movement", "ytd"}},
      {"reported", {"reported", "rep"}},
      {"preliminary", {"preliminary", "prelim"}},
      {"adjustment", {"adjustment", "adjustments", "adj"}},
      {"reclassification", {"reclassification", "reclass"}},
      {"budget", {"budget"}},
  };
  return table;
}

// Keeps the first cell for each row and column, in stack order. The key is the position and not
// the text, so equal texts in different rows both stay.
std::vector<ObservedCell> without_repeated_positions(const std::vector<ObservedCell>& stack) {
  std::vector<ObservedCell> out;
  std::set<std::pair<std::uint32_t, std::uint32_t>> seen;
  for (const auto& cell : stack) {
    if (seen.emplace(cell.row, cell.column).second) out.push_back(cell);
  }
  return out;
}

// Range forms of a twelve-month range word, tried in this order.
constexpr std::array<std::string_view, 5> kRangeForms = {"%y/%m/%d", "%d/%m/%y", "%Y/%m/%d", "%d/%m/%Y",
                                                         "%Y-%m-%d"};

// Cuts everything before the first digit and after the last, so "(2023-03-01..2024-02-29)" loses
// its brackets but keeps its inner punctuation. The result is a view into word and must not
// outlive it.
std::string_view digits_stretch(std::string_view word) {
  std::size_t first = 0;
  while (first < word.size() && !text::is_ascii_digit(word[first])) ++first;
  if (first == word.size()) return {};
  std::size_t last = word.size();
  while (last > first && !text::is_ascii_digit(word[last - 1])) --last;
  return word.substr(first, last - first);
}

// A year covers the calendar year; a year with its month covers that month.
bool mention_overlaps(const PeriodMention& mention, std::string_view start, std::string_view end) {
  // For 2024 without a month the span is 2024-01-01 to 2024-12-31; for February 2024 it is
  // 2024-02-01 to 2024-02-29.
  const auto month_first = mention.has_month ? mention.month : 1U;
  const auto month_last = mention.has_month ? mention.month : 12U;
  const auto first = Date::from_ymd(mention.year, month_first, 1);
  const auto last = Date::from_ymd(mention.year, month_last, days_in_month(mention.year, month_last));
  if (!first || !last) return false;
  // Touching one end is enough. February 2023 ends on 2023-02-28 and so misses a period that
  // starts on 2023-03-01.
  return first->to_iso() <= end && last->to_iso() >= start;
}

}  // namespace

std::string joined_heading_text(const std::vector<ObservedCell>& headings) {
  std::string out;
  for (std::size_t i = 0; i < headings.size(); ++i) {
    // The spaces around the slash keep it a separate word, so a compact range in the next cell is
    // still whole when the text is split at white space.
    if (i > 0) out += " / ";
    out += text::trim(headings[i].text);
  }
  return out;
}

// Words for both sides cancel out: "Debit Credit" gives no side, just like a text with neither.
std::optional<std::string> debit_credit_side(std::string_view value) {
  const bool debit = text::has_any_word(value, kDebitWords);
  const bool credit = text::has_any_word(value, kCreditWords);
  if (debit && !credit) return std::string("debit");
  if (credit && !debit) return std::string("credit");
  return std::nullopt;
}

// Dates keep the order in which they are first seen, text before workbook date within a cell.
// heading_interval depends on this, as it takes the first as the start.
std::vector<std::string> distinct_heading_dates(const std::vector<ObservedCell>& cells) {
  std::vector<std::string> out;
  auto add = [&](const std::vector<std::string>& dates) {
    for (const auto& d : dates) {
      if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    }
  };
  for (const auto& cell : cells) {
    add(read_heading_periods(cell.text).dates);
    // The workbook date goes through the same reader, so one that repeats the date in the text is
    // dropped as a duplicate.
    if (cell.native_date) add(read_heading_periods(*cell.native_date).dates);
  }
  return out;
}

std::optional<std::array<std::string, 2>> heading_interval(const std::vector<std::string>& dates,
                                                           std::string_view value) {
  // Dates in falling order are not swapped: "2024-03-31 to 2023-03-31" gives no interval.
  if (dates.size() != 2 || dates[0] > dates[1]) return std::nullopt;
  // Two dates alone do not make an interval. Without a linking word or "..",
  // classify_measure_stack reports them as conflicting periods.
  if (!text::has_any_word(value, kIntervalWords) && !text::contains(value, "..")) return std::nullopt;
  return std::array<std::string, 2>{dates[0], dates[1]};
}

std::optional<Date> twelve_month_start(const Date& date) {
  // Stepping to the next day first avoids month-end trouble: 2024-02-29 becomes 2024-03-01, and
  // twelve months back is 2023-03-01.
  const auto next = date.add_days(1);
  if (!next) return std::nullopt;
  return next->add_months(-12);
}

// Looks for compact ranges written as one word, so spaces around the dots prevent a match. A range
// counts if its end is a candidate and its start is exactly the first day of the twelve months up
// to that end.
std::optional<Date> twelve_month_range_date(std::string_view value, const std::vector<Date>& candidates) {
  std::vector<Date> recorded;
  for (auto word : text::split_white_space(value)) {
    if (!text::contains(word, "..")) continue;
    const std::string_view stretch = digits_stretch(word);
    const std::size_t at = stretch.find("..");
    // The dots may lie outside the digits, as in "2024..", where the stretch is just "2024".
    if (at == std::string_view::npos) continue;
    const std::string_view start_text = stretch.substr(0, at);
    const std::string_view end_text = stretch.substr(at + 2);
    // All forms are tried because a short range can parse in more than one. Year first,
    // 01/01/24..31/12/24 would end on 2031-12-24; day first it ends on 2024-12-31, and the
    // candidate list settles which reading counts.
    for (auto form : kRangeForms) {
      const auto start = parse_date(start_text, form);
      const auto end = parse_date(end_text, form);
      if (!start || !end) continue;
      if (std::find(candidates.begin(), candidates.end(), *end) == candidates.end()) continue;
      // When no start can be computed the left side is empty and differs from the parsed start, so
      // the range is skipped.
      if (twelve_month_start(*end) != start) continue;
      if (std::find(recorded.begin(), recorded.end(), *end) == recorded.end()) recorded.push_back(*end);
    }
  }
  // Two ranges with different ends are undecidable and give nothing; the same end found twice was
  // stored once and still counts.
  if (recorded.size() != 1) return std::nullopt;
  return recorded.front();
}

// Unlike digits_stretch, this also keeps a hyphen or slash at either end. Other characters inside,
// such as the dots of a range, are left alone.
std::string trim_to_date_characters(std::string_view value) {
  auto is_date_char = [](char c) { return text::is_ascii_digit(c) || c == '-' || c == '/'; };
  std::size_t first = 0;
  while (first < value.size() && !is_date_char(value[first])) ++first;
  if (first == value.size()) return {};
  std::size_t last = value.size();
  while (last > first && !is_date_char(value[last - 1])) --last;
  return std::string(value.substr(first, last - first));
}

bool is_dateable_balance(const Measure& measure, std::string_view value) {
  static const std::vector<std::string_view> kUndateable = {"budget", "adjustment", "reclassification",
                                                            "movement"};
  if (!text::has_any_word(value, {"balance", "saldo"})) return false;
  if (measure.representation != "signed") return false;
  if (std::find(kUndateable.begin(), kUndateable.end(), measure.role) != kUndateable.end()) return false;
  // The role alone is not enough: it may be "unknown" while the heading still says "Movement
  // balance", so the heading's own kinds are checked too.
  for (const auto& kind : measure_kinds_of_heading(value)) {
    if (std::find(kUndateable.begin(), kUndateable.end(), kind) != kUndateable.end()) return false;
  }
  return true;
}

bool range_words_agree(std::string_view value, const Date& date) {
  for (auto word : text::split_white_space(value)) {
    if (!text::contains(word, "..") || !text::has_ascii_digit(word)) continue;
    // With date as the sole candidate, a range passes only if it covers the twelve months ending
    // on that date. "2023..2024" has a digit and dots but no full dates, so it fails.
    if (twelve_month_range_date(word, {date}) != date) return false;
  }
  return true;
}

// Returns a date only when the headings point to one candidate and nothing in them disagrees. A
// single full date, or two dates that form no interval, leaves found empty.
std::optional<Date> infer_measure_date(const Measure& measure, const std::vector<Date>& candidates) {
  const std::string heading = joined_heading_text(measure.headings);
  if (!is_dateable_balance(measure, heading)) return std::nullopt;
  const auto dates = distinct_heading_dates(measure.headings);
  const auto interval = heading_interval(dates, text::full_lower(heading));
  std::optional<Date> found;
  if (interval) {
    for (const auto& d : candidates) {
      const auto start = twelve_month_start(d);
      // Both ends must fit: 2023-03-01 to 2024-02-29 matches the candidate 2024-02-29, while a
      // start of 2023-04-01 matches nothing and is not retried as a range word.
      if (d.to_iso() == (*interval)[1] && start && start->to_iso() == (*interval)[0]) {
        found = d;
        break;
      }
    }
  } else if (dates.empty()) {
    found = twelve_month_range_date(heading, candidates);
  }
  if (!found) return std::nullopt;
  // The match may come from one cell while another contradicts it: "Balance 2023" above
  // 01/03/2023..29/02/2024 is refused because 2023 is not the year of the end date.
  if (!headings_agree_with_date(measure.headings, found->to_iso()) || !range_words_agree(heading, *found))
    return std::nullopt;
  return found;
}

bool headings_within_period(const std::vector<ObservedCell>& cells, std::string_view start_text,
                            std::string_view end_text) {
  const auto start = parse_iso(start_text);
  const auto end = parse_iso(end_text);
  // A reversed period or an unreadable end fails at once; a period of a single day is allowed.
  if (!start || !end || *end < *start) return false;
  const std::string first = start->to_iso();
  const std::string last = end->to_iso();
  for (const auto& d : distinct_heading_dates(cells)) {
    if (d < first || d > last) return false;
  }
  for (const auto& cell : cells) {
    const auto reading = read_heading_periods(cell.text);
    // A month without a year cannot be placed in the period, so it fails just as an invalid date
    // does.
    if (reading.invalid_date || reading.undated_month) return false;
    for (const auto& mention : reading.periods) {
      if (!mention_overlaps(mention, first, last)) return false;
    }
  }
  return true;
}

// Stricter than headings_within_period: a mentioned year, and month if given, must equal those of
// the date. Full dates found in the texts are not compared here. An empty list agrees with any
// date that parses.
bool headings_agree_with_date(const std::vector<ObservedCell>& cells, std::string_view date_text) {
  const auto date = parse_iso(date_text);
  if (!date) return false;
  for (const auto& cell : cells) {
    const auto reading = read_heading_periods(cell.text);
    if (reading.invalid_date || reading.undated_month) return false;
    for (const auto& mention : reading.periods) {
      if (mention.year != date->year()) return false;
      if (mention.has_month && mention.month != date->month()) return false;
    }
  }
  return true;
}

// The role, the dates and the conflicts are worked out from the whole stack; heading_cell serves
// only the debit or credit check at the end.
StackReading classify_measure_stack(const std::vector<ObservedCell>& stack, bool paired,
                                    const ObservedCell& heading_cell) {
  StackReading out;
  out.headings = without_repeated_positions(stack);
  std::string joined;
  for (std::size_t i = 0; i < out.headings.size(); ++i) {
    if (i > 0) joined.push_back(' ');
    joined += out.headings[i].text;
  }
  const std::string folded = text::full_lower(joined);

  const auto dates = distinct_heading_dates(out.headings);
  out.interval = heading_interval(dates, folded);
  // With two or more dates as_of stays empty, so as_of and interval are never both set.
  if (dates.size() == 1) out.as_of = dates.front();

  out.relative_prior = text::has_any_word(folded, kRelativePriorWords) ||
                       text::contains(folded, "last year") || text::contains(folded, "previous year");

  std::vector<std::string> kinds;
  for (const auto& row : kind_table()) {
    if (text::has_any_word(folded, row.words)) kinds.emplace_back(row.kind);
  }

  std::vector<std::string> roles;
  const bool balance_word = text::has_any_word(folded, {"balance"});
  auto balance_rule = [&]() {
    if (balance_word && out.as_of) roles = {"closing"};
  };
  // Prior wording decides the role only when no kind is named.
  if (out.relative_prior && kinds.empty()) {
    roles = {"comparative"};
  } else if (paired || !kinds.empty() || !out.as_of || out.interval) {
    if (!kinds.empty()) {
      roles = kinds;
      if (kinds.size() >= 2) out.conflicts.emplace_back(kConflictingRoles);
    } else {
      balance_rule();
    }
  } else {
    // Reached only for an unpaired column with one date and no kind. "31 March 2024" alone is
    // closing; "Audited" above it leaves an undated cell and the role unknown, whereas "Balance"
    // above it gives closing through balance_rule.
    const bool every_cell_dated = std::all_of(out.headings.begin(), out.headings.end(), [](const ObservedCell& c) {
      return c.native_date.has_value() || !read_heading_periods(c.text).dates.empty();
    });
    if (every_cell_dated) {
      roles = {"closing"};
    } else {
      balance_rule();
    }
  }
  out.role = roles.size() == 1 ? roles.front() : std::string("unknown");

  // Year and month are carried from cell to cell, so "Closing Feb 2024" above "Mar 2024" conflicts
  // although each reads well alone. One call adds at most one code, however many mentions
  // disagree.
  auto agreement_check = [&]() {
    bool conflict = false;
    std::optional<std::int32_t> year;
    std::optional<std::uint32_t> month;
    for (const auto& cell : out.headings) {
      const auto reading = read_heading_periods(cell.text);
      if (reading.invalid_date) conflict = true;
      for (const auto& mention : reading.periods) {
        if (year && *year != mention.year) conflict = true;
        year = mention.year;
        if (mention.has_month) {
          if (month && *month != mention.month) conflict = true;
          month = mention.month;
        }
      }
    }
    if (out.as_of && !headings_agree_with_date(out.headings, *out.as_of)) conflict = true;
    if (conflict) out.conflicts.emplace_back(kConflictingPeriods);
  };
  if (dates.size() >= 2 && !out.interval) {
    out.conflicts.emplace_back(kConflictingPeriods);
    agreement_check();
  } else if (out.interval) {
    // An interval may span two years, so mentions need only overlap it; the equal-year rule of
    // agreement_check would reject 2023-03-01 to 2024-02-29.
    if (!headings_within_period(out.headings, (*out.interval)[0], (*out.interval)[1]))
      out.conflicts.emplace_back(kConflictingPeriods);
  } else {
    agreement_check();
  }

  const bool unresolved = std::any_of(out.headings.begin(), out.headings.end(), [](const ObservedCell& c) {
    return read_heading_periods(c.text).undated_month;
  });
  if (unresolved) out.conflicts.emplace_back(kUnresolvedPeriod);
  // A debit or credit heading makes sense only beside its counterpart, so "Closing debit" is
  // reported when unpaired and accepted when paired.
  if (!paired && debit_credit_side(heading_cell.text)) out.conflicts.emplace_back(kUnpairedSide);
  return out;
}

}  // namespace ledvik::import
