#pragma once
// Deciding whether a workbook file may be read at all.
//
// `sniff_workbook_container` recognises a zip package (xlsx) or a compound
// file (OLE xls) from the bytes alone and walks it deeply enough to enforce
// the import resource limits and to refuse encrypted workbooks, macro-bearing
// packages, raw legacy worksheet streams and worksheets that give one cell
// coordinate twice. It changes nothing; it answers acceptance or a refusal.
// With a resource-limit refusal, `reached` (may be null) learns which limit
// was met and, over the row limit, how far the sheet runs, for
// `workbook_refusal_message(refusal, reached)`.

#include <cstdint>
#include <span>

#include "ledvik/core/result.hpp"
#include "ledvik/import/sniff/source_limits.hpp"

namespace ledvik::import {

[[nodiscard]] Result<void, WorkbookRefusal> sniff_workbook_container(std::span<const std::uint8_t> bytes,
                                                                     const SourceLimits& limits,
                                                                     LimitReached* reached = nullptr);

}  // namespace ledvik::import
