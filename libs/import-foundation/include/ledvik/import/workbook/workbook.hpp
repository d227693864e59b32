#pragma once
// The workbook model every import reads: sheets in workbook order with their
// cells exactly as the file stores them.
//
// A cell keeps its stored value by kind (a number keeps the very text the
// file holds, never a reformatted double), its formula text, its style (number
// format and bold) and a display text built from those. Sheets also carry
// their merged ranges, hidden rows and columns and header and footer texts.
//
//   auto book = read_workbook(bytes, SourceLimits{});
//   if (!book) return book.error().description;
//   for (const Sheet& sheet : book->sheets()) {
//     for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
//       Cell cell = sheet.cell(i);
//       cell.row();            // 0-based
//       cell.display_text();   // "1234.5", "2024-03-31", "TRUE", "#DIV/0!"
//     }
//   }
//
// Cells are stored compactly, 20 bytes each in row-major order, with their
// texts in one pool per sheet and the shared strings once per workbook.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ledvik::import::workbook {

enum class WorkbookFormat : std::uint8_t { xlsx, xls, ods };

// The sheet's state as the workbook records it.
enum class SheetVisibility : std::uint8_t { visible, hidden, veryHidden };

enum class SheetType : std::uint8_t { worksheet, chartsheet, dialogsheet, macrosheet };

// Serial day numbers count from 1900 (with its phantom 29 February) or 1904.
enum class DateSystem : std::uint8_t { from1900, from1904 };

enum class CellKind : std::uint8_t {
  empty,      // no stored value (a formula whose result was not stored)
  number,     // a number shown by a plain number format
  date_time,  // a number whose format shows a date, a time of day or elapsed time ([h]:mm)
  duration,   // an ISO 8601 duration stored as text (PT36H); never a stored number
  text,
  boolean,
  error,      // an error value such as #DIV/0!
  iso_date,   // a date stored as ISO 8601 text
};

// How the file stored a number.
enum class NumberStorage : std::uint8_t {
  decimal_text,   // the text of the file (xlsx, ods), kept as written
  binary_double,  // a 64-bit binary value (xls); the text is its shortest exact form
  integer,        // a whole number stored as an integer (xls RK)
};

// What a number format shows.
enum class FormatClass : std::uint8_t { general, number, text, date, time, date_time, duration };

// Rows and columns count from 0; both ends are included.
struct CellRange {
  std::uint32_t first_row = 0;
  std::uint32_t first_column = 0;
  std::uint32_t last_row = 0;
  std::uint32_t last_column = 0;
  friend bool operator==(const CellRange&, const CellRange&) = default;
};

struct ColumnSpan {
  std::uint32_t first = 0;  // 0-based, included
  std::uint32_t last = 0;
  friend bool operator==(const ColumnSpan&, const ColumnSpan&) = default;
};

// The page header and footer texts, with their formatting codes (&L, &P ...).
struct HeaderFooter {
  std::string odd_header;
  std::string odd_footer;
  std::string even_header;
  std::string even_footer;
  std::string first_header;
  std::string first_footer;
};

struct CellStyle {
  std::uint32_t number_format_id = 0;
  std::string number_format;  // the format code, "General" for id 0
  FormatClass format_class = FormatClass::general;
  bool bold = false;
};

