#pragma once
// The number checks of a lease input before any calculation, the exact
// conversion of its few floating inputs to decimals, and the money text of
// engine messages.

#include <string>
#include <string_view>

#include "engine/records/lease_input.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::string_view kNotFiniteReason = "must be finite.";
inline constexpr std::string_view kNotRepresentableReason = "cannot be represented as a Decimal.";

// Every binary digit of the float that fits, cut to 28 places: 11.5 is 11.5,
// 0.1 is 0.1000000000000000055511151231. Fails with one of the two reasons.
[[nodiscard]] Result<Decimal> decimal_from_float(double x);
// As decimal_from_float, failing with "{label} {reason}".
[[nodiscard]] Result<Decimal> labelled_decimal_from_float(double x, std::string_view label);

// "{label} {reason}" when the float does not convert.
[[nodiscard]] Result<void> check_finite_number(double x, std::string_view label);
// As check_finite_number, then "{label} cannot exceed 100%." above 100.
[[nodiscard]] Result<void> check_percent_number(double x, std::string_view label);

// The first failing check of the input: its dates within the lease date
// range, then its numbers (amount signs, floats, schedule factors,
// classification percentages, modification numbers).
[[nodiscard]] Result<void> validate_lease_input_fields(const LeaseInput& input);

// The float checks of one modification: new rate, scope decrease, scope increase.
[[nodiscard]] Result<void> check_modification_numbers(const LeaseModification& modification);

// Cents: at most two places, ties to the even digit; a value with fewer
// places keeps them (12.345 -> 12.34, 12.5 -> 12.5).
[[nodiscard]] Decimal cents(const Decimal& amount) noexcept;

// "R 1,234.50", "-R 1,234,567.12": cents half to even, "-" only when the
// rounded amount is below zero.
[[nodiscard]] std::string format_money_text(const Decimal& amount);

// The amount in cents with exactly two places, no grouping: "1500.00", "-0.50".
[[nodiscard]] std::string two_decimal_text(const Decimal& amount);
// The value rounded half to even to `places` and written with exactly that
// many: (125, 1) -> "125.0", (10.855, 2) -> "10.86".
[[nodiscard]] std::string fixed_places_text(const Decimal& value, unsigned places);

}  // namespace ledvik::lease
