#pragma once
// A workbook's or a CSV file's cells as a tool page reads them.
//
// The page gets every sheet in workbook order, each with the cells that hold
// a value, in row-major order:
//
//   {"sheets":[{"name":"GL 1234","cells":[{"row":1,"column":1,"text":"Date","number":null}, ...]}]}
//
// Rows and columns count from 1. `text` is what the cell holds: a date as
// YYYY-MM-DD (with the time of day when it has one), a number its stored
// text written as a plain decimal ("1E-007" gives "0.0000001"), a text as written, TRUE or FALSE, an error's literal. `number` is a
// number's or date's stored value as a double (for date repairs in the page,
// never for money), else null. A CSV file is one sheet without a name (""),
// every field a text cell; empty fields and empty cells are left out.
//
// Each workbook sheet also gives "hidden" (true unless the workbook shows it)
// and "merges", its merged ranges as {firstRow, firstColumn, lastRow,
// lastColumn}; readers that need neither ignore them.

#include <cstdint>
#include <span>
#include <string>

#include "ledvik/core/result.hpp"
#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/workbook/workbook.hpp"

namespace ledvik::import::workbook {

[[nodiscard]] std::string page_grid_json(const Workbook& book);
[[nodiscard]] std::string page_grid_json(const CsvTable& table);

// The bytes read by the suite's readers under the standard limits, as the
// page's grid; a refusal is the reader's own sentence.
[[nodiscard]] Result<std::string, std::string> read_workbook_page_grid(std::span<const std::uint8_t> bytes);
[[nodiscard]] Result<std::string, std::string> read_csv_page_grid(std::span<const std::uint8_t> bytes);

// The CSV grid even when the reader refuses: the records read before a
// malformed record, none for any other refusal, and the member "refusal"
// ({record, message}: the malformed record's number, or null, and the
// reader's sentence), null when the whole file was read.
[[nodiscard]] std::string read_csv_page_grid_to_refusal(std::span<const std::uint8_t> bytes);

}  // namespace ledvik::import::workbook
