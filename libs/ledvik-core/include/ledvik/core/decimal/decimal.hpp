#pragma once
// Decimal: the exact decimal every amount of the suite is held in.
//
// A value is ±magnitude / 10^scale with an unsigned 96-bit magnitude
// (0 to 2^96 - 1) and a scale of 0 to 28 digits after the point. Nothing is
// ever rounded unless a function says so in its name and takes a mode; an
// operation whose exact result cannot be held fails instead.
//
//   auto price = ledvik::Decimal::parse("1500.50");        // scale 2
//   auto total = price->checked_mul(ledvik::Decimal(3));   // 4501.50
//   if (!total) return ...;                                // DecimalError
//   total->to_text();               // "4501.50" (scale kept)
//   total->to_normalized_text();    // "4501.5"  (trailing zeros removed)
//
// Comparison is by value: 1.50 == 1.5, while scale() tells them apart.
// Zero has no sign: -0.00 is zero of scale 2, is_negative() is false.
//
// What each operation does with scale (the one place this is decided):
//
//   operation            result scale
//   -------------------  -------------------------------------------------
//   parse("1.50")        digits written after the point (2)
//   Decimal(int)         0
//   from_cents(n)        2
//   checked_add / _sub   the larger of the two scales
//   checked_mul          the sum of the two scales
//   checked_div          the largest scale (at most 28) at which the
//                        quotient's magnitude fits, last place rounded half
//                        to even; then trailing zeros are removed, but not
//                        below max(0, scale(a) - scale(b)); an exact quotient
//                        thus keeps its natural scale (10.00 / 2 = 5.00,
//                        1 / 4 = 0.25, 1 / 3 = 0.3333333333333333333333333333)
//   rounded_add          the larger of the two scales, or the largest scale
//   rounded_mul          the sum of the two scales, or the largest scale
//                        below it at which the exact result fits, the last
//                        place rounded half to even; fails (Overflow) only
//                        when the integer part does not fit. So 292 +
//                        574712.64367816091954022988506 * 14 is
//                        8046269.011494252873563218391 (scale 21)
//   checked_rem          the larger of the two scales; exact, never rounded:
//                        the remainder of the truncated quotient, with the
//                        dividend's sign (5000.00 % 1000 = 0.00,
//                        -7.5 % 2 = -1.5, 1 % 0.3 = 0.1)
//   negated, abs         kept
//   round_dp(n, mode)    n when n is below the scale, else unchanged
//   trunc                0
//   with_scale(n)        n (fails when non-zero digits would be dropped)
//   normalized           the smallest scale with the same value (zero: 0)
//
// When the natural result of add, sub or mul does not fit (a magnitude of 96
// bits or more, or a scale above 28), trailing zeros of the exact result are
// removed one at a time, only as far as needed; if it still does not fit the
// operation fails: DecimalError::Overflow for a magnitude too large,
// DecimalError::TooPrecise for a result that needs more than 28 places.
// So 0.1 * 0.1 = 0.01 (scale 2), 1e-14 * 1e-14 = 1e-28, 1e-14 * 1e-15 fails.
//
// Never constructed from or converted to binary floating point implicitly;
// to_double() is the one named, inexact way out.

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "ledvik/core/result.hpp"

namespace ledvik {

// The closed list of reasons a decimal operation refuses.
enum class DecimalError : std::uint8_t {
  InvalidText,     // parse: the text is not plain decimal notation
  Overflow,        // the magnitude would reach 2^96
  TooPrecise,      // the exact result needs more than 28 places
  DigitsLost,      // with_scale / to_cents_exact would drop non-zero digits
  DivisionByZero,  // checked_div by zero
  OutOfRange,      // a conversion to a machine integer does not fit
};

// A short English description, for logs and programmer-facing messages.
[[nodiscard]] std::string_view describe(DecimalError error) noexcept;

// How round_dp settles the digits it drops.
enum class RoundingMode : std::uint8_t {
  HalfEven,          // nearest; a tie goes to the even digit (banker's rounding)
  HalfAwayFromZero,  // nearest; a tie goes away from zero ("half up" on amounts)
  HalfTowardZero,    // nearest; a tie goes toward zero
  TowardZero,        // drop the digits (truncate)
  AwayFromZero,      // up in magnitude whenever a dropped digit is non-zero
  Floor,             // toward minus infinity
  Ceiling,           // toward plus infinity
};

class Decimal {
 public:
  // 128-bit integers (a compiler extension both g++ and clang provide).
  __extension__ typedef unsigned __int128 Magnitude;  // only the low 96 bits are ever set
  __extension__ typedef __int128 Mantissa;            // signed magnitude

