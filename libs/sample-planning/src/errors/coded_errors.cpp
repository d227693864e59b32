/*
 * Builds the error values of the sample planner, each owning a copy of its texts. Errors made from
 * a bare message go through heading_advice_rewrite, which may swap the message for a fixed advice;
 * errors made from validation issues skip it and keep the first issue's words. The command errors
 * from issues also carry the whole list, so a caller can show more than the heading.
 */
#include "ledvik/sample_planning/errors/coded_errors.hpp"

#include <algorithm>
#include <utility>

namespace ledvik::sample_planning {

ErrorRecord error_record(std::string_view code, std::string_view message) {
  return {std::string(code), std::string(message)};
}
ErrorRecord error_record(std::string code, std::string_view message) {
  return {std::move(code), std::string(message)};
}

ValidationIssue field_error(std::string_view code, std::string_view message,
                            std::optional<std::string_view> field) {
  ValidationIssue e{std::string(code), std::string(message), std::nullopt};
  if (field) e.field = std::string(*field);
  return e;
}

std::string heading_advice_rewrite(std::string message) {
  std::string lowered = message;
  // Lowered by hand for ASCII only, so the search depends on no locale; the copy serves the search
  // and the caller gets its own text back.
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

CommandError command_error_from_issues(std::vector<ValidationIssue> issues) {
  if (issues.empty() || issues.front().code.empty() || issues.front().message.empty()) {
    return CommandError(std::string(project_error_code), std::string(project_error_message), std::move(issues));
  }
  // Copied before the list is moved, since the order in which arguments are evaluated is not
  // fixed.
  std::string code = issues.front().code;
  std::string message = issues.front().message;
  return CommandError(std::move(code), std::move(message), std::move(issues));
}

CommandError issue_error(ValidationIssue issue) {
  std::string code = issue.code;
  std::string message = issue.message;
  std::vector<ValidationIssue> issues;
  issues.push_back(std::move(issue));
  return CommandError(std::move(code), std::move(message), std::move(issues));
}

std::optional<std::string> joined_issue_message(std::span<const ValidationIssue> issues) {
  if (issues.empty()) return std::nullopt;
  std::string out;
  for (const ValidationIssue& issue : issues) {
    // After one issue the text holds at least ": ", so an issue with empty texts still gets its
    // separator.
    if (!out.empty()) out += "; ";
    out += issue.code;
    out += ": ";
    out += issue.message;
  }
  return out;
}

PublicationOutcome publication_outcome(std::string_view reading_id, std::string_view status,
                                       std::string_view message) {
  return {std::string(reading_id), std::string(status), std::string(message)};
}

}  // namespace ledvik::sample_planning
