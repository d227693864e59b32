#pragma once
// The ledger tidy's command errors: the kit's one command error record,
// written in its two-member {code, message} form. The source reading's
// refusals pass through unchanged.

#include <string>
#include <string_view>

#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

using program_kit::CommandError;

// {"code":...,"message":...}
[[nodiscard]] std::string command_error_json(const CommandError& error);

// The answer of a command whose library operation this build does not have.
[[nodiscard]] CommandError not_available_error();

// ---- Error values of the commands ------------------------------------------------

[[nodiscard]] CommandError session_write_failed();
// SESSION_REVISION_CONFLICT: another window saved the session since this
// one read it; nothing was saved.
[[nodiscard]] CommandError session_revision_conflict();
// SESSION_WRITE_FAILED, told as a full disk; nothing was saved.
[[nodiscard]] CommandError session_disk_full();
// MAPPING_INCOMPLETE: "This cleaned ledger is not ready to save yet. {reason}"
[[nodiscard]] CommandError not_ready_to_save(std::string_view reason);

}  // namespace ledvik::ledger_tidy
