/*
 * Answers the reporting commands: the consolidated disclosure as JSON, and audit pack workbooks
 * for the whole portfolio or one lease. Each command first checks that the request names the
 * active entity, then parses the date, and then draws a snapshot from the register that is refused
 * if a lease blocks it. The exports build the workbook bytes from that snapshot and ask for a path
 * only when the bytes are ready, so a refused export shows no dialog. The exports return their
 * failures as errors, while the disclosure turns them into a refusal JSON.
 */
#include "reporting/commands.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/calendar/lease_calendar.hpp"
#include "exports/export_commands.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "reporting/snapshot.hpp"
#include "reporting/workbook.hpp"
#include "storage/files.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace {

// The active entity when it is the one the request names; `mismatch` is the
// refusal text for another entity.
Result<CompanyProfile> requested_active_company(CompanyState& state, const std::string& company_id,
                                                std::string_view mismatch) {
  // Starts as a failure only because the result needs some value before the callback fills it in.
  // If the state cannot be reached, the next line returns that error and this empty text is not
  // seen.
  Result<CompanyProfile> active = fail(std::string());
  LEDVIK_TRY_VOID(state.with([&](WorkspaceState& workspace) { active = find_active_company(workspace); }));
  if (!active) return active;
  if (active->id != company_id) return fail(std::string(mismatch));
  return active;
}

Result<PortfolioReportingSnapshot> gated_snapshot(const std::vector<LeaseRecord>& leases, const CompanyProfile& company,
                                                  const Date& reporting_date,
                                                  const LeaseReadinessCheck& readiness = lease_readiness_check()) {
  auto gated = require_unblocked_portfolio_snapshot(leases, company, reporting_date, readiness);
  // The gate fails with a structured error; only its message is passed on, as the commands here
  // report plain text.
  if (!gated) return fail(std::move(gated).error().message);
  return std::move(*gated);
}

// Asks where to save the workbook and writes it there: the path as JSON
// text, or null when the dialog was dismissed.
Result<std::string> save_workbook(std::string title, std::string file_name, const std::string& bytes) {
  platform::SaveDialogOptions options;
  options.title = std::move(title);
  options.filters = {{"Excel workbook", {"xlsx"}}};
  options.default_path = std::filesystem::path(std::move(file_name));
  LEDVIK_TRY(std::optional<std::filesystem::path> chosen, platform::save_dialog(options));
  // Dismissing the dialog is not a failure: nothing is written and the caller gets null.
  if (!chosen) return std::string("null");
  // Checked before the write, since a relative path would land in whatever the working directory
  // happens to be.
  if (!chosen->is_absolute()) return fail(std::string("Invalid save path."));
  LEDVIK_TRY_VOID(write_file_bytes(*chosen, bytes));
  return platform::json_quote(chosen->string());
}

// The entity's snapshot of the register kept between commands, lent (never
// copied) with the readiness kept beside its leases; `also` looks at the same
// register while it is lent.
Result<PortfolioReportingSnapshot> kept_register_snapshot(
    const CompanyProfile& company, const Date& reporting_date,
    const std::function<Result<void>(const PortfolioReportingSnapshot&, const LeasePortfolio&)>& also = {}) {
  // Holds the gate's outcome apart from the outcome of the look itself, so that a blocked
  // portfolio keeps its own text.
  Result<PortfolioReportingSnapshot> snapshot = fail(std::string());
  auto looked = look_at_lease_register(lease_calculation_context(company),
                                       [&](const LeasePortfolio& portfolio, const ReadinessOf& kept) -> Result<void> {
    snapshot = gated_snapshot(portfolio.leases, company, reporting_date, lease_readiness_check(kept));
    // Runs only for a snapshot that passed the gate. A failure in it leaves through the look's
    // result, while a refused snapshot ends the look normally and is returned from the variable
    // above.
    if (snapshot && also) return also(*snapshot, portfolio);
    return ok();
  });
  // Must come before the return below: when the extra step has failed, the snapshot still holds a
  // good value and would hide that failure.
  if (!looked) return fail(std::move(looked).error());
  return snapshot;
}

constexpr std::string_view kExportMismatch = "Export request company_id does not match the active company.";

}  // namespace

