// Source workbooks arrive from clients: opening one and reading its sheets
// must refuse or convert any bytes, never crash, and every sheet it reads must
// keep its shape (one cell per column on every row, rows in order) with number
// cells that hold exact decimal texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace spw = ledvik::sample_planning::workbook;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const bool compound = size >= 1 && data[0] == 0xD0;
  auto opened = spw::open_source_workbook_bytes(compound ? "fuzz.xls" : "fuzz.xlsx", bytes);
  if (!opened) return 0;
  if (opened->fingerprint.size() != 64) std::abort();
  for (const auto& sheet : opened->book.sheets()) {
    auto read = spw::read_source_sheet(*opened, sheet.name());
    if (!read) std::abort();  // a sheet the workbook lists is always found
    std::uint32_t previous = 0;
    for (const spw::SheetRow& row : read->rows) {
      if (row.cells.size() != read->column_count || row.original_row_number <= previous ||
          row.original_row_number > read->row_count) {
        std::abort();
      }
      previous = row.original_row_number;
      for (const spw::SheetCell& cell : row.cells) {
        if (cell.kind == spw::SheetCellKind::number && !ledvik::Decimal::parse(cell.text)) std::abort();
      }
    }
  }
  return 0;
}
