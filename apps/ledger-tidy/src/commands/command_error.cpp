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

CommandError engagement_unavailable() {
  return {"ENGAGEMENT_UNAVAILABLE",
          "This client's folder is missing or its details no longer match this window. Reopen the client "
          "from the Engagement Setup before saving."};
}

CommandError papers_root_unavailable() {
  return {"PAPERS_ROOT_UNAVAILABLE",
          "The saved Ledvik folder setting cannot be read. Choose the existing Ledvik folder again in "
          "Ledvik Audit before continuing."};
}

CommandError not_ready_to_save(std::string_view reason) {
  return {"MAPPING_INCOMPLETE", "This cleaned ledger is not ready to save yet. " + std::string(reason)};
}

}  // namespace ledvik::ledger_tidy