  static constexpr unsigned kMaxScale = 28;
  static constexpr Magnitude kMaxMagnitude = (Magnitude{1} << 96) - 1;

  // ---- Construction ------------------------------------------------------

  // Zero of scale 0.
  constexpr Decimal() noexcept = default;

  // Any machine integer, scale 0. Implicit so that `d == 0` and
  // `checked_mul(100)` read naturally; bool and character types are refused.
  template <std::integral I>
    requires(!std::is_same_v<I, bool> && !std::is_same_v<I, char> &&
             !std::is_same_v<I, char8_t> && !std::is_same_v<I, char16_t> &&
             !std::is_same_v<I, char32_t> && !std::is_same_v<I, wchar_t>)
  constexpr Decimal(I value) noexcept  // NOLINT: implicit by design
      : magnitude_(magnitude_of(value)), scale_(0), negative_(value < 0) {}

  Decimal(double) = delete;
  Decimal(float) = delete;
  Decimal(long double) = delete;

  // ±magnitude / 10^scale. Fails with Overflow when magnitude > kMaxMagnitude
  // and TooPrecise when scale > 28. A zero magnitude gives an unsigned zero.
  [[nodiscard]] static Result<Decimal, DecimalError> from_parts(Magnitude magnitude,
                                                                unsigned scale,
                                                                bool negative) noexcept;

  // The amount of `cents` hundredths, scale 2 (integer cents of documents).
  [[nodiscard]] static Decimal from_cents(std::int64_t cents) noexcept;

  [[nodiscard]] static constexpr Decimal max() noexcept { return Decimal(kMaxMagnitude, 0, false); }
  [[nodiscard]] static constexpr Decimal min() noexcept { return Decimal(kMaxMagnitude, 0, true); }

  // ---- Parsing -------------------------------------------------------------

  // Strict plain decimal notation, nothing else:
  //   [+|-] digits [. digits]   with at least one digit on one side of the
  //   point ("5", "-5", "+5", "5.", ".5", "0.50", "007" are accepted).
  // Refused (InvalidText): empty text, a lone sign or point, two signs, a sign
  // not in first place, two points, white space anywhere, grouping commas or
  // underscores, exponents, currency marks, any other character.
  // More than 28 digits after the point (trailing zeros included) gives
  // TooPrecise; a magnitude of 2^96 or more gives Overflow. Nothing is rounded.
  // The scale is the number of digits written after the point.
  [[nodiscard]] static Result<Decimal, DecimalError> parse(std::string_view text) noexcept;

  // Plain decimal notation as `parse` takes it, optionally followed by an
  // exponent: `e` or `E`, an optional sign and at least one digit
  // ("1.5e3", "150E-2", "-2e+0"). The scale is the digits after the point
  // less the exponent, never below 0: "1.50e1" has scale 1 (15.0), "1.5e3"
  // scale 0 (1500), "15e-3" scale 3 (0.015). A scale above 28 gives
  // TooPrecise, a magnitude of 2^96 or more Overflow; nothing is rounded.
  [[nodiscard]] static Result<Decimal, DecimalError> parse_with_exponent(
      std::string_view text) noexcept;

  // ---- Inspection ----------------------------------------------------------

