#include "commands/command_errors.hpp"

namespace ledvik::journal_picker {

CommandError export_failed() {
  return {"EXPORT_FAILED", "The sample could not be saved. Please choose a folder you can write to and try again."};
}

CommandError engagement_changed() {
  return {"ENGAGEMENT_CHANGED",
          "This client engagement is missing, changed, or being saved in another window. Reopen the client from "
          "Ledvik Audit before saving the sample."};
}

}  // namespace ledvik::journal_picker
