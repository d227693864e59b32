/*
 * Gives the one error for a step that this version cannot do yet.
 */
#include "ledvik/program_kit/not_available.hpp"

namespace ledvik::program_kit {

CommandError not_available_error() {
  return CommandError("NOT_AVAILABLE", "This step is not available in this version yet. Nothing was changed.");
}

}  // namespace ledvik::program_kit
