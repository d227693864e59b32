/*
 * Grants a blank balance policy only when a sheet's header area shows a plain, complete trial
 * balance, and otherwise returns nothing. The header area must first be free of formulas,
 * booleans, errors and dates that do not belong to a selected measure. Its texts are then
 * normalised and must include an exact title line and none of the words that mark a partial
 * report. Conflicts in the current or prior measure also refuse the policy, and a granted one
 * carries the fingerprint of the selection it was decided for.
 */
#include "ledvik/sample_planning/trialbalance/blank_balance_policy.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/measures/header_texts.hpp"
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {

namespace t = ledvik::text;

// A date cell standing where a selected measure took its date from.
bool is_measure_heading_date(const SheetCell& cell, std::uint32_t row, std::uint32_t column,
                             const import::Measure& measure) {
  const auto date = cell.native_date_text();
  // The optional values are compared, and an empty cell date is already ruled out, so a measure
  // without a date cannot match.
  if (!date || measure.as_of != date) return false;
  return std::any_of(measure.headings.begin(), measure.headings.end(), [&](const ObservedCell& heading) {
    return heading.row == row && heading.column == column && heading.native_date == date;
  });
}

bool header_area_is_clean(const std::vector<SheetRow>& rows, const import::SelectedEvidence& evidence) {
  for (const SheetRow& row : rows) {
    // Stopping here relies on rows being in ascending original row number; the header row itself
    // is still checked.
    if (row.original_row_number > evidence.header_row) break;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      const SheetCell& cell = row.cells[c];
      if (cell.formula() || cell.kind == SheetCellKind::boolean || cell.kind == SheetCellKind::error) return false;
      if (cell.native_date || cell.kind == SheetCellKind::dateTime) {
        const auto column = static_cast<std::uint32_t>(c + 1);
        const bool heading = is_measure_heading_date(cell, row.original_row_number, column, evidence.current) ||
                             (evidence.prior &&
                              is_measure_heading_date(cell, row.original_row_number, column, *evidence.prior));
        if (!heading) return false;
      }
    }
  }
  return true;
}

// The header area's cells, with "Trial balance" added for a cell such as
// "Trial balance: 28 February 2025" from which the current measure took its date.
std::vector<ObservedCell> title_cells(const std::vector<SheetRow>& rows, const import::SelectedEvidence& evidence) {
  std::vector<ObservedCell> cells = header_area_cells(rows, evidence.header_row);
  // The size is fixed first so that the copies appended below are not visited themselves.
  const std::size_t copied = cells.size();
  for (std::size_t i = 0; i < copied; ++i) {
    const std::string_view text = cells[i].text;
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view before = t::trim_white_space(text.substr(0, colon));
    if (!t::equals_ignore_ascii_case(before, "trial balance")) continue;
    // The basis must match the whole cell text, date included; a title with another date gets no
    // added line.
    const std::string basis = "report period " + std::string(t::trim_white_space(text));
    if (evidence.current.as_of_basis != basis) continue;
    ObservedCell title = cells[i];
    // Here before still points into cells[i], so it must be copied before push_back, which may
    // move the cells.
    title.text = std::string(before);
    cells.push_back(std::move(title));
  }
  return cells;
}

bool is_word_character(char c) { return t::is_ascii_alphanumeric(c) || c == '_'; }

bool contains_whole_word(std::string_view line, std::string_view word) {
  // Searching on from at + 1 finds a whole word after a rejected hit: in "subsets subset" the hit
  // at 0 fails and the one at 8 matches.
  for (std::size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
    const bool start_ok = at == 0 || !is_word_character(line[at - 1]);
    const std::size_t end = at + word.size();
    const bool end_ok = end == line.size() || !is_word_character(line[end]);
    if (start_ok && end_ok) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 5> kPartialWords = {"partial", "filtered", "subset", "selected accounts",
                                                           "balance sheet only"};

}  // namespace

std::optional<import::BlankBalancePolicy> decide_blank_balance_policy(const std::vector<SheetRow>& rows,
                                                                      const import::SelectedEvidence& evidence,
                                                                      bool evidence_flag) {
  if (!evidence_flag || !header_area_is_clean(rows, evidence)) return std::nullopt;
  if (evidence.identity_layout || !evidence.name_column) return std::nullopt;
  const std::vector<std::string> lines = import::normalise_header_texts(title_cells(rows, evidence), evidence);
  // The line must equal a title in full, so one that goes on with "as at" and a date does not
  // count.
  const bool titled = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line == "trial balance" || line == "final trial balance";
  });
  if (!titled) return std::nullopt;
  for (const std::string& line : lines) {
    for (std::string_view word : kPartialWords) {
      if (contains_whole_word(line, word)) return std::nullopt;
    }
  }
  if (!evidence.current.conflicts.empty()) return std::nullopt;
  if (evidence.prior && !evidence.prior->conflicts.empty()) return std::nullopt;
  return import::BlankBalancePolicy{1, evidence.selection.source_fingerprint};
}

}  // namespace ledvik::sample_planning::trialbalance
