/*
 * Archives a lease, or an entity with its leases, as a CSV the user saves, and only then removes
 * it. Both deletions first copy what they need out of the shared state or register, then pass
 * through the save dialog, where a cancel, a relative path or a failed write returns before
 * anything is removed. A lease leaves the register first, with its audit event put down
 * beforehand, and the workspace is saved after; an entity leaves the workspace first and its
 * leases leave the register after. The calls that reach the desktop or change the disk mostly go
 * through the steps object, so a caller can replace them.
 */
#include "deletion/archived_deletion.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "commands/register_commands.hpp"
#include "exports/case_csv.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "storage/audited_save.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace {

constexpr std::string_view not_saved_text = "Deletion aborted: Archive not saved.";

// Gives the bare take-out the signature of the `take_out_lease` step, with the register lock held
// around the whole call.
Result<void> take_out_lease_under_lock(std::string_view id) {
  return with_register_lock([&]() -> Result<void> {
    LEDVIK_TRY_VOID(take_out_lease_record(id));
    return ok();
  });
}

}  // namespace

DeletionSteps real_deletion_steps() {
  // Filled by position, so this order must follow the field order of `DeletionSteps`.
  return {platform::save_dialog, write_csv_text, save_workspace_state, update_lease_register, take_out_lease_under_lock};
}

std::string archive_file_name(std::string_view text) { return "Archive_" + case_file_stem(text) + ".csv"; }

std::string build_entity_archive_csv(const CompanyProfile& entity, const LeasePortfolio& portfolio) {
  std::vector<std::string> lines{"LEASE EXPORT BUNDLE v1", "ENTITY ARCHIVE", "", "ENTITY DETAILS"};
  lines.push_back(csv_row({"Field", "Value"}));
  lines.push_back(csv_row({"Entity ID", entity.id}));
  lines.push_back(csv_row({"Entity name", guard_csv_text(entity.name)}));
  lines.push_back(csv_row({"Accounting framework", entity.accounting_framework == AccountingFramework::FullIfrs
                                                       ? "Full IFRS (IFRS 16)"
                                                       : "IFRS for SMEs"}));
  lines.push_back(csv_row({"Financial year-end month", std::to_string(entity.financial_year_end_month)}));
  lines.emplace_back();
  // Pointers into the caller's portfolio, which must stay unchanged until the last section is
  // appended; no lease is copied just to be counted.
  std::vector<const LeaseRecord*> leases;
  for (const LeaseRecord& lease : portfolio.leases) {
    if (lease_belongs_to_entity(lease, entity.id)) leases.push_back(&lease);
  }
  const std::string n = std::to_string(leases.size());
  lines.push_back("LEASES (" + n + ")");
  // With no linked lease the heading reads "LEASES (0)", this row stands in for the sections, and
  // the loop below does not run.
  if (leases.empty()) lines.push_back(csv_row({"\xE2\x80\x94", "No leases linked to this entity"}));
  // Counts from 1 for the heading, hence `k - 1` as the index. Two leases give "LEASE 1 OF 2", a
  // blank line, "---", "LEASE 2 OF 2": the separator stands between leases, not after the last.
  for (std::size_t k = 1; k <= leases.size(); ++k) {
    if (k > 1) {
      lines.emplace_back();
      lines.emplace_back("---");
    }
    lines.push_back("LEASE " + std::to_string(k) + " OF " + n);
    append_lease_case_sections(lines, guard_lease_texts(*leases[k - 1]));
  }
  return join_csv_lines(lines);
}

Result<void> save_archive_csv(const DeletionSteps& steps, std::string title, std::string file_name,
                              std::string_view text) {
  platform::SaveDialogOptions options;
  options.title = std::move(title);
  options.filters = {{"CSV archive", {"csv"}}};
  options.default_path = std::filesystem::path(std::move(file_name));
  // Two outcomes stop here differently: a dialog that fails passes its own error on, while an
  // empty choice means the user cancelled. The cancel is made an error too, so that the callers'
  // early return keeps the records.
  LEDVIK_TRY(std::optional<std::filesystem::path> chosen, steps.save_dialog(options));
  if (!chosen) return fail(std::string(not_saved_text));
  // A relative path would depend on the process's working directory, so the user could not tell
  // where the archive went.
  if (!chosen->is_absolute()) return fail(std::string("Invalid archive save path."));
  auto written = steps.write_archive(*chosen, text);
  if (!written) return fail("Cannot write archive CSV: " + written.error());
  return ok();
}

