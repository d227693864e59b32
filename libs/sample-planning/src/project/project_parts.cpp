/*
 * Gives named read and write functions for project details, history events and method drafts, each
 * a thin layer over the shared record code. Every type can be read from text or from a parsed
 * value, and the ipc readers simply pass on to the value readers, so both accept the same input.
 * The field rules live in the record and codec definitions, so a change to the format belongs
 * there.
 */
#include "ledvik/sample_planning/project/snapshot.hpp"
#include "ledvik/sample_planning/project/details.hpp"
#include "ledvik/sample_planning/project/history_event.hpp"
#include "ledvik/sample_planning/project/method_draft.hpp"

namespace ledvik::sample_planning::project {

namespace r = records;

// ---- Details ----------------------------------------------------------------------------

AuditProjectDetails details_without_purpose(const AuditProjectDetails& details) {
  // Works on a copy, so the caller's details keep their purpose. An empty purpose is left out when
  // written, not written as null.
  AuditProjectDetails reduced = details;
  reduced.purpose.reset();
  return reduced;
}

Result<std::string> write_audit_project_details_json(const AuditProjectDetails& details) {
  return r::to_pretty_text(details);
}
Result<AuditProjectDetails> read_audit_project_details_from_text(std::string_view text) {
  return r::read_record_from_text<AuditProjectDetails>(text);
}
Result<AuditProjectDetails> read_audit_project_details_from_value(const json::Value& value) {
  return r::read_record_from_value<AuditProjectDetails>(value);
}
// A command's argument tree is read as any parsed tree is: by key, without positions.
Result<AuditProjectDetails> read_audit_project_details_from_ipc(const json::Value& value) {
  return read_audit_project_details_from_value(value);
}

// ---- History events ---------------------------------------------------------------------

std::string_view history_event_kind_name(HistoryEventKind kind) {
  // The enumerator's number is the index into the names, so the two must stay in the same order.
  // There is no range check: a value cast from an unlisted number would read outside the table.
  return history_event_kind_codec.names[static_cast<std::size_t>(kind)];
}
Result<HistoryEventKind> history_event_kind_from_str(std::string_view name) {
  // The name is wrapped as a JSON value so that it goes through the same codec as stored events,
  // giving the same exact matching and the same refusal text.
  return r::read_from_value(history_event_kind_codec, json::Value(name));
}

// Takes the whole list, unlike the readers below, which take one event. An empty list is written
// as "[]".
Result<std::string> write_project_history_event_json(const std::vector<ProjectHistoryEvent>& history) {
  return r::codec_to_text(history_codec, history, json::TextStyle::Pretty);
}
Result<ProjectHistoryEvent> read_project_history_event_from_text(std::string_view text) {
  return r::read_record_from_text<ProjectHistoryEvent>(text);
}
Result<ProjectHistoryEvent> read_project_history_event_from_value(const json::Value& value) {
  return r::read_record_from_value<ProjectHistoryEvent>(value);
}
Result<ProjectHistoryEvent> read_project_history_event_from_ipc(const json::Value& value) {
  return read_project_history_event_from_value(value);
}

// ---- Method drafts ----------------------------------------------------------------------

Result<MethodDraft> read_method_draft_from_text(std::string_view text) {
  return r::read_record_from_text<MethodDraft>(text);
}
Result<MethodDraft> read_method_draft_from_value(const json::Value& value) {
  return r::read_record_from_value<MethodDraft>(value);
}
Result<MethodDraft> read_method_draft_from_ipc(const json::Value& value) {
  return read_method_draft_from_value(value);
}

}  // namespace ledvik::sample_planning::project

// Stands outside the namespace, which is closed above, so the type is named in full.
LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::project::AuditProjectDetails);

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::project::MethodDraft);

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::project::FinalisedSelectionSnapshot);

LEDVIK_RECORD_COMPILE_HERE(ledvik::sample_planning::project::ProjectHistoryEvent);
