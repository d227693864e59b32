#pragma once
// Amounts typed by the user in South African notation: an optional rand
// sign R (or r), thousands grouped by commas or by spaces (a no-break space
// counts as a space), and at most two decimals after a point. No sign.
//
//   normalise_amount_text("R 1 250 000.50")  -> "1250000.50"
//   normalise_amount_text("12,50")           -> "" (rejected)
//   parse_decimal_input("overall materiality", "r1,250") -> 1250
//   parse_decimal_input("overall materiality", "abc")
//       -> "Please enter overall materiality as a valid amount."

#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik {

// The amount as ASCII digits with at most one "." followed by one or two
// digits, or the empty text when the input is not an accepted amount.
[[nodiscard]] std::string normalise_amount_text(std::string_view text);

// The exact decimal (scale = the decimals written), or the message
// "Please enter {label} as a valid amount." for any rejected input,
// a value too large for the decimal included.
[[nodiscard]] Result<Decimal> parse_decimal_input(std::string_view label, std::string_view text);

}  // namespace ledvik
