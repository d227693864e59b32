/*
 * Gives the measures of a sheet their balance dates from a known year end, called Y here, and the
 * year end before it, P. date_sheet_measures works in two passes: each measure is first dated from
 * its own headings, then measures still undated may take Y from the sheet name and the cells above
 * the header row, if all those clues agree. Each date it writes comes with a basis text, which
 * measure_dated_at later relies on. suggest_preliminary_selection turns dated measures into a
 * selection that is not yet confirmed.
 */
#include "ledvik/import/measures/measure_dating.hpp"

#include <algorithm>
#include <array>

#include "ledvik/core/date/date.hpp"
#include "ledvik/import/measures/heading_reading.hpp"
#include "ledvik/import/measures/measure_dates.hpp"
#include "ledvik/import/measures/sheet_measure_evidence.hpp"
#include "measures/text_rules.hpp"

namespace ledvik::import {
namespace {

// One clue to the report's year: whether it names Y, and the wording used in the basis. A clue to
// another year is kept with agrees false, because it must block the dating.
struct TitleEvidence {
  bool agrees;
  std::string description;
};

std::string quoted(std::string_view value) { return "\"" + std::string(value) + "\""; }

bool is_one_of_dating(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// Heading years and months, each matched to Y or P; the one date they all name.
std::optional<Date> date_from_periods(const Measure& m, const Date& y, const Date& p) {
  std::optional<Date> matched;
  bool any = false;
  for (const auto& cell : m.headings) {
    const auto reading = read_heading_periods(cell.text);
    if (reading.invalid_date || reading.ambiguous) return std::nullopt;
    for (const auto& mention : reading.periods) {
      any = true;
      auto matches = [&](const Date& d) {
        return mention.year == d.year() && (!mention.has_month || mention.month == d.month());
      };
      std::optional<Date> date;
      // With Y 2024-02-29 and P 2023-02-28, "2024" gives Y, "February 2023" gives P, and "March
      // 2024" fits neither, so the measure gets no date.
      if (matches(y)) {
        date = y;
      } else if (matches(p)) {
        date = p;
      } else {
        return std::nullopt;
      }
      if (matched && *matched != *date) return std::nullopt;
      matched = date;
    }
  }
  if (!any) return std::nullopt;
  return matched;
}

std::string trim_window_word(std::string_view word) {
  while (!word.empty() && (word.front() == ',' || word.front() == '.' || word.front() == ':')) word.remove_prefix(1);
  while (!word.empty() && (word.back() == ',' || word.back() == '.' || word.back() == ':')) word.remove_suffix(1);
  return text::full_lower(word);
}

// The dates that the text's ranges name as twelve months ending at Y or P.
std::vector<Date> range_dates(std::string_view title, const Date& y, const Date& p) {
  static constexpr std::array<std::string_view, 5> kForms = {"%y/%m/%d", "%d/%m/%y", "%Y/%m/%d", "%d/%m/%Y",
                                                             "%Y-%m-%d"};
  std::vector<Date> found;
  auto add = [&](const Date& d) {
    if (std::find(found.begin(), found.end(), d) == found.end()) found.push_back(d);
  };
  if (auto compact = twelve_month_range_date(title, {y, p})) add(*compact);
  const auto words = text::split_white_space(title);
  for (std::size_t i = 0; i + 2 < words.size(); ++i) {
    const std::string joiner = trim_window_word(words[i + 1]);
    // The raw word is compared with ".." because trim_window_word would reduce it to an empty
    // string.
    if (!(words[i + 1] == ".." || is_one_of_dating(joiner, {"-", "to", "\u2013", "\u2014"}))) continue;
    const std::string start_text = trim_to_date_characters(words[i]);
    const std::string end_text = trim_to_date_characters(words[i + 2]);
    std::vector<Date> window;
    for (auto form : kForms) {
      const auto start = parse_date(start_text, form);
      const auto end = parse_date(end_text, form);
      // A form counts only if both ends parse with it, the end is Y or P, and the start is the one
      // twelve_month_start gives. This settles texts that fit several forms: for Y 2024-02-29,
      // "29/02/24" read day first is Y, but read year first it falls on the 24th and is dropped.
      if (!start || !end || (*end != y && *end != p) || twelve_month_start(*end) != start) continue;
      if (std::find(window.begin(), window.end(), *end) == window.end()) window.push_back(*end);
    }
    if (window.size() == 1) add(window.front());
  }
  return found;
}

// One cell may add several clues. The caller must have checked that header_row is set, as it is
// read here without a test.
std::vector<TitleEvidence> title_evidence(const SheetMeasureEvidence& evidence,
                                          const std::vector<ObservedCell>& cells, std::string_view year_end,
                                          const Date& y, const Date& p) {
  std::vector<TitleEvidence> items;
  const std::string_view sheet = text::trim(evidence.sheet_name);
  if (sheet.size() == 4) {
    const bool digits = text::all_ascii_digits(sheet);
    const bool sign = (sheet[0] == '+' || sheet[0] == '-') && text::all_ascii_digits(sheet.substr(1));
    // A signed name such as "-202" is also a clue, but agrees is false for it, so it blocks the
    // dating. Testing digits first keeps std::stoi to plain numbers.
    if (digits || sign) {
      items.push_back({digits && std::stoi(std::string(sheet)) == y.year(), "sheet named " + std::string(sheet)});
    }
  }
  for (const auto& cell : cells) {
    if (cell.row >= *evidence.header_row) continue;
    const std::string_view t = text::trim(cell.text);
    const std::string l = text::full_lower(t);
    if (text::contains(l, "year end:") || text::contains(l, "year ended") || text::contains(l, "year ending")) {
      // Each full date in the cell becomes its own clue, so a line naming both 29/02/2024 and
      // 28/02/2023 holds one that disagrees and stops the dating.
      for (const auto& d : read_heading_periods(t).dates) items.push_back({d == year_end, quoted(t)});
    }
    if (const auto at = l.find("year-period ["); at != std::string::npos) {
      // 13 is the length of "year-period [". The offset was found in l, so the digits are read
      // from l and not from t. Exactly four digits count: "[2024" is read, "[202402" is passed
      // over.
      std::size_t end = at + 13;
      while (end < l.size() && text::is_ascii_digit(l[end])) ++end;
      if (end - (at + 13) == 4) items.push_back({std::stoi(l.substr(at + 13, 4)) == y.year(), quoted(t)});
    }
    const auto ranges = range_dates(t, y, p);
    // A single range ending at P is a clue against Y; a cell with ranges for both years says
    // nothing.
    if (ranges.size() == 1) items.push_back({ranges.front() == y, quoted(t)});
  }
  return items;
}

}  // namespace

// True for a measure with no date, interval, conflict or period wording, which may therefore take
// the report's date. When a sheet has both preliminary and reported columns, those two roles
// qualify; otherwise only an unknown role does.
bool is_undated_report_candidate(const Measure& m, bool preliminary_present) {
  if (m.as_of || m.interval || !m.conflicts.empty() || m.interpretation || m.relative_prior) return false;
  for (const auto& cell : m.headings) {
    if (has_period_mention(read_heading_periods(cell.text))) return false;
  }
  if (preliminary_present) return m.role == "preliminary" || m.role == "reported";
  return m.role == "unknown";
}

void date_sheet_measures(SheetMeasureEvidence& evidence, const std::vector<ObservedCell>& cells,
                         std::string_view year_end) {
  const auto y = parse_iso(year_end);
  if (!y || !evidence.header_row) return;
  const auto p = prior_year_end(*y);
  if (!p) return;

  for (auto& m : evidence.measures) {
    if (!m.conflicts.empty() || m.as_of || m.interpretation) continue;
    const std::string heading = joined_heading_text(m.headings);
    if (const auto own = infer_measure_date(m, {*y, *p})) {
      // The range now describes a dated balance, so the interval goes; validate_measure_selection
      // refuses a closing balance that still has one.
      m.interval.reset();
      m.as_of = own->to_iso();
      if (m.role == "unknown") m.role = "closing";
      m.as_of_basis = "balance for the twelve months ending " + own->to_iso() + " (" + heading + ")";
      continue;
    }
    // Without this, an opening balance headed 2024 would be dated at the end of that year.
    if (m.interval || m.role == "opening") continue;
    if (const auto named = date_from_periods(m, *y, *p)) {
      m.as_of = named->to_iso();
      if (m.role == "unknown") m.role = *named == *p ? "comparative" : "closing";
      m.as_of_basis = "heading " + quoted(heading);
    }
  }

  const auto items = title_evidence(evidence, cells, year_end, *y, *p);
  if (items.empty() || !std::all_of(items.begin(), items.end(), [](const TitleEvidence& i) { return i.agrees; }))
    return;
  std::string basis;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) basis += "; ";
    basis += items[i].description;
  }
  const bool preliminary_present = !measures_with_role(evidence.measures, "preliminary").empty() &&
                                   !measures_with_role(evidence.measures, "reported").empty();
  std::vector<Measure*> candidates;
  for (auto& m : evidence.measures) {
    if (is_undated_report_candidate(m, preliminary_present)) candidates.push_back(&m);
  }
  // Without the preliminary pair, two undated columns could be two different years, so exactly one
  // may take Y.
  if (!preliminary_present && candidates.size() != 1) return;
  for (Measure* m : candidates) {
    m->as_of = std::string(year_end);
    if (m->role == "unknown") m->role = "closing";
    m->as_of_basis = "report period " + basis;
  }
}

