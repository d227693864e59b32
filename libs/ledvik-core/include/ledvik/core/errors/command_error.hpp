#pragma once
// CommandError: how a command of any program fails, and the issue record its
// checks collect.
//
// A failed command hands the page one record instead of its reply: a code in
// capitals with underscores that the page can switch on, one complete sentence
// for the user saying what was not changed, and a list of issues, each of
// which may name the member of a document it concerns.
//
//   CommandError e{"SESSION_WRITE_FAILED", "The cleaning session could not be saved."};
//   CommandIssue i{"AUDIT_PROJECT_HISTORY_INVALID", "History event 3 is ...", "history"};
//
// The records live here, below every library and the program kit, so that a
// domain library's checks and a program's commands build the same record. How
// they are written for the page is the program kit's business
// (ledvik/program_kit/command_error.hpp).

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::errors {

// One problem found while checking a document.
struct CommandIssue {
  std::string code;
  std::string message;
  std::optional<std::string> field;  // member or dotted member path; absent for none
  friend bool operator==(const CommandIssue&, const CommandIssue&) = default;
};

// A library's own failure record: a code and a message, nothing more.
template <class E>
concept CodedFailure = requires(const E& e) {
  { e.code } -> std::convertible_to<std::string_view>;
  { e.message } -> std::convertible_to<std::string_view>;
};

struct CommandError {
  std::string code;
  std::string message;
  std::vector<CommandIssue> issues;

  CommandError() = default;
  CommandError(std::string c, std::string m, std::vector<CommandIssue> i = {})
      : code(std::move(c)), message(std::move(m)), issues(std::move(i)) {}
  // A domain library's refusal passes through unchanged, with no issues.
  template <CodedFailure E>
    requires(!std::is_same_v<std::remove_cvref_t<E>, CommandError>)
  explicit CommandError(const E& failure) : code(failure.code), message(failure.message) {}

  friend bool operator==(const CommandError&, const CommandError&) = default;
};

constexpr auto record_schema(records::For<CommandIssue>) {
  namespace r = ledvik::records;
  return r::schema<CommandIssue>(
      "struct CommandIssue", r::Unknown::Refuse, r::required("code", &CommandIssue::code, r::text),
      r::required("message", &CommandIssue::message, r::text),
      r::optional("field", &CommandIssue::field, r::text, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<CommandError>) {
  namespace r = ledvik::records;
  return r::schema<CommandError>("struct CommandError", r::Unknown::Refuse,
                                 r::required("code", &CommandError::code, r::text),
                                 r::required("message", &CommandError::message, r::text),
                                 r::required("issues", &CommandError::issues,
                                             r::list(r::record<CommandIssue>)));
}

}  // namespace ledvik::errors
