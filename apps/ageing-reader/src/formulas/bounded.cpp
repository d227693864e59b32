/*
 * Does arithmetic on numbers that carry an error bound. Each of the four operations works out how
 * far its operands' errors can move the result, then ends in finish, which refuses a value outside
 * the doubles' range and widens the bound by one unit in the last place. Subtraction is addition
 * of the negated operand.
 */
#include "formulas/bounded.hpp"

#include <cmath>
#include <limits>

namespace ledvik::ageing {

namespace {

// Results beyond a double's range cannot be what Excel saved.
constexpr const char* kInvalidResult = "Invalid formula result";

ExactDecimal power_of_two(long k) {
  mpz_class p;
  if (k >= 0) {
    mpz_ui_pow_ui(p.get_mpz_t(), 2, static_cast<unsigned long>(k));
    return {p, 0};
  }
  // A negative power of two is an exact decimal: k = -2 gives 5^2 x 10^-2 = 0.25, with no
  // division.
  mpz_ui_pow_ui(p.get_mpz_t(), 5, static_cast<unsigned long>(-k));
  return {p, k};
}

Result<Bounded> finish(ExactDecimal value, const ExactDecimal& error, DecimalContext context) {
  if (!std::isfinite(value.to_double())) return fail(kInvalidResult);
  ExactDecimal bound = ageing::add(error, rounding_bound(value), context);
  return Bounded{std::move(value), std::move(bound)};
}

}  // namespace

ExactDecimal rounding_bound(double value) {
  if (!std::isfinite(value)) return ExactDecimal();
  const double magnitude = std::fabs(value);
  // Zero takes this path too, so a zero result still gets a bound.
  if (magnitude < std::numeric_limits<double>::min()) return power_of_two(-1074);  // below the normal doubles
  int exponent = 0;
  std::frexp(magnitude, &exponent);  // magnitude = f x 2^exponent, f in [0.5, 1)
  // 1 is 0.5 x 2^1, so its bound is 2^(1 - 53) = 2^-52, the gap to the next double.
  return power_of_two(static_cast<long>(exponent) - 53);
}

ExactDecimal rounding_bound(const ExactDecimal& value) { return rounding_bound(value.to_double()); }

Bounded negate(const Bounded& a) { return {a.value.negated(), a.error}; }

Result<Bounded> add(const Bounded& a, const Bounded& b, DecimalContext context) {
  return finish(ageing::add(a.value, b.value, context), ageing::add(a.error, b.error, context), context);
}

Result<Bounded> subtract(const Bounded& a, const Bounded& b, DecimalContext context) {
  return add(a, negate(b), context);
}

Result<Bounded> multiply(const Bounded& a, const Bounded& b, DecimalContext context) {
  // 10±1 times 4±1 spreads by 10 + 4 + 1 = 15, which reaches the extreme 11 x 5 = 55.
  const ExactDecimal spread =
      ageing::add(ageing::add(ageing::multiply(a.value.absolute(), b.error, context),
                              ageing::multiply(b.value.absolute(), a.error, context), context),
                  ageing::multiply(a.error, b.error, context), context);
  return finish(ageing::multiply(a.value, b.value, context), spread, context);
}

Result<Bounded> divide(const Bounded& a, const Bounded& b, DecimalContext context) {
  const ExactDecimal denominator = b.value.absolute();
  // As errors are never negative, this also refuses zero and keeps the divisor of the spread above
  // zero.
  if (denominator <= b.error) return fail("Uncertain or zero denominator");
  auto quotient = ageing::divide(a.value, b.value, context);
  // 10±1 over 4±1 gives (1 + 2.5 x 1) / (4 - 1), about 1.17, which reaches the extreme 11 / 3.
  auto spread = ageing::divide(
      ageing::add(a.error, ageing::multiply(quotient->absolute(), b.error, context), context),
      ageing::subtract(denominator, b.error, context), context);
  return finish(std::move(*quotient), *spread, context);
}

}  // namespace ledvik::ageing
