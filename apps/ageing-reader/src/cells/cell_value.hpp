#pragma once
// One cell of a sheet or text export as the reader holds it: empty, text, a
// number (a whole number, a double the workbook stored, or an exact
// decimal), true/false, or a calendar date. A number keeps the kind it was
// stored as: a double carries the rounding doubt of binary floating point, a
// whole number or an exact decimal carries none.

#include <string>
#include <variant>
#include <vector>

#include "engine/exact_decimal.hpp"
#include "ledvik/core/date/date.hpp"

namespace ledvik::ageing {

// A whole number as stored (a workbook integer, any size).
struct WholeNumber {
  ExactDecimal value;
  friend bool operator==(const WholeNumber& a, const WholeNumber& b) {
    return a.value.same_representation(b.value);
  }
};

using CellValue = std::variant<std::monostate, std::string, WholeNumber, double, ExactDecimal,
                               bool, Date>;
using Row = std::vector<CellValue>;
using Rows = std::vector<Row>;

[[nodiscard]] inline bool is_empty_cell(const CellValue& value) {
  return std::holds_alternative<std::monostate>(value);
}
[[nodiscard]] inline const std::string* cell_text(const CellValue& value) {
  return std::get_if<std::string>(&value);
}

}  // namespace ledvik::ageing
