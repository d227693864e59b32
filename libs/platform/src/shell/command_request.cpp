// Reading a command request body, {name, args}, with the core strict scan.
//
// The whole body is checked strictly (a repeated member name, bad UTF-8 or
// nesting deeper than the reader's limit refuses it, in the strict reader's
// words), without building its value: a body may carry a file as a long list
// of numbers. The same pass finds the body's members and the arguments' own
// members, so the arguments are handed on as the exact text of the `args`
// member (never a re-serialisation: numbers keep their kind and every digit)
// together with where each of their members stands, and a command reading
// them need not check that text again.

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/json/lexer.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/platform/shell/application.hpp"

namespace ledvik::platform {

namespace {

// A request read, all but its arguments' text: where that stands in the body.
struct ReadRequest {
  CommandRequest request;
  bool has_args = false;
  std::size_t args_start = 0;
  std::size_t args_size = 0;
};

ledvik::Result<ReadRequest> read_command_request(std::string_view body) {
  // One pass checks the whole body and takes it, and its arguments, apart.
  auto parts = json::scan_object_parts(body, json::ReadOptions{}, "args");
  if (!parts) return ledvik::fail("A command request is not JSON: " + parts.error());
  if (!parts->is_object) return ledvik::fail("A command request is a JSON object {name, args}.");
  ReadRequest read{CommandRequest{std::string(), "{}"}};
  bool named = false;
  for (const json::MemberText& member : parts->members) {
    if (member.name == "name" && !member.value.empty() && member.value.front() == '"') {
      json::Lexer lexer(member.value);
      named = lexer.read_text(read.request.name);
    } else if (member.name == "args") {
      const std::size_t start = static_cast<std::size_t>(member.value.data() - body.data());
      read.has_args = true;
      read.args_start = start;
      read.args_size = member.value.size();
      auto checked = std::make_shared<CheckedArguments>();
      checked->text_size = member.value.size();
      checked->object = parts->inner_is_object;
      for (const json::MemberText& inner : parts->inner_members) {
        checked->members.push_back(ArgumentMember{
            inner.name, inner.name_offset - start, static_cast<std::size_t>(inner.value.data() - body.data()) - start,
            inner.value.size()});
      }
      read.request.checked_args = std::move(checked);
    }
  }
  if (!named) return ledvik::fail("A command request names its command as text.");
  return read;
}

}  // namespace

ledvik::Result<CommandRequest> parse_command_request(std::string_view body) {
  auto read = read_command_request(body);
  if (!read) return ledvik::fail(std::move(read).error());
  if (read->has_args) read->request.args_json.assign(body.substr(read->args_start, read->args_size));
  return std::move(read->request);
}

ledvik::Result<CommandRequest> parse_command_request_in_place(std::string&& body) {
  auto read = read_command_request(body);
  if (!read) return ledvik::fail(std::move(read).error());
  if (read->has_args) {
    // The arguments are moved to the front of the body's own buffer, which
    // then becomes their text: a long request is never held twice.
    body.resize(read->args_start + read->args_size);
    body.erase(0, read->args_start);
    read->request.args_json = std::move(body);
  }
  return std::move(read->request);
}

}  // namespace ledvik::platform
