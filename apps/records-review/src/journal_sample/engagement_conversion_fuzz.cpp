// Fuzzes the saved engagement's conversion on arbitrary bytes, the picker's
// own saved engagements as seeds. A refusal must be one of the conversion's
// own; a packet it writes must read back as a packet and import, or be
// refused by the import with the evidence refusal.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "journal_receipt/value_rules.hpp"
#include "journal_sample/engagement_conversion.hpp"
#include "journal_sample/import.hpp"
#include "journal_sample/packet.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::records_review;
  const auto packet = convert_engagement_backup(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!packet) {
    const auto& e = packet.error();
    if (e.code != "SAMPLE_JSON_READ_FAILED") __builtin_trap();
    if (e.message != sample_not_a_packet().message && e.message != sample_evidence_mismatch().message &&
        e.message != sample_missing_client().message && e.message != engagement_review_only().message) {
      __builtin_trap();
    }
    return 0;
  }
  const auto imported = import_sample_packet(*packet);
  if (!imported && imported.error().message != sample_evidence_mismatch().message) __builtin_trap();
  return 0;
}
