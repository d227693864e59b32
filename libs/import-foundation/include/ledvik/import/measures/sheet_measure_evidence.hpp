#pragma once
// Finding a trial-balance sheet's heading row, its account identity columns
// and its candidate balance measures from the cells a sheet reader observed.
//
//   auto evidence = build_sheet_measure_evidence("TB", cells);
//   evidence.header_row;   // 5
//   evidence.measures;     // one per amount column or debit/credit pair,
//                          // ids such as "v1:TB:5:4,5"

#include <cstdint>
#include <string_view>
#include <vector>

#include "ledvik/import/measures/measure_records.hpp"

namespace ledvik::import {

// Cells are all observed cells of the sheet in the reader's order. Never
// fails: a sheet without a usable heading row gives no heading row, no
// identity columns and no measures.
[[nodiscard]] SheetMeasureEvidence build_sheet_measure_evidence(std::string_view sheet_name,
                                                                const std::vector<ObservedCell>& cells);

// The heading cells above `cell` in its column, from `top` up to the heading
// row (exclusive), ordered by row, then `cell` itself.
[[nodiscard]] std::vector<ObservedCell> column_heading_stack(const std::vector<ObservedCell>& cells,
                                                             std::uint32_t heading_row, std::uint32_t top,
                                                             const ObservedCell& cell);

}  // namespace ledvik::import
