// Reading a command request body, {name, args}, with the core strict scan.
//
// The whole body is checked strictly first (a repeated member name, bad UTF-8
// or nesting deeper than the reader's limit refuses it, in the strict
// reader's words), without building its value: a body may carry a file as a
// long list of numbers. The arguments are then handed on as the exact text of
// the `args` member, never a re-serialisation, so numbers keep their kind and
// every digit.

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/platform/shell/application.hpp"

namespace ledvik::platform {

ledvik::Result<CommandRequest> parse_command_request(std::string_view body) {
  if (auto checked = json::scan_strict_json(body); !checked) {
    return ledvik::fail("A command request is not JSON: " + checked.error());
  }
  const std::size_t first = body.find_first_not_of(" \t\n\r");
  if (first == std::string_view::npos || body[first] != '{') {
    return ledvik::fail("A command request is a JSON object {name, args}.");
  }
  const std::vector<json::MemberText> members = json::object_members(body);
  CommandRequest request{std::string(), "{}"};
  bool named = false;
  for (const json::MemberText& member : members) {
    if (member.name == "name" && !member.value.empty() && member.value.front() == '"') {
      json::Lexer lexer(member.value);
      named = lexer.read_text(request.name);
    } else if (member.name == "args") {
      request.args_json = std::string(member.value);
    }
  }
  if (!named) return ledvik::fail("A command request names its command as text.");
  return request;
}

}  // namespace ledvik::platform
