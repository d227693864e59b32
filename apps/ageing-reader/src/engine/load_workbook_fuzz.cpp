// Arbitrary bytes through the reader's source loading under each extension:
// the first byte chooses the extension, the rest is the file. A refusal is
// fine; a crash, a hang or a grid beyond the budgets is not.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "engine/source.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::ageing;
  if (size == 0) return 0;
  static constexpr std::array<std::string_view, 7> kNames = {"a.csv", "a.tsv", "a.txt", "a.prn",
                                                             "a.xlsx", "a.xls", "a.CSV"};
  const std::string_view name = kNames[data[0] % kNames.size()];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const auto grids = load_workbook(name, bytes);
  if (grids) {
    std::size_t cells = 0;
    for (const Grid& grid : *grids) {
      for (const Row& row : grid.rows) cells += row.size();
    }
    if (cells > kWorkbookCellBudget || grids->size() > kWorksheetBudget) std::abort();
    for (const Grid& grid : *grids) (void)detect_headers(grid.rows);
  }
  return 0;
}
