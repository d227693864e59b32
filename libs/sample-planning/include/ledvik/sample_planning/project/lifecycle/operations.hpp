#pragma once
// The controlled changes of a project's working state: replacing its details
// or choosing its sample purpose, accepting an import, building the
// population, creating the current preview, reopening, refreshing the
// engagement facts and recording a section scope.
//
//   AuditProject copy = project;
//   LEDVIK_TRY_VOID(apply_accepted_import(copy, std::move(import), actor, now));
//   project = std::move(copy);        // a failure leaves the caller's project as it was
//
// Each refuses a finalised project (reopen_project is the one change it
// takes), clears what depended on the state it replaces, moves a draft to
// in_progress and records one history event (an import also records its
// mapping change and row decisions).

#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/project/lifecycle/gates.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/trialbalance/command_records.hpp"

namespace ledvik::sample_planning::project {

// ---- Details and purpose ---------------------------------------------------------------

// The details replaced whole (purpose included, not compared with the old
// ones), risk, plan and preview dropped, one details_updated event. Refuses a
// finalised project, then a blank actor ("change actor"), then the first
// finding of validate_project_details on the stored id and the new details.
[[nodiscard]] Result<void, ValidationIssue> update_project_details(AuditProject& project, AuditProjectDetails details,
                                                                   std::string_view actor, records::UtcInstant now);

// The trimmed purpose stored and the section scope dropped, with one
// purpose_chosen event; a purpose equal byte for byte to the stored one
// changes nothing. Refuses a finalised project, a blank actor ("change
// actor"), then a blank purpose ("sample purpose").
[[nodiscard]] Result<void, ValidationIssue> set_project_purpose(AuditProject& project, std::string_view purpose,
                                                                std::string_view actor, records::UtcInstant now);

// ---- Accepting an import ---------------------------------------------------------------

// The import is validated once and remembered as sound (check_accepted_import
// then passes it without checking its rows again); inside a KeptDigestScope a
// caller that has just fingerprinted the import does not have its rows
// digested a second time.
[[nodiscard]] Result<void, ValidationIssue> apply_accepted_import(AuditProject& project, ImportResult import,
                                                                  std::string_view actor, records::UtcInstant now);

// The state fingerprint's digest, up to the import's rows, of the project
// apply_accepted_import(project, import, actor, now) would leave when the
// import's acceptance fingerprint is `fingerprint`, ended there for the
// acceptance fingerprint to carry past the rows (KeptDigestStream::carry);
// nothing when the acceptance would be refused. `import` is lent to the
// digest and handed back as it was.
[[nodiscard]] std::unique_ptr<KeptDigestStream> foreseen_acceptance_digest(const AuditProject& project,
                                                                           ImportResult& import,
                                                                           std::string_view actor,
                                                                           records::UtcInstant now,
                                                                           std::string_view fingerprint);

[[nodiscard]] bool header_values_equal(const std::vector<SourceValueSnapshot>& a,
                                       const std::vector<SourceValueSnapshot>& b);

// One row_excluded or row_restored event by the decision's actor, at its time,
// with its reason.
[[nodiscard]] Result<void, ValidationIssue> record_row_decision(AuditProject& project, HistoryEventKind kind,
                                                                const RowDecision& decision);

[[nodiscard]] std::optional<section_scope::ReviewedTbOnlyScope> copy_tb_only_review(const std::optional<SectionAccountScope>& scope);
// The reviewed codes among the given ones (canonical forms compared), in
// stored order; none when none remains.
[[nodiscard]] std::optional<section_scope::ReviewedTbOnlyScope> restrict_tb_only_review(
    const std::optional<section_scope::ReviewedTbOnlyScope>& review, std::span<const std::string> account_codes);

// ---- Population and preview ------------------------------------------------------------

[[nodiscard]] Result<void, ValidationIssue> apply_population(AuditProject& project, PopulationDefinition definition,
                                                             std::string_view actor, records::UtcInstant now,
                                                             const ProjectEngines& engines = project_engines());
// As apply_population, where the caller has built the population already
// from the project's accepted import and this very definition with the same
// engines (the paired commands build each side once, first to learn whether
// it is empty): every check runs as there, the build is not repeated.
[[nodiscard]] Result<void, ValidationIssue> apply_built_population(AuditProject& project,
                                                                   PopulationDefinition definition,
                                                                   PopulationResult built, std::string_view actor,
                                                                   records::UtcInstant now);

[[nodiscard]] Result<void, ValidationIssue> create_current_preview(
    AuditProject& project, std::string_view actor, records::UtcInstant now,
    const ProjectEngines& engines = project_engines(),
    const ReconciliationAuthority& authority = reconciliation_authority());

// ---- Reopening ---------------------------------------------------------------------------

[[nodiscard]] Result<void, ValidationIssue> reopen_project(AuditProject& project, std::string_view actor,
                                                           std::string_view reason, records::UtcInstant now,
                                                           const ProjectEngines& engines = project_engines(),
                                                           const ReconciliationAuthority& authority =
                                                               reconciliation_authority());

// ---- Engagement facts --------------------------------------------------------------------

[[nodiscard]] Result<void, ValidationIssue> apply_engagement_facts(
    AuditProject& project, ResolvedEngagementFacts facts, std::string_view actor, records::UtcInstant now,
    const ReconciliationAuthority& authority = reconciliation_authority());

[[nodiscard]] bool facts_source_equal(const engagement::SpecificMateriality& a,
                                      const engagement::SpecificMateriality& b);
// The amount normalised, or "not recorded".
[[nodiscard]] std::string clearly_trivial_text(const std::optional<Decimal>& amount);

// ---- Reconciliation exception ----------------------------------------------------------

// Records the auditor's answers as the saved reconciliation's exception when
// its differences are below clearly trivial and want one (none yet, or one
// gone stale), and clears the current preview. An exception that still
// applies leaves the project as it was and records nothing. Refused: a
// finalised project, a blank actor, no saved reconciliation, one that no
// longer covers the project, one that needs no exception or cannot have one
// (on `trialBalanceReconciliation`), and answers that do not pass
// (AUDIT_TRIAL_BALANCE_EXCEPTION_INVALID on `trialBalanceException`).
[[nodiscard]] Result<void, ValidationIssue> accept_reconciliation_exception(AuditProject& project,
                                                                            const trialbalance::ExceptionInput& input,
                                                                            std::string_view actor,
                                                                            records::UtcInstant now);

// ---- Section scope -----------------------------------------------------------------------

// Withdraws the native authority of the project's recorded scope; never fails.
void revoke_native_section_scope(const AuditProject& project,
                                 const ReconciliationAuthority& authority = reconciliation_authority());

[[nodiscard]] Result<void, ValidationIssue> record_section_scope(
    AuditProject& project, SectionAccountScope scope, std::string_view actor, records::UtcInstant now,
    const ReconciliationAuthority& authority = reconciliation_authority());

}  // namespace ledvik::sample_planning::project
