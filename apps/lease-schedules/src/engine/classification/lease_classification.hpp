#pragma once
// How a lease is treated: capitalised (right-of-use asset and lease
// liability, or a finance lease under IFRS for SMEs) or expensed (an IFRS 16
// exemption, or an IFRS for SMEs operating lease), and the sentences saying why.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/records/lease_input.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

enum class LeaseTreatment : std::uint8_t { Capitalize, Expense };

struct ClassificationResult {
  LeaseTreatment treatment = LeaseTreatment::Capitalize;
  std::string framework_label;
  std::vector<std::string> rationale;
  std::int64_t lease_term_months = 0;
  friend bool operator==(const ClassificationResult&, const ClassificationResult&) = default;
};

// Fails with the date messages of the lease calendar, or when the answers
// the framework needs are missing or contradict the term.
[[nodiscard]] Result<ClassificationResult> classify_lease(const LeaseInput& input);

}  // namespace ledvik::lease
