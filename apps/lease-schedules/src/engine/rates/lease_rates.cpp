/*
 * Decimal arithmetic that turns yearly percentages into periodic rates, discounts payment streams
 * and finds the rate at which a stream is worth a given price. Discounting goes through
 * FactorWalk, which builds powers of 1 + rate step by step; the sums and annuities rest on it, and
 * the bisection calls the tolerant sum for each trial rate. Failures travel as Result values
 * through LEDVIK_TRY, so the first failing step ends the calculation. Nothing is kept between
 * calls, and the order of operations matters because each step may round its last place.
 */
#include "engine/rates/lease_rates.hpp"

#include <optional>
#include <string>

#include "engine/calendar/lease_calendar.hpp"
#include "engine/checks/input_checks.hpp"

namespace ledvik::lease {
namespace {

const Decimal kOne(1);
const Decimal kHundred(100);
const Decimal kNearZeroRate = *Decimal::from_parts(1, 12, false);
const Decimal kSolverLow = *Decimal::from_parts(1, 6, false);
const Decimal kSolverHigh(5);
const Decimal kSolverTolerance = *Decimal::from_parts(1, 10, false);
constexpr int kSolverIterations = 200;

Result<Decimal> too_large() { return fail(std::string(kAmountTooLarge)); }

// (1 + r)^t for the exponents of a stream, the factor carried forward from
// one exponent to the next and formed afresh only when an exponent is lower
// than the last one. Once a power overflows, every higher one does too.
class FactorWalk {
 public:
  explicit FactorWalk(const Decimal& rate) {
    auto base = kOne.rounded_add(rate);
    if (base) {
      base_ = *base;
    } else {
      // The base itself does not fit, so exponent 1 is already out of reach, while exponent 0
      // still gives 1.
      overflow_at_ = 1;
    }
  }

  // None when the power overflows the decimal.
  std::optional<Decimal> at(std::uint32_t exponent) {
    // Starting over keeps overflow_at_, which stays valid because the base never changes. Streams
    // in ascending period order avoid this restart.
    if (exponent < exponent_) {
      exponent_ = 0;
      factor_ = kOne;
    }
    if (overflow_at_ && exponent >= *overflow_at_) return std::nullopt;
    while (exponent_ < exponent) {
      auto next = factor_.rounded_mul(base_);
      if (!next) {
        // factor_ and exponent_ keep the last power that fitted: if power 4 fails, overflow_at_
        // becomes 4 and a later request for 3 is still answered.
        overflow_at_ = exponent_ + 1;
        return std::nullopt;
      }
      factor_ = *next;
      ++exponent_;
    }
    return factor_;
  }

