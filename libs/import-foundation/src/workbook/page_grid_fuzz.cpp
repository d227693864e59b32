// Fuzzes the page grid over both readers: whatever the bytes, the workbook
// and CSV grids either refuse with a sentence or give JSON text that the
// strict reader reads back as an object of sheets; a cut grid also has its
// facts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/workbook/page_grid.hpp"

namespace {

void check(const ledvik::Result<std::string, std::string>& grid, bool with_facts = false) {
  if (!grid) {
    if (grid.error().empty()) std::abort();
    return;
  }
  auto value = ledvik::json::read_strict_json_value(*grid);
  if (!value || !value->is_object() || value->find("sheets") == nullptr) std::abort();
  if (with_facts && value->find("facts") == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check(ledvik::import::workbook::read_workbook_page_grid(bytes));
  check(ledvik::import::workbook::read_csv_page_grid(bytes));
  check(ledvik::import::workbook::read_workbook_page_grid(bytes, {{"Sheet1"}, 3}), true);
  return 0;
}
