#pragma once
// Numbers with an error bound: an exact value and how far the true value may
// lie from it, because Excel stored a cell or a result as a binary double.
// Each operation adds the rounding bound of its own result.

#include <optional>
#include <string>

#include "engine/exact_decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::ageing {

struct Bounded {
  ExactDecimal value;
  ExactDecimal error;  // never negative
};

// One unit in the last place of the double nearest `value` (the gap to the
// next larger double at its magnitude), exactly; zero when the value lies
// beyond the doubles' range.
[[nodiscard]] ExactDecimal rounding_bound(const ExactDecimal& value);
// The same for a stored double; zero for an infinity or NaN.
[[nodiscard]] ExactDecimal rounding_bound(double value);

[[nodiscard]] Bounded negate(const Bounded& a);
[[nodiscard]] Result<Bounded> add(const Bounded& a, const Bounded& b, DecimalContext context);
[[nodiscard]] Result<Bounded> subtract(const Bounded& a, const Bounded& b, DecimalContext context);
[[nodiscard]] Result<Bounded> multiply(const Bounded& a, const Bounded& b, DecimalContext context);
// Refused ("Uncertain or zero denominator") unless |b| exceeds its bound.
[[nodiscard]] Result<Bounded> divide(const Bounded& a, const Bounded& b, DecimalContext context);

}  // namespace ledvik::ageing