 private:
  Decimal base_;
  // Equals base_ to the power exponent_ between calls, so the two must change together.
  Decimal factor_ = kOne;
  std::uint32_t exponent_ = 0;
  std::optional<std::uint32_t> overflow_at_;
};

Result<Decimal> plain_sum(const std::vector<StreamEntry>& stream) {
  Decimal total;
  for (const StreamEntry& entry : stream) {
    LEDVIK_TRY(total, add_exact(total, entry.amount));
  }
  return total;
}

Result<Decimal> discounted_sum(const std::vector<StreamEntry>& stream, const Decimal& rate, bool tolerant) {
  // Must precede the walk: a near-zero rate needs no factors, so no entry can be dropped or fail
  // for its factor.
  if (is_near_zero_rate(rate)) return plain_sum(stream);
  FactorWalk walk(rate);
  Decimal total;
  for (const StreamEntry& entry : stream) {
    const std::optional<Decimal> factor = walk.at(entry.period);
    std::optional<Decimal> discounted;
    if (factor) {
      if (auto quotient = entry.amount.checked_div(*factor)) discounted = *quotient;
    }
    if (!discounted) {
      // Tolerance covers a single entry's factor or quotient only; an overflow of the running
      // total still fails below.
      if (tolerant) continue;
      return too_large();
    }
    LEDVIK_TRY(total, add_exact(total, *discounted));
  }
  return total;
}

}  // namespace

// ---- Rates -----------------------------------------------------------------

Decimal periodic_rate_from_annual(double percent, PaymentInterval interval) {
  // A failure at any step gives a zero rate instead of an error, which annuity_value and
  // stream_value treat as undiscounted. For 10.5 monthly: 0.105, then 0.105 / 12 = 0.00875.
  auto decimal = decimal_from_float(percent);
  if (!decimal) return Decimal{};
  auto fraction = decimal->checked_div(kHundred);
  if (!fraction) return Decimal{};
  auto rate = fraction->checked_div(Decimal(payments_per_year(interval)));
  return rate ? *rate : Decimal{};
}

Result<Decimal> annual_effective_rate_percent(const Decimal& rate, PaymentInterval interval) {
  // Compounds over one year: 0.01 monthly gives 1.01^12 - 1, about 12.68 percent, where the
  // nominal rate is 12.
  LEDVIK_TRY(Decimal power, growth_factor(rate, payments_per_year(interval)));
  LEDVIK_TRY(Decimal less_one, subtract_exact(power, kOne));
  return multiply_exact(less_one, kHundred);
}

Result<Decimal> annual_nominal_rate_percent(const Decimal& rate, PaymentInterval interval) {
  LEDVIK_TRY(Decimal yearly, multiply_exact(rate, Decimal(payments_per_year(interval))));
  return multiply_exact(yearly, kHundred);
}

bool is_near_zero_rate(const Decimal& x) noexcept { return x.abs() < kNearZeroRate; }

// ---- Exact arithmetic --------------------------------------------------------

Result<Decimal> add_exact(const Decimal& a, const Decimal& b) {
  auto sum = a.rounded_add(b);
  if (!sum) return too_large();
  return *sum;
}

Result<Decimal> subtract_exact(const Decimal& a, const Decimal& b) { return add_exact(a, b.negated()); }

Result<Decimal> multiply_exact(const Decimal& a, const Decimal& b) {
  auto product = a.rounded_mul(b);
  if (!product) return too_large();
  return *product;
}

Result<Decimal> divide_exact(const Decimal& a, const Decimal& b) {
  auto quotient = a.checked_div(b);
  if (!quotient) return too_large();
  return *quotient;
}

Result<Decimal> growth_factor(const Decimal& rate, std::uint32_t count) {
  FactorWalk walk(rate);
  const std::optional<Decimal> factor = walk.at(count);
  if (!factor) return too_large();
  return *factor;
}

// ---- Present values --------------------------------------------------------

Result<Decimal> annuity_value(const Decimal& payment, const Decimal& rate, std::uint32_t count) {
  if (count == 0) return Decimal{};
  // Keeps a zero rate away from the final division, which would fail. A payment of 100 over 12
  // periods at rate 0 is worth 1200.
  if (is_near_zero_rate(rate)) return multiply_exact(payment, Decimal(count));
  LEDVIK_TRY(Decimal g, growth_factor(rate, count));
  LEDVIK_TRY(Decimal inverse, divide_exact(kOne, g));
  LEDVIK_TRY(Decimal discount, subtract_exact(kOne, inverse));
  LEDVIK_TRY(Decimal scaled, multiply_exact(payment, discount));
  return divide_exact(scaled, rate);
}

Result<Decimal> terminal_value(const LeaseInput& input, std::uint32_t final_period, std::uint32_t effective_period,
                               const Decimal& rate) {
  LEDVIK_TRY(Decimal amount, terminal_cash(input, false));
  // Returning before the factor is formed means a long horizon cannot fail a lease that has no
  // terminal amount.
  if (amount.is_zero()) return Decimal{};
  // The comparison stops the unsigned subtraction from wrapping. With final period 60 and
  // effective period 13 the horizon is 48.
  const std::uint32_t horizon = effective_period > final_period ? 1 : final_period - effective_period + 1;
  LEDVIK_TRY(Decimal g, growth_factor(rate, horizon));
  return divide_exact(amount, g);
}

Result<Decimal> stream_value(const std::vector<StreamEntry>& stream, const Decimal& rate) {
  return discounted_sum(stream, rate, false);
}

Result<Decimal> stream_value_tolerant(const std::vector<StreamEntry>& stream, const Decimal& rate) {
  return discounted_sum(stream, rate, true);
}

// ---- Streams -----------------------------------------------------------------

std::vector<StreamEntry> level_payment_stream(const Decimal& amount, std::uint32_t first, std::uint32_t end) {
  std::vector<StreamEntry> stream;
  for (std::uint32_t t = first; t < end; ++t) stream.push_back({amount, t});
  return stream;
}

std::vector<StreamEntry> regular_payment_positions(const LeaseInput& input, std::uint32_t effective_period,
                                                   std::uint32_t final_period) {
  // At least 1 before the advance adjustment, so the decrement cannot wrap. Periods 13 to 60 give
  // 48 in arrears and 47 in advance.
  std::uint64_t count = (effective_period > final_period ? 0 : final_period - effective_period) + std::uint64_t{1};
  if (input.financial.payment_frequency == PaymentTiming::Advance) count -= 1;
  std::vector<StreamEntry> positions;
  for (std::uint64_t f = 1; f <= count; ++f) {
    const std::int64_t row = static_cast<std::int64_t>(effective_period) + static_cast<std::int64_t>(f) - 1;
    // A skipped row still uses up its position: from period 13, an exception at row 14 leaves
    // positions 1, 3, 4 and so on, keeping later discounting right.
    if (exception_amount_for_index(input, row)) continue;
    positions.push_back({kOne, static_cast<std::uint32_t>(f)});
  }
  return positions;
}

// ---- Solver ------------------------------------------------------------------

Result<Decimal> solve_implicit_rate(const Decimal& cash_price, const std::vector<StreamEntry>& stream) {
  // For positive payments the residual rises with the rate. The tolerant sum is needed at the
  // upper bound, where the factor 6^t outgrows the decimal on long streams although such entries
  // are worth almost nothing.
  auto residual = [&](const Decimal& rate) -> Result<Decimal> {
    LEDVIK_TRY(Decimal value, stream_value_tolerant(stream, rate));
    return subtract_exact(cash_price, value);
  };
  Decimal lo = kSolverLow;
  Decimal hi = kSolverHigh;
  LEDVIK_TRY(Decimal f_lo, residual(lo));
  if (f_lo.is_zero()) return lo;
  LEDVIK_TRY(Decimal f_hi, residual(hi));
  if (f_hi.is_zero()) return hi;
  // Equal signs mean no crossing between the bounds. Ten payments of 100 against a price of 2000
  // leave a positive residual at both ends and fail here.
  if (f_lo.signum() == f_hi.signum()) return fail(std::string(kImplicitRateBracket));
  const int low_sign = f_lo.signum();
  for (int i = 0; i < kSolverIterations; ++i) {
    LEDVIK_TRY(Decimal sum, add_exact(lo, hi));
    LEDVIK_TRY(Decimal mid, divide_exact(sum, Decimal(2)));
    LEDVIK_TRY(Decimal f_mid, residual(mid));
    if (f_mid.abs() < kSolverTolerance) return mid;
    LEDVIK_TRY(Decimal width, subtract_exact(hi, lo));
    // Checked after the residual, so a close match returns first. The width starts near 5 and
    // halves each pass; 36 halvings bring it to about 7.3e-11.
    if (width < kSolverTolerance) return mid;
    // lo moves only to midpoints whose residual has its own sign, so the crossing stays between lo
    // and hi and low_sign never needs updating.
    if (f_mid.signum() == low_sign) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return fail(std::string(kImplicitRateNoConvergence));
}

Result<Decimal> explain_unreproducible_payment(Result<Decimal> solved, const Decimal& payment,
                                               const Decimal& liability, std::uint32_t remaining) {
  // Any solver failure, overflow included, gets this message; the other arguments serve only its
  // text.
  if (solved) return solved;
  return fail("No rate reproduces a payment of " + two_decimal_text(payment) + " against a liability of " +
              two_decimal_text(liability) + " over " + std::to_string(remaining) +
              " remaining periods. Check the payment amount.");
}

}  // namespace ledvik::lease
