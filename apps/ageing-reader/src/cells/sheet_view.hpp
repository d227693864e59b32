#pragma once
// The two views of one workbook sheet that the formula check reads: the
// values Excel saved with each cell, and the formulas. A cell is named by its
// A1 coordinate; rows and columns count from 1.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cells/cell_value.hpp"

namespace ledvik::ageing {

struct CellAddress {
  std::uint32_t row = 1;
  std::uint32_t column = 1;
  friend auto operator<=>(const CellAddress&, const CellAddress&) = default;
};

inline constexpr std::uint32_t kLargestReferenceRow = 9'999'999;
inline constexpr std::uint32_t kLargestReferenceColumn = 18'278;  // ZZZ

// One to three letters and a row from 1 to 9,999,999, each optionally after a
// "$", in any letter case ("$b$12"); no value otherwise.
[[nodiscard]] std::optional<CellAddress> parse_reference(std::string_view text);
// "A1" form in capitals.
[[nodiscard]] std::string coordinate(CellAddress address);

// A cell as the formula view answers it: the formula text ("=A1+A2") with
// data type 'f', or the saved value with data type 'n'.
struct Cell {
  std::string coordinate;
  CellValue value;
  char data_type = 'n';
};

// The saved values, row by row; nothing (an empty cell) beyond the sheet's
// rows or columns.
class ValueView {
 public:
  ValueView() = default;
  explicit ValueView(Rows rows) : rows_(std::move(rows)) {}
  [[nodiscard]] const CellValue& value(CellAddress address) const;
  [[nodiscard]] const Rows& rows() const noexcept { return rows_; }

 private:
  Rows rows_;
};

// The formula cells, in sheet order, over the saved values.
class FormulaView {
 public:
  explicit FormulaView(const ValueView& values) : values_(&values) {}
  // Adds a formula cell (the text as the workbook holds it, "=" first).
  void add_formula(CellAddress address, std::string formula);
  [[nodiscard]] const std::vector<CellAddress>& formula_cells() const noexcept { return order_; }
  // The formula text, or none for a value cell.
  [[nodiscard]] const std::string* formula(CellAddress address) const;
  [[nodiscard]] Cell cell(CellAddress address) const;

 private:
  static std::uint64_t key(CellAddress a) { return (std::uint64_t{a.row} << 20) | a.column; }
  const ValueView* values_;
  std::unordered_map<std::uint64_t, std::string> formulas_;
  std::vector<CellAddress> order_;
};

}  // namespace ledvik::ageing
