#pragma once
// The label text routines of the opening-balance reader: account-code words,
// labels that begin with an account code, the nearest filled cell to the
// right of a column, and the folded form in which labels are compared with
// fixed phrases. Pure; none fails.
//
//   classify_code_label("1000 2024 Sales")   -> 2
//   normalise_label(" Final\u00a0 TRIAL\tbalance ") -> "final trial balance"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "opening_balance/source/snapshot_records.hpp"

namespace ledvik::engagement_setup::opening_balance {

// Pieces of ASCII letters and digits between single ".", "/" or "-".
[[nodiscard]] bool is_code_word(std::string_view word);

// 0: not a coded label; 1: a coded label; 2: a code followed by a number-like
// word and a word with letters ("1000 2024 Sales").
[[nodiscard]] int classify_code_label(std::string_view text);

// The filled cell (text not blank) nearest to the right of `after_column`,
// starting from the given best column and cell; ties keep the earlier cell.
[[nodiscard]] const SourceCell* next_nonblank_cell(std::span<const SourceCell> cells,
                                                   std::uint32_t after_column,
                                                   std::uint32_t best_column,
                                                   const SourceCell* best_cell);

// Words split at White_Space and U+FEFF, joined by one space, lower-cased
// with the full Unicode mapping.
[[nodiscard]] std::string normalise_label(std::string_view text);

// The pieces between runs of Unicode white space.
[[nodiscard]] std::vector<std::string_view> white_space_words(std::string_view text);

}  // namespace ledvik::engagement_setup::opening_balance