SheetMeasureEvidence read_measure_headings(const std::vector<ObservedCell>& cells, std::string_view sheet_name,
                                           const std::optional<std::string>& year_end) {
  SheetMeasureEvidence evidence = build_sheet_measure_evidence(sheet_name, cells);
  if (year_end) date_sheet_measures(evidence, cells, *year_end);
  return evidence;
}

std::optional<Selection> suggest_preliminary_selection(std::string_view year_end, std::string_view prior_date,
                                                       std::string_view source_fingerprint,
                                                       std::string_view sheet_name,
                                                       const std::vector<Measure>& measures) {
  const auto preliminary = measures_with_role(measures, "preliminary");
  if (preliminary.size() != 1) return std::nullopt;
  const Measure& current = preliminary.front();
  for (const auto& m : measures) {
    if (is_one_of_dating(m.role, {"closing", "comparative", "reported", "unknown"}) && m.as_of &&
        *m.as_of != year_end && *m.as_of != prior_date)
      return std::nullopt;
  }
  std::vector<const Measure*> reported;
  for (const auto& m : measures) {
    // current refers to a copy held in preliminary, so it is recognised by id, not by address.
    if (m.id == current.id || !m.conflicts.empty() || m.interval || m.interpretation) continue;
    if (m.as_of != prior_date || !is_one_of_dating(m.role, {"closing", "comparative", "reported", "unknown"})) continue;
    if (m.role == "reported") reported.push_back(&m);
  }
  if (reported.size() > 1) return std::nullopt;
  Selection s;
  s.source_fingerprint = core::Sha256Fingerprint{std::string(source_fingerprint)};
  s.sheet_name = std::string(sheet_name);
  s.current_measure_id = current.id;
  s.current_role = "closing";
  s.current_date = std::string(year_end);
  if (reported.size() == 1) {
    s.prior_measure_id = reported.front()->id;
    s.prior_date = std::string(prior_date);
  }
  // validate_measure_selection refuses the selection until this is set to true.
  s.scope_confirmed = false;
  return s;
}

// Returns copies in their original order; changing them does not change the sheet's measures.
std::vector<Measure> measures_with_role(const std::vector<Measure>& measures, std::string_view role) {
  std::vector<Measure> out;
  for (const auto& m : measures) {
    if (m.role == role) out.push_back(m);
  }
  return out;
}

}  // namespace ledvik::import
