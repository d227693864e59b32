/*
 * Writes a moment as local time with its UTC offset, and turns the bytes of a checklist file into
 * a preview without storing them.
 */
#include "disclosure/checklist_records.hpp"

#include <ctime>

#include "disclosure/local_checklist.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/instant.hpp"

namespace ledvik::workpapers::disclosure {

std::string format_local_time(std::time_t at) {
  std::tm local{};
  // The offset is in seconds east of UTC and the formatter takes minutes: 7200 becomes 120,
  // written +02:00. If localtime_r fails, the offset stays 0 and the time reads as UTC.
  const long offset_seconds = localtime_r(&at, &local) ? local.tm_gmtoff : 0;
  return records::format_rfc3339_with_offset(records::UtcInstant{static_cast<std::int64_t>(at), 0},
                                             static_cast<int>(offset_seconds / 60));
}

std::string format_local_timestamp() { return format_local_time(std::time(nullptr)); }

Result<ChecklistPreview> preview_disclosure_checklist(std::string_view bytes) {
  LEDVIK_TRY(std::size_t count, validate_disclosure_checklist_file(bytes));
  LEDVIK_TRY(std::string sha256, core::source_sha256_hex(bytes));
  ChecklistPreview preview;
  preview.message = "Unverified local checklist, " + std::to_string(count) + " requirements, fingerprint " +
                    sha256.substr(0, 12) + ". Nothing has been installed.";
  preview.sha256 = std::move(sha256);
  preview.count = count;
  return preview;
}

}  // namespace ledvik::workpapers::disclosure
