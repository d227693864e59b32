/*
 * Converts engagements between JSON text, JSON values and records through the generic record
 * functions, keeping no member rules here. Only reading from text passes a nesting limit; a value
 * has already been parsed.
 */
#include "engagement/engagement.hpp"

namespace ledvik::workpapers {

Result<Engagement> read_engagement_text(std::string_view text) {
  return records::read_record_from_text<Engagement>(text, records::TextReading{json::kNestingLimit});
}

Result<Engagement> engagement_from_value(const json::Value& value) {
  return records::read_record_from_value<Engagement>(value);
}

json::Value engagement_json_value(const Engagement& engagement) { return records::record_to_value(engagement); }

Result<std::string> engagement_reply_text(const Engagement& engagement) {
  return records::to_compact_text(engagement);
}

}  // namespace ledvik::workpapers
