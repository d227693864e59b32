// Reads arbitrary bytes as an interchange packet; whatever reads back must
// write and read again to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = ledvik::json::read_strict_json_value(text);
  if (!value) return 0;
  auto file = ledvik::core::interchange::read_interchange_value(*value);
  if (!file) return 0;
  auto bytes = ledvik::core::interchange::write_interchange_packet(*file);
  if (!bytes) return 0;
  auto again = ledvik::json::read_strict_json_value(*bytes);
  if (!again) std::abort();
  auto back = ledvik::core::interchange::read_interchange_value(*again);
  if (!back || !(*back == *file)) std::abort();
  return 0;
}