Result<std::string> delete_lease_with_archive(CompanyState& state, std::string_view lease_id,
                                              std::string_view active_company_id, const DeletionSteps& steps) {
  bool changed = false;
  std::string active;
  LEDVIK_TRY_VOID(state.with([&](WorkspaceState& workspace) {
    // The page's idea of the active company is compared with the state's own. The id is copied out
    // because the lookup below runs after this callback has ended.
    changed = workspace.active_company_id != active_company_id;
    active = workspace.active_company_id;
  }));
  if (changed) return fail(std::string("Active company changed. Refresh the workspace and try again."));
  LeaseRecord lease;
  auto looked = look_at_lease_register([&](const LeasePortfolio& portfolio) -> Result<void> {
    LEDVIK_TRY(const LeaseRecord* found, find_entity_lease(portfolio, lease_id, active));
    // Copied by value: the pointer leads into the portfolio lent to this callback, and the record
    // is still needed for the archive, the event and the removal.
    lease = *found;
    return ok();
  });
  if (!looked) return fail(std::move(looked).error());
  LEDVIK_TRY_VOID(save_archive_csv(steps, "Save lease archive before deletion",
                                   archive_file_name(lease.input.contract.lease_number), build_lease_case_csv(lease)));

  const std::string& number = lease.input.contract.lease_number;
  // A lease number of blanks only would leave the messages without a name, so the id takes its
  // place.
  const std::string reference = text::trim_white_space(number).empty() ? lease.id : number;
  // The event is put down, the lease taken out, and only then the event
  // logged: a stop in between leaves what the next start needs to log the
  // deletion when the lease is gone, or drop it when it still stands.
  const AuditEvent event{now_rfc3339(), AuditActionType::DeleteLease, lease.id,
                         "Deleted lease " + reference + " \xE2\x80\x94 CSV archive saved before removal"};
  // A company state that cannot take the event refuses before the register changes.
  LEDVIK_TRY_VOID(state.with([](WorkspaceState&) {}));
  LEDVIK_TRY(PendingLeaseEvent pending, PendingLeaseEvent::put_down(event));
  reach_audited_save_step(AuditedSaveStep::EventPutDown);
  // Nothing has been removed when this step fails, so the event is settled at once and not left
  // for the next start.
  if (auto taken = steps.take_out_lease(lease.id); !taken) {
    pending.settle();
    return fail(std::move(taken).error());
  }
  reach_audited_save_step(AuditedSaveStep::RegisterWritten);
  WorkspaceState recorded;
  // The event is appended and the snapshot taken in one callback, so the saved workspace is sure
  // to hold this event. The save itself runs outside the callback.
  LEDVIK_TRY_VOID(state.with([&](WorkspaceState& workspace) {
    workspace.audit_log.push_back(event);
    recorded = workspace;
  }));
  if (auto saved = steps.save_workspace(recorded); !saved) {
    // The lease is gone; its event, kept in memory and put down, is written
    // by the next save or at the next start.
    return fail("Lease " + reference + " was deleted, but its audit-log entry could not be saved yet: " +
                saved.error() + " The entry is added at the next start.");
  }
  reach_audited_save_step(AuditedSaveStep::WorkspaceWritten);
  // Settled only once the saved workspace holds the event; settling earlier would lose the entry
  // if the save failed.
  pending.settle();
  // The page takes the lease out of the register it holds: nothing of the
  // others is sent back.
  return std::string("null");
}

Result<std::string> delete_entity_with_archive(CompanyState& state, std::string_view entity_id,
                                               const DeletionSteps& steps) {
  std::optional<CompanyProfile> entity;
  LEDVIK_TRY_VOID(state.with([&](WorkspaceState& workspace) {
    for (const CompanyProfile& company : workspace.companies) {
      if (company.id == entity_id) {
        entity = company;
        break;
      }
    }
  }));
  if (!entity) return fail("Entity '" + std::string(entity_id) + "' not found.");
  // This read serves the archive alone; the removal further down works on the portfolio that
  // `update_register` hands over.
  LEDVIK_TRY(LeasePortfolio portfolio, load_lease_register());
  LEDVIK_TRY_VOID(save_archive_csv(steps, "Save entity archive before deletion", archive_file_name(entity->name),
                                   build_entity_archive_csv(*entity, portfolio)));

  WorkspaceState recorded;
  // Carries the callback's own refusal out, apart from an error of `state.with` itself. On a
  // refusal no event is appended and neither save below is reached.
  Result<void> removed = ok();
  LEDVIK_TRY_VOID(state.with([&](WorkspaceState& workspace) {
    removed = remove_company_from_state(workspace, entity->id);
    if (!removed) return;
    append_audit_event(workspace, AuditActionType::DeleteEntity, entity->id,
                       "Deleted entity " + entity->name + " and all linked leases \xE2\x80\x94 CSV archive saved before removal");
    recorded = workspace;
  }));
  if (!removed) return fail(std::move(removed).error());
  // A failure here returns before the register is touched, so the leases are still there.
  LEDVIK_TRY_VOID(steps.save_workspace(recorded));
  auto saved = steps.update_register([&](LeasePortfolio& fresh) -> Result<void> {
    remove_company_leases(fresh, entity->id);
    return ok();
  });
  if (!saved) return fail(std::move(saved).error());
  // The caller gets the same snapshot that was saved, not a second read of the state.
  auto text = records::to_compact_text(recorded);
  if (!text) return fail("Serialisation error: " + text.error());
  return std::move(*text);
}

}  // namespace ledvik::lease
