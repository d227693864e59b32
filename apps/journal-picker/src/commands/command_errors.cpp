/*
 * Builds the failure records that command bodies return and that dispatch.cpp turns into the
 * page's rejection.
 */
#include "commands/command_errors.hpp"

#include <string>

namespace ledvik::journal_picker {

CommandError export_failed() {
  return {"EXPORT_FAILED", "The sample could not be saved. Please choose a folder you can write to and try again."};
}

CommandError engagement_changed() {
  return {"ENGAGEMENT_CHANGED",
          "This client engagement is missing, changed, or being saved in another window. Reopen the client from "
          "Ledvik Audit before saving the sample."};
}

// Both views are copied into the message, so they need only live through this call. The stored
// file comes first and its copy second; swapped, the sentence would point the user to the wrong
// file.
CommandError sample_damaged(std::string_view file, std::string_view kept_as) {
  return {"SAMPLE_DAMAGED", "The journal sample already saved for this client, " + std::string(file) +
                                ", does not read as a journal sample. It was left as it is, and a copy was kept as " +
                                std::string(kept_as) +
                                ". Choose to replace it if this sample should be saved over it."};
}

}  // namespace ledvik::journal_picker
