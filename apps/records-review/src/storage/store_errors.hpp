#pragma once
// The error values the engagement and paper stores of records
// review answer with. Each is {code, message}, built fresh where it is
// raised; the messages of the file operations and locks underneath never
// reach the page.

#include <string_view>

#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::records_review {

using program_kit::CommandError;

// PAPERS_ROOT_UNAVAILABLE: the saved papers-root setting cannot be read.
[[nodiscard]] CommandError papers_root_unavailable();
// ENGAGEMENT_WRITE_FAILED: a write failed, or a folder the command needs
// (documents, roaming data) cannot be named, or a chosen papers root was refused.
[[nodiscard]] CommandError engagement_write_failed();
// ENGAGEMENT_DECODE_FAILED, "The engagement file could not be read. ...":
// a file that does not read as an engagement.
[[nodiscard]] CommandError engagement_unreadable();
// ENGAGEMENT_DECODE_FAILED, "No saved paper was found ...": no engagement
// stored for the client and year end, or the stored one fails its check.
[[nodiscard]] CommandError no_saved_paper();
// ENGAGEMENT_REVISION_CONFLICT, "This engagement has been changed since you
// opened it. ...": the locks are held elsewhere, nothing is stored to save
// over, or the revision is stale.
[[nodiscard]] CommandError revision_conflict();
// ENGAGEMENT_IDENTITY_CONFLICT: the folder's engagement names the stored
// client and year end, the folder is for the requested ones.
[[nodiscard]] CommandError identity_conflict(std::string_view stored_client, std::string_view stored_year_end,
                                             std::string_view client_name, std::string_view year_end);
// PATH_NOT_PERMITTED: a year end that cannot form a folder, or a place
// outside the papers root.
[[nodiscard]] CommandError path_not_permitted();

// PAPER_READ_FAILED: `paper.json` is there but cannot be opened or read
// (no access, a folder of that name, too large).
[[nodiscard]] CommandError paper_read_failed();
// PAPER_UNREADABLE: the stored paper does not read as a paper, or a damaged
// one set aside awaits recovery.
[[nodiscard]] CommandError paper_unreadable();
// PAPER_NOT_DAMAGED: a recovery asked for where the paper reads (or none is stored).
[[nodiscard]] CommandError paper_not_damaged();
// PAPER_BACKUP_UNAVAILABLE: a restore with no readable `paper.json.bak`.
[[nodiscard]] CommandError paper_backup_unavailable();

}  // namespace ledvik::records_review
