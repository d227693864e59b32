// Opens arbitrary bytes as a vault file under a fixed passphrase. Nothing
// may crash or over-read; a file that opens gives valid UTF-8. Stored costs
// above the caps are refused before derivation, so no input runs long.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/text/unicode.hpp"
#include "vault/vault.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto opened = ledvik::data_scrubber::vault_open("fuzz passphrase", text);
  if (opened && !ledvik::text::is_valid_utf8(*opened)) std::abort();
  return 0;
}
