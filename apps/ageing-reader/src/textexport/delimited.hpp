#pragma once
// The strict splitter of delimited text exports: one chosen delimiter,
// double-quote quoting (a doubled quote inside a quoted field is one quote),
// and no forgiveness. A quote left open at the end of the text, or a closing
// quote followed by anything but the delimiter or a line end, makes the
// split fail, so the caller can try the next delimiter. Lines end at CR LF,
// LF or CR; a line end inside quotes belongs to the field.

#include <cstddef>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "textexport/print_file.hpp"

namespace ledvik::ageing {

enum class SplitFailure { malformed_quote, cell_budget };

// The rows and their cells; fails as soon as more than `cell_budget` cells
// are split.
[[nodiscard]] Result<TextRows, SplitFailure> split_delimited(std::string_view text, char delimiter,
                                                             std::size_t cell_budget);

}  // namespace ledvik::ageing