Result<std::string> generate_consolidated_disclosure(CompanyState& state,
                                                     const GeneratePortfolioReportingRequest& request) {
  // The inner function gathers a wrong entity, a bad date and a blocked portfolio into one result,
  // so all three pass through the same refusal JSON below. With the early returns placed directly
  // in the command they would leave as plain errors.
  auto snapshot = [&]() -> Result<PortfolioReportingSnapshot> {
    LEDVIK_TRY(CompanyProfile company,
               requested_active_company(state, request.company_id,
                                        "Reporting request company_id does not match the active company."));
    LEDVIK_TRY(Date reporting_date, parse_iso_date_field(request.reporting_date));
    return kept_register_snapshot(company, reporting_date);
  }();
  if (!snapshot) return portfolio_reporting_refusal_json(snapshot.error());
  return write_portfolio_reporting_snapshot_json(*snapshot);
}

Result<std::string> export_leases_to_excel(CompanyState& state, const GeneratePortfolioReportingRequest& request) {
  LEDVIK_TRY(CompanyProfile company, requested_active_company(state, request.company_id, kExportMismatch));
  LEDVIK_TRY(Date reporting_date, parse_iso_date_field(request.reporting_date));
  // The workbook is built while the register is lent; the dialog comes after.
  std::string bytes;
  // The returned snapshot is used only to tell success from failure, as the bytes were already
  // filled in by the callback.
  auto built = kept_register_snapshot(company, reporting_date,
                                      [&](const PortfolioReportingSnapshot& snapshot, const LeasePortfolio& portfolio) -> Result<void> {
    // Assigns to the variable outside the callback. The missing lease id asks for the workbook of
    // the whole portfolio.
    LEDVIK_TRY(bytes, build_audit_pack_workbook(snapshot, portfolio.leases, std::nullopt));
    return ok();
  });
  if (!built) return fail(std::move(built).error());
  return save_workbook("Export Lease Schedules audit pack",
                       lease_audit_pack_file_name(company.name, request.reporting_date), bytes);
}

Result<std::string> export_lease_to_excel(CompanyState& state, const ExportLeaseToExcelRequest& request) {
  LEDVIK_TRY(CompanyProfile company, requested_active_company(state, request.company_id, kExportMismatch));
  LEDVIK_TRY(Date reporting_date, parse_iso_date_field(request.reporting_date));
  // The lease must be the entity's and its saved result verified and
  // current; only it is copied out of the register.
  std::vector<LeaseRecord> chosen;
  auto looked = look_at_lease_register([&](const LeasePortfolio& portfolio) -> Result<void> {
    for (const LeaseRecord& lease : portfolio.leases) {
      // Both conditions are needed: the id of a lease that belongs to another entity finds nothing
      // and gets the same refusal as an unknown id.
      if (lease.id == request.lease_id && lease_belongs_to_entity(lease, company.id)) {
        chosen.push_back(lease);
        break;
      }
    }
    return ok();
  });
  if (!looked) return fail(std::move(looked).error());
  if (chosen.empty()) return fail(std::string("This saved lease is not available in the active company."));
  // Works out the readiness afresh for the copied lease, as this look at the register does not
  // bring the kept readiness with it.
  LEDVIK_TRY(ResultReadiness verdict, lease_readiness_check()(chosen.front(), company));
  // A verdict that is current but still blocking is refused too. The user gets the explanation and
  // the corrective action as one text.
  if (verdict.code != ReadinessCode::VerifiedCurrent || verdict.blocking) {
    return fail(verdict.explanation + " " + verdict.corrective_action);
  }
  // The snapshot is drawn from the one chosen lease, so the workbook's figures leave out the rest
  // of the portfolio.
  LEDVIK_TRY(PortfolioReportingSnapshot snapshot, gated_snapshot(chosen, company, reporting_date));
  LEDVIK_TRY(std::string bytes, build_audit_pack_workbook(snapshot, chosen, request.lease_id));
  // A reference into the chosen lease, which must stay unchanged until the file name has been
  // made.
  const std::string& lease_number = chosen.front().input.contract.lease_number;
  return save_workbook("Export lease Excel",
                       single_lease_workbook_file_name(company.name, lease_number, request.reporting_date), bytes);
}

}  // namespace ledvik::lease
