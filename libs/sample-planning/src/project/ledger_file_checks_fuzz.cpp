// Feeds arbitrary bytes to the engagement-ledger file check: it must never
// crash, refuse with exactly one issue, and accept only a ledger whose seal
// verifies and whose record survives every writer and reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/records/round_trip.hpp"
#include "ledvik/sample_planning/project/ledger_file_checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::sample_planning;  // NOLINT: the checks under test
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto checked = project::check_engagement_ledger_file(bytes);
  if (!checked) {
    if (checked.error().size() != 1 || checked.error().front().code.empty()) std::abort();
    return 0;
  }
  if (!engagement::verify_engagement_ledger_fingerprint(*checked)) std::abort();
  if (ledvik::records::round_trip_fault(*checked)) std::abort();
  return 0;
}
