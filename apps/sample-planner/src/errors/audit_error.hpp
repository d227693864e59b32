#pragma once
// The planner's coded command errors: how its command bodies build the one
// command error record, and what a command answers when its worker stops.
//
//   return audit_error("AUDIT_WORKBOOK_SCAN_FAILED", reader_message);   // owns the text
//   return coded_error("AUDIT_IMPORT_NOT_ACCEPTED", "Accept an import before ...");
//   return validation_error(validate_project_document(project));
//
// Both audit_error and coded_error replace a message that mentions parsefloat
// (ASCII case ignored) by heading_advice: that is how a workbook whose
// Debit/Credit headings are numbers shows itself, and the reader's own text
// means nothing to the user. validation_error and issue_error keep every text
// as it is. Records are written in the three-member form, issues included.

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/program_kit/command_error.hpp"
#include "ledvik/program_kit/not_available.hpp"

namespace ledvik::sample_planner {

using program_kit::CommandError;
using program_kit::CommandIssue;

// 100 bytes of UTF-8; the apostrophe is U+2019.
inline constexpr std::string_view heading_advice =
    "This sheet\u2019s Debit/Credit headings are not text. Save as text headings or use the Ledvik "
    "template.";

inline constexpr std::string_view project_error_code = "AUDIT_PROJECT_ERROR";
inline constexpr std::string_view project_error_message = "The Sample Planner operation could not be completed.";

// `message`, or heading_advice when its ASCII-lowered form contains "parsefloat".
[[nodiscard]] std::string heading_advice_rewrite(std::string message);

// A record with the code, the rewritten message and no issues.
[[nodiscard]] CommandError audit_error(std::string_view code, std::string message);
[[nodiscard]] CommandError coded_error(std::string_view code, std::string_view message);

// Headed by the first issue's code and message, all issues attached; an empty
// list, or a first issue without a code or a message, is headed by
// AUDIT_PROJECT_ERROR and project_error_message instead. (The storage calls
// this issues_to_error.)
[[nodiscard]] CommandError validation_error(std::vector<CommandIssue> issues);

// The issue's code and message, the issue as the only one. (issue_to_error.)
[[nodiscard]] CommandError issue_error(CommandIssue issue);

// An issue naming `field`, or no member.
using program_kit::field_issue;

// {"code","message","issues":[{"code","message","field"}]}, compact.
[[nodiscard]] std::string command_error_json(const CommandError& error);

// The answer of a command whose body or argument records this build does not
// have yet.
using program_kit::not_available_error;

}  // namespace ledvik::sample_planner
