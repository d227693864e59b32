/*
 * Binds the trial balance reading, its origin, its shared lines and the packet around them to the
 * generic record codecs. Whole records are read from text or from parsed JSON and are written by
 * appending compact JSON to the caller's buffer.
 */
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"

#include "ledvik/core/json/reader.hpp"

namespace ledvik::core {

Result<TrialBalanceReading> read_trial_balance_reading_from_text(std::string_view text) {
  return records::read_record_text<TrialBalanceReading>(text);
}

// The list is read in two steps: the text is parsed into a JSON value, then the list codec decodes
// that value. A syntax error or repeated key is therefore returned before a line is looked at,
// even if an earlier line is also wrong.
Result<std::vector<SharedTrialBalanceLine>> read_shared_trial_balance_lines_from_text(
    std::string_view text) {
  auto value = json::read_strict_json_value(text);
  if (!value) return fail(std::move(value).error());
  return records::list(records::record<SharedTrialBalanceLine>).read(*value);
}

Result<TrialBalanceOrigin> read_trial_balance_origin_from_text(std::string_view text) {
  return records::read_record_text<TrialBalanceOrigin>(text);
}

Result<TrialBalanceV2Packet> read_trial_balance_packet_from_text(std::string_view text) {
  return records::read_record_text<TrialBalanceV2Packet>(text);
}

Result<TrialBalanceReading> trial_balance_reading_from_value(const json::Value& value) {
  return records::read_record<TrialBalanceReading>(value);
}

Result<TrialBalanceV2Packet> trial_balance_packet_from_value(const json::Value& value) {
  return records::read_record<TrialBalanceV2Packet>(value);
}

Result<void> write_trial_balance_reading_json(const TrialBalanceReading& reading,
                                              std::string& buffer) {
  return append_compact_json(reading, buffer);
}

Result<void> write_trial_balance_packet_json(const TrialBalanceV2Packet& packet,
                                             std::string& buffer) {
  return append_compact_json(packet, buffer);
}

}  // namespace ledvik::core
