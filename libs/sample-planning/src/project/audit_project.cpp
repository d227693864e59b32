/*
 * Writes and reads audit projects, their status words and their lists of finalised snapshots as
 * JSON. It does no parsing of its own: the functions hand over to the shared record templates and
 * codecs, so a project is judged by the same record description whether it comes as text, value or
 * IPC argument. Reading gives either the record or an error text.
 */
#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planning::project {

namespace r = records;

// ---- Snapshots ------------------------------------------------------------------------------

void write_finalised_selection_snapshot_json(json::TextWriter& out,
                                             const std::vector<FinalisedSelectionSnapshot>& snapshots) {
  // The writer must stand inside an open object, since a key is written first. The snapshot
  // readers below take the bare list, without this key.
  out.key("finalisedSnapshots");
  snapshots_codec.write(out, snapshots);
}
Result<std::vector<FinalisedSelectionSnapshot>> read_finalised_selection_snapshot_from_text(std::string_view text) {
  return r::read_from_text(snapshots_codec, text);
}
Result<std::vector<FinalisedSelectionSnapshot>> read_finalised_selection_snapshot_from_value(const json::Value& value) {
  return r::read_from_value(snapshots_codec, value);
}
// A command's argument tree is read as any parsed tree is: by key, without positions.
Result<std::vector<FinalisedSelectionSnapshot>> read_finalised_selection_snapshot_from_ipc(const json::Value& value) {
  return read_finalised_selection_snapshot_from_value(value);
}

// ---- Projects -------------------------------------------------------------------------------

Result<std::string> serialize_audit_project(const AuditProject& project) { return r::compact_text_buffer(project); }
// Equals the size in bytes of the text serialize_audit_project gives, with no need to build that
// text first.
Result<std::uint64_t> measure_audit_project_json(const AuditProject& project) { return r::compact_length(project); }
json::Value write_audit_project_json(const AuditProject& project) { return r::record_to_value(project); }
Result<std::string> write_audit_project_pretty(const AuditProject& project) { return r::to_pretty_text(project); }

Result<AuditProject> read_audit_project_from_text(std::string_view text) {
  return r::read_record_from_text<AuditProject>(text);
}
Result<AuditProject> read_audit_project_from_value(const json::Value& value) {
  return r::read_record_from_value<AuditProject>(value);
}
Result<AuditProject> read_audit_project_from_ipc(const json::Value& value) {
  return read_audit_project_from_value(value);
}
Result<ProjectStatus> project_status_from_str(std::string_view text) {
  // The word goes through the codec as a JSON string, so an unknown or differently cased one, such
  // as "Finalised", fails with the codec's own message.
  return r::read_from_value(project_status_codec, json::Value(text));
}
std::string_view project_status_name(ProjectStatus status) { return project_status_codec.word(status); }

Result<CreateAuditProjectInput> read_create_audit_project_input_from_value(const json::Value& value) {
  return r::read_record_from_value<CreateAuditProjectInput>(value);
}

}  // namespace ledvik::sample_planning::project

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::project::AuditProject);
