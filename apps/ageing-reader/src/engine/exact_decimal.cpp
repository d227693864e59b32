/*
 * Carries out decimal arithmetic on an integer coefficient and a power of ten, so 1.50 is 150 with
 * exponent -2. Text and doubles become such pairs, the operators combine them without loss by
 * bringing both sides to the smaller exponent, and the functions that take a context then round
 * once through round_coefficient. Division passes its remainder on to that same step, so a tie is
 * judged on the true quotient. Trailing zeros are kept as part of a number, which is why
 * comparison goes by value and not by coefficient. The only shared state is a table of powers of
 * ten, filled on first use and read-only afterwards.
 */
#include "engine/exact_decimal.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace ledvik::ageing {

namespace {

// Exponents past this are refused when read: no amount, workbook number or
// formula literal the reader accepts comes near it.
constexpr std::int64_t kLargestExponent = 999999;

// The small powers of ten, made once: every alignment and rounding uses them.
constexpr std::int64_t kCachedPowers = 512;

// The function-local static is filled once, even when several threads arrive together, and callers
// get a const reference, so no lookup copies the table.
const std::vector<mpz_class>& small_powers_of_ten() {
  static const std::vector<mpz_class> powers = [] {
    std::vector<mpz_class> p(kCachedPowers);
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
    return p;
  }();
  return powers;
}

// Needs n of zero or more, since a negative n would become a huge table index. Callers therefore
// subtract the smaller exponent from the larger, or clamp at zero first.
mpz_class power_of_ten(std::int64_t n) {
  if (n < kCachedPowers) return small_powers_of_ten()[static_cast<std::size_t>(n)];
  mpz_class p;
  mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(n));
  return p;
}

// Counts decimal digits exactly, which rounding and comparison depend on. GMP's size is only an
// estimate, so it is checked against 10^(n-1), the smallest number with n digits: if 99 is
// estimated at 3, it is below 100 and the count drops to 2.
std::int64_t digits_of(const mpz_class& value) {
  if (sgn(value) == 0) return 1;
  mpz_class magnitude = abs(value);
  auto n = static_cast<std::int64_t>(mpz_sizeinbase(magnitude.get_mpz_t(), 10));
  // The size in base ten may be one too large.
  if (n > 1) {
    if (n - 1 < kCachedPowers) {
      if (magnitude < small_powers_of_ten()[static_cast<std::size_t>(n - 1)]) --n;
    } else if (magnitude < power_of_ten(n - 1)) {
      --n;
    }
  }
  return n;
}

// Empty text is not a number here, which is how parse refuses "-", "1e" and "e5" without separate
// tests.
bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Rounds coefficient x 10^exponent to `precision` digits, half to even;
// `inexact` says that something non-zero lies beyond the coefficient's last
// digit (so an exact half is really above half).
ExactDecimal round_coefficient(mpz_class coefficient, std::int64_t exponent, int precision,
                               bool inexact) {
  // The size in base ten is exact or one too large: a quick test first.
  if (!inexact && static_cast<std::int64_t>(mpz_sizeinbase(coefficient.get_mpz_t(), 10)) <= precision) {
    return {std::move(coefficient), exponent};
  }
  const std::int64_t digits = digits_of(coefficient);
  if (digits <= precision && !inexact) return {std::move(coefficient), exponent};
  const bool negative = sgn(coefficient) < 0;
  mpz_class magnitude = abs(coefficient);
  // Digits to cut off. With nothing to cut, an inexact value stays as it is, because what lies
  // beyond is less than one unit of the last kept digit.
  const std::int64_t drop = digits > precision ? digits - precision : 0;
  mpz_class kept = magnitude;
  mpz_class rest = 0;
  mpz_class unit = 1;
  if (drop > 0) {
    unit = power_of_ten(drop);
    mpz_tdiv_qr(kept.get_mpz_t(), rest.get_mpz_t(), magnitude.get_mpz_t(), unit.get_mpz_t());
  }
  if (drop > 0) {
    // Doubling the rest compares it with half a unit in whole numbers. 125 to two digits leaves 12
    // and rest 5; 10 against 10 is a tie and 12 is even, so it stays. 375 leaves the odd 37 and
    // becomes 38. If inexact is set, the tie is really above half and goes up.
    const int against_half = cmp(mpz_class(rest * 2), unit);
    const bool up = against_half > 0 || (against_half == 0 && (inexact || mpz_odd_p(kept.get_mpz_t())));
    if (up) ++kept;
  }
  std::int64_t new_exponent = exponent + drop;
  if (digits_of(kept) > precision) {
    kept /= 10;  // 999.. rounded up to 1000..: the last digit is a zero
    ++new_exponent;
  }
  if (negative) kept = -kept;
  return {std::move(kept), new_exponent};
}

}  // namespace

