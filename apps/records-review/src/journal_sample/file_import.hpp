#pragma once
// The one way journals reach a paper from a file: the file read once, a
// ".json" file (any letter case) taken as a saved journal-picker engagement
// (converted to its packet first) or a packet, checked to belong to the
// paper's client and year end before its evidence is looked at, and any
// other file read as a journal workbook. The path must be absolute, the
// file a regular one. Reads only; writes nothing.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_error.hpp"
#include "model/journals.hpp"

namespace ledvik::records_review {

// The most a journal file may hold: well above the 160 MiB or so of a
// saved engagement of a 250,000-row report with its receipt.
inline constexpr std::uint64_t kJournalFileLimit = 512ull * 1024 * 1024;

// Where the sample came from; it only chooses a phrase of one message.
enum class SampleOrigin : std::uint8_t { EngagementFolder, PickedFile };

// SAMPLE_JSON_READ_FAILED: the sample names another client or year end.
[[nodiscard]] program_kit::CommandError sample_identity_mismatch(SampleOrigin origin, std::string_view entity_name,
                                                                 std::string_view year_end);
// JOURNAL_SAMPLE_ASSOCIATION_CONFIRMATION_REQUIRED: an older sample without client or year end.
[[nodiscard]] program_kit::CommandError sample_confirmation_required();

// A YYYY-MM-DD text as DD/MM/YYYY; a text of other than three hyphen-separated parts unchanged.
[[nodiscard]] std::string display_date(std::string_view text);

// The UTC calendar date of the moment, YYYY-MM-DD.
[[nodiscard]] std::string today_utc_date(std::chrono::system_clock::time_point now);

// Whether the text is JSON whose top-level object's "kind" is one of the
// saved engagement's two tags. Never an error.
[[nodiscard]] bool is_engagement_backup(std::string_view text);

struct PacketIdentity {
  std::string entity_name;  // trimmed; empty when not a text
  std::string year_end;
};
// The packet's engagement, none without an "engagement" object, or
// `sample_not_a_packet` for a text that is not JSON.
[[nodiscard]] Result<std::optional<PacketIdentity>, program_kit::CommandError> read_packet_identity(
    std::string_view text);

struct JournalsFileRequest {
  std::filesystem::path path;
  std::string client_name;
  std::string year_end;
  bool association_confirmed = false;
  SampleOrigin origin = SampleOrigin::PickedFile;
};

// The journals of the file, its last path component as their file name and
// `today()` (asked once, when the result is assembled) as the import date.
[[nodiscard]] Result<JournalsImport, program_kit::CommandError> import_journals_file(
    const JournalsFileRequest& request, const std::function<std::string()>& today);

}  // namespace ledvik::records_review
