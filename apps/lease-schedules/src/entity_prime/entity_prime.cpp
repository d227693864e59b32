/*
 * Previews and applies dated changes of a company's prime rate to the leases that follow it. Both
 * paths check the changes, copy the active company out of the locked state, load the lease
 * register and build one row per follower through the same planner. Applying then refuses the
 * whole request if a chosen lease is missing from the rows or blocked, replans and seals the
 * chosen leases in a local copy of the register, and saves the workspace first and the register
 * second. A failure between those two saves therefore leaves the new prime history stored beside
 * the old leases.
 */
#include "entity_prime/entity_prime.hpp"

#include <algorithm>
#include <utility>

#include "engine/checks/input_checks.hpp"
#include "engine/classification/lease_classification.hpp"
#include "engine/previews/modification_previews.hpp"
#include "engine/seal/lease_fingerprints.hpp"
#include "engine/seal/result_sealing.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace {
namespace LEDVIK_UNITY_ID {

// The pointer returned points into `overrides`, so it is good only while that vector lives
// unchanged. Null means that no override names the lease.
const EntityPrimePaymentOverride* override_for(const std::vector<EntityPrimePaymentOverride>& overrides,
                                               const std::string& lease_id) {
  for (const EntityPrimePaymentOverride& o : overrides) {
    if (o.lease_id == lease_id) return &o;
  }
  return nullptr;
}

// Copies the match out of the request, so the planner gets an owned value or nothing instead of a
// borrowed pointer.
std::optional<EntityPrimePaymentOverride> optional_override(const std::vector<EntityPrimePaymentOverride>& overrides,
                                                            const std::string& lease_id) {
  const EntityPrimePaymentOverride* found = override_for(overrides, lease_id);
  return found == nullptr ? std::nullopt : std::optional<EntityPrimePaymentOverride>(*found);
}

// The optional is tested before it is read, so a lease without a company follows no entity, even
// with its flag set.
bool follows_company_prime(const LeaseRecord& lease, const CompanyProfile& company) {
  return lease.follow_entity_prime && lease.company_id && *lease.company_id == company.id;
}

// Fills the row from the lease's present input first and overwrites it from the plan afterwards.
// That order lets a lease that cannot be planned still yield a row with its current rate and
// payment.
EntityPrimePreviewRow preview_row(const LeaseRecord& lease, const CompanyProfile& company,
                                  const std::vector<EntityPrimePaymentOverride>& overrides,
                                  const std::vector<EntityPrimeChange>& changes) {
  EntityPrimePreviewRow row;
  row.lease_id = lease.id;
  row.lease_number = lease.input.contract.lease_number;
  row.follow_entity_prime = lease.follow_entity_prime;
  row.prime_spread_percent = lease.prime_spread_percent;
  // Old and new rate start equal, so a blocked row shows no rate movement.
  row.old_rate_percent = row.new_rate_percent = current_annual_rate_percent(lease.input);
  row.old_payment_amount = current_payment_amount(lease.input);
  // A classification error is not reported; it only reads as not capitalised. Whether the row is
  // blocked is decided by the plan below, not by this flag.
  auto classification = classify_lease(lease.input);
  row.capitalised = classification && classification->treatment == LeaseTreatment::Capitalize;

  auto plan = plan_entity_prime_change(lease, company.financial_year_end_month, changes,
                                       optional_override(overrides, lease.id));
  // Leaving here keeps `include` false and the derived payment and adjustment at their default
  // Decimal, next to the reason.
  if (!plan) {
    row.block_reason = std::move(plan).error();
    return row;
  }
  row.old_rate_percent = plan->current_rate_percent;
  row.new_rate_percent = plan->new_rate_percent;
  row.old_payment_amount = plan->current_payment_amount;
  row.derived_payment_amount = plan->new_payment_amount;
  row.remeasurement_adjustment = plan->total_remeasurement;
  row.warning = plan->note;
  for (const PlannedPrimeChange& applied : plan->changes) row.applied_dates.push_back(applied.effective_date);
  row.skipped_dates = plan->skipped_dates;
  // A plan can succeed with nothing to do, as when all the dates fall outside the lease term. Such
  // a row has no block reason but is not included.
  row.include = !plan->modifications.empty();
  return row;
}

// The active entity, copied under the lock.
Result<CompanyProfile> active_company(CompanyState& state, const std::optional<std::string>& expected_id) {
  // Starts as a failure because the result must hold something before the callback assigns it. A
  // failure to reach the state is kept apart in `held`.
  Result<CompanyProfile> found = fail(std::string());
  auto held = state.with([&](WorkspaceState& workspace) {
    // Applying passes the entity the request was made for, so a switch of company since then is
    // refused. The preview passes no id and takes whichever company is active.
    if (expected_id && *expected_id != workspace.active_company_id) {
      found = fail(std::string("Active company changed. Refresh the workspace and try again."));
      return;
    }
    found = find_active_company(workspace);
  });
  if (!held) return fail(std::move(held).error());
  return found;
}

std::string percent_text(double percent) {
  // A percent that does not convert to a decimal is written as a default Decimal rather than
  // failing the audit text; 11 becomes "11.00".
  auto exact = decimal_from_float(percent);
  return fixed_places_text(exact ? *exact : Decimal{}, 2);
}

std::string audit_description(const EntityPrimeChange& latest, std::size_t applied, std::size_t changes) {
  const std::string head = "Updated entity prime to " + percent_text(latest.percent) + "% as at " + latest.effective_date;
  if (applied == 0) return head + " (" + std::to_string(changes) + " dated change(s))";
  return head + " — remesured " + std::to_string(applied) + " lease(s) across " + std::to_string(changes) +
         " dated reset(s)";
}

// Works for element types that have a `record_schema`, which `r::record<T>` uses to write the
// items.
template <class T>
Result<std::string> json_list(const std::vector<T>& items) {
  namespace r = ledvik::records;
  return r::codec_to_text(r::list(r::record<T>), items, json::TextStyle::Compact);
}

}  // namespace LEDVIK_UNITY_ID
using namespace LEDVIK_UNITY_ID;
}  // namespace