// Stores the pair as given, without stripping zeros or checking the exponent's range; the exponent
// limit applies only in parse.
ExactDecimal::ExactDecimal(mpz_class coefficient, std::int64_t exponent)
    : coefficient_(std::move(coefficient)), exponent_(exponent) {}

ExactDecimal ExactDecimal::from_integer(long value) { return {mpz_class(value), 0}; }

std::optional<ExactDecimal> ExactDecimal::parse(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::int64_t exponent = 0;
  if (const auto e = text.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view power = text.substr(e + 1);
    text = text.substr(0, e);
    bool negative_power = false;
    if (!power.empty() && (power.front() == '-' || power.front() == '+')) {
      negative_power = power.front() == '-';
      power.remove_prefix(1);
    }
    if (!all_digits(power)) return std::nullopt;
    while (power.size() > 1 && power.front() == '0') power.remove_prefix(1);
    // Seven digits always fit the integer, so from_chars cannot overflow; the limit further down
    // does the real range check. Leading zeros are gone by now and do not count.
    if (power.size() > 7) return std::nullopt;
    std::int64_t p = 0;
    std::from_chars(power.data(), power.data() + power.size(), p);
    exponent = negative_power ? -p : p;
  }
  std::string digits;
  if (const auto point = text.find('.'); point != std::string_view::npos) {
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(point + 1);
    // One side of the point may be empty, so ".5" and "5." both read, but a lone point does not.
    if ((!whole.empty() && !all_digits(whole)) || (!fraction.empty() && !all_digits(fraction)) ||
        (whole.empty() && fraction.empty())) {
      return std::nullopt;
    }
    digits.append(whole).append(fraction);
    // Each digit after the point lowers the exponent by one: "1.5e-3" becomes 15 with exponent -3
    // - 1 = -4.
    exponent -= static_cast<std::int64_t>(fraction.size());
  } else {
    if (!all_digits(text)) return std::nullopt;
    digits.assign(text);
  }
  if (exponent > kLargestExponent || exponent < -kLargestExponent) return std::nullopt;
  // The base must be given: GMP's default would take a leading zero as the sign of an octal
  // number.
  mpz_class coefficient(digits, 10);
  if (negative) coefficient = -coefficient;
  return ExactDecimal(std::move(coefficient), exponent);
}

std::optional<ExactDecimal> ExactDecimal::from_double_exact(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  if (value == 0) return ExactDecimal();
  int binary_exponent = 0;
  // frexp gives a fraction of magnitude from 0.5 up to 1, so value = fraction x 2^binary_exponent.
  // Scaling by 2^53 below makes it whole, and 53 comes off the power to match.
  const double fraction = std::frexp(value, &binary_exponent);
  // fraction x 2^53 is a whole number of at most 53 bits.
  auto mantissa = static_cast<long>(std::ldexp(fraction, 53));
  std::int64_t power_of_two = binary_exponent - 53;
  // The fewest digits: no factor of two the value does not need.
  while (mantissa % 2 == 0 && power_of_two < 0) {
    mantissa /= 2;
    ++power_of_two;
  }
  mpz_class coefficient(mantissa);
  if (power_of_two >= 0) {
    coefficient <<= static_cast<mp_bitcnt_t>(power_of_two);
    return ExactDecimal(std::move(coefficient), 0);
  }
  // m x 2^-k = m x 5^k x 10^-k.
  mpz_class five;
  // For 0.5 the reduced mantissa is 1 with power -1, so the result is 1 x 5 with exponent -1.
  mpz_ui_pow_ui(five.get_mpz_t(), 5, static_cast<unsigned long>(-power_of_two));
  return ExactDecimal(coefficient * five, power_of_two);
}

std::optional<ExactDecimal> ExactDecimal::from_double_shortest(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back, possibly with an
  // exponent as in "1e+31"; parse accepts both forms.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  return parse(std::string_view(buffer, static_cast<std::size_t>(written.ptr - buffer)));
}

std::int64_t ExactDecimal::digit_count() const { return digits_of(coefficient_); }

ExactDecimal ExactDecimal::negated() const { return {-coefficient_, exponent_}; }
ExactDecimal ExactDecimal::absolute() const { return {abs(coefficient_), exponent_}; }

// The operand with the larger exponent is scaled down to the smaller one, so no digit is lost and
// the finer places survive: 1000 + 0.01 is 100000 + 1 with exponent -2. The coefficient grows with
// the gap between the exponents.
ExactDecimal operator+(const ExactDecimal& a, const ExactDecimal& b) {
  if (a.exponent_ == b.exponent_) return {a.coefficient_ + b.coefficient_, a.exponent_};
  if (a.exponent_ < b.exponent_) {
    return {a.coefficient_ + b.coefficient_ * power_of_ten(b.exponent_ - a.exponent_), a.exponent_};
  }
  return {a.coefficient_ * power_of_ten(a.exponent_ - b.exponent_) + b.coefficient_, b.exponent_};
}

ExactDecimal operator-(const ExactDecimal& a, const ExactDecimal& b) { return a + b.negated(); }

