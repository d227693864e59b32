#pragma once
// The bodies of the four engagement commands, each the file work of one job
// on the blocking pool with the papers root found before it.
//
// create_engagement and save_engagement hold the engagement's locks from
// before they read the stored engagement until after they write it, and
// never wait for them (ENGAGEMENT_REVISION_CONFLICT at once). The two open
// commands take no lock.

#include <filesystem>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "model/engagement.hpp"
#include "storage/store_errors.hpp"

namespace ledvik::records_review {

// ENGAGEMENT_REVISION_CONFLICT, "A paper for this client and year end
// already exists on this machine. ..."
[[nodiscard]] CommandError engagement_already_exists();
// ENGAGEMENT_DECODE_FAILED, "No engagement was found at that location. ..."
[[nodiscard]] CommandError no_engagement_at_location();
// ENGAGEMENT_IDENTITY_CONFLICT, "The saved file names {}, {}, but its folder
// does not match that engagement. ..."
[[nodiscard]] CommandError file_folder_mismatch(std::string_view stored_client, std::string_view stored_year_end);

// Stores the engagement with revision 1 where none is stored yet.
[[nodiscard]] Result<Engagement, CommandError> create_engagement(const std::filesystem::path& root,
                                                                 Engagement engagement);

// Stores the engagement over the one stored at the same revision, with the
// next revision and the stored year-end confirmation.
[[nodiscard]] Result<Engagement, CommandError> save_engagement(const std::filesystem::path& root,
                                                               Engagement engagement);

// The engagement stored in the folder of this client and year end.
[[nodiscard]] Result<Engagement, CommandError> open_engagement_by_client(const std::filesystem::path& root,
                                                                         std::string_view client_name,
                                                                         std::string_view year_end);

// The engagement at a chosen folder or file inside the papers root: no `..`
// part; a folder means its `engagement.json`; the nearest existing part of
// the path, resolved through the file system, must lie inside the resolved
// papers root (PATH_NOT_PERMITTED); a file in a client's folder under
// `engagements` must be in the folder its own client and year end name.
[[nodiscard]] Result<Engagement, CommandError> open_engagement(const std::filesystem::path& root,
                                                               std::string_view path);

}  // namespace ledvik::records_review
