/*
 * Turns the planner's reply records into compact JSON text. A changed project first has its bulk
 * evidence lists moved into the cache, and then takes one of two routes: a JSON value that is
 * checked against the detached lists and written later, or text written straight from the project,
 * with the value route as its fallback. Detaching must come first on both routes, because what
 * follows works on the reduced project and the record of what was taken from it.
 */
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

// Works on the caller's response in place: its project loses its lists to the cache, and its
// issues and notice are moved out. A failed check comes after the detaching, so the cache stays
// filled even when no reply is returned.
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
  // The copy takes the loss of the lists, so the caller's response stays whole.
  return project_command_result(sample_planning::project::ProjectResponse(response), cache);
}

Result<std::string> write_project_command_result_json(const ProjectCommandResult& result) { return compact(result); }

namespace {

using ReplyText = Result<std::string, ProjectReplyFailure>;

// The detached project's text with its counts: straight from the project, or
// (where that cannot be done) by way of its value, which says what is wrong;
// `fell_back`, given, says which.
ReplyText project_member_text(const sample_planning::project::AuditProject& project,
                              std::span<const sample_planning::engagement::DetachedEvidence> detached,
                              ProjectTextFallBack* fell_back) {
  auto straight = sample_planning::engagement::project_text_with_counts(project, detached);
  // Set on both outcomes, so a reason left from an earlier call is cleared when the straight way
  // works. It is set before the fallback runs and so still holds the reason if that fails too.
  if (fell_back != nullptr) *fell_back = straight ? ProjectTextFallBack() : ProjectTextFallBack(straight.error());
  if (straight) return std::move(*straight);
  json::Value value = sample_planning::project::write_audit_project_json(project);
  // The steps stay apart so a caller can tell evidence that does not line up from a text that was
  // refused.
  if (auto lined_up = sample_planning::engagement::check_embedded_project_identities(value, detached); !lined_up) {
    return fail(ProjectReplyFailure{ProjectReplyFailure::Step::Evidence, std::move(lined_up).error()});
  }
  auto text = json::to_compact_text(value);
  if (!text) return fail(ProjectReplyFailure{ProjectReplyFailure::Step::Text, std::move(text).error()});
  return std::move(*text);
}

}  // namespace

ReplyText write_project_reply(sample_planning::project::ProjectResponse&& response,
                              sample_planning::engagement::ProjectEvidenceCache& cache, ProjectTextFallBack* fell_back) {
  sample_planning::project::AuditProject& project = response.project;
  const auto detached = sample_planning::engagement::detach_project_evidence(project, cache);
  LEDVIK_TRY(std::string project_text, project_member_text(project, detached, fell_back));
  // The members after the project, in the table's order.
  json::TextWriter rest(json::TextStyle::Compact);
  // The writer produces a complete object of its own, whose opening brace is cut off when the
  // texts are joined.
  rest.begin_object();
  rest.key("validationIssues");
  r::list(r::record<ValidationIssue>).write(rest, response.validation_issues);
  rest.key("notice");
  rest.text(response.notice);
  rest.end_object();
  auto rest_text = std::move(rest).finish();
  if (!rest_text) return fail(ProjectReplyFailure{ProjectReplyFailure::Step::Text, std::move(rest_text).error()});
  std::string out;
  // The 12 covers the 11 characters of `{"project":` and the comma; the brace dropped from the
  // rest makes this one more than is needed.
  out.reserve(project_text.size() + rest_text->size() + 12);
  // The project text is spliced in as it stands, not parsed again. With `{}` for the project and
  // `{"validationIssues":[],"notice":""}` for the rest, the result is
  // `{"project":{},"validationIssues":[],"notice":""}`.
  out.append("{\"project\":").append(project_text).append(",").append(std::string_view(*rest_text).substr(1));
  return out;
}

ReplyText write_bare_project_reply(const sample_planning::project::AuditProject& project,
                                   sample_planning::engagement::ProjectEvidenceCache& cache,
                                   ProjectTextFallBack* fell_back) {
  // Detaching changes the project it is given, and this one is const, so a full copy is made for
  // each call.
  sample_planning::project::AuditProject copy = project;
  const auto detached = sample_planning::engagement::detach_project_evidence(copy, cache);
  return project_member_text(copy, detached, fell_back);
}

Result<std::string> write_ledger_import_view_json(const LedgerImportView& view) { return compact(view); }

Result<std::string> write_skipped_sides_json(const std::vector<SkippedSide>& sides) {
  return r::to_compact_text_with(skipped_sides_codec, sides);
}

Result<std::string> write_layout_suggestion_json(const LayoutSuggestion& suggestion) { return compact(suggestion); }

Result<std::string> write_layout_questions_json(const std::vector<LayoutQuestion>& questions) {
  return r::to_compact_text_with(r::list(r::record<LayoutQuestion>), questions);
}

void write_snapshot_evidence_members(json::TextWriter& out, const SnapshotEvidenceMembers& members) {
  // Writes no braces: the caller must have an object open and must close it.
  r::write_members(out, members);
}

}  // namespace ledvik::sample_planner
