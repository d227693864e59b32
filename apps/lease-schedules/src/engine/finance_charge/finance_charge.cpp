/*
 * Solves for the constant periodic rate that discounts the unpaid flows to the capped liability,
 * and turns a rate into reported percentages. The solver relies on the present value falling as
 * the rate rises: guards reject input with no non-negative answer, doubling finds a rate that is
 * high enough, and bisection closes in on the answer.
 */
#include "engine/finance_charge/finance_charge.hpp"

#include <string>

#include "engine/rates/lease_rates.hpp"

namespace ledvik::lease {
namespace {

const Decimal kValueTolerance = *Decimal::from_parts(1, 10, false);
const Decimal kWidthTolerance = *Decimal::from_parts(1, 18, false);
constexpr int kBracketEvaluations = 128;
constexpr int kBisectionSteps = 256;

}  // namespace

Result<Decimal> finance_charge_allocation_rate(const Decimal& capped_liability,
                                               const std::vector<ScheduledCashFlow>& unpaid_flows) {
  if (!capped_liability.is_positive()) {
    return fail("Cannot derive a finance-charge allocation rate for a zero or negative liability.");
  }
  if (unpaid_flows.empty()) {
    return fail("Cannot derive a finance-charge allocation rate without unpaid contractual cash flows.");
  }
  Decimal undiscounted;
  for (const ScheduledCashFlow& flow : unpaid_flows) {
    LEDVIK_TRY(undiscounted, add_exact(undiscounted, flow.amount));
  }
  LEDVIK_TRY(Decimal gap, subtract_exact(undiscounted, capped_liability));
  // At rate zero the present value is the plain sum, so a gap this small is already solved.
  // Testing it before the excess check lets a liability 5e-11 above the sum still yield zero.
  if (gap.abs() <= kValueTolerance) return Decimal{};
  if (capped_liability > undiscounted) {
    return fail(
        "The capped liability exceeds the undiscounted unpaid cash flows; a non-negative finance-charge allocation "
        "rate cannot be derived.");
  }
  const std::string unbracketed = "Could not bracket the Section 20 finance-charge allocation rate.";
  Decimal hi(1);
  bool bracketed = false;
  for (int i = 0; i < kBracketEvaluations; ++i) {
    LEDVIK_TRY(Decimal value, stream_value_tolerant(unpaid_flows, hi));
    if (value <= capped_liability) {
      bracketed = true;
      break;
    }
    // No value would be tested after the last evaluation, so a further doubling could only fail
    // needlessly.
    if (i + 1 == kBracketEvaluations) break;
    auto doubled = hi.checked_mul(Decimal(2));
    if (!doubled) return fail(unbracketed);
    hi = *doubled;
  }
  if (!bracketed) return fail(unbracketed);
  // Throughout the bisection the value at `lo` is above the liability and the value at `hi` is at
  // or below it.
  Decimal lo;
  for (int i = 0; i < kBisectionSteps; ++i) {
    LEDVIK_TRY(Decimal sum, add_exact(lo, hi));
    LEDVIK_TRY(Decimal mid, divide_exact(sum, Decimal(2)));
    LEDVIK_TRY(Decimal value, stream_value_tolerant(unpaid_flows, mid));
    LEDVIK_TRY(Decimal residual, subtract_exact(value, capped_liability));
    if (residual.abs() <= kValueTolerance) return mid;
    LEDVIK_TRY(Decimal width, subtract_exact(hi, lo));
    // Accepts the midpoint although its value is still off by more than the tolerance, since the
    // bracket is too narrow to improve it much.
    if (width <= kWidthTolerance) return mid;
    if (value > capped_liability) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return fail("Finance-charge allocation rate did not converge within 256 iterations.");
}

Result<std::optional<FinanceChargeAllocation>> finance_charge_allocation_record(const std::optional<Decimal>& rate,
                                                                                PaymentInterval interval) {
  if (!rate) return std::optional<FinanceChargeAllocation>{};
  FinanceChargeAllocation record;
  record.payment_interval = interval;
  LEDVIK_TRY(Decimal percent, multiply_exact(*rate, Decimal(100)));
  record.periodic_rate_percent = percent.round_dp(10, RoundingMode::HalfEven);
  // A failed annual rate is not an error; the record keeps its periodic percent.
  if (auto annual = annual_effective_rate_percent(*rate, interval)) {
    record.annual_effective_rate_percent = annual->round_dp(6, RoundingMode::HalfEven);
  }
  return std::optional<FinanceChargeAllocation>(record);
}

}  // namespace ledvik::lease
