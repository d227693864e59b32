#pragma once
// The reader's wide exact decimal: an integer coefficient of any size times a
// power of ten. The core decimal holds 28 places in 96 bits; an age analysis
// may carry 30 digits either side of the point and the reader divides in a
// 100-digit context, so this type stands on GMP.
//
//   auto a = ExactDecimal::parse("1234.50");        // 123450 x 10^-2
//   auto b = *a + ExactDecimal::from_integer(1);    // exact: 1235.50
//   auto c = divide(b, ExactDecimal::from_integer(3), kExactContext);
//   amount(c)                                       // plain digits, no exponent
//
// Adding, subtracting and multiplying are exact; a context rounds (half to
// even) to its number of significant digits only where a caller asks, and
// division always runs in one. The context is a value, never process state.

#include <gmpxx.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ledvik::ageing {

// ---- Context -----------------------------------------------------------------

struct DecimalContext {
  int precision = 100;  // significant digits of a rounded result
};
// The context every reading and comparison runs in.
inline constexpr DecimalContext kExactContext{100};

// Runs `operation` with the reader's exact arithmetic context and returns
// what it returns.
template <class Operation>
decltype(auto) exact_arithmetic(Operation&& operation) {
  return std::forward<Operation>(operation)(kExactContext);
}

// ---- The number --------------------------------------------------------------

class ExactDecimal {
 public:
  // ---- Construction
  ExactDecimal() = default;  // zero
  ExactDecimal(mpz_class coefficient, std::int64_t exponent);
  [[nodiscard]] static ExactDecimal from_integer(long value);
  // Plain decimal text: an optional sign, digits, optionally a point and
  // digits, optionally an exponent ("E" or "e", a sign, digits). The digits
  // are kept as written ("1.50" keeps its exponent -2). No value otherwise.
  [[nodiscard]] static std::optional<ExactDecimal> parse(std::string_view text);
  // The exact value of a finite double (0.1 gives its 55 exact digits).
  // No value for an infinity or NaN.
  [[nodiscard]] static std::optional<ExactDecimal> from_double_exact(double value);
  // The shortest decimal text that reads back as the double (0.1 gives 0.1).
  [[nodiscard]] static std::optional<ExactDecimal> from_double_shortest(double value);

  // ---- Queries
  [[nodiscard]] const mpz_class& coefficient() const noexcept { return coefficient_; }
  [[nodiscard]] std::int64_t exponent() const noexcept { return exponent_; }
  [[nodiscard]] bool is_zero() const noexcept { return sgn(coefficient_) == 0; }
  [[nodiscard]] bool is_negative() const noexcept { return sgn(coefficient_) < 0; }
  // Digits of the coefficient (1 for zero).
  [[nodiscard]] std::int64_t digit_count() const;
  // The power of ten of the leading digit (exponent + digits - 1).
  [[nodiscard]] std::int64_t adjusted_exponent() const { return exponent_ + digit_count() - 1; }

  // ---- Arithmetic (exact)
  [[nodiscard]] ExactDecimal negated() const;
  [[nodiscard]] ExactDecimal absolute() const;
  friend ExactDecimal operator+(const ExactDecimal& a, const ExactDecimal& b);
  friend ExactDecimal operator-(const ExactDecimal& a, const ExactDecimal& b);
  friend ExactDecimal operator*(const ExactDecimal& a, const ExactDecimal& b);

  // ---- Comparison (by value: 1.50 equals 1.5)
  [[nodiscard]] static int compare(const ExactDecimal& a, const ExactDecimal& b);
  friend bool operator==(const ExactDecimal& a, const ExactDecimal& b) { return compare(a, b) == 0; }
  friend bool operator<(const ExactDecimal& a, const ExactDecimal& b) { return compare(a, b) < 0; }
  friend bool operator>(const ExactDecimal& a, const ExactDecimal& b) { return compare(a, b) > 0; }
  friend bool operator<=(const ExactDecimal& a, const ExactDecimal& b) { return compare(a, b) <= 0; }
  friend bool operator>=(const ExactDecimal& a, const ExactDecimal& b) { return compare(a, b) >= 0; }
  // Same value and same exponent ("1.50" and "1.5" differ here).
  [[nodiscard]] bool same_representation(const ExactDecimal& other) const {
    return exponent_ == other.exponent_ && coefficient_ == other.coefficient_;
  }

  // ---- Conversion
  // The nearest double (correctly rounded); an infinity when out of range.
  [[nodiscard]] double to_double() const;

 private:
  mpz_class coefficient_;
  std::int64_t exponent_ = 0;
};

// ---- Rounding ----------------------------------------------------------------

// The value rounded half to even to the context's significant digits; a value
// that already fits is returned as it is.
[[nodiscard]] ExactDecimal rounded(const ExactDecimal& value, DecimalContext context);
[[nodiscard]] ExactDecimal add(const ExactDecimal& a, const ExactDecimal& b, DecimalContext context);
[[nodiscard]] ExactDecimal subtract(const ExactDecimal& a, const ExactDecimal& b,
                                    DecimalContext context);
[[nodiscard]] ExactDecimal multiply(const ExactDecimal& a, const ExactDecimal& b,
                                    DecimalContext context);
// a / b rounded half to even to the context's digits; an exact quotient keeps
// the smallest exponent it needs. No value when b is zero.
[[nodiscard]] std::optional<ExactDecimal> divide(const ExactDecimal& a, const ExactDecimal& b,
                                                 DecimalContext context);

// ---- Printing ----------------------------------------------------------------

// Plain positional text with the number's own digits: 1.50 stays "1.50",
// 1E+3 is "1000", -0.05 is "-0.05". Never an exponent.
[[nodiscard]] std::string plain_text(const ExactDecimal& value);
// The reader's amount text: `plain_text`, and none stays none.
[[nodiscard]] std::optional<std::string> amount(const std::optional<ExactDecimal>& value);

}  // namespace ledvik::ageing
