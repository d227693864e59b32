#pragma once
// The planner's coded command errors as its command bodies use them: the
// constructors live with the planner's library (errors/coded_errors.hpp), the
// page's written form here.
//
//   return audit_error("AUDIT_WORKBOOK_SCAN_FAILED", reader_message);   // owns the text
//   return coded_error("AUDIT_IMPORT_NOT_ACCEPTED", "Accept an import before ...");
//   return command_error_from_issues(validate_project_document(project));
//
// Records are written in the three-member form, issues included.

#include <string>

#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/program_kit/not_available.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"

namespace ledvik::sample_planner {

using program_kit::CommandError;
using program_kit::CommandIssue;

using sample_planning::audit_error;
using sample_planning::coded_error;
using sample_planning::command_error_from_issues;
using sample_planning::heading_advice;
using sample_planning::heading_advice_rewrite;
using sample_planning::issue_error;
using sample_planning::project_error_code;
using sample_planning::project_error_message;

// An issue naming `field`, or no member.
using program_kit::field_issue;

// {"code","message","issues":[{"code","message","field"}]}, compact.
[[nodiscard]] std::string command_error_json(const CommandError& error);

// The answer of a command whose body or argument records this build does not
// have yet.
using program_kit::not_available_error;

}  // namespace ledvik::sample_planner
