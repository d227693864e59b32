#pragma once
// The honest answer of a command whose body this build does not have yet:
// the command exists (it is in the table and the page may call it) but does
// nothing, and says so rather than pretending the command is unknown.

#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::program_kit {

// NOT_AVAILABLE: "This step is not available in this version yet. Nothing was changed."
[[nodiscard]] CommandError not_available_error();

}  // namespace ledvik::program_kit
