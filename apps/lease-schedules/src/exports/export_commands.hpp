#pragma once
// The two CSV export commands: a saved lease's case file and the audit
// trail the page has built. Both ask where to save in the platform's save
// dialog and answer as compact JSON text, or one message text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/company_state.hpp"
#include "engine/records/lease_register.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// The readiness of a lease's saved result for the active entity.
using LeaseReadinessCheck = std::function<Result<ResultReadiness>(const LeaseRecord&, const CompanyProfile&)>;

// The check the case export uses. Until the engine's sealed-result check is
// in this build, every lease that reaches it is refused with the kit's
// not-available text: no figure leaves unverified.
[[nodiscard]] LeaseReadinessCheck lease_readiness_check();
// The same, but with `kept` (the readiness kept beside the register's leases
// for the entity) in place of the saved results' check worked out afresh.
// `kept` must outlive the check.
[[nodiscard]] LeaseReadinessCheck lease_readiness_check(const std::function<ResultReadiness(const LeaseRecord&)>& kept);

// For tests: the check the case export uses while this lives.
class ScopedReadinessCheck {
 public:
  explicit ScopedReadinessCheck(LeaseReadinessCheck check);
  ~ScopedReadinessCheck();
  ScopedReadinessCheck(const ScopedReadinessCheck&) = delete;
  ScopedReadinessCheck& operator=(const ScopedReadinessCheck&) = delete;

 private:
  LeaseReadinessCheck saved_;
};

// {status, path, blockReason, readinessCode, message}: "saved" with the
// path, "cancelled", or "blocked" (another active entity, no such lease of
// the entity, a result that is not verified and current).
[[nodiscard]] Result<std::string> export_lease_case_csv(CompanyState& state, std::string_view active_company_id,
                                                        std::string_view lease_id,
                                                        const LeaseReadinessCheck& readiness);

// The saved path as JSON text, or null when the dialog was dismissed. The
// offered name is the trimmed suggestion, or "Audit_Trail.csv".
[[nodiscard]] Result<std::string> export_audit_trail_csv(std::string_view contents, std::string_view suggested_name);

}  // namespace ledvik::lease
