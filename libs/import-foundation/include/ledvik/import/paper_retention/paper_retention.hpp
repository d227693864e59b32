#pragma once
// Retention of a statement paper's source population.
//
// A statement paper whose sample came from a signed CSV ledger or from a
// legacy printed ledger carries the complete population it was drawn from
// (`signedSourcePopulation` or `legacyAlignmentPopulation`) and, on every
// item of `credits` and `debits`, the exact occurrence the item stands for.
// Before such a paper is saved, restored or exported, these checks re-read
// the population's original file, prove it, and require every item to be a
// distinct, unchanged occurrence of it on its own side.
//
//   if (auto refused = check_signed_source_retention(paper)) return fail(*refused);
//
// Both checks stop at the first failure and change nothing. The messages of
// the population readers and the evidence-marker scans pass through as they
// are. A paper holding a legacy population is always judged as legacy.
//
// Also the read-back of an exported legacy paper's workbook: the heading row
// of its selection table and how one cell is compared with a saved field.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/import/sample_workbook/sheet_rows.hpp"
#include "ledvik/import/workbook/workbook.hpp"

namespace ledvik::import {

// Nothing when the paper passes, otherwise the message.
[[nodiscard]] std::optional<std::string> check_signed_source_retention(const json::Value& paper);
[[nodiscard]] std::optional<std::string> check_legacy_paper_retention(const json::Value& paper);

// ---- Workbook read-back -------------------------------------------------------------

// The first row (from the range's first) holding a cell whose text is
// exactly "Selection method"; rows in order, cells in order.
[[nodiscard]] std::optional<std::size_t> find_selection_method_row(const SheetRows& rows);
// A cell's display text; nothing for an empty or missing cell.
[[nodiscard]] std::optional<std::string> read_back_cell_text(const std::optional<workbook::Cell>& cell);
// Whether the cell under `heading` differs from the saved field: a missing
// cell always differs; "Date" compares as a date, "Amount" as an exact
// amount, any other heading as text.
[[nodiscard]] bool cell_differs(const std::optional<workbook::Cell>& cell, std::string_view heading,
                                const json::Value& saved);

}  // namespace ledvik::import
