/*
 * Runs the two CSV export commands and answers in JSON. A lease export confirms the active
 * company, copies the lease out of the register, asks the readiness check for a verdict, builds
 * the text, and only then shows the save dialog and writes. Refusals and a dismissed dialog are
 * ordinary answers, while failed lookups, checks and writes come back as errors. The check is
 * passed in by the caller, who can get it from lease_readiness_check; an installed replacement,
 * shared under a mutex, takes precedence there.
 */
#include "exports/export_commands.hpp"

#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/seal/lease_fingerprints.hpp"
#include "engine/seal/result_readiness.hpp"
#include "exports/case_csv.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/not_available.hpp"
#include "storage/register.hpp"
#include "storage/workspace.hpp"

namespace ledvik::lease {

namespace {

// Guards installed_check. The getters copy the function while holding the lock and return it, so
// the check itself runs later without the lock.
std::mutex check_mutex;
// Empty means no replacement is installed, and the getters then fall back to their own default.
LeaseReadinessCheck installed_check;

// The saved result's verdict, worked out afresh under the entity's context.
Result<ResultReadiness> saved_result_readiness(const LeaseRecord& lease, const CompanyProfile& company) {
  return lease_result_readiness(lease, lease_calculation_context(company));
}

std::string json_or_null(const std::optional<std::string>& text) {
  return text ? platform::json_quote(*text) : std::string("null");
}

// One shape for the three outcomes "blocked", "cancelled" and "saved". A path is set only for
// "saved", and a reason and message only for "blocked".
struct CaseExportAnswer {
  std::string status;
  std::optional<std::string> path, block_reason, readiness_code, message;
};

// The five keys are written for every outcome, with null for an unset field, so a reader need not
// test whether a key exists.
std::string answer_json(const CaseExportAnswer& a) {
  return "{\"status\":" + platform::json_quote(a.status) + ",\"path\":" + json_or_null(a.path) +
         ",\"blockReason\":" + json_or_null(a.block_reason) + ",\"readinessCode\":" + json_or_null(a.readiness_code) +
         ",\"message\":" + json_or_null(a.message) + "}";
}

// The enumerator's value is the index into the name table, so both must keep the same order.
std::string code_text(ReadinessCode code) {
  return std::string(lease_codecs::readiness_code.names[static_cast<std::size_t>(code)]);
}

CaseExportAnswer blocked(std::string reason, std::optional<std::string> code, std::string message) {
  return {"blocked", std::nullopt, std::move(reason), std::move(code), std::move(message)};
}

// The chosen path of a CSV save dialog; nothing when it was dismissed.
Result<std::optional<std::filesystem::path>> choose_csv_path(std::string title, std::string file_name) {
  platform::SaveDialogOptions options;
  options.title = std::move(title);
  options.filters = {{"CSV", {"csv"}}};
  options.default_path = std::filesystem::path(file_name);
  LEDVIK_TRY(std::optional<std::filesystem::path> chosen, platform::save_dialog(options));
  // Dismissing the dialog is a success without a path, which lets the callers tell it from a
  // dialog that failed.
  if (!chosen) return std::optional<std::filesystem::path>();
  if (!chosen->is_absolute()) return fail(std::string("Invalid save path."));
  return chosen;
}

}  // namespace

LeaseReadinessCheck lease_readiness_check() {
  std::lock_guard lock(check_mutex);
  if (installed_check) return installed_check;
  return saved_result_readiness;
}

// Uses kept verdicts in place of a fresh calculation. The returned function holds a reference to
// the argument, so the caller must keep that function alive for as long as the check may be
// called.
LeaseReadinessCheck lease_readiness_check(const std::function<ResultReadiness(const LeaseRecord&)>& kept) {
  std::lock_guard lock(check_mutex);
  if (installed_check) return installed_check;
  return [&kept](const LeaseRecord& lease, const CompanyProfile&) -> Result<ResultReadiness> { return kept(lease); };
}

ScopedReadinessCheck::ScopedReadinessCheck(LeaseReadinessCheck check) {
  std::lock_guard lock(check_mutex);
  // Remembers the check that was installed before, which the destructor puts back. Nested scopes
  // must therefore end in reverse order, or an older check would be restored over a newer one.
  saved_ = std::exchange(installed_check, std::move(check));
}
ScopedReadinessCheck::~ScopedReadinessCheck() {
  std::lock_guard lock(check_mutex);
  installed_check = std::move(saved_);
}

Result<std::string> export_lease_case_csv(CompanyState& state, std::string_view active_company_id,
                                          std::string_view lease_id, const LeaseReadinessCheck& readiness) {
  bool changed = false;
  // Starts as a failure because a value is needed before the callback runs. It is replaced only
  // when the company ids match, and the changed case returns before it is read.
  Result<CompanyProfile> active = fail(std::string());
  LEDVIK_TRY_VOID(state.with([&](WorkspaceState& workspace) {
    changed = workspace.active_company_id != active_company_id;
    if (!changed) active = find_active_company(workspace);
  }));
  if (changed) {
    return answer_json(blocked("activeCompanyChanged", std::nullopt,
                               "Active company changed. Refresh the workspace and try exporting again."));
  }
  if (!active) return fail(std::move(active).error());
  // Only the lease exported is copied out of the register.
  std::optional<LeaseRecord> lease;
  auto looked = look_at_lease_register([&](const LeasePortfolio& portfolio) -> Result<void> {
    for (const LeaseRecord& candidate : portfolio.leases) {
      // Both the id and the owning entity must match. A lease of another entity therefore gets the
      // same answer as one that does not exist.
      if (candidate.id == lease_id && lease_belongs_to_entity(candidate, active->id)) {
        lease = candidate;
        break;
      }
    }
    return ok();
  });
  if (!looked) return fail(std::move(looked).error());
  if (!lease) {
    return answer_json(
        blocked("leaseNotAvailableForCompany", std::nullopt, "This saved lease is not available in the active company."));
  }
  LEDVIK_TRY(ResultReadiness verdict, readiness(*lease, *active));
  // Both tests must pass: a current code with the blocking flag set still stops the export.
  if (verdict.code != ReadinessCode::VerifiedCurrent || verdict.blocking) {
    return answer_json(blocked("resultNotVerified", code_text(verdict.code),
                               verdict.explanation + " " + verdict.corrective_action));
  }
  // The text is made from the copy just checked, before the dialog opens, so changes to the
  // register while the user picks a path do not reach the file.
  const std::string text = build_lease_case_csv(*lease);
  LEDVIK_TRY(std::optional<std::filesystem::path> chosen,
             choose_csv_path("Export lease case CSV", case_file_name(lease->input.contract.lease_number)));
  const std::string verified = code_text(ReadinessCode::VerifiedCurrent);
  if (!chosen) return answer_json({"cancelled", std::nullopt, std::nullopt, verified, std::nullopt});
  // A failed write returns its error here, so "saved" is answered only after the write succeeded.
  LEDVIK_TRY_VOID(write_csv_text(*chosen, text));
  return answer_json({"saved", chosen->string(), std::nullopt, verified, std::nullopt});
}

Result<std::string> export_audit_trail_csv(std::string_view contents, std::string_view suggested_name) {
  const std::string_view trimmed = text::trim_white_space(suggested_name);
  LEDVIK_TRY(std::optional<std::filesystem::path> chosen,
             choose_csv_path("Export audit trail", trimmed.empty() ? "Audit_Trail.csv" : std::string(trimmed)));
  // The answer is a bare JSON value: null when the dialog was dismissed, otherwise the path as a
  // quoted string.
  if (!chosen) return std::string("null");
  LEDVIK_TRY_VOID(write_csv_text(*chosen, contents));
  return platform::json_quote(chosen->string());
}

}  // namespace ledvik::lease
