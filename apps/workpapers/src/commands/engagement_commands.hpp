#pragma once
// The commands that find, read, create and update engagements:
//   list_engagements            every engagement under the papers root
//   open_engagement_by_client   the engagement of a client and year end
//   open_engagement             the engagement file at a path inside the papers root
//   create_engagement           a new engagement at revision 1
//   save_engagement             the engagement stored at its next revision

#include <filesystem>
#include <string_view>

#include "engagement/engagement.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::workpapers {

// Runs the command when it is one of these; false otherwise.
bool run_engagement_command(std::string_view name, const platform::CommandCall& call);

// The year-end checks a new engagement passes before any file is touched:
// YEAR_END_INVALID, YEAR_END_NOT_CONFIRMED, or the record as it will be
// written (no confirmation for a month end; a note trimmed and cut to 500
// characters otherwise).
[[nodiscard]] Result<Engagement, program_kit::CommandError> checked_new_engagement(Engagement engagement);

// The file work of each command, under the papers root.
[[nodiscard]] Result<Engagement, program_kit::CommandError> create_engagement_in(
    const std::filesystem::path& papers_root, Engagement engagement);
[[nodiscard]] Result<Engagement, program_kit::CommandError> save_engagement_in(
    const std::filesystem::path& papers_root, Engagement engagement);
[[nodiscard]] Result<Engagement, program_kit::CommandError> open_engagement_by_client_in(
    const std::filesystem::path& papers_root, std::string_view client_name, std::string_view year_end);
[[nodiscard]] Result<Engagement, program_kit::CommandError> open_engagement_at(
    const std::filesystem::path& papers_root, const std::filesystem::path& path);

}  // namespace ledvik::workpapers