// Planning errors stay inside the rows, so one lease that cannot be planned does not stop the
// others.
std::vector<EntityPrimePreviewRow> build_entity_prime_preview_rows(
    const std::vector<LeaseRecord>& leases, const CompanyProfile& company,
    const std::vector<EntityPrimePaymentOverride>& payment_overrides, const std::vector<EntityPrimeChange>& changes) {
  std::vector<EntityPrimePreviewRow> rows;
  for (const LeaseRecord& lease : leases) {
    if (follows_company_prime(lease, company)) rows.push_back(preview_row(lease, company, payment_overrides, changes));
  }
  return rows;
}

// With 2026-09-01 at 11.25 and 2026-01-01 at 10.5 saved, a change of 2026-06-01 to 11 gives
// January 10.5, June 11, September 11.25. `saved` is taken by value because its rows are sorted
// and moved out.
std::vector<EntityPrimeHistoryRow> merged_prime_history(std::vector<EntityPrimeHistoryRow> saved,
                                                        const std::vector<EntityPrimeChange>& changes) {
  // The sort must be stable: rows of one date keep their saved order, which is what lets the later
  // one win below. Comparing the dates as text gives calendar order because they are written year,
  // month, day.
  std::stable_sort(saved.begin(), saved.end(), [](const EntityPrimeHistoryRow& a, const EntityPrimeHistoryRow& b) {
    return a.effective_date < b.effective_date;
  });
  std::vector<EntityPrimeHistoryRow> merged;
  for (EntityPrimeHistoryRow& row : saved) {
    if (!merged.empty() && merged.back().effective_date == row.effective_date) {
      merged.back() = std::move(row);
    } else {
      merged.push_back(std::move(row));
    }
  }
  for (const EntityPrimeChange& change : changes) {
    // The binary search needs `merged` sorted. Inserting at the position found keeps it so for the
    // next change, whatever order the changes come in.
    auto at = std::lower_bound(merged.begin(), merged.end(), change.effective_date,
                               [](const EntityPrimeHistoryRow& row, const std::string& date) {
                                 return row.effective_date < date;
                               });
    if (at != merged.end() && at->effective_date == change.effective_date) {
      at->percent = change.percent;
    } else {
      merged.insert(at, EntityPrimeHistoryRow{change.effective_date, change.percent});
    }
  }
  return merged;
}

// The changes are checked before the state lock is taken or the register is read, so a bad request
// costs neither.
Result<std::vector<EntityPrimePreviewRow>> preview_entity_prime_rows(CompanyState& state,
                                                                     const PreviewEntityPrimeRequest& request) {
  LEDVIK_TRY(std::vector<EntityPrimeChange> changes, normalised_prime_changes(request.changes));
  LEDVIK_TRY(CompanyProfile company, active_company(state, std::nullopt));
  LEDVIK_TRY(LeasePortfolio portfolio, load_lease_register());
  return build_entity_prime_preview_rows(portfolio.leases, company, request.payment_overrides, changes);
}

Result<std::string> preview_entity_prime(CompanyState& state, const PreviewEntityPrimeRequest& request) {
  LEDVIK_TRY(std::vector<EntityPrimePreviewRow> rows, preview_entity_prime_rows(state, request));
  return json_list(rows);
}

// Passes on only whether the update succeeded, in the shape that `apply_entity_prime_changes`
// accepts from its caller.
RegisterUpdate lease_register_update() {
  return [](const std::function<Result<void>(LeasePortfolio&)>& change) -> Result<void> {
    LEDVIK_TRY_VOID(update_lease_register(change));
    return ok();
  };
}

