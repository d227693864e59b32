// Fuzzes the sample import on arbitrary bytes, the picker's own packets as
// seeds. A refusal must be one of the import's two refusals; an import must
// give the three fixed buckets, and the fourth only with journals.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "journal_sample/import.hpp"
#include "journal_sample/packet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::records_review;
  const auto result = import_sample_packet(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!result) {
    const auto& e = result.error();
    if (e.code != "SAMPLE_JSON_READ_FAILED") __builtin_trap();
    if (e.message != sample_not_a_packet().message && e.message != sample_evidence_mismatch().message) {
      __builtin_trap();
    }
    return 0;
  }
  const auto& buckets = result->buckets;
  if (buckets.size() != 3 && buckets.size() != 4) __builtin_trap();
  if (buckets[0].bucket != "material" || buckets[1].bucket != "yearEnd" || buckets[2].bucket != "unusual") {
    __builtin_trap();
  }
  if (buckets.size() == 4 && (buckets[3].bucket != "keptFromRoutine" || buckets[3].journals.empty())) {
    __builtin_trap();
  }
  return 0;
}
