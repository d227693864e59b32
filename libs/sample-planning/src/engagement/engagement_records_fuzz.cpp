// Reads arbitrary bytes as each of the engagement's member records and as an
// engagement-ledger sidecar. What is accepted must write the same bytes
// through every sink, read back from its own texts and from its value, and
// write the same bytes again; a sidecar's streamed fingerprint must be the
// digest of the framed bytes built whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/records/round_trip.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"

namespace {
namespace r = ledvik::records;
namespace e = ledvik::sample_planning::engagement;

template <class T>
void check(std::string_view text) {
  const auto record = r::read_record_from_text<T>(text);
  if (record && r::round_trip_fault(*record)) std::abort();
}

void check_sidecar(std::string_view text) {
  const auto ledger = r::read_record_from_text<e::EngagementLedger>(text);
  if (!ledger) return;
  const auto streamed = e::engagement_ledger_fingerprint(*ledger);
  const auto input = e::engagement_ledger_fingerprint_input(*ledger);
  if (streamed.has_value() != input.has_value()) std::abort();
  if (streamed && *streamed != *ledvik::core::source_sha256_hex(*input)) std::abort();
  (void)e::write_engagement_ledger_json(*ledger);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check<e::EngagementDetails>(text);
  check<e::ResolvedEngagementFacts>(text);
  check<e::ExpensePlan>(text);
  check<e::EngagementLedgerRef>(text);
  check<ledvik::sample_planning::PpeSamplingPlan>(text);
  check_sidecar(text);
  return 0;
}
