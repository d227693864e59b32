#pragma once
// One sheet of a source workbook as rows of exact cells.
//
// The workbook reader gives a sheet's values and formulas; `build_source_sheet`
// turns them into a `SourceSheet`: every row from the first used row to the
// last, each with one `SheetCell` per column from column A to the last used
// column. Numbers become exact decimal texts (`decimal_text_from_float`, never
// binary noise), date-time serials calendar dates, and each cell carries its
// formula text. The conversion never fails as a whole: a number that has no
// exact decimal becomes a cell of kind `error` with the reason as its text.
//
//   auto formulas = collect_formula_positions(sheet, FormulaScope::All);
//   SourceSheet read = build_source_sheet("ledger.xlsx", fingerprint, sheet.name(),
//                                         sheet.visibility(), sheet, formulas, std::nullopt);
//   read.rows[0].cells[2].number_text();   // "1234.56"
//
// Rows reported to callers count from 1 (`original_row_number`); positions
// inside these functions count from 0.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/workbook/workbook.hpp"

namespace ledvik::sample_planning::workbook {

using SheetVisibility = import::workbook::SheetVisibility;
using import::workbook::DateSystem;

enum class SheetCellKind : std::uint8_t { empty, text, number, dateTime, boolean, error };

// One converted cell. Kept small (a sheet may hold eight million of them):
// the number text of a number is its `text`, and a formula is shared.
struct SheetCell {
  std::string text;                       // as the program reads it; empty for an empty cell
  std::optional<Date> native_date;        // a date-time cell that reads as a date
  std::shared_ptr<const std::string> formula_text;  // trimmed; none when the cell has no formula
  SheetCellKind kind = SheetCellKind::empty;

  // The exact decimal text of a number cell.
  [[nodiscard]] std::optional<std::string_view> number_text() const {
    if (kind != SheetCellKind::number) return std::nullopt;
    return std::string_view(text);
  }
  // The calendar date as YYYY-MM-DD.
  [[nodiscard]] std::optional<std::string> native_date_text() const {
    if (!native_date) return std::nullopt;
    return native_date->to_iso();
  }
  [[nodiscard]] std::optional<std::string_view> formula() const {
    if (!formula_text) return std::nullopt;
    return std::string_view(*formula_text);
  }
  friend bool operator==(const SheetCell& a, const SheetCell& b) {
    return a.text == b.text && a.native_date == b.native_date && a.kind == b.kind && a.formula() == b.formula();
  }
};

struct SheetRow {
  std::vector<SheetCell> cells;           // one per column, from column A
  std::uint32_t original_row_number = 0;  // from 1
};

struct SourceSheet {
  std::string file_name;
  std::string workbook_fingerprint;  // SHA-256 of the file's bytes, lower-case hex
  std::string sheet_name;
  std::vector<SheetRow> rows;        // first used row to last, empty rows included
  std::uint32_t row_count = 0;       // the 1-based number of the last used row
  std::uint32_t column_count = 0;    // the 1-based number of the last used column
  SheetVisibility visibility = SheetVisibility::visible;
};

// A cell value as the reader states it.
struct CellValue {
  enum class Kind : std::uint8_t {
    empty,
    integer,
    floating,
    text,
    boolean,
    error,         // `text` holds the error's sheet literal ("#N/A")
    serial,        // a date-time serial in `number`, counted in `date_system`
    iso_date_time,
    iso_duration,
  };
  Kind kind = Kind::empty;
  std::int64_t integer = 0;
  double number = 0;
  std::string_view text;
  bool boolean = false;
  DateSystem date_system = DateSystem::from1900;
};

// The value of one reader cell: a number the file stored as text is read to
// the nearest double, a whole number stored as an integer stays an integer,
// and numbers shown by date, time or duration formats are serials.
[[nodiscard]] CellValue cell_value(const import::workbook::Cell& cell, DateSystem date_system);

// Position (0-based row, column) to trimmed formula text, ordered by row then column.
using FormulaPositions = std::map<std::pair<std::uint32_t, std::uint32_t>, std::shared_ptr<const std::string>>;

// All formulas, or only those of the first 30 rows counted from the sheet's
// first formula row.
enum class FormulaScope : std::uint8_t { All, Top };

[[nodiscard]] FormulaPositions collect_formula_positions(const import::workbook::Sheet& sheet, FormulaScope scope);

// The sheet's used area (its value cells and formula positions) as rows of
// cells; `row_limit` caps the rows delivered, never the counts.
[[nodiscard]] SourceSheet build_source_sheet(std::string file_name, std::string workbook_fingerprint,
                                             std::string sheet_name, SheetVisibility visibility,
                                             const import::workbook::Sheet& values,
                                             const FormulaPositions& formulas,
                                             std::optional<std::uint32_t> row_limit);

[[nodiscard]] SheetCell convert_cell_value(const CellValue& value);

inline constexpr std::string_view exceeds_decimal_precision = "numeric value exceeds supported decimal precision";
inline constexpr std::string_view non_finite_number = "non-finite numeric value";

// The decimal a binary number stands for: its exact value cut to the 16
// significant digits a double carries, snapped to whole cents when it lies
// within the double's own precision of them, otherwise its 15-significant-digit
// form; in normalised decimal text. Refused beyond the exact decimal range.
[[nodiscard]] Result<std::string> decimal_text_from_float(double value);

namespace detail {
// The rule without its shortcut for whole cents (the tests hold the two equal).
[[nodiscard]] Result<std::string> decimal_text_by_expansion(double value);
}  // namespace detail

}  // namespace ledvik::sample_planning::workbook
