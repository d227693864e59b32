// Reads import results and accepted imports from arbitrary text; whatever reads
// must write back and read again to the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"

namespace {

template <class T>
void round_trip(const ledvik::Result<T>& read) {
  // Refused input is an acceptable outcome; the checks below start once a record has been read,
  // and abort makes the fuzzer report a mismatch.
  if (!read) return;
  auto text = ledvik::records::to_compact_text(*read);
  if (!text) std::abort();
  auto again = ledvik::records::read_record_from_text<T>(*text);
  if (!again || !(*again == *read)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input has no terminating zero, so its length must travel with it.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  round_trip(ledvik::sample_planning::read_import_result_from_text(text));
  round_trip(ledvik::sample_planning::read_accepted_import_from_text(text));
  // The readers that take a parsed value are a second way in, and the two probes run on the same
  // value merely to see that they finish.
  if (auto value = ledvik::json::read_strict_json_value(text)) {
    round_trip(ledvik::sample_planning::read_import_result(*value));
    round_trip(ledvik::sample_planning::read_accepted_import(*value));
    (void)ledvik::sample_planning::holds_legacy_alignment_evidence(*value);
    (void)ledvik::sample_planning::count_compacted_evidence_references(*value);
  }
  return 0;
}
