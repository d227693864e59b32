// Fuzzes the cleaned-ledger reader and what is built on it: whatever the
// bytes, the reader accepts or refuses them, and an accepted file is
// analysed and every posting's view (of the first 64) built without fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gl_analyser/cleaned_ledger/cleaned_ledger.hpp"
#include "gl_analyser/posting_view/posting_view.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::workpapers;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto file = decode_cleaned_ledger(bytes);
  if (!file) return 0;
  const AnalysedLedger ledger = analyse_ledger("00", ledger_facts(*file), loaded_postings(*file));
  for (std::size_t n = 0; n < ledger.postings.size() && n < 64; ++n) {
    if (!build_posting_view(ledger, ledger.postings[n].posting_id)) __builtin_trap();
  }
  return 0;
}
