#include "commands/command_error.hpp"

#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::ledger_tidy {

std::string command_error_json(const CommandError& error) {
  return "{\"code\":" + ledvik::platform::json_quote(error.code) +
         ",\"message\":" + ledvik::platform::json_quote(error.message) + "}";
}

CommandError not_available_error() {
  return {"NOT_AVAILABLE", "This step is not available in this version yet. Nothing was changed."};
}

}  // namespace ledvik::ledger_tidy
