#pragma once
// What the layout checks of a snapshot call a non-empty cell and a text cell.

#include <cstdint>
#include <string>
#include <string_view>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

// A formula, an error, a formatted text that is not blank, or a raw number,
// boolean or non-blank text.
[[nodiscard]] bool is_non_empty_cell(const SourceCell& cell);

// A plain stored text shown as it is, which is not only digits and "+-,.".
[[nodiscard]] bool is_text_cell(const SourceCell& cell);

// The row's cell in the column, its trimmed formatted text or else its raw
// text, ASCII lower-cased; empty without such a cell.
[[nodiscard]] std::string cell_label_text(const SourceRow& row, std::uint32_t column);

// The formula trimmed, without leading "=" signs, trimmed again and
// upper-cased.
[[nodiscard]] std::string formula_body(std::string_view formula);

}  // namespace ledvik::engagement_setup::opening_balance
