#include "records/layout_records.hpp"

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

Result<CleaningSession> read_session_text(std::string_view text) {
  return records::read_record_text<CleaningSession>(text);
}

Result<CleaningSession> read_cleaning_session(const json::Value& value) {
  return records::read_record<CleaningSession>(value);
}

Result<LayoutMapping> read_layout_mapping(const json::Value& value) {
  return records::read_record<LayoutMapping>(value);
}

Result<std::vector<FateOverride>> read_fate_overrides(const json::Value& value) {
  return records::list(records::record<FateOverride>).read(value);
}

json::Value session_value(const CleaningSession& session) {
  return records::record_to_value(session);
}

std::string session_reply_json(const CleaningSession& session) {
  // Texts of a session come from a parsed value or our own files and are
  // well-formed; a refusal would only come from malformed UTF-8.
  return records::to_compact_text(session).value_or(std::string("null"));
}

std::string stored_session_json(const StoredSessionReply& reply) {
  return records::to_compact_text(reply).value_or(std::string("null"));
}

std::string layout_mapping_json(const LayoutMapping& mapping) {
  return records::to_compact_text(mapping).value_or(std::string("null"));
}

}  // namespace ledvik::ledger_tidy
