#include "command_records/result_records.hpp"

namespace ledvik::sample_planner {

namespace {

namespace r = records;

template <class T>
Result<std::string> compact(const T& record) {
  json::TextWriter out(json::TextStyle::Compact);
  r::write_record(out, record);
  return std::move(out).finish();
}

}  // namespace

Result<ProjectCommandResult> project_command_result(sample_planning::project::ProjectResponse&& response,
                                                    sample_planning::engagement::ProjectEvidenceCache& cache) {
  sample_planning::project::AuditProject& project = response.project;
  const auto detached = sample_planning::engagement::detach_project_evidence(project, cache);
  json::Value value = sample_planning::project::write_audit_project_json(project);
  LEDVIK_TRY_VOID(sample_planning::engagement::check_embedded_project_identities(value, detached));
  return ProjectCommandResult{std::move(value), std::move(response.validation_issues), std::move(response.notice)};
}

Result<ProjectCommandResult> project_command_result(const sample_planning::project::ProjectResponse& response,
                                                    sample_planning::engagement::ProjectEvidenceCache& cache) {
  return project_command_result(sample_planning::project::ProjectResponse(response), cache);
}

Result<std::string> write_project_command_result_json(const ProjectCommandResult& result) { return compact(result); }

Result<std::string> write_ledger_import_view_json(const LedgerImportView& view) { return compact(view); }

Result<std::string> write_skipped_sides_json(const std::vector<SkippedSide>& sides) {
  return r::to_compact_text_with(skipped_sides_codec, sides);
}

Result<std::string> write_layout_suggestion_json(const LayoutSuggestion& suggestion) { return compact(suggestion); }

Result<std::string> write_layout_questions_json(const std::vector<LayoutQuestion>& questions) {
  return r::to_compact_text_with(r::list(r::record<LayoutQuestion>), questions);
}

void write_snapshot_evidence_members(json::TextWriter& out, const SnapshotEvidenceMembers& members) {
  r::write_members(out, members);
}

}  // namespace ledvik::sample_planner
