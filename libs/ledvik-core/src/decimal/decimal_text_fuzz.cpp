// Two decimal texts (split at the first line break) read strictly, then
// every operation checked against the others for consistency.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"

namespace {

// Aborts rather than using assert, so the check also holds in builds with NDEBUG, and the fuzzer
// records the abort as a crash.
void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using ledvik::Decimal;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  const std::string_view first = input.substr(0, split);
  // Without a line break, split is npos and split + 1 would wrap to 0, making the second text a
  // copy of the whole input.
  const std::string_view second = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const auto a = Decimal::parse(first);
  if (!a) return 0;
  const auto back = Decimal::parse(a->to_text());
  // to_text must preserve the scale, so identical is required here; normalised text below may drop
  // it and is compared by value.
  require(back.has_value() && back->identical(*a));
  require(*Decimal::parse(a->to_normalized_text()) == *a);
  require(ledvik::parse_decimal_text(ledvik::decimal_text(*a)) == *a);
  for (unsigned places = 0; places <= Decimal::kMaxScale; places += 7) {
    const Decimal rounded = a->round_dp(places, ledvik::RoundingMode::HalfEven);
    require(rounded.scale() <= Decimal::kMaxScale);
    const Decimal floor = a->round_dp(places, ledvik::RoundingMode::Floor);
    const Decimal ceiling = a->round_dp(places, ledvik::RoundingMode::Ceiling);
    require(floor <= *a && *a <= ceiling);
  }

  const auto b = Decimal::parse(second);
  if (!b) return 0;
  const auto sum = a->checked_add(*b);
  const auto reversed = b->checked_add(*a);
  // Swapping the operands must not decide whether a sum fits.
  require(sum.has_value() == reversed.has_value());
  if (sum) {
    require(*sum == *reversed);
    const auto undone = sum->checked_sub(*b);
    if (undone) require(*undone == *a);
  }
  const auto difference = a->checked_sub(*b);
  if (difference) {
    // The sign of the difference has to agree with the three-way comparison.
    require(difference->signum() == ((*a <=> *b) < 0 ? -1 : ((*a <=> *b) > 0 ? 1 : 0)));
    const auto helper = ledvik::decimal_difference(*a, *b);
    if (helper) require(*helper == *difference);
  }
  const auto product = a->checked_mul(*b);
  if (product && !b->is_zero()) {
    const auto quotient = product->checked_div(*b);
    // Division may round, so the product is required to lead back to the first operand just when
    // both have at most 14 places.
    if (quotient && product->scale() <= 14 && a->scale() <= 14) require(*quotient == *a);
  }
  const auto quotient = a->checked_div(*b);
  // With a non-zero divisor, the one refusal allowed is a quotient too large to hold.
  require(quotient.has_value() || b->is_zero() ||
          quotient.error() == ledvik::DecimalError::Overflow);
  return 0;
}
