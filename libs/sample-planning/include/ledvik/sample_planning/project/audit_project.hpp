#pragma once
// An audit project: the sampling work of one engagement account, stored as
// the `project` member of its account in `audit-engagement.json`.
//
// Twenty-three members in one order, the order of the text forms. Absent
// `sectionScope`, `methodDraft` and `trialBalanceReconciliation` are left out;
// the other optional members are written as null. Timestamps are UTC with "Z"
// and 0, 3, 6 or 9 fraction digits, read from any RFC 3339 offset. Read from
// an object (unknown keys dropped, a repeated key refused in text) or an array
// of the 23 values; the readers test form only, the project validation
// content.
//
//   LEDVIK_TRY(AuditProject p, read_audit_project_from_text(text));
//   LEDVIK_TRY(std::string compact, serialize_audit_project(p));
//   json::Value value = write_audit_project_json(p);          // keys in byte order

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/records/shared_optional.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/project/details.hpp"
#include "ledvik/sample_planning/project/history_event.hpp"
#include "ledvik/sample_planning/project/method_draft.hpp"
#include "ledvik/sample_planning/project/project_members.hpp"
#include "ledvik/sample_planning/project/snapshot.hpp"

namespace ledvik::sample_planning::project {

inline constexpr std::uint32_t new_project_schema_version = 8;
inline constexpr std::string_view history_fingerprint_version = "audit-project-history-v1";
inline constexpr std::string_view project_fingerprint_version = "audit-project-state-v1";

enum class ProjectStatus : std::uint8_t { Draft, InProgress, Finalised, Reopened };

inline constexpr auto project_status_codec =
    records::enumeration<ProjectStatus>("enum ProjectStatus", "draft", "in_progress", "finalised", "reopened");

struct AuditProject {
  std::uint32_t schema_version = new_project_schema_version;
  std::string project_id;
  std::uint32_t revision = 1;
  ProjectStatus status = ProjectStatus::Draft;
  AuditProjectDetails details;
  ResolvedEngagementFacts engagement;
  std::optional<AcceptedImport> accepted_import;
  std::optional<SectionAccountScope> section_scope;
  std::optional<PopulationDefinition> population_definition;
  std::optional<PopulationResult> population;
  std::optional<RiskConfig> risk_config;
  std::optional<plan::SamplingPlan> sampling_plan;
  std::optional<MethodDraft> method_draft;
  // Shared with the engine that made it (and any copy of the project).
  records::SharedOptional<run::SelectionPreview> current_preview;
  std::optional<StoredTrialBalanceRecon> trial_balance_reconciliation;
  std::vector<FinalisedSelectionSnapshot> finalised_snapshots;
  std::vector<ProjectHistoryEvent> history;
  std::string history_fingerprint_version = std::string(project::history_fingerprint_version);
  std::string history_fingerprint;
  records::UtcInstant created_at;
  records::UtcInstant last_modified_at;
  std::string project_fingerprint_version = std::string(project::project_fingerprint_version);
  std::string project_fingerprint;
  friend bool operator==(const AuditProject&, const AuditProject&) = default;
};

// The members in table order, once for the record's table and the state
// fingerprint's input.
constexpr auto audit_project_members() {
  namespace r = records;
  using P = AuditProject;
  return std::make_tuple(
      r::required("schemaVersion", &P::schema_version, r::u32), r::required("projectId", &P::project_id, r::text),
      r::required("revision", &P::revision, r::u32), r::required("status", &P::status, project_status_codec),
      r::required("details", &P::details, r::record<AuditProjectDetails>),
      r::required("engagement", &P::engagement, r::record<ResolvedEngagementFacts>),
      r::optional("acceptedImport", &P::accepted_import, r::record<AcceptedImport>, r::Absent::WriteNull),
      r::optional("sectionScope", &P::section_scope, r::record<SectionAccountScope>, r::Absent::Omit),
      r::optional("populationDefinition", &P::population_definition, r::record<PopulationDefinition>,
                  r::Absent::WriteNull),
      r::optional("population", &P::population, r::record<PopulationResult>, r::Absent::WriteNull),
      r::optional("riskConfig", &P::risk_config, r::record<RiskConfig>, r::Absent::WriteNull),
      r::optional("samplingPlan", &P::sampling_plan, r::record<plan::SamplingPlan>, r::Absent::WriteNull),
      r::optional("methodDraft", &P::method_draft, r::record<MethodDraft>, r::Absent::Omit),
      r::optional("currentPreview", &P::current_preview, r::record<run::SelectionPreview>, r::Absent::WriteNull),
      r::optional("trialBalanceReconciliation", &P::trial_balance_reconciliation, r::record<StoredTrialBalanceRecon>,
                  r::Absent::Omit),
      r::required("finalisedSnapshots", &P::finalised_snapshots, snapshots_codec),
      r::required("history", &P::history, history_codec),
      r::required("historyFingerprintVersion", &P::history_fingerprint_version, r::text),
      r::required("historyFingerprint", &P::history_fingerprint, r::text),
      r::required("createdAt", &P::created_at, r::instant),
      r::required("lastModifiedAt", &P::last_modified_at, r::instant),
      r::required("projectFingerprintVersion", &P::project_fingerprint_version, r::text),
      r::required("projectFingerprint", &P::project_fingerprint, r::text));
}

constexpr auto record_schema(records::For<AuditProject>) {
  return std::apply(
      [](auto... members) {
        return records::positional_schema<AuditProject>("struct AuditProject", records::Unknown::Ignore, members...);
      },
      audit_project_members());
}

// The project-creation command's argument record.
struct CreateAuditProjectInput {
  std::string project_id;
  AuditProjectDetails details;
  ResolvedEngagementFacts engagement;
  std::string actor;
  friend bool operator==(const CreateAuditProjectInput&, const CreateAuditProjectInput&) = default;
};

constexpr auto record_schema(records::For<CreateAuditProjectInput>) {
  namespace r = records;
  using C = CreateAuditProjectInput;
  return r::positional_schema<C>("struct CreateAuditProjectInput", r::Unknown::Ignore,
                                 r::required("projectId", &C::project_id, r::text),
                                 r::required("details", &C::details, r::record<AuditProjectDetails>),
                                 r::required("engagement", &C::engagement, r::record<ResolvedEngagementFacts>),
                                 r::required("actor", &C::actor, r::text));
}

// ---- Writing -------------------------------------------------------------------------------

// Compact text (no white space anywhere).
[[nodiscard]] Result<std::string> serialize_audit_project(const AuditProject& project);
// The compact text into a buffer, a length counter or a digest stream.
template <class Sink>
[[nodiscard]] Result<void> serialize_audit_project(Sink& sink, const AuditProject& project) {
  return records::write_compact(sink, project);
}
// The compact text's length, "Serialized length overflow" past 2^64 - 1.
[[nodiscard]] Result<std::uint64_t> measure_audit_project_json(const AuditProject& project);
// The value form (objects in key order).
[[nodiscard]] json::Value write_audit_project_json(const AuditProject& project);
// Indented text (two spaces a level).
[[nodiscard]] Result<std::string> write_audit_project_pretty(const AuditProject& project);

// ---- Reading -------------------------------------------------------------------------------

[[nodiscard]] Result<AuditProject> read_audit_project_from_text(std::string_view text);
[[nodiscard]] Result<AuditProject> read_audit_project_from_value(const json::Value& value);
[[nodiscard]] Result<AuditProject> read_audit_project_from_ipc(const json::Value& value);
[[nodiscard]] Result<ProjectStatus> project_status_from_str(std::string_view text);
[[nodiscard]] std::string_view project_status_name(ProjectStatus status);

[[nodiscard]] Result<CreateAuditProjectInput> read_create_audit_project_input_from_value(const json::Value& value);

}  // namespace ledvik::sample_planning::project

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::project::AuditProject);
