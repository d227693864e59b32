// Fuzzes the page grid over both readers: whatever the bytes, the workbook
// and CSV grids either refuse with a sentence or give JSON text that the
// strict reader reads back as an object of sheets.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/workbook/page_grid.hpp"

namespace {

void check(const ledvik::Result<std::string, std::string>& grid) {
  if (!grid) {
    if (grid.error().empty()) std::abort();
    return;
  }
  auto value = ledvik::json::read_strict_json_value(*grid);
  if (!value || !value->is_object() || value->find("sheets") == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check(ledvik::import::workbook::read_workbook_page_grid(bytes));
  check(ledvik::import::workbook::read_csv_page_grid(bytes));
  return 0;
}
