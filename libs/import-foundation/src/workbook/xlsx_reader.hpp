#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <memory>

#include "ledvik/core/result.hpp"
#include "ledvik/import/workbook/cell_sink.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::import::workbook::detail {

struct BookShared;

// Reads a zip package as an xlsx workbook into a cell sink, checking it on
// the way; `shared` receives the book's styles, shared strings and dates.
[[nodiscard]] Result<void, WorkbookReadFailure> read_xlsx_cells(std::span<const std::uint8_t> bytes,
                                                                const SourceLimits& limits, WorkbookCellSink& cells,
                                                                const std::shared_ptr<BookShared>& shared);
// The same into a compound file as xls.
[[nodiscard]] Result<void, WorkbookReadFailure> read_xls_cells(std::span<const std::uint8_t> bytes,
                                                               const SourceLimits& limits, WorkbookCellSink& cells,
                                                               const std::shared_ptr<BookShared>& shared);

// Reads a zip package as an xlsx workbook, checking it on the way.
[[nodiscard]] Result<Workbook, WorkbookReadFailure> read_xlsx(std::span<const std::uint8_t> bytes,
                                                              const SourceLimits& limits);

// Package text with its `_xHHHH_` character escapes decoded ("a_x000D_b" is
// "a\rb", "_x005F_x0041_" is "_x0041_").
[[nodiscard]] std::string decode_escaped_characters(std::string_view text);

// Reads a compound file as an xls workbook, checking it on the way.
[[nodiscard]] Result<Workbook, WorkbookReadFailure> read_xls(std::span<const std::uint8_t> bytes,
                                                             const SourceLimits& limits);

}  // namespace ledvik::import::workbook::detail
