#pragma once
// The expansion of a lease's payment stream into its cash flows: the regular
// instalments at their time indexes (0 is commencement, t is t payment
// periods after it), then at most one terminal cash flow at index n. The
// expansion checks the stream against the lease's dates and schedule kind
// and fails with the first fault's message; nothing is partly expanded.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// An amount outgrew the exact decimal: a fault of the calculation, not of the input's form.
inline constexpr std::string_view kAmountTooLarge = "A lease amount is too large to calculate exactly.";

struct ScheduledCashFlow {
  Decimal amount;
  std::uint32_t period = 0;  // time index
  friend bool operator==(const ScheduledCashFlow&, const ScheduledCashFlow&) = default;
};

// A lease whose dates lie outside the lease date range is refused before
// anything is expanded.
[[nodiscard]] Result<std::vector<ScheduledCashFlow>> expand_payment_schedule(const LeaseInput& input,
                                                                             bool include_unguaranteed_residual);

// The contractual instalment of payment slot s before deferral; with
// `round_each_year` every annual step is rounded to cents.
[[nodiscard]] Result<Decimal> scheduled_instalment(const LeaseInput& input, std::uint32_t slot,
                                                   bool round_each_year);

// Balloon + guaranteed residual (+ unguaranteed residual when asked), absent
// values counting 0; exact.
[[nodiscard]] Result<Decimal> terminal_cash(const LeaseInput& input, bool include_unguaranteed_residual);

// The exact sum of the flows at time index 0.
[[nodiscard]] Result<Decimal> commencement_payment_total(const std::vector<ScheduledCashFlow>& flows);

// The largest time index >= 1 of a flow of at least 0.01.
[[nodiscard]] std::optional<std::uint32_t> last_paying_period(const std::vector<ScheduledCashFlow>& flows);

}  // namespace ledvik::lease
