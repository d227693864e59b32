/*
 * Builds the error values of the engagement and paper stores, each call returning a fresh code and
 * message. Some are passed on from program_kit, so their wording is kept there; the others are
 * worded here. The messages tell the user what state the files are in, so each may be returned
 * only where that statement holds.
 */
#include "storage/store_errors.hpp"

#include <string>

#include "ledvik/program_kit/client_folder/client_folder.hpp"
#include "ledvik/program_kit/engagement_failures.hpp"

namespace ledvik::records_review {

CommandError papers_root_unavailable() { return program_kit::papers_root_unavailable(); }

CommandError engagement_write_failed() { return program_kit::engagement_write_failed(); }

CommandError engagement_unreadable() { return program_kit::engagement_decode_failed(); }

// Shares its code with engagement_unreadable, so a caller that looks at the code alone cannot tell
// the two apart; the message does.
CommandError no_saved_paper() {
  return {"ENGAGEMENT_DECODE_FAILED",
          "No saved paper was found for this client and year end on this machine. Check the name and date match the "
          "paper you saved."};
}

CommandError revision_conflict() {
  return {"ENGAGEMENT_REVISION_CONFLICT",
          "This engagement has been changed since you opened it. Please open the latest version before continuing."};
}

// All four arguments have the same type, so a swapped pair still compiles and misleads the user:
// the stored identity comes first, the requested one second. Stored "Acme", "2025-02-28" gives
// "... names Acme, 2025-02-28, but the folder is for ...".
CommandError identity_conflict(std::string_view stored_client, std::string_view stored_year_end,
                               std::string_view client_name, std::string_view year_end) {
  std::string message = "The saved engagement in this folder names ";
  message.append(stored_client).append(", ").append(stored_year_end).append(", but the folder is for ");
  message.append(client_name).append(", ").append(year_end);
  message += ". Nothing was changed. Check the saved file and folder before continuing.";
  return {"ENGAGEMENT_IDENTITY_CONFLICT", std::move(message)};
}

CommandError path_not_permitted() { return program_kit::path_not_permitted(); }

// Promises that nothing was changed, so it belongs before the first write.
CommandError paper_read_failed() {
  return {"PAPER_READ_FAILED",
          "The working paper file could not be opened. Another program or a sync tool may be using it. Nothing was "
          "changed; try again in a moment."};
}

CommandError paper_unreadable() {
  return {"PAPER_UNREADABLE",
          "This working paper's saved file could not be read. Ledvik has kept it and has not replaced it with a blank "
          "paper. Open this client to restore the last good save."};
}

CommandError paper_not_damaged() {
  return {"PAPER_NOT_DAMAGED", "This working paper can be read, so there is nothing to restore. Open it as usual."};
}

CommandError paper_backup_unavailable() {
  return {"PAPER_BACKUP_UNAVAILABLE",
          "There is no readable earlier save of this working paper to restore. The unreadable file is still in the "
          "client's folder."};
}

}  // namespace ledvik::records_review
