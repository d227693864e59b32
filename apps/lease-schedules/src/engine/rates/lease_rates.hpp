#pragma once
// The numeric kernels every lease measurement goes through: periodic and
// annual rates, the growth factor, annuity, terminal and stream values, and
// the bisection that finds the rate implicit in a lease.
//
// Arithmetic is the exact decimal throughout: a sum, product or quotient that
// needs more than 28 places has its last place rounded half to even; nothing
// here rounds to cents. (1 + r)^t is formed by t successive multiplications,
// left to right, so a factor carried from exponent t to t + 1 has the same
// digits as one formed afresh. An amount or factor that outgrows the decimal
// fails with kAmountTooLarge, except in the tolerant stream value, which
// leaves such an entry out.
//
//   auto r = periodic_rate_from_annual(12.0, PaymentInterval::Monthly);  // 0.01
//   auto pv = annuity_value(Decimal(100), r, 12);  // 1125.5077473484630205...

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/schedule/payment_expansion.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// One entry of a cash-flow stream: an amount and, as its `period`, the
// number of periods between the measurement point and the payment (0: paid
// at that point). An expanded schedule is such a stream.
using StreamEntry = ScheduledCashFlow;

inline constexpr std::string_view kImplicitRateBracket =
    "Could not derive the implicit rate: the cash price and payment stream do not bracket a rate in [0.000001, "
    "5.0] per period.";
inline constexpr std::string_view kImplicitRateNoConvergence = "Implicit rate did not converge within 200 iterations.";

// ---- Rates -----------------------------------------------------------------

// decimal(percent) / 100 / payments per year, divided exactly; 0 for a
// percent that is not finite.
[[nodiscard]] Decimal periodic_rate_from_annual(double percent, PaymentInterval interval);
// ((1 + r)^k - 1) x 100, unrounded.
[[nodiscard]] Result<Decimal> annual_effective_rate_percent(const Decimal& rate, PaymentInterval interval);
// r x k x 100, unrounded.
[[nodiscard]] Result<Decimal> annual_nominal_rate_percent(const Decimal& rate, PaymentInterval interval);
// |x| below 1e-12.
[[nodiscard]] bool is_near_zero_rate(const Decimal& x) noexcept;

// ---- Exact arithmetic --------------------------------------------------------

// a + b, a - b, a x b and a / b, each exact or, when the result needs more
// than 28 places, with its last place rounded half to even. An overflow (or
// a zero divisor, which callers never pass) fails with kAmountTooLarge.
[[nodiscard]] Result<Decimal> add_exact(const Decimal& a, const Decimal& b);
[[nodiscard]] Result<Decimal> subtract_exact(const Decimal& a, const Decimal& b);
[[nodiscard]] Result<Decimal> multiply_exact(const Decimal& a, const Decimal& b);
[[nodiscard]] Result<Decimal> divide_exact(const Decimal& a, const Decimal& b);
// (1 + r)^n by n successive multiplications; 1 when n is 0.
[[nodiscard]] Result<Decimal> growth_factor(const Decimal& rate, std::uint32_t count);

// ---- Present values --------------------------------------------------------

// n payments of P at the ends of periods 1 to n: P x (1 - 1 / g) / r with
// g = (1 + r)^n; P x n at a near-zero rate; 0 when n is 0.
[[nodiscard]] Result<Decimal> annuity_value(const Decimal& payment, const Decimal& rate, std::uint32_t count);
// (balloon + guaranteed residual) / (1 + r)^h, h = N - p + 1 (1 when p > N);
// discounted even at a near-zero rate; 0 when there is no terminal amount.
[[nodiscard]] Result<Decimal> terminal_value(const LeaseInput& input, std::uint32_t final_period,
                                             std::uint32_t effective_period, const Decimal& rate);
// Each entry divided by (1 + r)^t, added in stream order; the plain sum at a
// near-zero rate. An overflow fails.
[[nodiscard]] Result<Decimal> stream_value(const std::vector<StreamEntry>& stream, const Decimal& rate);
// As stream_value, but an entry whose factor or quotient overflows (or whose
// factor falls to zero) is left out of the sum.
[[nodiscard]] Result<Decimal> stream_value_tolerant(const std::vector<StreamEntry>& stream, const Decimal& rate);

// ---- Streams -----------------------------------------------------------------

// (amount, t) for t = first to end - 1; empty when end <= first.
[[nodiscard]] std::vector<StreamEntry> level_payment_stream(const Decimal& amount, std::uint32_t first,
                                                            std::uint32_t end);
// (1, f) for each row still to be paid from the effective period p that
// carries no contractual exception: (N - p, or 0 when p > N) + 1 rows, one
// fewer in advance; row p + f - 1 is the f-th.
[[nodiscard]] std::vector<StreamEntry> regular_payment_positions(const LeaseInput& input,
                                                                 std::uint32_t effective_period,
                                                                 std::uint32_t final_period);

// ---- Solver ------------------------------------------------------------------

// The periodic rate in [0.000001, 5] at which the stream is worth the cash
// price (tolerant stream value), by bisection: a residual below 1e-10 or a
// bracket narrower than 1e-10 returns the midpoint; at most 200 halvings.
[[nodiscard]] Result<Decimal> solve_implicit_rate(const Decimal& cash_price, const std::vector<StreamEntry>& stream);
// The solver's result, a failure replaced by the message of a payment that
// no rate reproduces (two-decimal amounts).
[[nodiscard]] Result<Decimal> explain_unreproducible_payment(Result<Decimal> solved, const Decimal& payment,
                                                             const Decimal& liability, std::uint32_t remaining);

}  // namespace ledvik::lease