  [[nodiscard]] constexpr unsigned scale() const noexcept { return scale_; }
  [[nodiscard]] constexpr Magnitude magnitude() const noexcept { return magnitude_; }
  // The signed magnitude: value = mantissa() / 10^scale().
  [[nodiscard]] constexpr Mantissa mantissa() const noexcept {
    return negative_ ? -static_cast<Mantissa>(magnitude_) : static_cast<Mantissa>(magnitude_);
  }
  [[nodiscard]] constexpr bool is_zero() const noexcept { return magnitude_ == 0; }
  [[nodiscard]] constexpr bool is_negative() const noexcept { return negative_; }
  [[nodiscard]] constexpr bool is_positive() const noexcept { return !negative_ && magnitude_ != 0; }
  // -1, 0 or 1.
  [[nodiscard]] constexpr int signum() const noexcept {
    return magnitude_ == 0 ? 0 : (negative_ ? -1 : 1);
  }
  // True when no non-zero digit stands after the point.
  [[nodiscard]] bool is_integer() const noexcept;

  // ---- Comparison (by value, whatever the scales) --------------------------

  friend bool operator==(const Decimal& a, const Decimal& b) noexcept;
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) noexcept;
  // Same value and same scale: 1.50 and 1.5 are equal but not identical.
  [[nodiscard]] bool identical(const Decimal& other) const noexcept {
    return magnitude_ == other.magnitude_ && scale_ == other.scale_ && negative_ == other.negative_;
  }

  // ---- Arithmetic that never fails ----------------------------------------

  [[nodiscard]] constexpr Decimal negated() const noexcept {
    return Decimal(magnitude_, scale_, !negative_ && magnitude_ != 0);
  }
  constexpr Decimal operator-() const noexcept { return negated(); }
  void in_place_negate() noexcept { *this = negated(); }
  [[nodiscard]] constexpr Decimal abs() const noexcept { return Decimal(magnitude_, scale_, false); }
  // Trailing zeros after the point removed; zero becomes zero of scale 0.
  [[nodiscard]] Decimal normalized() const noexcept;

  // ---- Checked arithmetic (exact or a failure) -----------------------------

  [[nodiscard]] Result<Decimal, DecimalError> checked_add(const Decimal& other) const noexcept;
  [[nodiscard]] Result<Decimal, DecimalError> checked_sub(const Decimal& other) const noexcept;
  [[nodiscard]] Result<Decimal, DecimalError> checked_mul(const Decimal& other) const noexcept;
  // Rounded to the last place the type can hold, half to even (see the table
  // above). Fails with DivisionByZero, or Overflow when even the integer part
  // of the quotient does not fit.
  [[nodiscard]] Result<Decimal, DecimalError> checked_div(const Decimal& divisor) const noexcept;
  // What is left of this value after taking out the largest whole number of
  // `divisor`s that fits (toward zero): a - trunc(a / b) * b, computed in wide
  // integers, so it is exact whatever the two scales. The sign is this
  // value's; zero when this value is an exact multiple of the divisor. Fails
  // only with DivisionByZero (the remainder is never larger than either
  // operand, so it always fits).
  [[nodiscard]] Result<Decimal, DecimalError> checked_rem(const Decimal& divisor) const noexcept;
  // checked_rem(divisor) is zero; false for a zero divisor.
  [[nodiscard]] bool is_multiple_of(const Decimal& divisor) const noexcept;

  // ---- Rounded arithmetic (the nearest value the type holds) ---------------

  // The exact sum or product when it fits; otherwise rounded, half to even,
  // to the largest scale at which it fits (see the table above). Fails with
  // Overflow only when the integer part alone needs 96 bits or more.
  [[nodiscard]] Result<Decimal, DecimalError> rounded_add(const Decimal& other) const noexcept;
  [[nodiscard]] Result<Decimal, DecimalError> rounded_mul(const Decimal& other) const noexcept;

  // ---- Rounding and scale ----------------------------------------------------

