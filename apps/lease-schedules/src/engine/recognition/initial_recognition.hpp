#pragma once
// What a lease is measured at on commencement: the rate (an implicit rate
// solved from the asset's cash price, or the borrowing rate), the level
// instalment that repays a balance, the initial right-of-use asset with the
// Section 20.9 fair-value cap, the number of periods it is depreciated over,
// and the last row of a lease paid in advance folded into the one before it.
// Each is a pure function; a failure is the sentence shown to the user.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_result.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

inline constexpr std::uint32_t kMaxUsefulLifeMonths = 1200;
inline constexpr std::string_view kCashPriceRequired =
    "Persona A (implicit rate, calculated) requires a cash price of the underlying asset.";

// None unless the rate source is implicitCalculated; then the periodic rate
// at which the schedule (unguaranteed residual included) is worth the cash
// price, or the expansion's or the solver's message.
[[nodiscard]] Result<std::optional<Decimal>> implicit_rate_at_commencement(const LeaseInput& input);

// The periodic rate the lease is measured at: the solved implicit rate, or
// borrowingRatePercent / 100 / payments per year.
[[nodiscard]] Result<Decimal> lease_periodic_discount_rate(const LeaseInput& input);

// The level instalment, in cents, that repays `balance` over `periods` at the
// annual percent. In advance the balance is the one left after the payment
// now due, which is the first of the periods.
[[nodiscard]] Result<Decimal> level_instalment_for_balance(const Decimal& balance, double annual_percent,
                                                           std::uint32_t periods, PaymentInterval interval,
                                                           PaymentTiming timing);

// The initial right-of-use asset, in cents, from the recognition base:
// base (capped at the fair value under IFRS for SMEs) + prepayments + initial
// direct costs - incentive + restoration estimate.
[[nodiscard]] Result<Decimal> initial_rou_asset(const Decimal& recognition_base, const LeaseInput& input);

// Ownership is expected to pass to the lessee: the contract says so, or,
// when it is silent, an IFRS for SMEs lease answers that ownership transfers
// or that a bargain purchase option exists.
[[nodiscard]] bool ownership_expected_to_transfer(const LeaseInput& input) noexcept;

// The periods the right-of-use asset is depreciated over, for a lease of
// `period_count` periods.
[[nodiscard]] Result<std::uint32_t> depreciation_horizon(const LeaseInput& input, std::uint32_t period_count);

// A last row of no payment and no event gives its interest and capital to
// the row before it and keeps only its depreciation.
void fold_final_advance_row(std::vector<AmortizationRow>& rows);

}  // namespace ledvik::lease
