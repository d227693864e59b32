// Fuzzes the reading of command request bodies, which any local process can
// send to the window's server.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/shell/application.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  auto request = ledvik::platform::parse_command_request(body);
  if (request) {
    // What goes on to the dispatcher is itself JSON the strict reader takes.
    if (!ledvik::json::read_strict_json_value(request->args_json)) __builtin_trap();
    auto again = ledvik::platform::parse_command_request(
        "{\"name\":" + ledvik::platform::json_quote(request->name) +
        ",\"args\":" + request->args_json + "}");
    if (!again || again->name != request->name || again->args_json != request->args_json) {
      __builtin_trap();
    }
  }
  return 0;
}
