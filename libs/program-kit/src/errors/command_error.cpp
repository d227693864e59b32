/*
 * Turns a command error into JSON, with or without its issues, even when its texts are not valid
 * UTF-8. The two text forms are first written as they stand and only repaired when the writer
 * refuses them; the value form is repaired from the start.
 */
#include "ledvik/program_kit/command_error.hpp"

#include <utility>

#include "ledvik/core/text/unicode.hpp"

namespace ledvik::program_kit {

namespace {

// The two-member form, as its own record so that the writer states it once.
struct CodeMessage {
  std::string code;
  std::string message;
};

constexpr auto record_schema(records::For<CodeMessage>) {
  namespace r = ledvik::records;
  return r::schema<CodeMessage>("struct CommandError", r::Unknown::Refuse,
                                r::required("code", &CodeMessage::code, r::text),
                                r::required("message", &CodeMessage::message, r::text));
}

// Keeps the number and order of issues, and an absent field stays absent rather than becoming
// empty text.
CommandError well_formed(const CommandError& error) {
  CommandError out{well_formed_utf8(error.code), well_formed_utf8(error.message), {}};
  out.issues.reserve(error.issues.size());
  for (const CommandIssue& issue : error.issues) {
    std::optional<std::string> field;
    if (issue.field) field = well_formed_utf8(*issue.field);
    out.issues.push_back({well_formed_utf8(issue.code), well_formed_utf8(issue.message), std::move(field)});
  }
  return out;
}

}  // namespace

// Each byte that starts no valid sequence becomes the three-byte replacement character U+FFFD, so
// "file \xFF.csv" grows from 10 bytes to 12.
std::string well_formed_utf8(std::string_view text) {
  if (text::is_valid_utf8(text)) return std::string(text);
  std::string out;
  // A replacement adds two bytes net, so the spare eight cover four of them without growing again.
  out.reserve(text.size() + 8);
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = text::utf8_sequence_length(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// Issues are left out here. The last value() relies on repaired text being writable.
std::string code_message_json(const CommandError& error) {
  CodeMessage record{error.code, error.message};
  if (auto text = records::to_compact_text(record)) return std::move(text).value();
  CodeMessage repaired{well_formed_utf8(error.code), well_formed_utf8(error.message)};
  return records::to_compact_text(repaired).value();
}

std::string with_issues_json(const CommandError& error) {
  if (auto text = records::to_compact_text(error)) return std::move(text).value();
  return records::to_compact_text(well_formed(error)).value();
}

json::Value with_issues_value(const CommandError& error) {
  return records::record_to_value(well_formed(error));
}

CommandIssue field_issue(std::string code, std::string message, std::optional<std::string> field) {
  return {std::move(code), std::move(message), std::move(field)};
}

}  // namespace ledvik::program_kit
