#pragma once
// The planner's coded errors: a stable code in capitals and one complete
// sentence for the user, in three records.
//
//   ValidationIssue  {code, message, field?}  one finding of a validator
//   CommandError     {code, message, issues}  what a command hands the page
//   ErrorRecord      {code, message}          a storage, evidence or path failure
//
//   return coded_error("AUDIT_IMPORT_NOT_ACCEPTED", "Accept an import before ...");
//   return audit_error("AUDIT_WORKBOOK_SCAN_FAILED", reader_message);   // owns the text
//   return command_error_from_issues(validate_project_document(project));
//
// coded_error and audit_error replace a message that mentions parsefloat
// (ASCII capitals lowered, nothing else) by heading_advice: that is how a
// workbook whose Debit/Credit headings are numbers shows itself, and the
// reader's own text means nothing to the user. Every other constructor keeps
// its texts as they are. Every record owns its texts.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/errors/command_error.hpp"

namespace ledvik::sample_planning {

using errors::CommandError;
using ValidationIssue = errors::CommandIssue;

struct ErrorRecord {
  std::string code;
  std::string message;
  friend bool operator==(const ErrorRecord&, const ErrorRecord&) = default;
};

// What became of one trial-balance reading when an engagement was saved:
// status "published", "alreadyPublished", "staged" or "savedUnpublished".
struct PublicationOutcome {
  std::string reading_id;
  std::string status;
  std::string message;
  friend bool operator==(const PublicationOutcome&, const PublicationOutcome&) = default;
};

// 100 bytes of UTF-8; the apostrophe is U+2019.
inline constexpr std::string_view heading_advice =
    "This sheet\u2019s Debit/Credit headings are not text. Save as text headings or use the Ledvik "
    "template.";

inline constexpr std::string_view project_error_code = "AUDIT_PROJECT_ERROR";
inline constexpr std::string_view project_error_message = "The Sample Planner operation could not be completed.";

[[nodiscard]] ErrorRecord error_record(std::string_view code, std::string_view message);
[[nodiscard]] ErrorRecord error_record(std::string code, std::string_view message);

// An issue naming `field`, or no member.
[[nodiscard]] ValidationIssue field_error(std::string_view code, std::string_view message,
                                          std::optional<std::string_view> field = std::nullopt);

// `message`, or heading_advice when its ASCII-lowered copy contains "parsefloat".
[[nodiscard]] std::string heading_advice_rewrite(std::string message);

// A record with the code, the rewritten message and no issues.
[[nodiscard]] CommandError coded_error(std::string_view code, std::string_view message);
[[nodiscard]] CommandError audit_error(std::string_view code, std::string message);

// Headed by the first issue's code and message, all issues attached; an empty
// list, or a first issue without a code or a message, is headed by
// AUDIT_PROJECT_ERROR and project_error_message instead.
[[nodiscard]] CommandError command_error_from_issues(std::vector<ValidationIssue> issues);

// The issue's code and message, the issue as the only one.
[[nodiscard]] CommandError issue_error(ValidationIssue issue);

// "A: first; B: second": each issue as its code, ": " and its message, joined
// by "; " in list order; nothing for an empty list.
[[nodiscard]] std::optional<std::string> joined_issue_message(std::span<const ValidationIssue> issues);

[[nodiscard]] PublicationOutcome publication_outcome(std::string_view reading_id, std::string_view status,
                                                     std::string_view message);

}  // namespace ledvik::sample_planning
