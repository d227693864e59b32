// Fuzzes the cleaned ledger's posting reader: whatever the text, it answers
// the postings or a refusal that says why; postings it accepts are kept
// whole, so the same text read again gives the same postings.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "paper/wire_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto postings = ledvik::workpapers::parse_wire_record(text);
  if (!postings) {
    if (postings.error().empty()) __builtin_trap();
    return 0;
  }
  auto again = ledvik::workpapers::parse_wire_record(text);
  if (!again || *again != *postings) __builtin_trap();
  return 0;
}
