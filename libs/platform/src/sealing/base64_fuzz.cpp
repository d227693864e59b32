// Reads arbitrary bytes as strict base64. Nothing may crash; what decodes
// encodes back to exactly the text it came from (only one text stands for
// each run of bytes).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/platform/sealing/sealing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto bytes = ledvik::platform::decode_base64(text);
  if (!bytes) return 0;
  if (ledvik::platform::encode_base64(*bytes) != text) std::abort();
  return 0;
}
