#pragma once
// The journal picker's command errors: each is {code, message} and nothing
// more, the message the sentence the page shows as it stands. The papers
// root's PAPERS_ROOT_UNAVAILABLE is the program kit's.

#include "ledvik/program_kit/blocking/blocking_pool.hpp"
#include "ledvik/program_kit/command_error.hpp"

#include <string_view>

namespace ledvik::journal_picker {

using program_kit::CommandError;

// A command's blocking worker ended without a result.
using program_kit::background_worker_failed;
// A folder cannot be named, a dialog gave no file path, a JSON text does not
// read, a write failed, or a chosen papers root was refused.
[[nodiscard]] CommandError export_failed();
// The engagement folder is missing, names another engagement, or is being
// saved in another window.
[[nodiscard]] CommandError engagement_changed();
// SAMPLE_DAMAGED: the sample stored in the engagement folder does not read
// as a journal sample, and the user has not said it may be saved over.
[[nodiscard]] CommandError sample_damaged(std::string_view file, std::string_view kept_as);

}  // namespace ledvik::journal_picker
