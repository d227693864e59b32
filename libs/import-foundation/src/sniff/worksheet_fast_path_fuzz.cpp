// Fuzzes the worksheet scan and holds its fast path to the general scan: the
// same events and the same refusal over any bytes, at a chunk size the first
// byte picks (so that elements are cut at every place the buffer can end).

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sniff/worksheet_scan_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  namespace sniff = ledvik::import::sniff;
  const std::size_t chunk = 64 + data[0];
  std::string_view part(reinterpret_cast<const char*>(data + 1), size - 1);
  sniff::ScanRecord general = sniff::record_scan(part, false, chunk);
  sniff::ScanRecord fast = sniff::record_scan(part, true, chunk);
  if (general.events != fast.events || general.refusal != fast.refusal) std::abort();
  // A scan that disagrees with itself (check only, or its sink fed beside it) says so after a bar.
  if (general.refusal.find(" | ") != std::string::npos) std::abort();
  return 0;
}
