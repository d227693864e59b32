#pragma once
// The engagement of a client and year end, as the paper, file-paper and
// engagement commands read it: `engagement.json` in the client's engagement
// folder under the papers root.
//
//   LEDVIK_TRY(std::optional<Engagement> engagement, read_client_engagement(root, client, year_end));
//
// The record is returned as the file holds it: its `clientName` and
// `yearEnd` are not compared with the ones asked for (two names that differ
// only in characters a folder name cannot hold share one folder), so a
// caller that must be sure of the identity compares them itself. What
// becomes of a missing, unreadable or damaged file is read_engagement_file's
// rule.

#include <filesystem>
#include <optional>
#include <string_view>

#include "engagement/engagement.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"

namespace ledvik::workpapers {

// Nothing when there is no readable file; the record; ENGAGEMENT_DECODE_FAILED
// once a damaged file has been set aside as `engagement.json.corrupt`;
// PATH_NOT_PERMITTED for a client or year end that cannot name a folder
// inside `engagements` (nothing is read).
[[nodiscard]] Result<std::optional<Engagement>, program_kit::CommandError> read_client_engagement(
    const std::filesystem::path& papers_root, std::string_view client_name, std::string_view year_end);

}  // namespace ledvik::workpapers
