#pragma once
// Ruled print files: the text an accounting package "prints to file". Border
// lines are never data, padded cells are tidied, and a fixed-width report is
// read only when a dashed column ruler under (or over) its headings marks
// every column's extent; alignment by spaces alone proves nothing. Columns
// are measured in characters (code points), not bytes.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cells/cell_value.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::ageing {

using TextRow = std::vector<std::string>;
using TextRows = std::vector<TextRow>;
using HeadingTest = std::function<bool(std::string_view)>;

// Every rule line (---, ===, +----+, |----|) replaced by an empty line.
[[nodiscard]] std::string blank_rule_lines(std::string_view text);

// Text cells without their padding; a cell of only white space becomes empty;
// other values stay as they are.
[[nodiscard]] Rows tidy_cells(Rows rows);

// A free-text line split on runs of two or more spaces, empty pieces dropped.
[[nodiscard]] std::vector<std::string> split_loose(std::string_view line);

// The grid rows of a ruled print, one per input line, or the print-file
// error (the sentence the user reads). `is_header_cell` says whether a
// heading is an age-bucket or total heading, `is_amount_heading` whether it
// names an amount column.
[[nodiscard]] Result<TextRows> parse_fixed_width(std::string_view text, const HeadingTest& is_header_cell,
                                                 const HeadingTest& is_amount_heading);

}  // namespace ledvik::ageing
