// Reads arbitrary bytes as JSON and then as frozen trial-balance evidence.
// What the reader accepts must write back to a value that reads to the same
// record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"

namespace srv = ledvik::sample_planning::shared_reading_verification;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = ledvik::json::read_strict_json_value(text);
  if (!value) return 0;
  const auto evidence = srv::decode_frozen_reading_context(*value);
  const auto required = srv::require_valid_reading_context(srv::decode_frozen_reading_context(*value));
  if (evidence.has_value() != required.has_value()) std::abort();
  if (!evidence) return 0;
  const auto again = srv::decode_frozen_reading_context(ledvik::records::record_to_value(*evidence));
  if (!again || !(*again == *evidence)) std::abort();
  return 0;
}
