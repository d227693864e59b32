#pragma once
// What the financial statements need of a capitalised lease once its rows
// are final: the figures at the first reporting date after commencement
// and the lease note paragraph.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_result.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// The reporting date is the last day of the year-end month on or after the
// start date; `asset` is the initial right-of-use asset. Fails for no rows,
// a year-end month outside 1 to 12 or an unreadable start date.
[[nodiscard]] Result<LeaseDisclosureDetail> first_reporting_disclosure(const LeaseInput& input,
                                                                       const std::vector<AmortizationRow>& rows,
                                                                       bool condensed_maturity,
                                                                       std::uint32_t year_end_month,
                                                                       const Decimal& asset);

// What the note is written from.
struct LeaseNoteFacts {
  const LeaseInput& input;
  const ClassificationResult& classification;
  Decimal liability;     // after the commencement payment
  Decimal asset;         // initial right-of-use asset
  Decimal commencement;  // payment at commencement
  Decimal periodic_rate;  // the rate at commencement
  const std::optional<FinanceChargeAllocation>& allocation;
  const std::vector<AmortizationRow>& rows;
  const LeaseDisclosureDetail& detail;
};

[[nodiscard]] std::string compose_lease_note(const LeaseNoteFacts& facts);

}  // namespace ledvik::lease
