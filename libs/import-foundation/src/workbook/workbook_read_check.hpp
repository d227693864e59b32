#pragma once
// The rule the workbook fuzz targets hold the readers to, whichever container
// their seeds start from: the reader refuses exactly what the container check
// refuses, every cell it gives back can be found again at its place, and an
// accepted zip package's declared size can be read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::import::workbook {

// Aborts when the rule is broken; returns 0 (or 1 for an impossible total,
// so the reads cannot be optimised away).
inline int check_workbook_read(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  SourceLimits limits;
  limits.max_expanded_bytes = 64 << 20;
  auto verdict = sniff_workbook_container(bytes, limits);
  auto book = read_workbook(bytes, limits);
  // A zip package the check accepts has a directory whose sizes can be added up.
  const bool zip = size >= 4 && data[0] == 0x50 && data[1] == 0x4B && data[2] == 0x03 && data[3] == 0x04;
  if (verdict && zip && !declared_package_size(bytes)) std::abort();
  if (!verdict) {
    if (book || book.error().refusal != verdict.error()) std::abort();
    return 0;
  }
  if (!book) {
    if (book.error().refusal) std::abort();
    return 0;
  }
  std::size_t total = 0;
  for (const auto& sheet : book->sheets()) {
    for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
      auto cell = sheet.cell(i);
      total += cell.display_text().size() + cell.number_format().size();
      if (auto formula = cell.formula()) total += formula->size();
      if (sheet.find(cell.row(), cell.column())->stored_text() != cell.stored_text()) std::abort();
    }
  }
  return total == SIZE_MAX ? 1 : 0;
}

}  // namespace ledvik::import::workbook
