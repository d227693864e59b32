#pragma once
// The rule the workbook fuzz targets hold the readers to, whichever container
// their seeds start from: the reader refuses exactly what the container check
// refuses, every cell it gives back can be found again at its place, a cell
// sink is given the same cells and the same refusal as the model, and an
// accepted zip package's declared size can be read.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>

#include <deque>

#include "ledvik/import/sniff/container_sniff.hpp"
#include "ledvik/import/workbook/cell_sink.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::import::workbook {

// Counts the cells a reading hands over and the sheets it finishes.
class CountingSink final : public WorkbookCellSink {
 public:
  struct Sheet final : SheetCellSink {
    void add_number(std::uint32_t, std::uint32_t, std::uint16_t, std::string_view, NumberStorage) override { ++cells; }
    void add_text(std::uint32_t, std::uint32_t, std::uint16_t, std::string_view, CellKind) override { ++cells; }
    void add_shared_text(std::uint32_t, std::uint32_t, std::uint16_t, std::uint32_t) override { ++cells; }
    void add_boolean(std::uint32_t, std::uint32_t, std::uint16_t, bool) override { ++cells; }
    void add_empty(std::uint32_t, std::uint32_t, std::uint16_t) override { ++cells; }
    void set_formula(std::string_view) override {}
    std::size_t cells = 0;
  };
  SheetCellSink* begin_worksheet() override { return &sheets_.emplace_back(); }
  void finish_sheet(SheetCellSink* cells, const SheetDescription&, const BookValues&) override {
    ++finished;
    // A part named by two sheets gives its cells once.
    if (cells != nullptr) total += std::exchange(static_cast<Sheet*>(cells)->cells, 0);
  }
  std::size_t finished = 0;
  std::size_t total = 0;

 private:
  std::deque<Sheet> sheets_;
};

// Aborts when the rule is broken; returns 0 (or 1 for an impossible total,
// so the reads cannot be optimised away).
inline int check_workbook_read(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  SourceLimits limits;
  limits.max_expanded_bytes = 64 << 20;
  auto verdict = sniff_workbook_container(bytes, limits);
  auto book = read_workbook(bytes, limits);
  CountingSink sink;
  auto cells = read_workbook_cells(bytes, limits, sink);
  if (static_cast<bool>(cells) != static_cast<bool>(book)) std::abort();
  if (!cells && (cells.error().refusal != book.error().refusal || cells.error().description != book.error().description)) {
    std::abort();
  }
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
  std::size_t model_cells = 0;
  for (const auto& sheet : book->sheets()) model_cells += sheet.cell_count();
  if (sink.finished != book->sheets().size() || sink.total != model_cells) std::abort();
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
