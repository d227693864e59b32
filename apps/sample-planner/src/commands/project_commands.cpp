/*
 * Offers a project command to the four families in turn until one answers, and turns a reply's
 * text, or the step at which writing it failed, into the command's answer.
 */
#include "commands/project_commands.hpp"

#include "commands/held_projects.hpp"
#include "commands/project_bodies.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::sample_planner {

namespace {

CommandAnswer reply_answer(Result<std::string, ProjectReplyFailure> text) {
  if (text) return std::move(*text);
  // Two steps can fail: the evidence has its own code, and a failure elsewhere takes the general
  // project code.
  const bool evidence = text.error().step == ProjectReplyFailure::Step::Evidence;
  return fail(audit_error(evidence ? "AUDIT_PROJECT_EVIDENCE_INVALID" : sample_planning::project_error_code,
                          std::move(text).error().message));
}

}  // namespace

CommandAnswer project_result_answer(sample_planning::project::ProjectResponse response) {
  // Held before the response is moved into the writer, since its project can't be relied on after
  // that.
  hold_project(response.project);
  return reply_answer(write_project_reply(std::move(response)));
}

CommandAnswer bare_project_answer(const sample_planning::project::AuditProject& project) {
  return reply_answer(write_bare_project_reply(project));
}

std::optional<CommandAnswer> run_project_command(const PlannerCommand& command, DecodedArguments& args) {
  if (auto answer = run_selection_command(command, args)) return answer;
  if (auto answer = run_project_evidence_command(command, args)) return answer;
  if (auto answer = run_trial_balance_command(command, args)) return answer;
  return run_workbook_source_command(command, args);
}

}  // namespace ledvik::sample_planner
