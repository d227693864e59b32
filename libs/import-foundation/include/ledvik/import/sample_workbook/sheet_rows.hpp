#pragma once
// A sheet's used range read as rows of cells, the way the sample workbook
// checks count them: row 0 is the range's first row, column 0 its first
// column. A row reaches as far as its last stored cell; a gap before that is
// an empty cell.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/import/workbook/workbook.hpp"

namespace ledvik::import {

class SheetRows {
 public:
  explicit SheetRows(const workbook::Sheet& sheet) : sheet_(&sheet), range_(sheet.used_range()) {}

  [[nodiscard]] const workbook::Sheet& sheet() const noexcept { return *sheet_; }
  [[nodiscard]] std::size_t row_count() const noexcept;
  [[nodiscard]] std::size_t column_count() const noexcept;
  // How many columns the row reaches (0 for a row without cells).
  [[nodiscard]] std::size_t row_width(std::size_t row) const noexcept;
  [[nodiscard]] std::optional<workbook::Cell> cell(std::size_t row, std::size_t column) const noexcept;
  // The display text of a cell, empty when there is none.
  [[nodiscard]] std::string text(std::size_t row, std::size_t column) const;
  // The first column of the row whose display text is exactly `heading`.
  [[nodiscard]] std::optional<std::size_t> find_in_row(std::size_t row, std::string_view heading) const;
  // The first row holding a cell whose display text is exactly `heading`.
  [[nodiscard]] std::optional<std::size_t> find_row(std::string_view heading) const;
  // Whether any cell of the sheet holds a formula.
  [[nodiscard]] bool has_formula() const noexcept;

 private:
  const workbook::Sheet* sheet_;
  std::optional<workbook::CellRange> range_;
};

}  // namespace ledvik::import
