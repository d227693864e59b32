#pragma once
// How a lease is treated: capitalised (right-of-use asset and lease
// liability, or a finance lease under IFRS for SMEs) or expensed (an IFRS 16
// exemption, or an IFRS for SMEs operating lease), and the sentences saying why.

#include "engine/records/lease_input.hpp"
#include "engine/records/lease_result.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// Fails with the date messages of the lease calendar, or when the answers
// the framework needs are missing or contradict the term.
[[nodiscard]] Result<ClassificationResult> classify_lease(const LeaseInput& input);

}  // namespace ledvik::lease
