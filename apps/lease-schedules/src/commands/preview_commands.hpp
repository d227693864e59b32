#pragma once
// The four read-only previews of the lease screens: the entered payment
// schedule checked against the fair value, the period of an additional
// payment, and the rate or instalment a floating rate change implies. Each
// takes the input as the screen holds it and answers one JSON object or one
// message text; nothing is written.

#include <string>
#include <string_view>

#include "commands/company_state.hpp"
#include "engine/records/lease_input.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

[[nodiscard]] Result<std::string> preview_schedule(CompanyState& state, const LeaseInput& input);
[[nodiscard]] Result<std::string> preview_ad_hoc_period(CompanyState& state, const LeaseInput& input,
                                                        std::string_view effective_date);
[[nodiscard]] Result<std::string> derive_modification_rate(CompanyState& state, const LeaseInput& input,
                                                           std::string_view effective_date, double new_payment_amount);
[[nodiscard]] Result<std::string> derive_modification_payment(CompanyState& state, const LeaseInput& input,
                                                              std::string_view effective_date,
                                                              double new_borrowing_rate_percent);

}  // namespace ledvik::lease
