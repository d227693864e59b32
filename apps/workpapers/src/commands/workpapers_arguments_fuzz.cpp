// Fuzzes the reading of a workpapers command's arguments, which come from the
// page: the first byte picks the command, the second whether the call carries
// raw bytes, the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "commands/command_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::workpapers;
  if (size < 2) return 0;
  const auto commands = workpapers_commands();
  const auto& entry = commands[data[0] % commands.size()];
  std::string payload(reinterpret_cast<const char*>(data + 2), size - 2);
  ledvik::platform::CommandCall call{std::string(entry.name), "{}", ledvik::platform::Responder([](auto) {})};
  if (data[1] & 1) {
    call.body = std::make_shared<const std::string>(std::move(payload));
  } else {
    call.args_json = std::move(payload);
  }
  auto read = check_arguments(entry, call);
  // A refusal always says why.
  if (!read && read.error().empty()) __builtin_trap();
  return 0;
}
