// Fuzzes the decoding of a planner command's arguments, which come from the
// page: the first byte picks the command, the second whether the call carries
// raw bytes, the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/argument_kinds.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::sample_planner;
  if (size < 2) return 0;
  const auto& command = planner_commands()[data[0] % planner_command_count];
  std::string payload(reinterpret_cast<const char*>(data + 2), size - 2);
  ledvik::platform::CommandCall call{std::string(command.name), "{}", ledvik::platform::Responder([](auto) {})};
  if (data[1] & 1) {
    call.body = std::make_shared<const std::string>(std::move(payload));
  } else {
    call.args_json = std::move(payload);
  }
  auto decoded = decode_arguments(command, call);
  if (decoded) {
    // Every argument of the row has its place, given or not.
    if (!command.raw_frame && decoded->values.size() != command.arguments.size()) __builtin_trap();
  } else if (decoded.error().empty()) {
    __builtin_trap();  // a refusal always says why
  }
  return 0;
}
