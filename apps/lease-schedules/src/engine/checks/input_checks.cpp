/*
 * Checks a lease's numbers before they are used and writes decimals as money or fixed-place text.
 * The numeric checks rest on one conversion from double to Decimal: a value passes when it
 * converts, and the converted result is then dropped. Failures carry the caller's label in front
 * of the reason, and the field validation returns the first one it meets, so the order of its
 * checks decides which message appears.
 */
#include "engine/checks/input_checks.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <variant>

#include "engine/calendar/lease_calendar.hpp"

namespace ledvik::lease {
namespace {

using Magnitude = Decimal::Magnitude;
constexpr Magnitude kMax = Decimal::kMaxMagnitude;
// While this bit of m is clear, doubling m keeps it within 96 bits.
constexpr Magnitude kTopBit = Magnitude{1} << 95;

std::string labelled(std::string_view label, std::string_view reason) {
  return std::string(label) + " " + std::string(reason);
}

}  // namespace

// Splits the double into its binary parts, then turns the power of two into a power of ten using
// integers only, so no floating-point rounding enters. Both zeros give plain zero.
Result<Decimal> decimal_from_float(double x) {
  if (!std::isfinite(x)) return fail(std::string(kNotFiniteReason));
  if (x == 0) return Decimal{};
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const bool negative = (bits >> 63) != 0;
  const std::uint64_t biased = (bits >> 52) & 0x7ff;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  Magnitude m = biased == 0 ? fraction : (fraction | (std::uint64_t{1} << 52));
  // Subnormals have no implicit leading bit and share the fixed exponent -1074; normal values gain
  // bit 52.
  const std::int64_t e = biased == 0 ? -1074 : static_cast<std::int64_t>(biased) - 1075;
  // |x| = m * 10^big_e * 5^f throughout.
  std::int64_t big_e = e;
  std::int64_t f = -e;
  // Each turn absorbs one factor of 5: an even m is halved and big_e raised, since 5 is 10 / 2; an
  // odd m is multiplied while it stays within kMax. For 0.5, m starts at 2^52 and f at 53: 52
  // halvings leave m = 1 and big_e = -1, then one multiplication gives 5 * 10^-1.
  while (f > 0) {
    if ((m & 1) == 0) {
      m >>= 1;
      big_e += 1;
    } else if (m <= kMax / 5) {
      m *= 5;
    } else {
      m >>= 1;  // the lowest bit is dropped
      big_e += 1;
    }
    f -= 1;
  }
  // Runs for positive e only. Doubling m while lowering big_e divides by 5, so for 2^53 (m = 2^52,
  // e = 1) one shift brings both f and big_e to 0.
  while (f < 0) {
    if ((m & kTopBit) == 0) {
      m <<= 1;
      big_e -= 1;
    } else if (2 * big_e > -f) {
      // Another doubling is still owed with bit 95 already set, so the value is at least 2^96, as
      // with 1e30.
      return fail(std::string(kNotRepresentableReason));
    } else {
      m /= 5;
    }
    f += 1;
  }
  while (big_e > 0) {
    if (m > kMax / 10) return fail(std::string(kNotRepresentableReason));
    m *= 10;
    big_e -= 1;
  }
  // Drops one digit a turn until the scale fits, a digit of 5 or more carrying into the rest: 1238
  // becomes 124, then 12.
  while (big_e < -static_cast<std::int64_t>(Decimal::kMaxScale)) {
    const Magnitude r = m % 10;
    m /= 10;
    big_e += 1;
    if (m == 0) return Decimal{};
    if (r >= 5) m += 1;
  }
  auto value = Decimal::from_parts(m, static_cast<unsigned>(-big_e), negative);
  if (!value) return fail(std::string(kNotRepresentableReason));
  return *value;
}

Result<Decimal> labelled_decimal_from_float(double x, std::string_view label) {
  auto value = decimal_from_float(x);
  if (!value) return fail(labelled(label, value.error()));
  return value;
}

// Also refuses finite values too large for Decimal, not just NaN and infinities.
Result<void> check_finite_number(double x, std::string_view label) {
  LEDVIK_TRY_VOID(labelled_decimal_from_float(x, label));
  return ok();
}

// The finite check must come first, because NaN > 100 is false and would pass. Exactly 100 is
// accepted.
Result<void> check_percent_number(double x, std::string_view label) {
  LEDVIK_TRY_VOID(check_finite_number(x, label));
  if (x > 100) return fail(labelled(label, "cannot exceed 100%."));
  return ok();
}

// Absent percentages pass. Only the borrowing rate is capped at 100; the scope percentages need
// only convert.
Result<void> check_modification_numbers(const LeaseModification& modification) {
  if (modification.new_borrowing_rate_percent) {
    LEDVIK_TRY_VOID(
        check_percent_number(*modification.new_borrowing_rate_percent, "Modification borrowing rate percent"));
  }
  if (modification.scope_decrease_percent) {
    LEDVIK_TRY_VOID(check_finite_number(*modification.scope_decrease_percent, "Scope decrease percent"));
  }
  if (modification.scope_increase_percent) {
    LEDVIK_TRY_VOID(check_finite_number(*modification.scope_increase_percent, "Scope increase percent"));
  }
  return ok();
}

Result<void> validate_lease_input_fields(const LeaseInput& input) {
  // Dates outside the calendar's range would make every schedule below grow with them.
  LEDVIK_TRY_VOID(check_lease_dates_in_range(input));
  LEDVIK_TRY_VOID(check_finite_number(input.contract.asset_value, "Asset value"));
  LEDVIK_TRY_VOID(check_percent_number(input.financial.borrowing_rate_percent, "Borrowing rate percent"));
  if (input.financial.payment_amount.is_negative()) return fail("Payment amount cannot be negative.");
  // Amounts of all modifications are checked here, before any modification's percentages in the
  // last loop.
  for (const LeaseModification& modification : input.modifications) {
    if (modification.new_payment_amount.is_negative()) return fail("Modification payment amount cannot be negative.");
    if (modification.ad_hoc_payment_amount && modification.ad_hoc_payment_amount->is_negative()) {
      return fail("Additional / bulk payment amount cannot be negative.");
    }
  }
  const PaymentSchedule& schedule = input.financial.payment_schedule;
  if (const auto* fixed = std::get_if<FixedAnnualEscalationSchedule>(&schedule)) {
    LEDVIK_TRY_VOID(check_finite_number(fixed->annual_percent, "Fixed annual escalation percent"));
  } else if (const auto* known = std::get_if<KnownIndexSchedule>(&schedule)) {
    for (std::size_t i = 0; i < known->annual_increase_percents.size(); ++i) {
      // Labels count from zero, so the first increase is reported as Y0.
      LEDVIK_TRY_VOID(check_finite_number(known->annual_increase_percents[i],
                                          "Known index increase for Y" + std::to_string(i)));
    }
  }
  if (input.sme_test) {
    LEDVIK_TRY_VOID(
        check_percent_number(input.sme_test->lease_term_percent_of_life, "SME lease-term percent of economic life"));
    LEDVIK_TRY_VOID(
        check_percent_number(input.sme_test->pv_percent_of_fair_value, "SME present-value percent of fair value"));
  }
  for (const LeaseModification& modification : input.modifications) {
    LEDVIK_TRY_VOID(check_modification_numbers(modification));
  }
  return ok();
}

// Rounds first, then groups the unsigned digits so the minus sign cannot disturb the commas:
// -1234567.5 gives "-R 1,234,567.50".
std::string format_money_text(const Decimal& amount) {
  const Decimal rounded = cents(amount);
  std::string digits = rounded.abs().to_text();
  std::string whole = digits;
  std::string cents = "00";
  if (auto point = digits.find('.'); point != std::string::npos) {
    whole = digits.substr(0, point);
    cents = digits.substr(point + 1);
    while (cents.size() < 2) cents += '0';
  }
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three; for 1234567 that is before
    // the 2 and the 5.
    if (i != 0 && (whole.size() - i) % 3 == 0) grouped += ',';
    grouped += whole[i];
  }
  return std::string(rounded.signum() < 0 ? "-" : "") + "R " + grouped + "." + cents;
}

// Ties go to the even cent: 0.125 becomes 0.12 and 0.135 becomes 0.14.
Decimal cents(const Decimal& amount) noexcept { return amount.round_dp(2, RoundingMode::HalfEven); }

std::string two_decimal_text(const Decimal& amount) { return fixed_places_text(amount, 2); }

std::string fixed_places_text(const Decimal& value, unsigned places) {
  const Decimal rounded = value.round_dp(places, RoundingMode::HalfEven);
  auto fixed = rounded.with_scale(places);
  // If the rescaling fails, the rounded value's own text is returned, which may show fewer places.
  return fixed ? fixed->to_text() : rounded.to_text();
}

}  // namespace ledvik::lease
