// Reads arbitrary bytes as a staged publication, as the retry command reads
// it from the evidence store, and as a trial-balance comparison result, as
// the recording command takes it from the page. What is accepted must round
// trip through every sink and read back equal.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/records/round_trip.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"

namespace {
namespace r = ledvik::records;
namespace ntb = ledvik::sample_planning::native_trial_balance;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto pending = ntb::read_pending_publication_from_text(text); pending) {
    if (r::round_trip_fault(*pending)) std::abort();
    const auto written = ntb::write_pending_publication_json(*pending);
    if (!written || !(ntb::read_pending_publication_from_text(*written).value() == *pending)) std::abort();
  }
  if (const auto result = r::read_record_from_text<ntb::TrialBalanceResult>(text); result) {
    if (r::round_trip_fault(*result)) std::abort();
  }
  return 0;
}
