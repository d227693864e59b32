/*
 * Turns short cell words into a source sheet and picks the measures to read from it, so that tests
 * can state a sheet as a table of strings. make_sheet builds each cell with make_cell and pads the
 * rows to one width. select_measures then runs the heading search on that sheet and fills a
 * selection with the ids it found. The selection takes its fingerprint and sheet name from the
 * sheet, so the two belong together.
 */
#pragma once
// Small trial-balance sheets written as rows of cell words, for the tests.
//
//   "Cash"              a text cell
//   "#125.50"           a number cell (its exact decimal text)
//   "=SUM(C5:C9)|1000"  a formula with its shown value ("=F|" for none)
//   "@2025-02-28"       a date cell
//   "!TRUE" "!#N/A"     a boolean or error cell
//   ""                  an empty cell
//
// Rows are numbered from `first_row`; every row gets the widest row's cells.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/import/measures/measure_dating.hpp"
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning::trialbalance::testing {

using Cells = std::vector<std::string>;

// The first character alone decides the kind, so "1000" and "1O0" are both text cells, and a text
// starting with one of the marks cannot be written.
inline workbook::SheetCell make_cell(std::string_view word) {
  using workbook::SheetCellKind;
  workbook::SheetCell cell;
  if (word.empty()) return cell;
  if (word.front() == '#') {
    cell.kind = SheetCellKind::number;
    cell.text = std::string(word.substr(1));
  } else if (word.front() == '=') {
    // The first bar splits formula from result: "=A3|2000" keeps "=A3" as the formula and shows
    // 2000 as a number. With no bar, or nothing after it, the cell is empty but still has its
    // formula.
    const std::size_t bar = word.find('|');
    cell.formula_text = std::make_shared<const std::string>(word.substr(0, bar));
    const std::string_view shown = bar == std::string_view::npos ? std::string_view() : word.substr(bar + 1);
    cell.text = std::string(shown);
    cell.kind = shown.empty() ? SheetCellKind::empty : SheetCellKind::number;
  } else if (word.front() == '@') {
    cell.kind = SheetCellKind::dateTime;
    cell.text = std::string(word.substr(1));
    cell.native_date = parse_iso(word.substr(1));
  } else if (word.front() == '!') {
    const std::string_view value = word.substr(1);
    // A second '#' marks an error, so "!#N/A" is an error cell and "!TRUE" a boolean.
    cell.kind = value.starts_with('#') ? SheetCellKind::error : SheetCellKind::boolean;
    cell.text = std::string(value);
  } else {
    cell.kind = SheetCellKind::text;
    cell.text = std::string(word);
  }
  return cell;
}

inline workbook::SourceSheet make_sheet(const std::vector<Cells>& rows, std::uint32_t first_row = 1,
                                        std::string sheet_name = "TB") {
  workbook::SourceSheet sheet;
  sheet.file_name = "tb.xlsx";
  sheet.workbook_fingerprint = std::string(64, 'a');
  sheet.sheet_name = std::move(sheet_name);
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    workbook::SheetRow row;
    row.original_row_number = first_row + static_cast<std::uint32_t>(i);
    // Missing cells at the end of a short row become empty ones, so the columns line up in every
    // row.
    for (std::size_t c = 0; c < width; ++c) row.cells.push_back(make_cell(c < rows[i].size() ? rows[i][c] : ""));
    sheet.rows.push_back(std::move(row));
  }
  // The number of the last row, not the count of rows: three rows from first_row 5 give 7.
  sheet.row_count = first_row + static_cast<std::uint32_t>(rows.size()) - 1;
  sheet.column_count = static_cast<std::uint32_t>(width);
  return sheet;
}

// The measures the heading search finds on the sheet for the year end.
inline import::SheetMeasureEvidence sheet_measures(const workbook::SourceSheet& sheet, const std::string& year_end) {
  return import::read_measure_headings(top_of_sheet_cells(sheet.rows), sheet.sheet_name, year_end);
}

// Which measures to confirm: columns from 1; `suffix` picks a measure's
// reading (":originalSides", ":signedDebit").
struct Choice {
  // Fits sheets laid out as code, name, amount.
  std::uint32_t column = 3;
  // Zero means that no prior measure is chosen, as columns count from 1.
  std::uint32_t prior_column = 0;
  std::string role = "closing";
  std::optional<std::string> period_start;
  std::string suffix;
};

inline Choice with_prior(std::uint32_t column, std::uint32_t prior_column) {
  Choice choice;
  choice.column = column;
  choice.prior_column = prior_column;
  return choice;
}

// Starts from a confirmed selection for the year end and adds the measure ids that match the
// choice. Where nothing matches, the id is left unset and no failure is raised here.
inline import::Selection select_measures(const workbook::SourceSheet& sheet, const std::string& year_end,
                                         const Choice& choice) {
  const auto evidence = sheet_measures(sheet, year_end);
  import::Selection selection;
  selection.source_fingerprint = core::Sha256Fingerprint{sheet.workbook_fingerprint};
  selection.sheet_name = sheet.sheet_name;
  selection.current_role = choice.role;
  selection.current_date = year_end;
  selection.period_start = choice.period_start;
  selection.scope_confirmed = true;
  const auto ends_with_suffix = [&](const std::string& id) {
    // A plain id such as "v1:TB:5:3" has three colons and a reading's suffix adds another, so
    // without a suffix only the plain measure is taken. This needs a sheet name free of colons.
    const std::size_t colons = static_cast<std::size_t>(std::count(id.begin(), id.end(), ':'));
    return choice.suffix.empty() ? colons == 3 : id.ends_with(choice.suffix);
  };
  for (const auto& m : evidence.measures) {
    if (m.columns.empty()) continue;
    if (m.columns.front() == choice.column && ends_with_suffix(m.id)) selection.current_measure_id = m.id;
    // Measures with an interpretation are passed over, so the prior is the plain reading of its
    // column. Its date comes from the measure found, not from the caller.
    if (choice.prior_column != 0 && m.columns.front() == choice.prior_column && !m.interpretation) {
      selection.prior_measure_id = m.id;
      selection.prior_date = m.as_of;
    }
  }
  return selection;
}

// Shorthand for a closing balance in the given column, with no prior and no suffix.
inline import::Selection select_measures(const workbook::SourceSheet& sheet, const std::string& year_end,
                                         std::uint32_t column) {
  Choice choice;
  choice.column = column;
  return select_measures(sheet, year_end, choice);
}

}  // namespace ledvik::sample_planning::trialbalance::testing