ExactDecimal operator*(const ExactDecimal& a, const ExactDecimal& b) {
  return {a.coefficient_ * b.coefficient_, a.exponent_ + b.exponent_};
}

int ExactDecimal::compare(const ExactDecimal& a, const ExactDecimal& b) {
  const int sa = sgn(a.coefficient_);
  const int sb = sgn(b.coefficient_);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  // Same sign: the leading digit's power decides before any scaling.
  const std::int64_t pa = a.adjusted_exponent();
  const std::int64_t pb = b.adjusted_exponent();
  // For negatives the larger leading power is the smaller number: -100 against -5 gives -1.
  // Deciding here also avoids building a huge coefficient when the exponents lie far apart.
  if (pa != pb) return (pa < pb) == (sa > 0) ? -1 : 1;
  const ExactDecimal difference = a - b;
  const int s = sgn(difference.coefficient_);
  return s < 0 ? -1 : (s > 0 ? 1 : 0);
}

double ExactDecimal::to_double() const {
  // strtod rounds correctly; digits and exponent as text keep it exact.
  std::string text = coefficient_.get_str(10);
  text += 'e';
  text += std::to_string(exponent_);
  return std::strtod(text.c_str(), nullptr);
}

ExactDecimal rounded(const ExactDecimal& value, DecimalContext context) {
  return round_coefficient(value.coefficient(), value.exponent(), context.precision, false);
}

ExactDecimal add(const ExactDecimal& a, const ExactDecimal& b, DecimalContext context) {
  return rounded(a + b, context);
}

ExactDecimal subtract(const ExactDecimal& a, const ExactDecimal& b, DecimalContext context) {
  return rounded(a - b, context);
}

ExactDecimal multiply(const ExactDecimal& a, const ExactDecimal& b, DecimalContext context) {
  return rounded(a * b, context);
}

std::optional<ExactDecimal> divide(const ExactDecimal& a, const ExactDecimal& b,
                                   DecimalContext context) {
  if (b.is_zero()) return std::nullopt;
  const std::int64_t ideal = a.exponent() - b.exponent();
  // A zero dividend keeps the ideal exponent, so 0.00 / 2 is 0.00.
  if (a.is_zero()) return ExactDecimal(mpz_class(0), ideal);
  const bool negative = a.is_negative() != b.is_negative();
  const mpz_class dividend = abs(a.coefficient());
  const mpz_class divisor = abs(b.coefficient());
  // Scale the dividend so that the quotient has a digit more than the context.
  std::int64_t shift = context.precision + digits_of(divisor) - digits_of(dividend) + 1;
  // A dividend already long enough needs no scaling. For 2 / 3 to five digits the shift is 5 + 1 -
  // 1 + 1 = 6: 2000000 / 3 gives 666666 with a remainder, which rounds to 66667 with exponent -5.
  if (shift < 0) shift = 0;
  const mpz_class scaled = dividend * power_of_ten(shift);
  mpz_class quotient;
  mpz_class remainder;
  mpz_tdiv_qr(quotient.get_mpz_t(), remainder.get_mpz_t(), scaled.get_mpz_t(), divisor.get_mpz_t());
  std::int64_t exponent = ideal - shift;
  const bool inexact = sgn(remainder) != 0;
  if (!inexact) {
    // An exact quotient takes the exponent nearest the ideal one.
    while (exponent < ideal && mpz_divisible_ui_p(quotient.get_mpz_t(), 10) != 0 && sgn(quotient) != 0) {
      // 1.00 / 2 has ideal exponent -2, so zeros are stripped only until 50 with exponent -2
      // remains, giving 0.50 and not 0.5.
      quotient /= 10;
      ++exponent;
    }
  }
  if (negative) quotient = -quotient;
  return round_coefficient(std::move(quotient), exponent, context.precision, inexact);
}

std::string plain_text(const ExactDecimal& value) {
  std::string digits = mpz_class(abs(value.coefficient())).get_str(10);
  std::string out = value.is_negative() ? "-" : "";
  const std::int64_t exponent = value.exponent();
  if (exponent >= 0) {
    out += digits;
    // Zero gets no padding, so a zero with exponent 3 prints as "0" and not "0000".
    if (!value.is_zero()) out.append(static_cast<std::size_t>(exponent), '0');
    return out;
  }
  const auto places = static_cast<std::size_t>(-exponent);
  // Pads until one digit stands before the point: 5 with two places becomes "005" and prints as
  // "0.05".
  if (digits.size() <= places) digits.insert(0, places - digits.size() + 1, '0');
  out.append(digits, 0, digits.size() - places);
  out += '.';
  out.append(digits, digits.size() - places, places);
  return out;
}

std::optional<std::string> amount(const std::optional<ExactDecimal>& value) {
  if (!value) return std::nullopt;
  return plain_text(*value);
}

}  // namespace ledvik::ageing
