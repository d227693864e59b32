#pragma once
// The small tests on cells, labels and rows that the trial-balance reading,
// its blank-balance policy and its total proofs share.
//
//   read_cell_amount(row, 2);            // zero, an exact amount, or unreadable
//   parse_cell_reference("AA12");        // column index 26, row 12
//   repeated_page_heading(rows, i, header, 0);  // page 2 of 3 printed again
//
// Cells are those of a loaded `SourceSheet`; columns passed in count from 0,
// rows and the columns of observed cells from 1. A column beyond a row's
// cells is a blank cell.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/import/measures/measure_records.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning::trialbalance {

using workbook::SheetCell;
using workbook::SheetCellKind;
using workbook::SheetRow;
using ObservedCell = import::ObservedCell;

// ---- Cells ----------------------------------------------------------------------

// The cell at a 0-based column, or none beyond the row.
[[nodiscard]] const SheetCell* cell_at(const SheetRow& row, std::size_t column) noexcept;
// Its trimmed displayed text is empty (a missing cell is blank).
[[nodiscard]] bool is_blank_cell(const SheetCell* cell) noexcept;
// Not blank, or a formula, or a boolean or error value.
[[nodiscard]] bool holds_amount_evidence(const SheetCell* cell) noexcept;

// Zero for a missing or blank cell; none (unreadable) for a date, a boolean,
// an error, a formula without a shown value or text that is not money.
[[nodiscard]] std::optional<Decimal> read_cell_amount(const SheetRow& row, std::size_t column);

// The exact sum of the column's cell amounts over the rows; none when a cell
// is unreadable or the sum leaves the decimal range.
[[nodiscard]] std::optional<Decimal> sum_column(const std::vector<const SheetRow*>& rows, std::size_t column);

// ---- Labels -------------------------------------------------------------------------
// The total label, exact total and report-control tests are the import
// foundation's (`is_total_row_label`, `is_total_word`, `is_total_like_label`).

// Lower-cased text begins with net profit, net loss, net income, nett profit,
// nett loss, nett income, profit for or loss for.
[[nodiscard]] bool is_net_result_label(std::string_view text);

// No cell has a number, a date or a formula, every cell is empty or text, and
// every cell but the code cell is blank.
[[nodiscard]] bool row_holds_only_code(const SheetRow& row, std::size_t code_column);

// ---- Cell references ----------------------------------------------------------------

struct CellReference {
  std::size_t column = 0;  // from 0
  std::uint32_t row = 0;   // from 1
  friend bool operator==(const CellReference&, const CellReference&) = default;
};

// Capital letters A-Z then a row number (an optional "+", at least 1,
// fitting 32 bits), after trimming: "AA12" gives column 26, row 12.
[[nodiscard]] std::optional<CellReference> parse_cell_reference(std::string_view text);

// ---- Printed page heading ---------------------------------------------------------------

struct RepeatedPageHeading {
  std::uint32_t page = 0;
  std::uint32_t pages = 0;
  friend bool operator==(const RepeatedPageHeading&, const RepeatedPageHeading&) = default;
};

// Rows `at`, `at`+1 and `at`+2 (consecutive row numbers) print a report's
// title, print time, "Trial Balance" and "Page n of m" (2 <= n <= m) and
// repeat the header row: a second page's heading inside the account list.
[[nodiscard]] std::optional<RepeatedPageHeading> repeated_page_heading(const std::vector<SheetRow>& rows,
                                                                       std::size_t at,
                                                                       const SheetRow& header_row,
                                                                       std::size_t code_column);

// ---- Observed cells ----------------------------------------------------------------------

// Every cell of the header row and the rows above it, blank or not, in sheet order.
[[nodiscard]] std::vector<ObservedCell> header_area_cells(const std::vector<SheetRow>& rows,
                                                          std::uint32_t header_row);
// The non-blank cells of rows 1 to 60, in sheet order: what the heading search reads.
[[nodiscard]] std::vector<ObservedCell> top_of_sheet_cells(const std::vector<SheetRow>& rows);

// The ASCII-folded trimmed codes of the engagement's accounts that have one.
[[nodiscard]] std::set<std::string> engagement_code_set(const std::vector<std::optional<std::string>>& codes);

}  // namespace ledvik::sample_planning::trialbalance
