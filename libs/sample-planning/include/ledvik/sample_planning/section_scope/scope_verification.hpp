#pragma once
// Verifying a PPE section's account scope: consistent in itself, its section
// import still cut exactly from the retained full GL, and prepared by this
// process.
//
//   LEDVIK_TRY_VOID(verify_section_scope(scope));
//   LEDVIK_TRY_VOID(verify_full_gl_sidecar(document_path, engagement_id, scope, accepted));
//   LEDVIK_TRY_VOID(require_native_scope_verification(project));  // records its digest
//
// The scope's version says how codes compare: 1 the wide fold (white space,
// "-" and "/" dropped, lower-cased), 2 literal identity (trimmed, ASCII
// letters small). Refusals are AUDIT_SECTION_SCOPE_STALE on `sectionScope`
// unless named otherwise; a refusal of a called check passes unchanged.
// Nothing here writes a file. The only state is the native scope registry:
// the digests of the scopes this process prepared or verified, held for the
// life of the process (see section_scope_digest).

#include <cstdint>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/native_trial_balance/guarded_state.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"
#include "ledvik/sample_planning/trialbalance/report_records.hpp"

namespace ledvik::sample_planning::section_scope {

// ---- Native scope registry ---------------------------------------------------------

using NativeScopeRegistry = native_trial_balance::GuardedState<std::set<std::string>>;

// The one registry of the running program.
[[nodiscard]] NativeScopeRegistry& native_scope_registry();

inline constexpr std::string_view kScopeRegistryUnavailable = "Native scope verification is unavailable.";

// ---- Identity and code sets --------------------------------------------------------

// Version 1: false (wide fold); version 2: true (literal identity).
[[nodiscard]] Result<bool, ProjectError> ppe_scope_identity_version(std::uint32_t version);

// The codes folded under `literal`, ascending by bytes, without repeats.
[[nodiscard]] std::vector<std::string> canonical_code_list(const std::vector<std::string>& codes, bool literal);

// canonical_code_list under a version the caller has already checked.
[[nodiscard]] std::vector<std::string> validated_ppe_scope(std::uint32_t version,
                                                           const std::vector<std::string>& codes);

// Each code mapped onto the report's own spelling of it: under literal
// identity a code that no comparison states as its code, but that exactly one
// comparison was matched to on the ledger side, becomes that comparison's
// code. Folded, ascending, without repeats.
[[nodiscard]] std::vector<std::string> canonical_codes_in_scope(const trialbalance::TrialBalanceReport& report,
                                                                const std::vector<std::string>& codes,
                                                                bool literal);

// ---- Checks ------------------------------------------------------------------------

// The version, the PPE plan's eligible codes against the recorded sampling
// codes, and a TB-only review's actor, time, source scope, confirmation,
// path and codes.
[[nodiscard]] Result<void, ProjectError> verify_section_scope(const SectionAccountScope& scope);

// The full ledger's import cut to the requested codes it carries, after
// proving that exactly the reviewed TB-only codes are the ones it lacks.
[[nodiscard]] Result<ImportResult, ProjectError> check_section_accounts_posted(
    const AcceptedImport& full_ledger, const std::vector<std::string>& requested_codes,
    const std::set<std::string>& tb_only_codes, bool literal);

// The section import accepted again from the full ledger must carry the
// recorded fingerprint.
[[nodiscard]] Result<void, ProjectError> check_section_import_reproduces(const SectionAccountScope& scope,
                                                                         const AcceptedImport& section,
                                                                         const AcceptedImport& full_ledger);

// An engagement-ledger file's path with its canonical parent folder; the
// file and its ".bak" may be absent but not links or folders. Refusals are
// AUDIT_LEDGER_* records without field.
[[nodiscard]] Result<std::filesystem::path, ProjectError> resolve_project_location(std::string_view path);

// The sidecar named by the scope, beside the engagement document, read and
// checked for the engagement and the section's import. A bad name or an
// unreadable sidecar is AUDIT_TRIAL_BALANCE_STAGE_FAILED without field.
[[nodiscard]] Result<void, ProjectError> verify_full_gl_sidecar(const std::filesystem::path& document_path,
                                                                std::string_view engagement_id,
                                                                const SectionAccountScope& scope,
                                                                const AcceptedImport& section);

// The project's section-scope digest; refused without a scope or an accepted
// import.
[[nodiscard]] Result<std::string, ProjectError> check_recorded_section_scope(const project::AuditProject& project);

// Records the project's digest as natively verified (nothing to do without a
// scope).
[[nodiscard]] Result<void, ProjectError> require_native_scope_verification(
    const project::AuditProject& project, NativeScopeRegistry& registry = native_scope_registry());

}  // namespace ledvik::sample_planning::section_scope
