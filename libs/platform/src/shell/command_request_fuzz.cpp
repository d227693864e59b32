// Fuzzes the reading of command request bodies, which any local process can
// send to the window's server. The reading builds no value; whatever it
// decides must be what a reading of the whole body into a value decides: the
// same refusal word for word, or the same name and arguments.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/shell/application.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto request = ledvik::platform::parse_command_request(body);
  auto whole = ledvik::json::read_strict_json_value(body);
  if (!whole) {
    if (request || request.error() != "A command request is not JSON: " + whole.error()) __builtin_trap();
    return 0;
  }
  const ledvik::json::Value* name = whole->is_object() ? whole->find("name") : nullptr;
  if (name == nullptr || !name->is_text()) {
    if (request) __builtin_trap();
    return 0;
  }
  if (!request || request->name != *name->as_text()) __builtin_trap();
  const ledvik::json::Value* args = whole->find("args");
  // What goes on to the dispatcher is itself JSON the strict reader takes,
  // and it is the body's own `args`.
  auto read_args = ledvik::json::read_strict_json_value(request->args_json);
  if (!read_args) __builtin_trap();
  if (args != nullptr ? !(*read_args == *args) : request->args_json != "{}") __builtin_trap();
  auto again = ledvik::platform::parse_command_request(
      "{\"name\":" + ledvik::platform::json_quote(request->name) + ",\"args\":" + request->args_json + "}");
  if (!again || again->name != request->name || again->args_json != request->args_json) {
    __builtin_trap();
  }
  return 0;
}
