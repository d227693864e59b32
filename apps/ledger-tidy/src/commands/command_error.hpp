#pragma once
// CommandError: how every ledger-tidy command fails, serialised {code, message}.
// The code is capitals with underscores; the message is the sentence the user
// reads, saying what was not changed. It is the same record the source
// reading and the publication fail with, so their refusals pass through
// unchanged.

#include <string>
#include <string_view>

#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

using CommandError = SourceError;

// {"code":...,"message":...}
[[nodiscard]] std::string command_error_json(const CommandError& error);

// The answer of a command whose library operation this build does not have.
[[nodiscard]] CommandError not_available_error();

// ---- Error values of the commands ------------------------------------------------

[[nodiscard]] CommandError session_write_failed();
[[nodiscard]] CommandError engagement_unavailable();
[[nodiscard]] CommandError papers_root_unavailable();
// MAPPING_INCOMPLETE: "This cleaned ledger is not ready to save yet. {reason}"
[[nodiscard]] CommandError not_ready_to_save(std::string_view reason);

}  // namespace ledvik::ledger_tidy
