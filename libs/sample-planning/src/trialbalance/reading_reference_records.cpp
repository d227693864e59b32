/*
 * Reads reading references from JSON text or values through the shared record readers. The
 * required forms refuse null, while the optional forms turn it into a successful result with no
 * record and pass any other failure on. The IPC form follows the same path as the value form.
 */
#include "ledvik/sample_planning/trialbalance/reading_reference_records.hpp"

#include <utility>

#include "trialbalance/optional_record.hpp"

namespace ledvik::sample_planning::trialbalance {

Result<ReadingReference> read_reading_reference_from_value(const json::Value& value) {
  return records::read_record_from_value<ReadingReference>(value);
}
Result<ReadingReference> read_reading_reference_from_text(std::string_view text) {
  return records::read_record_from_text<ReadingReference>(text);
}
Result<std::optional<ReadingReference>> read_optional_reading_reference_from_value(
    const json::Value& value) {
  return detail::read_optional_from_value<ReadingReference>(value);
}
Result<std::optional<ReadingReference>> read_optional_reading_reference_from_text(
    std::string_view text) {
  return detail::read_optional_from_text<ReadingReference>(text);
}
Result<std::optional<ReadingReference>> read_optional_reading_reference_from_ipc(
    const json::Value& argument) {
  return detail::read_optional_from_value<ReadingReference>(argument);
}

// Gives the zero-based position of a key in member order: acceptedImportFingerprint, the tenth
// member, gives 9. An unknown or differently cased key returns the record's own error.
Result<std::size_t> reading_reference_field_from_str(std::string_view key) {
  auto index = records::match_member_key<ReadingReference>(key);
  if (!index) return fail(std::move(index).error());
  return **index;  // the record refuses unknown keys, so a match is always there
}

}  // namespace ledvik::sample_planning::trialbalance
