#pragma once
// The reference to an accepted trial-balance reading, as a reconciliation, a
// frozen reading context and a pending publication store it:
//
//   {"version":3,"readingId":"…","clientName":"…","yearEnd":"2025-02-28",
//    "projectId":"…","accountId":"…","destination":"ppe",
//    "basis":"opening_plus_movement","scopeAccountCodes":["1000"],
//    "acceptedImportFingerprint":"…"}
//
// Every member required and not null; an unknown member is refused. Reading
// checks the shape only (a version from 0 to 255, texts, a list of texts);
// the consumers judge the values. The optional readers take null as no
// reference, the others refuse it.

#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"

namespace ledvik::sample_planning::trialbalance {

using import::ReadingReference;

[[nodiscard]] Result<ReadingReference> read_reading_reference_from_value(const json::Value& value);
[[nodiscard]] Result<ReadingReference> read_reading_reference_from_text(std::string_view text);
[[nodiscard]] Result<std::optional<ReadingReference>> read_optional_reading_reference_from_value(
    const json::Value& value);
[[nodiscard]] Result<std::optional<ReadingReference>> read_optional_reading_reference_from_text(
    std::string_view text);
[[nodiscard]] Result<std::optional<ReadingReference>> read_optional_reading_reference_from_ipc(
    const json::Value& argument);

// The member number (0 to 9) of a key, or the unknown-field refusal.
[[nodiscard]] Result<std::size_t> reading_reference_field_from_str(std::string_view key);

// Appends the compact text to the sink.
template <class Sink>
[[nodiscard]] Result<void> write_reading_reference_json(Sink& sink,
                                                        const ReadingReference& reference) {
  return records::write_compact(sink, reference);
}

}  // namespace ledvik::sample_planning::trialbalance
