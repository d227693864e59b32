// Reading a command request body, {name, args}, with the core strict reader.
//
// The whole body is read strictly first (a repeated member name, bad UTF-8 or
// nesting deeper than the reader's limit refuses it). The arguments are then
// handed on as the exact text of the `args` member, never a re-serialisation,
// so numbers keep their kind and every digit.

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/shell/application.hpp"

namespace ledvik::platform {

namespace {

bool json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && json_space(text[at])) ++at;
  return at;
}

// The end (one past the closing quote) of the string that opens at `at`.
std::size_t string_end(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == '"') return i + 1;
  }
  return text.size();
}

// The end of the value that starts at `at`. Only called on text the strict
// reader has accepted, so it need not check the grammar; it never recurses.
std::size_t value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  if (text[at] == '"') return string_end(text, at);
  if (text[at] != '{' && text[at] != '[') {
    // A number or a literal: up to the next delimiter.
    std::size_t i = at;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']' &&
           !json_space(text[i])) {
      ++i;
    }
    return i;
  }
  std::size_t depth = 0;
  for (std::size_t i = at; i < text.size();) {
    const char c = text[i];
    if (c == '"') {
      i = string_end(text, i);
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
    ++i;
  }
  return text.size();
}

struct MemberSpan {
  std::string name;
  std::string_view value;
};

// The members of an accepted top-level object, each with its value's text.
std::vector<MemberSpan> member_spans(std::string_view text) {
  std::vector<MemberSpan> members;
  std::size_t i = skip_space(text, 0) + 1;  // past '{'
  for (;;) {
    i = skip_space(text, i);
    if (i >= text.size() || text[i] != '"') break;  // '}' of an empty object
    const std::size_t key_end = string_end(text, i);
    auto key = json::read_strict_json_value(text.substr(i, key_end - i));
    i = skip_space(text, key_end) + 1;  // past ':'
    i = skip_space(text, i);
    const std::size_t end = value_end(text, i);
    members.push_back({key && key->as_text() ? *key->as_text() : std::string(),
                       text.substr(i, end - i)});
    i = skip_space(text, end);
    if (i >= text.size() || text[i] != ',') break;
    ++i;
  }
  return members;
}

}  // namespace

ledvik::Result<CommandRequest> parse_command_request(std::string_view body) {
  auto parsed = json::read_strict_json_value(body);
  if (!parsed) return ledvik::fail("A command request is not JSON: " + parsed.error());
  if (!parsed->is_object()) return ledvik::fail("A command request is a JSON object {name, args}.");
  const json::Value* name = parsed->find("name");
  if (name == nullptr || !name->is_text()) {
    return ledvik::fail("A command request names its command as text.");
  }
  CommandRequest request{*name->as_text(), "{}"};
  if (parsed->find("args") != nullptr) {
    for (const MemberSpan& member : member_spans(body)) {
      if (member.name == "args") request.args_json = std::string(member.value);
    }
  }
  return request;
}

}  // namespace ledvik::platform