struct CivilDateTime {
  std::int64_t year = 0;
  std::uint32_t month = 0;
  std::uint32_t day = 0;
  std::uint32_t hour = 0;
  std::uint32_t minute = 0;
  std::uint32_t second = 0;
  std::uint32_t millisecond = 0;
  friend bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

// The calendar date and time of a serial day number, milliseconds rounded
// half away from zero; nothing when out of the calendar's range.
[[nodiscard]] std::optional<CivilDateTime> serial_date_time(double serial, DateSystem system);
// The same, rounded half up to the whole second (milliseconds 0), as a
// spreadsheet shows the time.
[[nodiscard]] std::optional<CivilDateTime> serial_date_time_to_second(double serial, DateSystem system);

// What a number format code shows.
[[nodiscard]] FormatClass classify_number_format(std::string_view code);
// The code of a built-in number format id, or empty when it has none.
[[nodiscard]] std::string_view builtin_number_format(std::uint32_t id);

// A number's stored text written as a plain decimal: no exponent, no
// trailing fractional zeros, no ".0" ("1.50E+3" gives "1500"). Exact; text
// that is not a number is returned unchanged.
[[nodiscard]] std::string plain_decimal_text(std::string_view stored);

namespace detail {

struct CellRecord {
  std::uint32_t row = 0;
  std::uint16_t column = 0;
  std::uint16_t style = 0;
  CellKind kind = CellKind::empty;
  std::uint8_t flags = 0;
  std::uint8_t inline_length = 0;
  NumberStorage storage = NumberStorage::decimal_text;
  std::array<char, 8> payload{};  // eight text bytes, or a pool offset and length
};
static_assert(sizeof(CellRecord) == 20);

inline constexpr std::uint8_t kInlineText = 1;
inline constexpr std::uint8_t kSharedString = 2;
inline constexpr std::uint8_t kHasFormula = 4;
inline constexpr std::uint8_t kBooleanTrue = 8;

struct FormulaRecord {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct BookShared {
  DateSystem date_system = DateSystem::from1900;
  std::string shared_pool;
  std::vector<std::uint32_t> shared_ends;  // end offset of each shared string
  std::vector<CellStyle> styles;           // by style index; index 0 always exists
};

class SheetBuilder;
class WorkbookBuilder;

}  // namespace detail

class Sheet;

// One cell of a sheet; a light view that is valid while its sheet lives.
class Cell {
 public:
  [[nodiscard]] std::uint32_t row() const noexcept { return record_->row; }
  [[nodiscard]] std::uint32_t column() const noexcept { return record_->column; }
  [[nodiscard]] CellKind kind() const noexcept { return record_->kind; }
  // The stored text: a number's text as the file holds it, the text of a text,
  // error or ISO date cell, "TRUE" or "FALSE" for a boolean, empty otherwise.
  [[nodiscard]] std::string_view stored_text() const noexcept;
  [[nodiscard]] bool boolean_value() const noexcept { return (record_->flags & detail::kBooleanTrue) != 0; }
  [[nodiscard]] NumberStorage number_storage() const noexcept { return record_->storage; }
  // The stored number as a binary double (for dates and arithmetic, never for money).
  [[nodiscard]] std::optional<double> number_value() const noexcept;
  // The formula text as stored, without a leading "=".
  [[nodiscard]] std::optional<std::string_view> formula() const noexcept;
  [[nodiscard]] std::uint32_t style_index() const noexcept { return record_->style; }
  [[nodiscard]] const CellStyle& style() const noexcept;
  [[nodiscard]] std::string_view number_format() const noexcept { return style().number_format; }
  [[nodiscard]] bool bold() const noexcept { return style().bold; }
  // The date and time of a date-time cell (milliseconds kept).
  [[nodiscard]] std::optional<CivilDateTime> date_time() const;
  // The cell as people read it: a text as written, a number as a plain
  // decimal, a date as YYYY-MM-DD (with the time of day, to the nearest
  // second, when it has one), elapsed time as 36:00:00,
  // TRUE or FALSE, an error's literal, empty for an empty cell.
  [[nodiscard]] std::string display_text() const;

 private:
  friend class Sheet;
  Cell(const Sheet* sheet, const detail::CellRecord* record) : sheet_(sheet), record_(record) {}
  const Sheet* sheet_;
  const detail::CellRecord* record_;
};

class Sheet {
 public:
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  [[nodiscard]] SheetVisibility visibility() const noexcept { return visibility_; }
  [[nodiscard]] SheetType type() const noexcept { return type_; }
  // The smallest range holding every cell with a value or a formula.
  [[nodiscard]] std::optional<CellRange> used_range() const noexcept { return used_; }

  // Cells with a value or a formula, in row-major order.
  [[nodiscard]] std::size_t cell_count() const noexcept { return cells_.size(); }
  [[nodiscard]] Cell cell(std::size_t index) const noexcept { return Cell(this, &cells_[index]); }
  [[nodiscard]] std::optional<Cell> find(std::uint32_t row, std::uint32_t column) const noexcept;
  // The index range [first, last) of the cells of one row.
  [[nodiscard]] std::pair<std::size_t, std::size_t> row_cells(std::uint32_t row) const noexcept;

  [[nodiscard]] std::span<const CellRange> merged_ranges() const noexcept { return merged_; }
  [[nodiscard]] std::span<const std::uint32_t> hidden_rows() const noexcept { return hidden_rows_; }
  [[nodiscard]] std::span<const ColumnSpan> hidden_columns() const noexcept { return hidden_columns_; }
  [[nodiscard]] bool row_hidden(std::uint32_t row) const noexcept;
  [[nodiscard]] bool column_hidden(std::uint32_t column) const noexcept;
  [[nodiscard]] const HeaderFooter& header_footer() const noexcept { return header_footer_; }
  [[nodiscard]] DateSystem date_system() const noexcept { return shared_->date_system; }

 private:
  friend class Cell;
  friend class detail::SheetBuilder;
  std::string name_;
  SheetVisibility visibility_ = SheetVisibility::visible;
  SheetType type_ = SheetType::worksheet;
  std::optional<CellRange> used_;
  std::vector<detail::CellRecord> cells_;
  std::vector<detail::FormulaRecord> formulas_;
  std::string pool_;
  std::vector<CellRange> merged_;
  std::vector<std::uint32_t> hidden_rows_;
  std::vector<ColumnSpan> hidden_columns_;
  HeaderFooter header_footer_;
  std::shared_ptr<const detail::BookShared> shared_;
};

class Workbook {
 public:
  [[nodiscard]] WorkbookFormat format() const noexcept { return format_; }
  [[nodiscard]] DateSystem date_system() const noexcept { return shared_->date_system; }
  [[nodiscard]] std::span<const Sheet> sheets() const noexcept { return sheets_; }
  // The first sheet whose name equals `name` byte for byte.
  [[nodiscard]] const Sheet* find_sheet(std::string_view name) const noexcept;
  [[nodiscard]] std::span<const CellStyle> styles() const noexcept { return shared_->styles; }

 private:
  friend class detail::WorkbookBuilder;
  WorkbookFormat format_ = WorkbookFormat::xlsx;
  std::vector<Sheet> sheets_;
  std::shared_ptr<const detail::BookShared> shared_;
};

}  // namespace ledvik::import::workbook
