// Fuzzes the literal worksheet reader and the alignment proof behind it: any
// bytes must give a proof or a refusal, never a crash, a hang or an over-read.

#include <cstddef>
#include <cstdint>
#include <span>

#include "ledvik/import/legacy/biff4_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // A refusal points inside the bytes, and at a whole record header when it names a record.
  const auto cells = ledvik::import::read_biff4_literal_cells(bytes);
  if (!cells) {
    const ledvik::import::Biff4Refusal& refusal = cells.error();
    if (refusal.offset > size || (refusal.record && refusal.offset + 4 > size)) __builtin_trap();
    if (ledvik::import::biff4_failure_kind_name(refusal.kind).empty()) __builtin_trap();
  }
  const auto proof = ledvik::import::prove_raw_biff4_source(bytes);
  if (!cells && proof) __builtin_trap();  // a stream the reader refuses is never proved
  if (!proof) {
    (void)ledvik::import::legacy_refusal_message(proof.error());
  } else if (proof->blocks.empty()) {
    __builtin_trap();  // a proof always holds at least one account section
  }
  return 0;
}
