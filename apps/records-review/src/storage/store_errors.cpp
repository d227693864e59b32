#include "storage/store_errors.hpp"

#include <string>

#include "ledvik/program_kit/client_folder/client_folder.hpp"

namespace ledvik::records_review {

CommandError papers_root_unavailable() { return program_kit::papers_root_unavailable(); }

CommandError engagement_write_failed() {
  return {"ENGAGEMENT_WRITE_FAILED",
          "The engagement could not be saved. Please try saving again, and if it keeps failing, keep the file you "
          "were working from."};
}

CommandError engagement_unreadable() {
  return {"ENGAGEMENT_DECODE_FAILED",
          "The engagement file could not be read. It may be incomplete or damaged, so please save a new one rather "
          "than opening this one."};
}

CommandError no_saved_paper() {
  return {"ENGAGEMENT_DECODE_FAILED",
          "No saved paper was found for this client and year end on this machine. Check the name and date match the "
          "paper you saved."};
}

CommandError revision_conflict() {
  return {"ENGAGEMENT_REVISION_CONFLICT",
          "This engagement has been changed since you opened it. Please open the latest version before continuing."};
}

CommandError identity_conflict(std::string_view stored_client, std::string_view stored_year_end,
                               std::string_view client_name, std::string_view year_end) {
  std::string message = "The saved engagement in this folder names ";
  message.append(stored_client).append(", ").append(stored_year_end).append(", but the folder is for ");
  message.append(client_name).append(", ").append(year_end);
  message += ". Nothing was changed. Check the saved file and folder before continuing.";
  return {"ENGAGEMENT_IDENTITY_CONFLICT", std::move(message)};
}

CommandError path_not_permitted() {
  return {"PATH_NOT_PERMITTED",
          "That location is not one you can save to. Please choose a folder the tool is allowed to write to."};
}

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

CommandError preparer_write_failed() {
  return {"PREPARER_WRITE_FAILED",
          "Your initials could not be saved on this machine. The paper is unaffected, but you may be asked for them "
          "again next time."};
}

CommandError preparer_decode_failed() {
  return {"PREPARER_DECODE_FAILED", "The preparer details could not be read. Please set the preparer again and save."};
}

}  // namespace ledvik::records_review
