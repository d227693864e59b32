/*
 * Turns zero-based row and column positions into the sheet's own coordinates by adding the first
 * row and column of range_. The heading searches and text() go through cell(), which answers with
 * an empty optional outside the range, so they need no bounds checks of their own. With no range
 * the counts and widths are 0 and the searches find nothing.
 */
#include "ledvik/import/sample_workbook/sheet_rows.hpp"

namespace ledvik::import {

std::size_t SheetRows::row_count() const noexcept {
  // Both ends of the range are inclusive, so rows 3 to 5 count as 5 - 3 + 1 = 3.
  return range_ ? std::size_t{range_->last_row} - range_->first_row + 1 : 0;
}

std::size_t SheetRows::column_count() const noexcept {
  return range_ ? std::size_t{range_->last_column} - range_->first_column + 1 : 0;
}

std::size_t SheetRows::row_width(std::size_t row) const noexcept {
  if (!range_ || row >= row_count()) return 0;
  const auto [first, last] = sheet_->row_cells(range_->first_row + static_cast<std::uint32_t>(row));
  if (first == last) return 0;
  // Measured from the range's first column to the row's last stored cell, so gaps count: first
  // column 2 and last cell in column 6 give 5.
  return std::size_t{sheet_->cell(last - 1).column()} - range_->first_column + 1;
}

std::optional<workbook::Cell> SheetRows::cell(std::size_t row, std::size_t column) const noexcept {
  if (!range_ || row >= row_count() || column >= column_count()) return std::nullopt;
  return sheet_->find(range_->first_row + static_cast<std::uint32_t>(row),
                      range_->first_column + static_cast<std::uint32_t>(column));
}

std::string SheetRows::text(std::size_t row, std::size_t column) const {
  const auto found = cell(row, column);
  return found ? found->display_text() : std::string();
}

std::optional<std::size_t> SheetRows::find_in_row(std::size_t row, std::string_view heading) const {
  const std::size_t width = row_width(row);
  for (std::size_t column = 0; column < width; ++column) {
    const auto found = cell(row, column);
    if (found && found->display_text() == heading) return column;
  }
  return std::nullopt;
}

std::optional<std::size_t> SheetRows::find_row(std::string_view heading) const {
  for (std::size_t row = 0; row < row_count(); ++row) {
    if (find_in_row(row, heading)) return row;
  }
  return std::nullopt;
}

bool SheetRows::has_formula() const noexcept {
  // Scans the whole sheet and is not limited to range_.
  for (std::size_t i = 0; i < sheet_->cell_count(); ++i) {
    if (sheet_->cell(i).formula().has_value()) return true;
  }
  return false;
}

}  // namespace ledvik::import
