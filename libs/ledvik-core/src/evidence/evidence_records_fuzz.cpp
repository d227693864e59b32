// Reads arbitrary bytes as a JSON document and then as each evidence record.
// A record that reads must write out and read back to the same record, and
// its compact text must come back byte for byte.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/evidence/signed_population.hpp"
#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"

namespace {

template <class T>
void round_trip(const ledvik::json::Value& value) {
  const auto record = ledvik::records::read_record<T>(value);
  if (!record) return;
  const auto again = ledvik::records::read_record<T>(ledvik::records::record_to_value(*record));
  if (!again || !(*again == *record)) std::abort();
  const auto text = ledvik::records::to_compact_text(*record);
  if (!text) std::abort();
  const auto reread = ledvik::records::read_record_text<T>(*text);
  if (!reread || !(*reread == *record)) std::abort();
  const auto rewritten = ledvik::records::to_compact_text(*reread);
  if (!rewritten || *rewritten != *text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = ledvik::json::read_strict_json_value(text);
  if (!value) return 0;
  round_trip<ledvik::core::SignedOccurrence>(*value);
  round_trip<ledvik::core::SignedPopulation>(*value);
  round_trip<ledvik::core::SignedAmountBasis>(*value);
  round_trip<ledvik::core::AmountEvidence>(*value);
  round_trip<ledvik::core::LegacyPopulation>(*value);
  round_trip<ledvik::core::LegacyOccurrence>(*value);
  (void)ledvik::core::read_signed_occurrence_exact(*value);
  return 0;
}
