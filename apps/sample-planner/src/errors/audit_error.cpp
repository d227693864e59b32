#include "errors/audit_error.hpp"

#include <algorithm>

namespace ledvik::sample_planner {

std::string heading_advice_rewrite(std::string message) {
  std::string lowered = message;
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  if (lowered.find("parsefloat") != std::string::npos) return std::string(heading_advice);
  return message;
}

CommandError audit_error(std::string_view code, std::string message) {
  return CommandError(std::string(code), heading_advice_rewrite(std::move(message)));
}

CommandError coded_error(std::string_view code, std::string_view message) {
  return audit_error(code, std::string(message));
}

CommandError validation_error(std::vector<CommandIssue> issues) {
  if (issues.empty() || issues.front().code.empty() || issues.front().message.empty()) {
    return CommandError(std::string(project_error_code), std::string(project_error_message), std::move(issues));
  }
  std::string code = issues.front().code;
  std::string message = issues.front().message;
  return CommandError(std::move(code), std::move(message), std::move(issues));
}

CommandError issue_error(CommandIssue issue) {
  std::string code = issue.code;
  std::string message = issue.message;
  std::vector<CommandIssue> issues;
  issues.push_back(std::move(issue));
  return CommandError(std::move(code), std::move(message), std::move(issues));
}

std::string command_error_json(const CommandError& error) { return program_kit::with_issues_json(error); }

}  // namespace ledvik::sample_planner
