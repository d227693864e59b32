#include "commands/project_commands.hpp"

#include "commands/project_bodies.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::sample_planner {

CommandAnswer project_result_answer(sample_planning::project::ProjectResponse response) {
  auto reply = project_command_result(std::move(response));
  if (!reply) return fail(audit_error("AUDIT_PROJECT_EVIDENCE_INVALID", reply.error()));
  auto text = write_project_command_result_json(*reply);
  if (!text) return fail(audit_error(sample_planning::project_error_code, text.error()));
  return std::move(*text);
}

CommandAnswer bare_project_answer(const sample_planning::project::AuditProject& project) {
  auto reply = project_command_result(sample_planning::project::ProjectResponse{project, {}, {}});
  if (!reply) return fail(audit_error("AUDIT_PROJECT_EVIDENCE_INVALID", reply.error()));
  auto text = json::to_compact_text(reply->project);
  if (!text) return fail(audit_error(sample_planning::project_error_code, text.error()));
  return std::move(*text);
}

std::optional<CommandAnswer> run_project_command(const PlannerCommand& command, DecodedArguments& args) {
  if (auto answer = run_selection_command(command, args)) return answer;
  if (auto answer = run_project_evidence_command(command, args)) return answer;
  if (auto answer = run_trial_balance_command(command, args)) return answer;
  return run_workbook_source_command(command, args);
}

}  // namespace ledvik::sample_planner