Result<EntityPrimeApplyResult> apply_entity_prime_changes(CompanyState& state, const ApplyEntityPrimeRequest& request,
                                                         const RegisterUpdate& update_register) {
  LEDVIK_TRY(std::vector<EntityPrimeChange> changes, normalised_prime_changes(request.changes));
  LEDVIK_TRY(CompanyProfile company, active_company(state, request.active_company_id));
  LEDVIK_TRY(LeasePortfolio portfolio, load_lease_register());
  // The rows are rebuilt from the register as it is now, so a lease that became blocked after the
  // user's preview is caught here.
  const std::vector<EntityPrimePreviewRow> rows =
      build_entity_prime_preview_rows(portfolio.leases, company, request.payment_overrides, changes);

  EntityPrimeApplyResult result;
  std::vector<std::string> accepted;
  for (const std::string& id : request.included_lease_ids) {
    auto row = std::find_if(rows.begin(), rows.end(), [&](const EntityPrimePreviewRow& r) { return r.lease_id == id; });
    if (row == rows.end()) {
      result.failed.push_back({id, std::string(kNotPrimeFollower)});
    } else if (row->block_reason) {
      result.failed.push_back({id, *row->block_reason});
    } else {
      accepted.push_back(id);
    }
  }
  // One refused id stops the whole request before anything is saved. The answer is still a
  // successful result, with `applied` empty and `prime_saved` false.
  if (!result.failed.empty()) return result;

  // Planned again on the register as read, each lease on its state after
  // any earlier pass, so an id listed twice meets its own new events.
  std::vector<std::size_t> updated;
  const LeaseCalculationContext context = lease_calculation_context(company);
  for (const std::string& id : accepted) {
    auto lease = std::find_if(portfolio.leases.begin(), portfolio.leases.end(),
                              [&](const LeaseRecord& l) { return l.id == id; });
    if (lease == portfolio.leases.end()) return fail("Lease '" + id + "' not found in portfolio.");
    LEDVIK_TRY(EntityPrimePlan plan, plan_entity_prime_change(*lease, company.financial_year_end_month, changes,
                                                              optional_override(request.payment_overrides, id)));
    // An accepted lease with no date in its term is passed over without being resealed, and
    // appears in neither `applied` nor `failed`.
    if (plan.modifications.empty()) continue;
    // The events go into a copy of the input, and the lease takes input, result and provenance
    // together from the seal, so the three belong to one calculation.
    LeaseInput input = lease->input;
    for (LeaseModification& m : plan.modifications) input.modifications.push_back(std::move(m));
    LEDVIK_TRY(SealedLease sealed, seal_lease_result(lease->id, input, context));
    lease->input = std::move(sealed.input);
    lease->result = std::move(sealed.result);
    lease->result_provenance = std::move(sealed.provenance);
    lease->updated_at = now_rfc3339();
    const auto index = static_cast<std::size_t>(lease - portfolio.leases.begin());
    // A lease updated in two passes is listed once here, since its record already holds both
    // passes when the register is written.
    if (std::find(updated.begin(), updated.end(), index) == updated.end()) updated.push_back(index);
    result.applied.push_back(id);
  }

  // Copy, save, swap under the lock: an event appended by another command
  // meanwhile is in the copy that is saved and put in place.
  const EntityPrimeChange& latest = changes.back();
  LEDVIK_TRY_VOID(change_workspace_and_save(state, [&](WorkspaceState& workspace) -> Result<void> {
    // Looked up again by id because the lock was released after `company` was copied. The merge
    // below starts from the history held now, not from that copy.
    auto entity = std::find_if(workspace.companies.begin(), workspace.companies.end(),
                               [&](const CompanyProfile& c) { return c.id == company.id; });
    if (entity == workspace.companies.end()) return fail(std::string("Active company profile not found."));
    entity->entity_prime_history = merged_prime_history(std::move(entity->entity_prime_history), changes);
    if (!entity->entity_prime_history.empty()) {
      // The current prime comes from the newest merged row, not from the request. A change dated
      // 2026-06-01 leaves a saved 2026-09-01 row in charge.
      entity->entity_prime_percent = entity->entity_prime_history.back().percent;
      entity->entity_prime_as_at = entity->entity_prime_history.back().effective_date;
    }
    // Appended inside the same change as the history, so both go out in one save.
    append_audit_event(workspace, AuditActionType::ModifyLease, company.id,
                       audit_description(latest, result.applied.size(), changes.size()));
    return ok();
  }));

  if (!updated.empty()) {
    LEDVIK_TRY_VOID(update_register([&](LeasePortfolio& current) -> Result<void> {
      for (std::size_t index : updated) {
        const LeaseRecord& lease = portfolio.leases[index];
        // Matched by id, not by `index`, because that index belongs to the register loaded earlier
        // and the one being updated may be ordered differently.
        auto at = std::find_if(current.leases.begin(), current.leases.end(),
                               [&](const LeaseRecord& l) { return l.id == lease.id; });
        if (at == current.leases.end()) return fail("Lease '" + lease.id + "' not found in portfolio.");
        *at = lease;
      }
      return ok();
    }));
  }
  // Set only after the register update, so a register failure reaches the caller as an error
  // although the workspace is already saved.
  result.prime_saved = true;
  return result;
}

Result<std::string> apply_entity_prime(CompanyState& state, const ApplyEntityPrimeRequest& request) {
  LEDVIK_TRY(EntityPrimeApplyResult result, apply_entity_prime_changes(state, request, lease_register_update()));
  return records::to_compact_text(result);
}

}  // namespace ledvik::lease
