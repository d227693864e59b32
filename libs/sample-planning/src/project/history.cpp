/*
 * Appends one numbered event to a project's history, then brings the modification time and both
 * stored fingerprints up to date.
 */
#include "ledvik/sample_planning/project/history.hpp"

#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"

namespace ledvik::sample_planning::project {

Result<void, ValidationIssue> append_history_event(AuditProject& project, HistoryEventKind kind, std::string_view actor,
                                                   records::UtcInstant at, std::string_view note,
                                                   std::optional<std::uint32_t> row_number,
                                                   std::optional<std::string> run_id) {
  // Actor and note are checked before the project is touched, so a blank one changes nothing.
  LEDVIK_TRY(std::string trimmed_actor, require_nonblank_value("history actor", actor));
  LEDVIK_TRY(std::string trimmed_note, require_nonblank_value("history note", note));
  if (project.history.size() >= max_history_events) {
    return fail(field_error("AUDIT_PROJECT_HISTORY_OVERFLOW", "Project history cannot accept another event.", "history"));
  }
  ProjectHistoryEvent event;
  // Numbering starts at 1: after four events the next is 5.
  event.sequence = static_cast<std::uint32_t>(project.history.size() + 1);
  event.kind = kind;
  event.at = at;
  event.actor = std::move(trimmed_actor);
  event.project_revision = project.revision;
  event.note = std::move(trimmed_note);
  event.row_number = row_number;
  event.run_id = std::move(run_id);
  project.history.push_back(std::move(event));
  // The time only moves forward; an event dated earlier leaves it alone.
  if (at > project.last_modified_at) project.last_modified_at = at;
  // The history fingerprint goes first, since the state writer does not skip it.
  LEDVIK_TRY_VOID(refresh_history_fingerprint(project));
  return refresh_project_fingerprint(project);
}

}  // namespace ledvik::sample_planning::project
