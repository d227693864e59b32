// Fuzzes the reading of a general ledger the user picked into paper postings:
// the first byte picks the name the bytes come under (a CSV, a workbook or
// none), the rest are the file. A refusal is always GL_UNREADABLE with a
// sentence; a reading names its rows in source order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "paper_ledger/general_ledger_reading.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::workpapers;
  if (size < 1) return 0;
  std::optional<std::string> name;
  switch (data[0] % 4) {
    case 0: name = "gl.csv"; break;
    case 1: name = "gl.xlsx"; break;
    case 2: name = "gl.xls"; break;
    default: break;
  }
  LedgerInput input{"2025-02-28", std::nullopt, name, std::vector<std::uint8_t>(data + 1, data + size)};
  auto reading = read_paper_general_ledger(input);
  if (!reading) {
    if (reading.error().code != gl_unreadable_code || reading.error().message.empty()) __builtin_trap();
    return 0;
  }
  std::uint32_t previous = 0;
  for (const PaperLedgerPosting& posting : reading->postings) {
    if (posting.row <= previous) __builtin_trap();
    previous = posting.row;
  }
  return 0;
}
