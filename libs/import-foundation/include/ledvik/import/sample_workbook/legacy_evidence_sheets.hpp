#pragma once
// The legacy evidence sheets of an exported sample workbook, and the cell
// matching rules of the sample workbook read-back.
//
// A legacy sample's workbook carries the complete legacy population twice:
// as exact JSON text split over the cells of "_ledvik_legacy_source", and as
// the readable sheet "Legacy Source Evidence" (one row per posting, 13
// columns). Both must still reproduce the population exactly.
//
//   LEDVIK_TRY_VOID(verify_legacy_sample_workbook(bytes, population));
//
// Cells are compared through their display text (a number in plain decimal
// form, so 7 reads "7").

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/sample_workbook/sheet_rows.hpp"
#include "ledvik/import/workbook/workbook.hpp"

namespace ledvik::import {

inline constexpr std::string_view legacy_evidence_sheet_name = "_ledvik_legacy_source";
inline constexpr std::string_view legacy_readable_sheet_name = "Legacy Source Evidence";
inline constexpr std::size_t max_legacy_evidence_cell_units = 30'000;      // UTF-16 code units
inline constexpr std::size_t max_legacy_evidence_text_bytes = 67'108'864;  // joined UTF-8

// The JSON value of "_ledvik_legacy_source" headed by the sample schema.
[[nodiscard]] Result<json::Value> read_legacy_evidence_sheet(const workbook::Workbook& book);
// The JSON value of the named evidence sheet, whose first cell must read
// exactly `schema` (an exported working paper heads its sheets with the
// paper's own schema).
[[nodiscard]] Result<json::Value> read_legacy_evidence_sheet(const workbook::Workbook& book,
                                                             std::string_view sheet_name, std::string_view schema);
[[nodiscard]] Result<void> check_legacy_source_sheet(const workbook::Workbook& book,
                                                     const core::LegacyPopulation& population);
[[nodiscard]] Result<void> verify_legacy_sample_workbook(std::span<const std::uint8_t> bytes,
                                                         const core::LegacyPopulation& population);

// "A" for column 0, "Z" for 25, "AA" for 26.
[[nodiscard]] std::string column_letters(std::uint32_t column);

// The text equals "credits" in any letter case.
[[nodiscard]] bool is_credit_side(std::string_view side);
// The first row holding a cell whose display text is exactly "Selected item ID".
[[nodiscard]] std::optional<std::size_t> find_selection_header_row(const SheetRows& rows);
// A date cell at midnight whose YYYY-MM-DD equals the JSON text, or a text
// cell equal to it.
[[nodiscard]] bool date_cell_matches(const workbook::Cell& cell, const json::Value& value);
// A number or text cell: equal in value as exact decimals (numeric), or
// equal in display text, a leading apostrophe allowed before a text that
// begins (after any white space) with +, -, = or @.
[[nodiscard]] bool value_cell_matches(const workbook::Cell& cell, const json::Value& value, bool numeric);

// The text a packet value is expected to show: a JSON text as it is, any
// other value as compact JSON.
[[nodiscard]] std::string expected_cell_text(const json::Value& value);

}  // namespace ledvik::import
