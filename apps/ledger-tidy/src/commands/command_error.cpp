/*
 * Builds the error values that commands return, each a fixed code with a sentence for the user,
 * and hands the writing of their JSON to the program kit.
 */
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

CommandError session_revision_conflict() {
  return {"SESSION_REVISION_CONFLICT",
          "Another Ledger Tidy window saved this cleaning session since this window opened it, so nothing was saved "
          "here and the other window's work is kept. Your changes are kept in this window: note them, then close this "
          "window and reopen Ledger Tidy to go on from the saved session."};
}

// Shares its code with session_write_failed, so only the message tells the two apart; a caller
// that branches on the code treats them alike.
CommandError session_disk_full() {
  return {"SESSION_WRITE_FAILED",
          "The cleaning session could not be saved because the disk is full. Free some space on the disk that holds "
          "the session, then try again. The session saved before is unchanged."};
}

// The reason is appended after a space and shown as it is, so it should be a full sentence of its
// own.
CommandError not_ready_to_save(std::string_view reason) {
  return {"MAPPING_INCOMPLETE", "This cleaned ledger is not ready to save yet. " + std::string(reason)};
}

}  // namespace ledvik::ledger_tidy
