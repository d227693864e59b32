/*
 * Checks a chosen pair of amount columns against the evidence read from a sheet, and proposes such
 * a choice when just one fits. propose_measure_selection offers a selection whose scope is still
 * to be confirmed; validate_measure_selection tests a confirmed one step by step and returns
 * either the first refusal message or a SelectedEvidence with its own copies. Dates travel as ISO
 * text, so canonical_date guards places where they are compared as strings. Both paths need a
 * header row, a code column and a current measure free of conflicts.
 */
#include "ledvik/import/measures/measure_selection.hpp"

#include <algorithm>

#include "ledvik/core/date/date.hpp"
#include "ledvik/import/measures/heading_reading.hpp"
#include "ledvik/import/measures/measure_dates.hpp"

namespace ledvik::import {
namespace {

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// Empty when the date does not parse or the next day cannot be formed; 2023-02-28 gives
// 2023-03-01.
std::optional<std::string> day_after(std::string_view date) {
  const auto parsed = parse_iso(date);
  if (!parsed) return std::nullopt;
  const auto next = parsed->add_days(1);
  if (!next) return std::nullopt;
  return next->to_iso();
}

}  // namespace

// Parsing and writing back must give the same text, which rules out "2023-3-1". Later checks order
// dates as strings, and there "2023-3-1" would sort after "2023-10-01".
bool canonical_date(std::string_view value) {
  const auto date = parse_iso(value);
  return date && date->to_iso() == value;
}

const Measure* find_measure(const SheetMeasureEvidence& evidence, std::string_view id) {
  for (const auto& measure : evidence.measures) {
    if (measure.id == id) return &measure;
  }
  return nullptr;
}

// True when no cell holds a full date. A year alone, as in "Closing 2024", still counts as
// undated, while an ambiguous date counts as dated, so that doubt is not taken for absence.
bool headings_undated(const std::vector<ObservedCell>& cells) {
  return std::none_of(cells.begin(), cells.end(), [](const ObservedCell& cell) {
    if (cell.native_date) return true;
    const auto reading = read_heading_periods(cell.text);
    return !reading.dates.empty() || reading.ambiguous;
  });
}

bool headings_name_year_or_month(const std::vector<ObservedCell>& cells) {
  return std::any_of(cells.begin(), cells.end(), [](const ObservedCell& cell) {
    return !read_heading_periods(cell.text).periods.empty();
  });
}

// Decides whether a measure may stand at the given date. Range words that contradict the date
// refuse it first, and a matching inferred date accepts it at once; otherwise the headings and
// as_of must both allow it.
bool measure_dated_at(const Measure& measure, std::string_view date_text) {
  const auto date = parse_iso(date_text);
  if (!date) return false;
  const std::string heading = joined_heading_text(measure.headings);
  if (is_dateable_balance(measure, heading) && !range_words_agree(heading, *date)) return false;
  if (infer_measure_date(measure, {*date}) == date) return true;
  for (const auto& named : distinct_heading_dates(measure.headings)) {
    if (named != date_text) return false;
  }
  if (!headings_agree_with_date(measure.headings, date_text)) return false;
  if (!measure.as_of || *measure.as_of == date_text) return true;
  // as_of names another day here. That is tolerated only when it has a basis and the headings give
  // just a year or month: "Closing 2024" dated 2024-03-31 may still be confirmed at 2024-02-29,
  // but not without the basis.
  return measure.as_of_basis.has_value() && headings_undated(measure.headings) &&
         headings_name_year_or_month(measure.headings);
}

std::optional<std::string> confirmed_period_start(const std::optional<std::string>& period_start,
                                                  std::string_view reporting_date) {
  if (!period_start || !canonical_date(*period_start) || *period_start > reporting_date) return std::nullopt;
  return period_start;
}

bool columns_overlap(const Measure& a, const Measure& b) {
  return std::any_of(a.columns.begin(), a.columns.end(), [&](std::uint32_t column) {
    return std::find(b.columns.begin(), b.columns.end(), column) != b.columns.end();
  });
}

// The checks run in a fixed order and the first failure sets the message, so moving one changes
// what is reported. Later steps also lean on earlier ones: current must be found before its fields
// are read.
Result<SelectedEvidence> validate_measure_selection(const SheetMeasureEvidence& evidence,
                                                    const Selection& selection,
                                                    std::string_view source_fingerprint,
                                                    std::string_view required, std::string_view reporting_date) {
  if (evidence.identity_layout && (*evidence.identity_layout != "combined" || evidence.name_column))
    return fail("The account identity layout is unsupported or contradictory.");
  // The empty test comes first because two empty fingerprints would otherwise match.
  if (source_fingerprint.empty() || selection.source_fingerprint.hex != source_fingerprint ||
      selection.sheet_name != evidence.sheet_name)
    return fail("The workbook changed after preview. Choose it again and review the measures.");
  if (!selection.scope_confirmed)
    return fail(
        "Choose the sheet, amount columns and dates before importing. A date or a sheet name does not "
        "establish the entity, book, currency, units or posting basis.");
  const std::string& role = selection.current_role;
  if (required == "movement" && !is_one_of(role, {"movement", "movementFromBalances", "closing"}))
    return fail("This import requires " + std::string(required) +
                " amounts. Closing balances cannot be relabelled as ledger movement.");
  // After this, reporting_date is known to be canonical, which the string comparisons of start and
  // prior dates below depend on.
  if (!canonical_date(reporting_date) || selection.current_date != reporting_date)
    return fail("The selected current period must match the engagement reporting date.");

  const Measure* current = find_measure(evidence, selection.current_measure_id);
  if (current == nullptr) return fail("Choose a current measure from this source.");
  if (!current->conflicts.empty())
    return fail("The selected source headings conflict. Correct or re-export the report before importing.");

  // Starts false so that a role outside the three below is refused, even when required is not
  // "movement" and the earlier role check does not apply.
  bool role_fits = false;
  if (role == "movementFromBalances") {
    role_fits = current->role == "closing" && current->as_of == reporting_date && !current->interval;
  } else if (role == "closing") {
    role_fits = is_one_of(current->role, {"closing", "preliminary", "reported"}) &&
                current->as_of == reporting_date && !current->interval;
  } else if (role == "movement") {
    role_fits = is_one_of(current->role, {"movement", "unknown"});
  }
  if (role_fits) {
    // Only a movement can get here with an interval, as the two balance roles have already
    // excluded it. Its headings must lie within that interval; a measure without one must be
    // datable at the reporting date.
    role_fits = !current->relative_prior &&
                (current->interval
                     ? headings_within_period(current->headings, (*current->interval)[0], (*current->interval)[1])
                     : measure_dated_at(*current, reporting_date));
  }
  if (!role_fits) return fail("The selected source role or date contradicts the current measure requested.");

  // A derived start only has to be well formed here; it is compared with the opening date once
  // prior is known.
  if (role == "movementFromBalances") {
    if (!selection.period_start || !canonical_date(*selection.period_start))
      return fail("The derived movement needs the day after its dated opening balance as the start date.");
  } else if (role == "movement") {
    const auto start = confirmed_period_start(selection.period_start, reporting_date);
    if (!start) return fail("Confirm the exact start date of the ledger movement period.");
    if (current->interval && ((*current->interval)[0] != *start || (*current->interval)[1] != reporting_date))
      return fail("The source movement interval differs from the confirmed ledger interval.");
  }

  const Measure* prior = nullptr;
  // Id and date are either both set or both empty from here on, so testing the id alone is enough
  // before prior_date is read.
  if (selection.prior_measure_id.has_value() != selection.prior_date.has_value())
    return fail("Choose both the comparative measure and its actual date, or omit both.");
  if (!selection.prior_measure_id) {
    if (role == "movementFromBalances") return fail("A dated opening balance is required to derive ledger movement.");
  } else {
    prior = find_measure(evidence, *selection.prior_measure_id);
    if (prior == nullptr) return fail("Choose the comparative measure from this source.");
    const std::string& prior_date = *selection.prior_date;
    bool fits = prior->id != current->id && canonical_date(prior_date) && prior_date < reporting_date &&
                prior->conflicts.empty() && !prior->interval;
    if (fits && role == "movementFromBalances") {
      // A derived movement needs two separate columns and an opening figure whose as_of equals the
      // chosen date. An ordinary comparative may lack as_of, provided measure_dated_at accepts the
      // date.
      fits = is_one_of(prior->role, {"opening", "closing"}) && prior->as_of == prior_date &&
             !prior->relative_prior && !columns_overlap(*prior, *current);
    } else if (fits) {
      fits = is_one_of(prior->role, {"closing", "comparative", "reported", "unknown"});
    }
    if (fits) fits = measure_dated_at(*prior, prior_date);
    if (!fits) return fail("The comparative needs a separate compatible measure and its actual earlier closing date.");
    // An opening balance at 2023-02-28 requires period_start 2023-03-01. If no next day can be
    // formed, the empty result differs from the start checked above and is refused too.
    if (role == "movementFromBalances" && day_after(prior_date) != selection.period_start)
      return fail("The derived movement must start on the day after the opening-balance date.");
  }

  if (!evidence.header_row) return fail("A source header row is required.");
  if (!evidence.code_column) return fail("A unique account-code column is required.");

  SelectedEvidence out;
  out.version = evidence.identity_layout ? 2 : 1;
  out.selection = selection;
  out.header_row = *evidence.header_row;
  out.code_column = *evidence.code_column;
  out.name_column = evidence.name_column;
  out.identity_layout = evidence.identity_layout;
  out.current = *current;
  if (prior != nullptr) out.prior = *prior;
  return out;
}

// The pointers lead into measures, so the caller must keep that vector alive and unchanged. An
// undated measure does not qualify.
std::vector<const Measure*> current_measure_candidates(const std::vector<Measure>& measures,
                                                       std::string_view year_end) {
  std::vector<const Measure*> out;
  for (const auto& m : measures) {
    if (m.conflicts.empty() && !m.interval && !m.interpretation && m.as_of == year_end && !m.relative_prior &&
        is_one_of(m.role, {"closing", "preliminary", "reported"}))
      out.push_back(&m);
  }
  return out;
}

namespace {

// The proposal of one sheet: its single current candidate and, when exactly
// one fits, the comparative dated at the prior year end.
std::optional<Selection> propose_sheet_selection(std::string_view year_end, std::string_view prior_year_end,
                                                 const WorkbookMeasureInspection& inspection,
                                                 const SheetMeasureEvidence& sheet) {
  if (!sheet.header_row || !sheet.code_column) return std::nullopt;
  const auto candidates = current_measure_candidates(sheet.measures, year_end);
  if (candidates.size() != 1) return std::nullopt;
  Selection out;
  out.source_fingerprint = core::Sha256Fingerprint{inspection.source_fingerprint};
  out.sheet_name = sheet.sheet_name;
  out.current_measure_id = candidates.front()->id;
  out.current_role = "closing";
  out.current_date = std::string(year_end);
  std::vector<const Measure*> comparatives;
  for (const auto& m : sheet.measures) {
    if (&m == candidates.front()) continue;
    if (m.conflicts.empty() && !m.interval && !m.interpretation && m.as_of == prior_year_end &&
        is_one_of(m.role, {"closing", "comparative", "reported"}))
      comparatives.push_back(&m);
  }
  // No comparative, or several, still gives a proposal, but without a prior.
  if (comparatives.size() == 1) {
    out.prior_measure_id = comparatives.front()->id;
    out.prior_date = std::string(prior_year_end);
  }
  return out;
}

}  // namespace

std::optional<Selection> propose_measure_selection(const WorkbookMeasureInspection& inspection,
                                                   std::string_view year_end) {
  const auto end = parse_iso(year_end);
  if (!end) return std::nullopt;
  const auto prior = prior_year_end(*end);
  if (!prior) return std::nullopt;
  const std::string prior_text = prior->to_iso();
  int usable = 0;
  for (const auto& sheet : inspection.sheets) {
    // Counts sheets with at least one candidate, even where two candidates prevent a proposal. A
    // workbook with one clear sheet and one such sheet therefore gets no proposal, instead of
    // silently taking the clear one.
    if (sheet.header_row && sheet.code_column && !current_measure_candidates(sheet.measures, year_end).empty()) {
      if (++usable >= 2) break;
    }
  }
  if (usable != 1) return std::nullopt;
  std::optional<Selection> result;
  int proposals = 0;
  for (const auto& sheet : inspection.sheets) {
    if (auto proposal = propose_sheet_selection(year_end, prior_text, inspection, sheet)) {
      ++proposals;
      result = std::move(proposal);
    }
  }
  if (proposals != 1) return std::nullopt;
  return result;
}

}  // namespace ledvik::import