  // Rounded to `places` digits after the point in the given mode; a value
  // with `places` or fewer digits is returned unchanged (its scale kept).
  // Never fails: rounding a magnitude of 96 bits at scale >= 1 cannot carry
  // out of 96 bits.
  [[nodiscard]] Decimal round_dp(unsigned places, RoundingMode mode) const noexcept;
  // The integer part (toward zero), scale 0.
  [[nodiscard]] Decimal trunc() const noexcept { return round_dp(0, RoundingMode::TowardZero); }
  // The same value written with exactly `scale` places: 1.5 -> 1.500 (n = 3),
  // 1.500 -> 1.5 (n = 1). Fails with DigitsLost when a non-zero digit would be
  // dropped, TooPrecise when scale > 28, Overflow when the magnitude would not fit.
  [[nodiscard]] Result<Decimal, DecimalError> with_scale(unsigned scale) const noexcept;

  // ---- Conversion ----------------------------------------------------------

  // Whole cents: 12.3 -> 1230, -0.05 -> -5. DigitsLost when a fraction of a
  // cent is present (12.345), OutOfRange when the count exceeds 64 bits.
  [[nodiscard]] Result<std::int64_t, DecimalError> to_cents_exact() const noexcept;
  // The value as a 64-bit integer; DigitsLost for a fraction, OutOfRange when too large.
  [[nodiscard]] Result<std::int64_t, DecimalError> to_int64_exact() const noexcept;
  // The whole value as an unsigned 64-bit count: DigitsLost for a fraction,
  // OutOfRange when negative (other than zero) or above 2^64 - 1.
  [[nodiscard]] Result<std::uint64_t, DecimalError> to_u64_exact() const noexcept;
  // Whole cents as an unsigned 64-bit count: 0.155 is DigitsLost, -0.01 and
  // counts above 2^64 - 1 OutOfRange.
  [[nodiscard]] Result<std::uint64_t, DecimalError> to_cents_u64_exact() const noexcept;
  // The nearest binary float (inexact by nature). For display or statistics only.
  [[nodiscard]] double to_double() const noexcept;

  // ---- Printing ------------------------------------------------------------

  // Scale kept: "-" for a negative value, at least one integer digit, and
  // when the scale is above 0 a "." followed by exactly scale digits.
  // "1500.50", "0.5", "-12", "0.00". No "+", no grouping, no exponent.
  [[nodiscard]] std::string to_text() const;
  // normalized().to_text(): "1500.5", "100", "0" (for 0.00 and -0.00).
  [[nodiscard]] std::string to_normalized_text() const { return normalized().to_text(); }

  // Hash consistent with ==: equal values hash alike whatever their scale.
  [[nodiscard]] std::size_t hash() const noexcept;

 private:
  constexpr Decimal(Magnitude magnitude, unsigned scale, bool negative) noexcept
      : magnitude_(magnitude), scale_(static_cast<std::uint8_t>(scale)), negative_(negative) {}

  template <std::integral I>
  static constexpr Magnitude magnitude_of(I value) noexcept {
    if constexpr (std::is_signed_v<I>) {
      const auto wide = static_cast<Mantissa>(value);
      return static_cast<Magnitude>(wide < 0 ? -wide : wide);
    } else {
      return static_cast<Magnitude>(value);
    }
  }

  Magnitude magnitude_ = 0;
  std::uint8_t scale_ = 0;
  bool negative_ = false;
};

// ---- Helpers of the trial-balance reading and reconciliation ---------------

// Plain decimal notation read exactly (Decimal::parse); no value on any
// failure, for callers that report it in their own words.
[[nodiscard]] std::optional<Decimal> parse_decimal_text(std::string_view text) noexcept;

// a - b, exact, normalised (trailing zeros removed, zero of scale 0). Both
// operands are normalised, expressed as signed 128-bit counts of the larger
// scale's unit and subtracted; no value when a count or the difference does
// not fit 128 bits, or the difference does not fit the decimal.
[[nodiscard]] std::optional<Decimal> decimal_difference(const Decimal& a, const Decimal& b) noexcept;

// The normalised text: 1.2300 -> "1.23", -0.50 -> "-0.5", -0.00 -> "0".
[[nodiscard]] std::string decimal_text(const Decimal& value);

}  // namespace ledvik

template <>
struct std::hash<ledvik::Decimal> {
  std::size_t operator()(const ledvik::Decimal& value) const noexcept { return value.hash(); }
};
