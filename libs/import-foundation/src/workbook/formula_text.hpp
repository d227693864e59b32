#pragma once
// Formula texts: moving a shared formula to the cell that uses it, and
// writing A1-style references.

#include <cstdint>
#include <string>
#include <string_view>

namespace ledvik::import::workbook::detail {

// The formula with its relative references moved by the given rows and
// columns; a reference moved off the sheet becomes #REF!.
[[nodiscard]] std::string shift_formula(std::string_view formula, std::int64_t rows, std::int64_t columns);

// "A" for column 0, "AA" for column 26.
[[nodiscard]] std::string column_letters(std::uint32_t column);

}  // namespace ledvik::import::workbook::detail
