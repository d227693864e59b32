// Fuzzes the report grid command's body: any bytes are checked and, when the
// container passes, read into a grid. An answer is either a grid whose rows
// all have the same width or a refusal with a code and a sentence.
#include <cstddef>
#include <cstdint>
#include <span>

#include "commands/report_grid.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::journal_picker;
  auto grid = read_report_grid(std::span<const std::uint8_t>(data, size));
  if (!grid) {
    if (grid.error().code.empty() || grid.error().message.empty()) __builtin_trap();
    return 0;
  }
  if (grid->rows.empty()) __builtin_trap();
  for (const auto& row : grid->rows) {
    if (row.size() != grid->rows.front().size()) __builtin_trap();
  }
  (void)report_grid_json(*grid);
  return 0;
}
