#pragma once
#include <cstdint>
#include <span>

#include "ledvik/core/result.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::import::workbook::detail {

// Reads a zip package as an xlsx workbook, checking it on the way.
[[nodiscard]] Result<Workbook, WorkbookReadFailure> read_xlsx(std::span<const std::uint8_t> bytes,
                                                              const SourceLimits& limits);

// Reads a compound file as an xls workbook, checking it on the way.
[[nodiscard]] Result<Workbook, WorkbookReadFailure> read_xls(std::span<const std::uint8_t> bytes,
                                                             const SourceLimits& limits);

}  // namespace ledvik::import::workbook::detail
