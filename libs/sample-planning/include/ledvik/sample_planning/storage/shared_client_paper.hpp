#pragma once
// The engagement set-up program's shared client paper (`engagement.json`:
// client name, year end, materiality, preparer), which the planner reads and
// never writes: recognised, refused where the planner's own file is expected,
// and a misplaced copy under `audit-engagement.json` moved out of the way
// before the planner writes its engagement there.
//
//   LEDVIK_TRY_VOID(reject_shared_client_paper(chosen));
//   LEDVIK_TRY_VOID(set_aside_shared_client_paper(folder / "audit-engagement.json", folder / "engagement.json"));
//
// The shared client paper is a JSON object without `schemaVersion` whose
// `clientName` is a text not blank after trimming and whose `yearEnd` is a
// text. A copy equal to engagement.json byte for byte is deleted; any other is
// moved, never replacing anything, to `audit-engagement.shared-clerk.json`;
// while one is kept there a second copy is refused
// (AUDIT_ENGAGEMENT_SHARED_COPY_HELD) and the caller writes nothing.

#include <filesystem>
#include <string_view>
#include <system_error>

#include "ledvik/core/result.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"

namespace ledvik::sample_planning::storage {

inline constexpr std::string_view shared_copy_file_name = "audit-engagement.shared-clerk.json";

[[nodiscard]] bool is_shared_client_paper(std::string_view bytes);

// Whether the file at `path` holds the shared client paper: a file that
// cannot be read (or, with FollowLinks::No, a link) does not. A file whose
// opening names the planner's schema version is told from that opening alone.
[[nodiscard]] bool file_is_shared_client_paper(const std::filesystem::path& path,
                                               platform::FollowLinks follow = platform::FollowLinks::Yes);

// AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE for the shared client paper; a file
// that cannot be read passes (the caller's own reading reports it).
[[nodiscard]] Result<void, CommandError> reject_shared_client_paper(const std::filesystem::path& path);

[[nodiscard]] Result<void, CommandError> set_aside_shared_client_paper(const std::filesystem::path& engagement_path,
                                                                       const std::filesystem::path& shared_paper_path);

// A new planner engagement made from the shared client paper's bytes: the
// trimmed client name as entity, the year end (exactly YYYY-MM-DD), overall
// and performance materiality (read_shared_materiality), a clearly-trivial
// threshold only when it reads and lies from zero to performance, the
// preparer's full name or initials ("Not recorded" without either), and the
// id and reference "<client folder slug>-<year end as written>". Refused with
// AUDIT_ENGAGEMENT_SHARED_READ_FAILED (not JSON),
// AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE (not a shared client paper),
// AUDIT_ENGAGEMENT_SHARED_YEAR_END_INVALID, the materiality refusals, or the
// new engagement's issues.
[[nodiscard]] Result<engagement::Engagement, CommandError> engagement_from_shared_client_paper(std::string_view bytes);

// AUDIT_ENGAGEMENT_FOLDER_CREATE_FAILED, "Cannot create the engagement
// folder.", for a failed creation (the system's text is not kept).
[[nodiscard]] Result<void, CommandError> create_engagement_folder(std::error_code outcome);

}  // namespace ledvik::sample_planning::storage
