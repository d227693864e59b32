#pragma once
// Recording one lease event on a saved lease of the active entity: checked,
// placed in the schedule, appended to the lease's events, the lease sealed
// again, a "modifyLease" audit event saved, then the lease put into the
// register alone. Answers the lease's row with its readiness (as a save
// does: saved_lease_reply), which the page puts into the register it holds,
// or one message text.

#include <optional>
#include <string>

#include "commands/company_state.hpp"
#include "engine/records/lease_requests.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// The shortest decimal that reads back as the same float, without exponent
// (10.5, 0).
[[nodiscard]] std::string percent_as_shown(double percent);

// `read_revision`: the lease's revision (its `updatedAt`) as the page read
// it; a lease saved since by another window is refused
// (lease_saved_elsewhere_text).
[[nodiscard]] Result<std::string> modify_lease(CompanyState& state, const ModifyLeaseRequest& request,
                                               const std::optional<std::string>& read_revision = std::nullopt);

}  // namespace ledvik::lease
