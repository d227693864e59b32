/*
 * Turns text into an EngagementBackup through its record schema, under the JSON module's nesting
 * limit.
 */
#include "journal_sample/engagement_backup.hpp"

namespace ledvik::records_review {

Result<EngagementBackup> read_engagement_backup(std::string_view text) {
  return records::read_record_from_text<EngagementBackup>(text, records::TextReading{json::kNestingLimit});
}

}  // namespace ledvik::records_review
