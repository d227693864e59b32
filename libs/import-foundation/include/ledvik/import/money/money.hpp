#pragma once
// The one reader of printed amounts: the text of one cell, as a person typed
// it or a workbook or export shows it, read into an exact decimal, or no value.
//
// Accepted: surrounding white space; one pair of brackets around the whole
// amount (negating it); one currency mark "ZAR", "R", "$", "£" or "€" in any
// ASCII letter case, removed without conversion; white space anywhere
// (thousands grouping by space); comma grouping in groups of three before
// the point; an optional leading sign; at most one point; up to 28 places.
//
//   parse_money("R 1 234.56")    -> 1234.56
//   parse_money("(1,234.50)")    -> -1234.50 (scale 2)
//   parse_money("1234,56")       -> none (a decimal comma is never guessed)
//   parse_money("Cr 5")          -> none
//
// It never guesses: what cannot be read exactly is no value, never zero.
// Pure functions; nothing is kept between calls.

#include <optional>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"

namespace ledvik::import {

[[nodiscard]] std::optional<Decimal> parse_money(std::string_view text);

// Zero (scale 0) for text that is empty after trimming white space;
// otherwise exactly parse_money.
[[nodiscard]] std::optional<Decimal> parse_money_or_zero(std::string_view text);

// True when the text, trimmed, after any number of leading "(" and trimmed
// again, begins with "$", "£" or "€". "R" and "ZAR" are not foreign.
[[nodiscard]] bool starts_with_foreign_currency_mark(std::string_view text) noexcept;

}  // namespace ledvik::import
