// Fuzzes the literal worksheet reader and the alignment proof behind it: any
// bytes must give a proof or a refusal, never a crash, a hang or an over-read.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ledvik/import/legacy/biff4_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto proof = ledvik::import::prove_raw_biff4_source(bytes);
  if (!proof) {
    (void)ledvik::import::legacy_refusal_message(proof.error());
  } else if (proof->blocks.empty()) {
    __builtin_trap();  // a proof always holds at least one account section
  }
  return 0;
}
