#pragma once
// Validating a whole project, re-verifying its finalised snapshots, and the
// cache that remembers a clean result.
//
//   std::vector<ValidationIssue> issues = validate_project_document(project);
//   if (!issues.empty()) return command_error_from_issues(std::move(issues));
//
// Nothing stored is trusted: the population is rebuilt from the accepted
// import, the preview regenerated, and every snapshot re-verified, and each
// must come out equal member for member. Every check runs (a schema version
// that does not fit the evidence stops at once) and all findings are returned
// in the order found. A clean document's cache key is remembered, with the
// keys of sound snapshots, in one process-wide queue of the 256 newest keys;
// the queue's lock is held for one scan or one insertion, never during a
// check. Within a command, parts proved are kept by value (proved_parts.hpp).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/core/threads/kept_while_scoped.hpp"
#include "ledvik/sample_planning/project/clock.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/lifecycle/gates.hpp"
#include "ledvik/sample_planning/sampling/finalise.hpp"

namespace ledvik::sample_planning {
struct CheckedRowCopies;  // import/trust/validation.hpp
}  // namespace ledvik::sample_planning

namespace ledvik::sample_planning::project {

// ---- The engines a validation repeats --------------------------------------------------

struct ProjectEngines {
  std::function<Result<PopulationResult, PopulationBuildError>(const ImportResult&, const PopulationDefinition&)>
      build_population;
  sampling::SelectionEngine selection;
};

// build_population and the selection engine of this build. While a scope of
// kept_previews() lives, the engine's preview of inputs equal to those of a
// preview it has made (the population member by member, its units compared
// by identity first, the risk configuration and the plan) is that preview,
// not made again.
[[nodiscard]] const ProjectEngines& project_engines();

// The inputs of a selection preview, and the previews project_engines() has
// made while a scope lives: a lookup hands back the kept preview itself,
// shared, never a copy of it.
struct PreviewInputs {
  PopulationResult population;
  RiskConfig risk_config;
  plan::SamplingPlan plan;
  friend bool operator==(const PreviewInputs&, const PreviewInputs&) = default;
};
using KeptPreviews = core::KeptWhileScoped<PreviewInputs, sampling::SharedPreview>;
[[nodiscard]] KeptPreviews& kept_previews();

// The inputs of a population build, and the populations project_engines()
// has built while a scope lives: inside one, a build of inputs equal to those
// of a population it has built (the definition, then the import member by
// member, its rows compared by identity first) is that population, not built
// again. A refused build is not kept.
struct PopulationBuildInputs {
  PopulationDefinition definition;
  ImportResult import;
  friend bool operator==(const PopulationBuildInputs&, const PopulationBuildInputs&) = default;
};
using KeptPopulationBuilds = core::KeptWhileScoped<PopulationBuildInputs, PopulationResult>;
[[nodiscard]] KeptPopulationBuilds& kept_population_builds();

// ---- The validation cache ----------------------------------------------------------------

inline constexpr std::size_t validation_cache_capacity = 256;

[[nodiscard]] bool validation_cache_contains(const CacheKey& key);
// Appends the key, dropping the oldest when 256 are held.
void remember_validation(const CacheKey& key);

// ---- An accepted import ------------------------------------------------------------------

// validate_accepted_import's verdict, its failures in its order, but an
// import record already proved sound is not checked row by row again: its
// acceptance fingerprint, computed afresh (a digest this command already made
// resumes past the rows), names it in the validation cache.
[[nodiscard]] Result<void, ProjectError> check_accepted_import(const AcceptedImport& accepted);
// Remembers that the import record with this acceptance fingerprint, computed
// from it, passed validate_import_record.
void remember_import_record(std::string_view acceptance_fingerprint);
[[nodiscard]] bool import_record_remembered(std::string_view acceptance_fingerprint);
// A new import's acceptance fingerprint (kept_accepted_import_fingerprint),
// made while validate_import_record checks the record on a second thread; a
// record that passes is remembered as sound, one that fails is refused when
// it is accepted, as ever. The fingerprint's stream carries `ended` past the
// rows when given (KeptDigestStream::carry). `copies`, when given, proves
// what it proves of the import's rows (validate_import_record).
[[nodiscard]] Result<std::string, ProjectError> fingerprint_and_check_import(
    const ImportResult& import, KeptDigestStream* ended = nullptr, const CheckedRowCopies* copies = nullptr);

// ---- Project validation ------------------------------------------------------------------

// 10 with legacy-alignment evidence in the accepted import or any snapshot's,
// else 9 with signed-source evidence, else 8.
[[nodiscard]] std::uint32_t required_schema_version(const AuditProject& project);
// The same for a project whose accepted import is `accepted` (or none) and
// whose snapshots are `snapshots`.
[[nodiscard]] std::uint32_t required_schema_version(const ImportResult* accepted,
                                                    const std::vector<FinalisedSelectionSnapshot>& snapshots);

// One issue per blank member: projectId, glSourceDescription, accountOrCycle,
// auditObjective, then a blank completeness description.
[[nodiscard]] std::vector<ValidationIssue> validate_project_details(std::string_view project_id,
                                                                    const AuditProjectDetails& details);

[[nodiscard]] std::vector<ValidationIssue> validate_project_document(
    const AuditProject& project, const ProjectEngines& engines = project_engines(),
    const ReconciliationAuthority& authority = reconciliation_authority());

inline constexpr std::string_view project_notice =
    "Ledvik records the GL-to-TB population completeness conclusion separately from testing results. Agreement does "
    "not establish that the underlying financial statement assertions are satisfied.";

struct ProjectResponse {
  AuditProject project;
  std::vector<ValidationIssue> validation_issues;
  std::string notice{project_notice};
};

[[nodiscard]] ProjectResponse project_response(AuditProject project);

// ---- Finalised snapshots -----------------------------------------------------------------

inline constexpr std::string_view sample_run_version = "audit-sample-run-v2";

// The first problem of the snapshot, or nothing when it is sound.
[[nodiscard]] std::optional<ValidationIssue> verify_finalised_snapshot(
    const FinalisedSelectionSnapshot& snapshot, const ProjectEngines& engines = project_engines(),
    const ReconciliationAuthority& authority = reconciliation_authority());
// The same for a snapshot whose fingerprint (snapshot_fingerprint, or its
// failure) has just been taken of it, unchanged since: not taken again.
[[nodiscard]] std::optional<ValidationIssue> verify_fingerprinted_snapshot(
    const FinalisedSelectionSnapshot& snapshot, const Result<std::string, ValidationIssue>& fingerprint,
    const ProjectEngines& engines = project_engines(),
    const ReconciliationAuthority& authority = reconciliation_authority());

// A finalised run re-verified against the population it was drawn from.
[[nodiscard]] Result<void, sampling::FinalisationError> verify_sample_run(
    const run::SampleRun& run, const PopulationResult& population, const ProjectEngines& engines = project_engines());

// The instant as finalisation writes it: RFC 3339 with "+00:00".
[[nodiscard]] std::string finalisation_time_text(records::UtcInstant at);

}  // namespace ledvik::sample_planning::project
