#pragma once
// The journals of a lease recognised on the balance sheet, in posting order:
// initial recognition, the commencement payment of an IFRS for SMEs finance
// lease, then per amortisation row its events, cash payment, contingent
// rent and depreciation. Built from the finished rows; nothing fails and
// nothing is checked for balance here.

#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_result.hpp"
#include "ledvik/core/decimal/decimal.hpp"

namespace ledvik::lease {

// `liability` is the initial liability after the commencement payment,
// `asset` the initial right-of-use asset, `commencement` the payment at
// commencement in cents.
[[nodiscard]] std::vector<JournalEntry> build_capitalised_journals(const LeaseInput& input, const Decimal& liability,
                                                                   const Decimal& asset, const Decimal& commencement,
                                                                   const std::vector<AmortizationRow>& rows);

}  // namespace ledvik::lease
