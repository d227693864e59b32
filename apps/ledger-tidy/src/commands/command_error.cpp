#include "commands/command_error.hpp"

#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

std::string command_error_json(const CommandError& error) {
  return program_kit::code_message_json(error);
}

CommandError not_available_error() {
  return {"NOT_AVAILABLE", "This step is not available in this version yet. Nothing was changed."};
}

CommandError session_write_failed() {
  return {"SESSION_WRITE_FAILED", "The cleaning session could not be saved. Please try again."};
}

CommandError not_ready_to_save(std::string_view reason) {
  return {"MAPPING_INCOMPLETE", "This cleaned ledger is not ready to save yet. " + std::string(reason)};
}

}  // namespace ledvik::ledger_tidy
