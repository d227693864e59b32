/*
 * Builds cells, rows and whole sheets in memory, so import code can be run without a workbook
 * file. The cell builders set the kind and text that a scanned cell would carry, row() strings
 * text cells together, and sheet() derives the sheet's dimensions from the rows it is given.
 */
#pragma once
// Cells, rows and sheets for the import engine's tests.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning::testing {

using workbook::SheetCell;
using workbook::SheetCellKind;
using workbook::SheetRow;

inline SheetCell text(std::string t) {
  SheetCell c;
  // An empty string makes an empty cell rather than a text cell with no characters, which row()
  // relies on for its gaps.
  c.kind = t.empty() ? SheetCellKind::empty : SheetCellKind::text;
  c.text = std::move(t);
  return c;
}
inline SheetCell number(std::string t) {
  SheetCell c;
  c.kind = SheetCellKind::number;
  c.text = std::move(t);
  return c;
}
inline SheetCell native_date(int y, unsigned m, unsigned d) {
  SheetCell c;
  c.kind = SheetCellKind::dateTime;
  c.native_date = Date::from_ymd(y, m, d);
  // The text is the same for any date; y, m and d reach the cell through native_date alone.
  c.text = "45000";
  return c;
}
inline SheetCell error_cell(std::string t) {
  SheetCell c;
  c.kind = SheetCellKind::error;
  c.text = std::move(t);
  return c;
}
inline SheetCell formula(SheetCell c, std::string f) {
  c.formula_text = std::make_shared<const std::string>(std::move(f));
  return c;
}
inline SheetCell boolean_cell(bool b) {
  SheetCell c;
  c.kind = SheetCellKind::boolean;
  c.text = b ? "true" : "false";
  return c;
}

// A row of text cells ("" is an empty cell).
inline SheetRow row(std::uint32_t number, std::initializer_list<std::string> texts) {
  SheetRow r;
  r.original_row_number = number;
  for (const std::string& t : texts) r.cells.push_back(text(t));
  return r;
}

inline workbook::SourceSheet sheet(std::vector<SheetRow> rows, std::string name = "GL") {
  workbook::SourceSheet s;
  s.sheet_name = std::move(name);
  s.file_name = "ledger.xlsx";
  s.workbook_fingerprint = std::string(64, 'a');
  std::uint32_t width = 0;
  for (const SheetRow& r : rows) width = std::max(width, static_cast<std::uint32_t>(r.cells.size()));
  s.column_count = width;
  // Takes the last row's source number, not the count of rows: rows numbered 1 and 5 give 5. Pass
  // rows in ascending order.
  s.row_count = rows.empty() ? 0 : rows.back().original_row_number;
  s.rows = std::move(rows);
  return s;
}

}  // namespace ledvik::sample_planning::testing
