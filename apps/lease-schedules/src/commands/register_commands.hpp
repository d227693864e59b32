#pragma once
// The lease register commands: list, save (with a sealed calculation) and
// delete the active entity's leases, the calculation of the page's draft,
// and the two small file commands. Each reads `lease_register.json` afresh
// and answers compact JSON text or one message text; register changes go
// through the register lock, company-state changes through the store's
// change forms.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "commands/company_state.hpp"
#include "engine/company_records.hpp"
#include "engine/records/lease_register.hpp"
#include "engine/records/lease_requests.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"
#include "storage/register.hpp"

namespace ledvik::lease {

inline constexpr std::string_view active_company_changed_on_save_text =
    "Active company changed. Refresh the workspace and try saving again.";
inline constexpr std::string_view active_company_changed_text =
    "Active company changed. Refresh the workspace and try again.";

// Under the company state lock: the active entity, copied.
[[nodiscard]] Result<CompanyProfile> copy_active_company(CompanyState& state);
// As copy_active_company, first refusing when the state's active entity is
// not `active_company_id` (with `changed_text`).
[[nodiscard]] Result<CompanyProfile> copy_named_active_company(CompanyState& state, std::string_view active_company_id,
                                                               std::string_view changed_text);

// `id` ("lease-" and milliseconds) when no lease of the register carries
// it, else the next millisecond number that none carries.
[[nodiscard]] std::string free_lease_id(const LeasePortfolio& portfolio, std::string id);

// A lease's reference in texts: its lease number unless blank, else its id.
[[nodiscard]] std::string lease_reference(const LeaseRecord& lease);

// The entity's leases in register order with their readiness.
[[nodiscard]] LeaseRegisterView build_lease_register_view(const LeasePortfolio& portfolio,
                                                          const CompanyProfile& company);
// The view's text, each lease's readiness worked out afresh.
[[nodiscard]] Result<std::string> lease_register_view_reply(const LeasePortfolio& portfolio,
                                                            const CompanyProfile& company);
// The view written on at the end of `out`, each lease's readiness from
// `readiness`.
[[nodiscard]] Result<void> append_lease_register_view(records::TextBuffer& out, const LeasePortfolio& portfolio,
                                                      const CompanyProfile& company, const ReadinessOf& readiness);
// The view of the register kept between commands, written on at the end of
// `out`, with the readiness kept beside its leases.
[[nodiscard]] Result<void> append_kept_lease_register_view(records::TextBuffer& out, const CompanyProfile& company);

// A figure as the page reads it: the nearest double, shortest form; null
// when not finite.
void append_json_number(std::string& out, double value);
void append_json_decimal(std::string& out, const Decimal& value);

// One lease's row of the view, with its readiness: what a save answers, so
// that a save costs what its lease costs however many leases stand beside it
// (the page puts the row into the view it holds).
[[nodiscard]] Result<std::string> saved_lease_reply(const LeaseRecord& lease, const CompanyProfile& company);

// The register's lease `id` when it is the entity's: else "Lease '{id}' not
// found in portfolio." or "Lease does not belong to the active company.".
[[nodiscard]] Result<const LeaseRecord*> find_entity_lease(const LeasePortfolio& portfolio, std::string_view id,
                                                           std::string_view entity_id);

// The register with only the entity's leases, as compact JSON text.
[[nodiscard]] Result<std::string> company_portfolio_view(const LeasePortfolio& portfolio, std::string_view entity_id);

// The listing of the active entity's leases: each without its result's rows
// and journals (write_lease_register_view of the register).
[[nodiscard]] Result<std::string> get_leases(CompanyState& state);
// One lease of the active entity whole, its result with every row, as a save
// answers it. Refused when the active entity is no longer
// `active_company_id`, and when `lease_id` names no lease of the register or
// a lease of another entity (find_entity_lease's texts).
[[nodiscard]] Result<std::string> get_lease_schedule(CompanyState& state, std::string_view active_company_id,
                                                     std::string_view lease_id);
// A lease's revision is its `updatedAt`: every save and change of the lease
// gives it a new one. A change names the revision it was read at and is
// refused when the register's lease has moved on since (another window
// saved it) or when it names none.
inline constexpr std::string_view lease_saved_elsewhere_text =
    "Another window saved this lease after this window read it, so this change was not saved. Reload the register "
    "to see that window's change; your changes are kept here.";
// A change of a saved lease that names no revision.
inline constexpr std::string_view lease_revision_missing_text =
    "This window did not say which saved version of the lease it changed, so this change was not saved. Reload the "
    "register and try again; your changes are kept here.";
[[nodiscard]] Result<void> check_lease_revision(const LeaseRecord& lease,
                                                const std::optional<std::string>& read_revision);

// The saved lease's row (saved_lease_reply), a new lease last in the register.
// `read_revision`: the existing lease's revision as the page read it.
[[nodiscard]] Result<std::string> save_lease(CompanyState& state, const SaveLeaseRequest& request,
                                             const std::optional<std::string>& read_revision = std::nullopt);
// The lease taken out of the register alone; answers the entity's leases
// after (company_portfolio_view).
[[nodiscard]] Result<std::string> delete_lease(CompanyState& state, const DeleteLeaseRequest& request);
// {result, solvedImplicitRate}: the draft calculated under the active
// entity's framework and year end; nothing stored.
[[nodiscard]] Result<std::string> compile_lease(CompanyState& state, const LeaseInput& input);
[[nodiscard]] Result<std::string> get_lease_register_path_reply();
[[nodiscard]] Result<std::string> write_binary_file(std::string_view path, std::string_view bytes);

// For tests: runs between the register write of a new lease and the
// workspace step (nothing when empty).
void set_after_new_lease_register_write(std::function<void()> hook);

}  // namespace ledvik::lease
