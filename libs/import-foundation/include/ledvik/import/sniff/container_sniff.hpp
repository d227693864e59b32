#pragma once
// Deciding whether a workbook file may be read at all.
//
// `sniff_workbook_container` recognises a zip package (xlsx) or a compound
// file (OLE xls) from the bytes alone and walks it deeply enough to enforce
// the import resource limits and to refuse encrypted workbooks, macro-bearing
// packages, raw legacy worksheet streams and worksheets that give one cell
// coordinate twice. It changes nothing; it answers acceptance or a refusal.

#include <cstdint>
#include <span>

#include "ledvik/core/result.hpp"
#include "ledvik/import/sniff/source_limits.hpp"

namespace ledvik::import {

[[nodiscard]] Result<void, WorkbookRefusal> sniff_workbook_container(std::span<const std::uint8_t> bytes,
                                                                     const SourceLimits& limits);

}  // namespace ledvik::import
