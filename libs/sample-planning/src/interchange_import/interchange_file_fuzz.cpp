// Interchange packets are files another program wrote and anyone may edit:
// reading must refuse any faulty text, never crash, and a packet it accepts,
// written again, must be accepted again with the same content; its typed
// evidence passes the checks a packet made in code is given (the reader
// checks retention once, on the parsed text).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"

namespace spi = ledvik::sample_planning::interchange_import;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto packet = spi::read_interchange_file(text);
  if (!packet) return 0;
  auto written = ledvik::core::interchange::write_interchange_packet(*packet);
  if (!written) std::abort();
  auto again = spi::read_interchange_file(*written);
  if (!again || !(*again == *packet)) std::abort();
  if (!spi::verify_interchange_amount_basis(*packet)) std::abort();
  return 0;
}
