#pragma once
// CommandError: how a command of any program fails.
//
// A failed command hands the page one record instead of its reply: a code in
// capitals with underscores that the page can switch on, one complete sentence
// for the user saying what was not changed, and a list of issues, each of
// which may name the member of a document it concerns.
//
//   CommandError e{"SESSION_WRITE_FAILED", "The cleaning session could not be saved."};
//   code_message_json(e);  // {"code":"SESSION_WRITE_FAILED","message":"..."}
//   with_issues_json(e);   // {"code":...,"message":...,"issues":[]}
//
// Two written forms exist. A program whose page and stored documents know only
// `{code, message}` (the ledger tidy, the storage and evidence checks) writes
// the two-member form; its issues, if any, are not written. A program whose
// page lists issues writes the three-member form, every issue as
// `{code, message, field}` with a null field when it names no member; issues
// keep their order and an empty list is written as `[]`.
//
// The record owns its texts. Writing never fails: a text that is not
// well-formed UTF-8 has each ill-formed sequence replaced by U+FFFD first.

#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::program_kit {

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

// {"code":...,"message":...}, compact.
[[nodiscard]] std::string code_message_json(const CommandError& error);

// {"code":...,"message":...,"issues":[{"code":...,"message":...,"field":...|null}...]}, compact.
[[nodiscard]] std::string with_issues_json(const CommandError& error);

// The three-member form as a value (objects keep their members in name order).
[[nodiscard]] json::Value with_issues_value(const CommandError& error);

// An issue naming `field`, or no member when it is absent.
[[nodiscard]] CommandIssue field_issue(std::string code, std::string message,
                                       std::optional<std::string> field = std::nullopt);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD.
[[nodiscard]] std::string well_formed_utf8(std::string_view text);

}  // namespace ledvik::program_kit
