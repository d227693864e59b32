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
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/workbook/workbook.hpp"

namespace ledvik::import::workbook {

// A page that looks a workbook over before reading it whole asks for a cut
// of the grid and the facts of the file:
//
//   read_workbook_page_grid(bytes, {.leave_out = {"Notes"}, .row_limit = 25})
//   {"sheets":[...],"facts":{"format":"xlsx","sharedStringsBytes":812,"xmlBytes":9120,
//    "sheets":[{"name":"Register","part":"xl/worksheets/sheet1.xml","hidden":false,
//               "partBytes":6400,"rowEstimate":40}, ...]}}
//
// `sheets` holds the sheets not left out, as `page_grid_json` writes them,
// each with the cells of its first `row_limit` rows (every row when unset).
// `facts` lists every sheet of the workbook: the package part that holds it,
// whether the workbook hides it, the size its part's directory entry
// declares, and its estimated last row (`estimated_last_row` over the rows
// its cells sit on, else the last row of its stated extent unless that is
// above 20,000). The sizes are those the zip directory declares:
// `sharedStringsBytes` of xl/sharedStrings.xml, `xmlBytes` of every part
// whose name ends in .xml; nothing is inflated to measure it. An xls file
// has no package: its parts are empty, its sizes 0, and its row estimate
// counts only the rows within the limit (cells and merged ranges).
struct PageGridRequest {
  std::vector<std::string> leave_out;     // sheet names, compared byte for byte
  std::optional<std::uint32_t> row_limit;  // rows per sheet; every row when unset
};
[[nodiscard]] Result<std::string, std::string> read_workbook_page_grid(std::span<const std::uint8_t> bytes,
                                                                       const PageGridRequest& request);
// The same text in pieces whose concatenation it is: the opening, each
// sheet's object on its own, and the facts with the close; so that a large
// grid is never written into, or grown as, one text (the pieces can be sent
// one after another).
[[nodiscard]] Result<std::vector<std::string>, std::string> read_workbook_page_grid_pieces(
    std::span<const std::uint8_t> bytes, const PageGridRequest& request);

// The same grid read once and taken in parts of about a number of cells, for
// a page that reads a large workbook piece by piece and lets each batch go
// before the next: the workbook is unzipped and read whole once, each sheet
// kept in the reader's own compact form until its last part is taken (and
// let go then).
//
//   auto reading = PageGridReading::read(bytes, {});
//   reading->outline()         {"sheets":[{"name":"Tab 1","firstRow":1,"lastRow":661}, ...]}
//   reading->next_sheets(n)    {"sheets":[...]}, the next parts in workbook order
//
// The outline lists the sheets not left out with the first and last row
// (from 1) of the cells holding a value, 0 and 0 for none. `next_sheets`
// takes cells in workbook order until they reach `cell_limit`. A sheet that
// does not fit in what is left of the limit gives as many WHOLE rows as fit
// (at least one while the batch is still empty, so a row wider than the
// limit still comes whole) and the batch ends there; the next call begins
// with the rest of that sheet. Each part is a sheet's object as the whole
// grid writes it, with its own cells (at their real rows and columns), the
// sheet's "hidden" and "merges" again, and the member "more": true when more
// of the sheet follows, false in the part holding its last cell. Joining a
// sheet's parts' cells gives the sheet's cells in the whole grid, in order;
// a sheet without cells is one part. The pieces are the parts' objects, a
// comma before all but the first.
//
// `remaining_sheets` takes every sheet not yet taken, whole, exactly as the
// whole grid writes them (without "more").
class PageGridReading {
 public:
  [[nodiscard]] static Result<PageGridReading, std::string> read(std::span<const std::uint8_t> bytes,
                                                                 const PageGridRequest& request);
  [[nodiscard]] std::string outline() const;
  [[nodiscard]] std::vector<std::string> next_sheets(std::size_t cell_limit);
  [[nodiscard]] std::vector<std::string> remaining_sheets();
  [[nodiscard]] bool all_taken() const noexcept { return next_ == sheets_.size(); }
  // The grid's facts member, as read_workbook_page_grid writes it.
  [[nodiscard]] Result<std::string, std::string> facts_json() const;

  struct SheetFacts {
    std::string name;
    std::string part;
    bool hidden = false;
    std::uint64_t part_bytes = 0;
    std::uint32_t row_estimate = 0;
  };

 private:
  PageGridReading() = default;
  WorkbookFormat format_ = WorkbookFormat::xlsx;
  std::uint64_t shared_strings_bytes_ = 0;
  std::uint64_t xml_bytes_ = 0;
  std::vector<SheetFacts> facts_;
  std::vector<Sheet> sheets_;
  std::vector<std::string> names_;  // of `sheets_`, kept once a sheet is let go
  std::vector<std::pair<std::uint32_t, std::uint32_t>> used_rows_;
  std::size_t next_ = 0;       // the sheet the next part comes from
  std::size_t next_cell_ = 0;  // and its first cell (an index of `Sheet::cell`)
};

// A CSV file read once and taken in parts the same way: its one sheet
// without a name, every record a row (its number the record's), every
// non-empty field a text cell, exactly as read_csv_page_grid_to_refusal
// writes them. The file is read under the standard limits keeping what that
// grid keeps (every record; the records before a malformed record; none for
// any other refusal), in the reader's own compact form until its last part
// is taken.
//
//   auto reading = CsvPageGridReading::read(bytes);
//   reading.outline()        {"sheets":[{"name":"","firstRow":1,"lastRow":300000}],"refusal":null}
//   reading.next_sheets(n)   pieces of {"sheets":[{"name":"","cells":[...],"hidden":false,"merges":[],"more":true}]}
//
// The outline gives the first and last row holding a value (0 and 0 for
// none) and the refusal as the grid writes it. A part is shaped as a
// workbook sheet's: never hidden, no merged ranges.
class CsvPageGridReading {
 public:
  [[nodiscard]] static CsvPageGridReading read(std::span<const std::uint8_t> bytes);
  [[nodiscard]] std::string outline() const;
  [[nodiscard]] std::vector<std::string> next_sheets(std::size_t cell_limit);
  [[nodiscard]] bool all_taken() const noexcept { return next_sheet_ == 1; }

 private:
  CsvPageGridReading() = default;
  CsvTable table_;
  std::optional<CsvError> refusal_;
  std::pair<std::uint32_t, std::uint32_t> used_rows_{0, 0};
  std::size_t next_sheet_ = 0;
  std::size_t next_record_ = 0;
};

// The last of the row numbers (any order, repeats allowed) reached from the
// smallest before the first step of more than 2,000 rows; 0 for none.
[[nodiscard]] std::uint32_t estimated_last_row(std::vector<std::uint32_t> rows);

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
