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

#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/errors/command_error.hpp"
#include "ledvik/core/json/value.hpp"

namespace ledvik::program_kit {

// The records themselves (ledvik/core/errors/command_error.hpp), under the
// kit's names.
using errors::CodedFailure;
using errors::CommandError;
using errors::CommandIssue;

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
