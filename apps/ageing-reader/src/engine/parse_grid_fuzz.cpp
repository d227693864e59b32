// Fuzzed CSV text through the grid reader: the text is loaded as a ".csv"
// export and every grid it gives is read. A refusal is fine; a crash, a hang
// or a reading whose status disagrees with its issues is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/grid_reading.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::ageing;
  const auto grids = load_workbook("ageing.csv", std::span<const std::uint8_t>(data, size));
  if (!grids) return 0;
  for (const Grid& grid : *grids) {
    const auto reading = parse_grid(grid);
    if (!reading) continue;
    const auto* issues = reading->find("issues");
    const auto* status = reading->find("status");
    if (issues == nullptr || status == nullptr || issues->as_array() == nullptr || status->as_text() == nullptr) {
      std::abort();
    }
    const bool reconciled = *status->as_text() == "reconciled";
    if (reconciled != issues->as_array()->empty()) std::abort();
  }
  return 0;
}
