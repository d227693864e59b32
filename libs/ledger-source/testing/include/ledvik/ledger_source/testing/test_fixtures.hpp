/*
 * Gives tests their input by two routes. xlsx_bytes and text_workbook write a real workbook
 * through libxlsxwriter and hand back its bytes, which open_or_throw passes to the reader, so that
 * route covers file parsing. sheet_of and layout build the grid and the mapping directly in
 * memory, with cell turning short text specs into cells, for tests that start after parsing.
 * Failures in the setup are thrown as exceptions.
 */
#pragma once
// Fixtures the source-reading tests share: workbooks written by a real xlsx
// writer, hand-built grids and layouts.

#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/layout_mapping.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The bytes of a workbook that `build` fills.
inline Bytes xlsx_bytes(const std::function<void(lxw_workbook*)>& build, bool constant_memory = false) {
  // mkstemp writes the unique name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char path[] = "/tmp/ledger-source-fixture-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("cannot create a fixture file");
  // Only the reserved name is needed, as the writer opens the path itself.
  close(fd);
  lxw_workbook_options options{};
  // In constant memory mode libxlsxwriter flushes a row once a later one is started, so `build`
  // must then write its rows in ascending order.
  options.constant_memory = constant_memory ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* workbook = workbook_new_opt(path, &options);
  build(workbook);
  // Closing is what writes the file and frees the workbook, so it must come before the bytes are
  // read, and `build` must not close the workbook itself.
  if (workbook_close(workbook) != LXW_NO_ERROR) throw std::runtime_error("cannot write the fixture workbook");
  std::ifstream in(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path);
  return bytes;
}

// A workbook of one sheet whose rows are plain texts ("" leaves a cell empty).
inline Bytes text_workbook(std::string_view sheet_name, const std::vector<std::vector<std::string>>& rows) {
  return xlsx_bytes([&](lxw_workbook* workbook) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, std::string(sheet_name).c_str());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        // Leaves the cell out of the file altogether, and the cells after it keep their column.
        if (rows[r][c].empty()) continue;
        worksheet_write_string(sheet, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), rows[r][c].c_str(), nullptr);
      }
    }
  });
}

inline OpenedSource open_or_throw(const Bytes& bytes, std::string_view name) {
  auto source = open_source(bytes, name);
  if (!source) throw std::runtime_error(source.error().code + ": " + source.error().message);
  return std::move(*source);
}

// A cell written as `text`; "=..." gives a formula with that cached text
// after a "|" ("=SUM(E2:E4)|150"), "#serial:N" a day-number hint.
inline SourceCell cell(std::string_view spec) {
  SourceCell out;
  if (spec.starts_with("=")) {
    // For "=SUM(E2:E4)|150" the bar is at 11, so the formula is the 10 characters after "=" and
    // the text is "150". Without a bar the whole rest is the formula and the text stays empty.
    const std::size_t bar = spec.find('|');
    out.formula = std::string(spec.substr(1, bar == std::string_view::npos ? spec.npos : bar - 1));
    if (bar != std::string_view::npos) out.text = std::string(spec.substr(bar + 1));
  } else if (spec.starts_with("#serial:")) {
    out.text = std::string(spec.substr(8));
    // The digits are kept as the text too. std::stoll throws when no number follows the prefix.
    out.excel_serial = std::stoll(out.text);
  } else {
    out.text = std::string(spec);
  }
  return out;
}

// A sheet from rows of cell specs; row numbers count from `first_row`.
inline SourceSheet sheet_of(std::string_view name, const std::vector<std::vector<std::string>>& rows,
                            std::uint32_t first_row = 1) {
  SourceSheet sheet{std::string(name), SourceSheetVisibility::visible};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // An empty inner list still begins a row, so the rows after it keep their expected numbers.
    sheet.begin_row(first_row + static_cast<std::uint32_t>(r));
    for (const std::string& spec : rows[r]) sheet.add_cell(cell(spec));
  }
  return sheet;
}

inline LayoutMapping layout(std::string_view sheet, std::uint32_t header_row, LayoutKind kind,
                            std::initializer_list<ColumnAssignment> columns, DateOrder order = DateOrder::iso) {
  LayoutMapping mapping;
  mapping.sheet_name = std::string(sheet);
  mapping.header_row = header_row;
  mapping.kind = kind;
  mapping.columns = columns;
  mapping.date_order = order;
  // Fixed for every layout made here; a test that depends on another year end has to set it on the
  // result.
  mapping.year_end = "2024-02-29";
  return mapping;
}

}  // namespace ledvik::ledger_source::testing
