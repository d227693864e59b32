// Reads arbitrary bytes as a JSON document. Whatever is accepted must write
// out and read back to the same value.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = ledvik::json::read_strict_json_value(text);
  if (!value) return 0;
  for (const auto& written : {ledvik::json::to_compact_text(*value),
                              ledvik::json::to_pretty_text(*value)}) {
    if (!written) std::abort();
    const auto again = ledvik::json::read_strict_json_value(*written);
    if (!again || !(*again == *value)) std::abort();
  }
  return 0;
}
