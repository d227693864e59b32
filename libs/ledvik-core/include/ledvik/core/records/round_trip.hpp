#pragma once
// Whether a record survives every writer and reader unchanged: the check the
// record fuzz targets run on whatever their readers accept.
//
//   if (auto fault = ledvik::records::round_trip_fault(*record)) std::abort();

#include <optional>
#include <string>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/record.hpp"

namespace ledvik::records {

// Nothing when every sink sees the compact text's bytes, the name-ordered
// text is the value's text, the record reads
// back equal from its compact and indented text and from its value, and the
// read-back writes the same compact bytes; otherwise the step that differed.
// A record holding a text that is not well-formed UTF-8 cannot be written at
// all and gives nothing.
template <class T>
[[nodiscard]] std::optional<std::string> round_trip_fault(const T& record) {
  const auto compact = to_compact_text(record);
  if (!compact) return std::nullopt;
  const auto buffered = compact_text_buffer(record);
  if (!buffered || *buffered != *compact) return "the buffer sink differs from the compact text";
  const auto length = compact_length(record);
  if (!length || *length != compact->size()) return "the length pass differs from the compact text";
  const auto digest = compact_digest(record);
  if (!digest || *digest != *core::source_sha256_hex(*compact)) {
    return "the digest sink differs from the compact text";
  }
  const auto pretty = to_pretty_text(record);
  if (!pretty) return "the indented text cannot be written";
  const auto in_name_order = to_text_in_name_order(record, json::TextStyle::Pretty);
  const auto value_text = json::to_pretty_text(record_to_value(record));
  if (!in_name_order || !value_text || *in_name_order != *value_text) {
    return "the name-ordered text differs from the value's text";
  }
  const auto again = read_record_from_text<T>(*compact);
  if (!again || !(*again == record)) return "the compact text reads back differently";
  const auto from_pretty = read_record_from_text<T>(*pretty);
  if (!from_pretty || !(*from_pretty == record)) return "the indented text reads back differently";
  const auto from_value = read_record_from_value<T>(record_to_value(record));
  if (!from_value || !(*from_value == record)) return "the value reads back differently";
  const auto rewritten = to_compact_text(*again);
  if (!rewritten || *rewritten != *compact) return "the read-back writes other bytes";
  return std::nullopt;
}

}  // namespace ledvik::records
