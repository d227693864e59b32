#pragma once
// The Section 20 finance-charge allocation of a capped lease: the periodic
// rate at which the unpaid contractual cash flows are worth exactly the
// capped liability, and the record that reports it.
//
// The rate is found by doubling a bracket from 1 (at most 128 evaluations)
// and bisecting it from 0 (at most 256 steps), until the present value is
// within 1e-10 of the liability or the bracket is at most 1e-18 wide. Present
// values are tolerant: a flow whose growth factor overflows is left out.

#include <optional>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_result.hpp"
#include "engine/schedule/payment_expansion.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// The unrounded periodic rate, or one of the five messages of the allocation.
[[nodiscard]] Result<Decimal> finance_charge_allocation_rate(const Decimal& capped_liability,
                                                             const std::vector<ScheduledCashFlow>& unpaid_flows);

// The record of a rate: its percent to 10 places and its annual effective
// percent to 6 (absent when (1 + r)^k overflows); none without a rate. A
// rate whose percent outgrows the decimal fails with kAmountTooLarge.
[[nodiscard]] Result<std::optional<FinanceChargeAllocation>> finance_charge_allocation_record(
    const std::optional<Decimal>& rate, PaymentInterval interval);

}  // namespace ledvik::lease
