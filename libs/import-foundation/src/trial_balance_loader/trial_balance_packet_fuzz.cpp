// Packets arrive as JSON text from other programs' files: loading must refuse
// any text with a fault, never crash, and a packet it accepts must verify and
// rebuild to the same identity.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto loaded = ledvik::import::load_trial_balance_reading(text);
  if (!loaded) return 0;
  auto rebuilt = ledvik::import::build_trial_balance_packet(loaded->reading);
  if (!rebuilt || rebuilt->reading_id != loaded->reading_id) std::abort();
  if (!ledvik::import::read_trial_balance_packet(*rebuilt)) std::abort();
  return 0;
}
