#pragma once
// Reading a workbook straight into a caller's own cell store.
//
// The readers hand every cell to a sink as they meet it, exactly as the file
// stores it (a number's text as written, a shared string by its index, the
// style by its index), so a caller that keeps its own form of the cells
// builds it while the file is read, with no second copy of the workbook.
// `read_workbook` is this reading with the workbook model as its sink.
//
//   class MyBook final : public WorkbookCellSink {
//     SheetCellSink* begin_worksheet() override;       // one per worksheet read
//     void finish_sheet(SheetCellSink* cells, const SheetDescription& sheet,
//                       const BookValues& book) override;  // workbook order
//   };
//   MyBook book;
//   auto read = read_workbook_cells(bytes, SourceLimits{}, book);
//
// Cells reach a worksheet's sink in the file's order, which is row-major in
// every file a spreadsheet writes but not guaranteed; the model sorts them,
// a sink that cannot may read the workbook model instead and replay it
// (`replay_sheet`). Styles, shared strings and the date system may be read
// after the worksheets (an xlsx package usually stores them later), so they
// are given only to `finish_sheet`; a sink that needs them keeps what it must
// settle until then.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ledvik/core/result.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/workbook/workbook.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::import::workbook {

// Receives one worksheet's cells; rows and columns count from 0.
class SheetCellSink {
 public:
  virtual ~SheetCellSink() = default;
  virtual void add_number(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                          NumberStorage storage) = 0;
  // A text, error, ISO date or duration cell.
  virtual void add_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                        CellKind kind = CellKind::text) = 0;
  // A text cell holding the workbook's shared string `index` (see BookValues).
  virtual void add_shared_text(std::uint32_t row, std::uint32_t column, std::uint16_t style,
                               std::uint32_t index) = 0;
  virtual void add_boolean(std::uint32_t row, std::uint32_t column, std::uint16_t style, bool value) = 0;
  // A cell with a formula but no stored result.
  virtual void add_empty(std::uint32_t row, std::uint32_t column, std::uint16_t style) = 0;
  // Attaches a formula to the cell added last.
  virtual void set_formula(std::string_view text) = 0;

  // The extent the worksheet states for itself, before its cells: a hint
  // for sizing storage only, since it may be stale or false (cells can fall
  // outside it, or fill only a little of it).
  virtual void expect_extent(std::uint32_t rows, std::uint32_t columns) {
    (void)rows;
    (void)columns;
  }

  // The range the worksheet states as its extent (its `dimension`), as
  // written; given once, before the cells, and only by formats that state one.
  virtual void state_extent(const CellRange& range) { (void)range; }

  // What the sheet holds besides its cells; ignored unless a sink keeps it.
  virtual void add_merge(const CellRange& range) { (void)range; }
  virtual void hide_row(std::uint32_t row) { (void)row; }
  virtual void hide_columns(std::uint32_t first, std::uint32_t last) {
    (void)first;
    (void)last;
  }
  virtual void set_header_footer(std::string HeaderFooter::*part, std::string text) {
    (void)part;
    (void)text;
  }
};

// The workbook's values that cells refer to by index.
struct BookValues {
  DateSystem date_system = DateSystem::from1900;
  std::span<const CellStyle> styles;  // by style index; index 0 always exists
  std::string_view shared_pool;
  std::span<const std::uint32_t> shared_ends;

  [[nodiscard]] std::size_t shared_string_count() const noexcept { return shared_ends.size(); }
  // The shared string `index`; valid while the reading's finish calls last.
  [[nodiscard]] std::string_view shared_string(std::uint32_t index) const noexcept {
    const std::uint32_t begin = index == 0 ? 0 : shared_ends[index - 1];
    return shared_pool.substr(begin, shared_ends[index] - begin);
  }
  // Whether a number in this style shows a date, a time or elapsed time
  // (the workbook model reads such a number as a date-time cell).
  [[nodiscard]] bool style_shows_date_time(std::uint16_t style) const noexcept {
    if (style >= styles.size()) return false;
    const FormatClass format = styles[style].format_class;
    return format == FormatClass::date || format == FormatClass::time || format == FormatClass::date_time ||
           format == FormatClass::duration;
  }
};

struct SheetDescription {
  std::string name;
  SheetVisibility visibility = SheetVisibility::visible;
  SheetType type = SheetType::worksheet;
  std::string part;  // the package part holding the sheet (xlsx); empty for xls
};

// Receives a whole workbook.
class WorkbookCellSink {
 public:
  virtual ~WorkbookCellSink() = default;
  // The sink for the next worksheet the reader meets (package order for
  // xlsx, workbook order for xls); it must live until the reading ends.
  virtual SheetCellSink* begin_worksheet() = 0;
  // Once the file is read and accepted, each sheet in workbook order with the
  // sink its cells went to (null for a chart or dialog sheet of a package).
  // A sheet's sink may be named twice when two sheets name one part; a
  // reading that fails calls this for none or only some of the sheets.
  virtual void finish_sheet(SheetCellSink* cells, const SheetDescription& sheet, const BookValues& book) = 0;
};

// The same recognition, checks and refusals as `read_workbook`, feeding the
// sink; the workbook's format on success.
[[nodiscard]] Result<WorkbookFormat, WorkbookReadFailure> read_workbook_cells(std::span<const std::uint8_t> bytes,
                                                                              const SourceLimits& limits,
                                                                              WorkbookCellSink& sink);

// Feeds a sheet of the model to a sink in row-major order, as the reader
// would have (a date-time cell as its stored number).
void replay_sheet(const Sheet& sheet, SheetCellSink& sink);

// The values of a model workbook as the sink's finish gives them.
[[nodiscard]] BookValues book_values(const Workbook& book) noexcept;

}  // namespace ledvik::import::workbook
