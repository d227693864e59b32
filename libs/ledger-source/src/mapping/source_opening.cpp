#include "ledvik/ledger_source/mapping/source_opening.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <optional>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/core/threads/run_beside.hpp"
#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/workbook/cell_sink.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::ledger_source {
namespace {

namespace wb = import::workbook;

constexpr std::string_view kReadFailedMessage =
    "The source could not be read. Please choose an Excel file (.xlsx or .xls) or UTF-8 comma CSV (.csv) and "
    "try again.";

SourceError refusal_error(import::WorkbookRefusal refusal, const import::LimitReached& reached = {}) {
  std::string message = import::workbook_refusal_message(refusal, reached);
  switch (refusal) {
    case import::WorkbookRefusal::malformed: return {"WORKBOOK_MALFORMED", message};
    case import::WorkbookRefusal::unsupported: return {"WORKBOOK_UNSUPPORTED", message};
    case import::WorkbookRefusal::raw_legacy_biff: return {"RAW_LEGACY_BIFF_UNSUPPORTED", message};
    case import::WorkbookRefusal::resource_limit: return {"WORKBOOK_RESOURCE_LIMIT", message};
    case import::WorkbookRefusal::duplicate_cell: return {"WORKBOOK_DUPLICATE_CELL", message};
    case import::WorkbookRefusal::encrypted: return {"WORKBOOK_ENCRYPTED", message};
  }
  return workbook_read_failed();
}

SourceError csv_error(const import::CsvError& error) {
  std::string message = import::csv_error_message(error);
  switch (error.kind) {
    case import::CsvErrorKind::encoding: return {"CSV_ENCODING_UNSUPPORTED", message};
    case import::CsvErrorKind::delimiter: return {"CSV_DELIMITER_UNSUPPORTED", message};
    case import::CsvErrorKind::malformed: return {"CSV_MALFORMED", message};
    case import::CsvErrorKind::limits: return {"WORKBOOK_RESOURCE_LIMIT", message};
  }
  return workbook_read_failed();
}

std::string fingerprint_of(std::span<const std::uint8_t> bytes) {
  return core::native_source_fingerprint(std::span<const unsigned char>(bytes.data(), bytes.size())).hex;
}

// A CSV file's one sheet, built record by record as the reader reads it.
class CsvGrid final : public import::CsvRecordSink {
 public:
  void record(const import::CsvRecordView& record) override {
    if (too_large) return;
    sheet.begin_row(record.span.record_number);
    for (std::size_t f = 0; f < record.field_count(); ++f) {
      if (!sheet.add_cell(record.field(f))) {
        too_large = true;
        return;
      }
    }
    records.push_back(core::CsvRecordSource{record.span.record_number, record.span.start_line, record.span.end_line,
                                            record.span.start_byte, record.span.end_byte});
  }

  SourceSheet sheet{std::string(kCsvSheetName), SourceSheetVisibility::visible};
  std::vector<core::CsvRecordSource> records;
  bool too_large = false;
};

Result<OpenedSource, SourceError> open_csv(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  CsvGrid grid;
  // Room for at most one record per line and one field per comma or line,
  // so the grid is not copied as it grows; room never written costs no memory.
  const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), std::uint8_t{'\n'})) + 1;
  const auto commas = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), std::uint8_t{','}));
  const import::SourceLimits limits;
  const std::size_t rows = std::min<std::uint64_t>(lines, limits.max_rows);
  grid.sheet.reserve(rows, std::min<std::uint64_t>(lines + commas, limits.max_grid_cells));
  grid.records.reserve(rows);
  if (auto read = import::read_literal_csv(bytes, limits, grid); !read) {
    return fail(csv_error(read.error()));
  }
  if (grid.too_large) return fail(workbook_read_failed());
  // The grid and the records keep their room as the workbook's grids do.
  OpenedSource source;
  source.native_fingerprint = fingerprint_of(bytes);
  source.file_name = std::string(file_name);
  source.sheets.push_back(std::move(grid.sheet));
  source.csv_records = std::move(grid.records);
  source.native_csv_read = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  return source;
}

// A stored number as a binary double: the stored text without a leading "+",
// read whole, or nothing.
std::optional<double> stored_number(std::string_view text) noexcept {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value of a number cell as a plain number; whether it shows a date is
// known only once the styles are read (GridSheet::finish).
StoredValue number_value_of(std::string_view text, wb::NumberStorage storage, std::optional<double> number) {
  StoredValue value;
  if (storage == wb::NumberStorage::integer) {
    value.kind = StoredKind::integer;
    value.integer = number ? static_cast<std::int64_t>(*number) : 0;
    std::string_view digits = text;
    std::int64_t parsed = 0;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    bool ok = !digits.empty() && text::is_all_ascii_digits(digits) && digits.size() <= 18;
    for (char c : digits) parsed = parsed * 10 + (c - '0');
    if (ok) value.integer = negative ? -parsed : parsed;
  } else {
    value.kind = StoredKind::floating;
    value.number = number.value_or(0);
    if (number) value.text = text;
  }
  return value;
}

// A number cell whose text the grid shows as it is written (or as part of
// it): the cell cell_from_workbook_value(number_value_of(...)) would give,
// without building it. Nothing for the other forms.
struct ShownNumber {
  std::string_view text;
  std::optional<std::int64_t> excel_serial;
};

// The day number a plain number may stand for: a whole number of days
// within the years a ledger holds.
std::optional<std::int64_t> day_serial_of(double value) noexcept {
  if (std::isfinite(value) && value >= 1 && value <= 99'999 && std::floor(value) == value) {
    return static_cast<std::int64_t>(value);
  }
  return std::nullopt;
}

std::optional<ShownNumber> shown_as_written(std::string_view text, wb::NumberStorage storage,
                                            std::optional<double> number) {
  if (!number) return std::nullopt;
  if (storage == wb::NumberStorage::integer) {
    // -?[1-9][0-9]{0,17} or 0: the digits are the integer's own text.
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 18 || !text::is_all_ascii_digits(digits) ||
        (digits[0] == '0' && (digits.size() > 1 || negative))) {
      return std::nullopt;
    }
    std::int64_t parsed = 0;
    for (char c : digits) parsed = parsed * 10 + (c - '0');
    if (negative || parsed == 0) return ShownNumber{text, std::nullopt};
    return ShownNumber{text, parsed};
  }
  const std::optional<std::string_view> plain = plain_number_text(text);
  if (!plain) return std::nullopt;
  return ShownNumber{*plain, day_serial_of(*number)};
}

StoredValue text_value_of(std::string_view text, wb::CellKind kind) {
  StoredValue value;
  value.text = text;
  switch (kind) {
    case wb::CellKind::error: value.kind = StoredKind::error; break;
    case wb::CellKind::iso_date: value.kind = StoredKind::iso_date_time; break;
    case wb::CellKind::duration: value.kind = StoredKind::duration; break;
    default: value.kind = StoredKind::text; break;
  }
  return value;
}

SourceSheetVisibility visibility_of(wb::SheetVisibility visibility) {
  switch (visibility) {
    case wb::SheetVisibility::visible: return SourceSheetVisibility::visible;
    case wb::SheetVisibility::hidden: return SourceSheetVisibility::hidden;
    case wb::SheetVisibility::veryHidden: return SourceSheetVisibility::veryHidden;
  }
  return SourceSheetVisibility::unknown;
}

// One worksheet's grid, built while the reader reads it: a rectangle from
// column A to the last used column and from the first to the last used row,
// each cell as the mapping reads it. Shared strings and numbers that a date
// style shows are settled once the workbook's strings and styles are read.
class GridSheet final : public wb::SheetCellSink {
 public:
  enum class Outcome : std::uint8_t { built, too_large, out_of_order };

  // `replayed`: cells come from the workbook model, already in order.
  explicit GridSheet(bool replayed = false) : replayed_(replayed) {}

  void add_number(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                  wb::NumberStorage storage) override {
    if (!place(row, column)) return;
    if (storage == wb::NumberStorage::decimal_text) {
      // The common case, a plain decimal, read from its digits at once.
      if (const std::optional<PlainNumber> plain = read_plain_number(text)) {
        if (!sheet_.add_cell(plain->text, day_serial_of(plain->value), std::nullopt)) too_large();
        numbers_.push_back(Number{static_cast<std::uint32_t>(sheet_.cell_count() - 1), style, plain->value});
        return;
      }
    }
    const std::optional<double> number = stored_number(text);
    if (auto shown = shown_as_written(text, storage, number)) {
      if (!sheet_.add_cell(shown->text, shown->excel_serial, std::nullopt)) too_large();
    } else {
      add(cell_from_workbook_value(number_value_of(text, storage, number), std::nullopt));
    }
    numbers_.push_back(Number{static_cast<std::uint32_t>(sheet_.cell_count() - 1), style, number.value_or(0)});
  }
  void add_text(std::uint32_t row, std::uint32_t column, std::uint16_t, std::string_view text,
                wb::CellKind kind) override {
    if (!place(row, column)) return;
    if (kind == wb::CellKind::text) {
      add_text_cell(trimmed(text));
    } else {
      add(cell_from_workbook_value(text_value_of(text, kind), std::nullopt));
    }
  }
  void add_shared_text(std::uint32_t row, std::uint32_t column, std::uint16_t, std::uint32_t index) override {
    if (!place(row, column)) return;
    if (!sheet_.add_pooled_cell(SourceSheet::PooledText{}, std::nullopt, std::nullopt)) return too_large();
    shared_.push_back(Shared{static_cast<std::uint32_t>(sheet_.cell_count() - 1), index});
  }
  void add_boolean(std::uint32_t row, std::uint32_t column, std::uint16_t, bool value) override {
    if (!place(row, column)) return;
    add_text_cell(value ? "TRUE" : "FALSE");
  }
  void add_empty(std::uint32_t row, std::uint32_t column, std::uint16_t) override {
    if (!place(row, column)) return;
    add_text_cell("");
    last_empty_ = true;
  }
  // The grid is sized once from the extent the part states, so that it does
  // not grow by copying; a claim beyond the grid's limits is not believed.
  void expect_extent(std::uint32_t rows, std::uint32_t columns) override {
    if (started_ || outcome_ != Outcome::built || rows == 0 || columns == 0 || columns > kMaxSheetColumns) return;
    const std::uint64_t cells = std::uint64_t{rows} * columns;
    if (cells > kMaxReservedCells) return;
    sheet_.reserve(rows, static_cast<std::size_t>(cells));
    // The numbers and shared strings settled at the end are listed in room
    // for every cell: only the entries written take memory.
    numbers_.reserve(static_cast<std::size_t>(cells));
    shared_.reserve(static_cast<std::size_t>(cells));
  }
  void set_formula(std::string_view text) override {
    if (outcome_ != Outcome::built || !last_placed_ || text.empty()) return;
    if (!sheet_.attach_formula(text, last_empty_)) too_large();
  }

  // Settles the grid once the workbook is read; a sheet named a second time
  // (two sheets naming one part) is empty then, as its cells were given once.
  Outcome finish(const wb::SheetDescription& description, const wb::BookValues& book, SourceSheet& out) {
    if (outcome_ != Outcome::built) return outcome_;
    SourceSheet sheet = std::move(sheet_);
    sheet_ = SourceSheet{};
    sheet.set_identity(description.name, visibility_of(description.visibility));
    // Each shared string is pooled once per sheet, trimmed as a text cell is.
    constexpr std::uint32_t kUnpooled = UINT32_MAX;
    std::vector<SourceSheet::PooledText> pooled;
    if (!shared_.empty()) pooled.assign(book.shared_string_count(), SourceSheet::PooledText{kUnpooled, 0});
    for (const Shared& cell : shared_) {
      if (cell.index >= pooled.size()) continue;  // reads as an empty text
      if (pooled[cell.index].begin == kUnpooled) {
        auto text = sheet.pool_text(trimmed(book.shared_string(cell.index)));
        if (!text) return Outcome::too_large;
        pooled[cell.index] = *text;
      }
      sheet.set_cell_text(cell.cell, pooled[cell.index]);
    }
    for (const Number& number : numbers_) {
      if (!book.style_shows_date_time(number.style)) continue;
      StoredValue value;
      value.kind = StoredKind::date_time;
      value.number = number.value;
      value.date_1904 = book.date_system == wb::DateSystem::from1904;
      auto text = sheet.pool_text(cell_from_workbook_value(value, std::nullopt).text);
      if (!text) return Outcome::too_large;
      sheet.set_cell_text(number.cell, *text);
      sheet.clear_excel_serial(number.cell);
    }
    std::vector<Shared>().swap(shared_);
    std::vector<Number>().swap(numbers_);
    if (started_) sheet.pad_rows(columns_);
    // The grid keeps the room it grew into: room never written costs no
    // memory, and trimming it would copy the whole grid once more.
    out = std::move(sheet);
    started_ = false;
    return Outcome::built;
  }

 private:
  struct Shared {
    std::uint32_t cell = 0;
    std::uint32_t index = 0;
  };
  struct Number {
    std::uint32_t cell = 0;
    std::uint16_t style = 0;
    double value = 0;
  };

  // Opens the cell's row (and the empty rows before it) and the blanks
  // before it in its row; false once the grid is refused or out of order.
  bool place(std::uint32_t row, std::uint32_t column) {
    last_placed_ = false;
    last_empty_ = false;
    if (outcome_ != Outcome::built) return false;
    if (column >= kMaxSheetColumns) return too_large(), false;
    if (!started_) {
      started_ = true;
      first_row_ = row;
      current_row_ = row;
      next_column_ = 0;
      sheet_.begin_row(row + 1);
    } else if (row < current_row_ || (row == current_row_ && column < next_column_)) {
      outcome_ = replayed_ ? Outcome::too_large : Outcome::out_of_order;
      return false;
    }
    columns_ = std::max<std::uint64_t>(columns_, std::uint64_t{column} + 1);
    if ((std::uint64_t{row} - first_row_ + 1) * columns_ > kMaxSheetCells) return too_large(), false;
    for (; current_row_ < row; ++current_row_) {
      sheet_.begin_row(current_row_ + 2);
      next_column_ = 0;
    }
    sheet_.add_empty_cells(column - next_column_);
    next_column_ = column + 1;
    last_placed_ = true;
    return true;
  }
  void add_text_cell(std::string_view text) {
    if (!sheet_.add_cell(text)) too_large();
  }
  void add(const SourceCell& cell) {
    if (!sheet_.add_cell(cell)) too_large();
  }
  void too_large() noexcept {
    outcome_ = Outcome::too_large;
    last_placed_ = false;
  }

  static constexpr std::uint64_t kMaxReservedCells = 4'000'000;

  bool replayed_ = false;
  Outcome outcome_ = Outcome::built;
  SourceSheet sheet_;
  bool started_ = false;
  bool last_placed_ = false;
  bool last_empty_ = false;
  std::uint32_t first_row_ = 0;
  std::uint32_t current_row_ = 0;
  std::uint32_t next_column_ = 0;
  std::uint64_t columns_ = 0;
  std::vector<Shared> shared_;
  std::vector<Number> numbers_;
};

// The grids of a workbook's sheets, each built as its worksheet is read.
class LedgerGrids final : public wb::WorkbookCellSink {
 public:
  wb::SheetCellSink* begin_worksheet() override { return &grids_.emplace_back(); }
  void finish_sheet(wb::SheetCellSink* cells, const wb::SheetDescription& sheet,
                    const wb::BookValues& values) override {
    names.push_back(sheet.name);
    SourceSheet& grid = sheets.emplace_back(sheet.name, visibility_of(sheet.visibility));
    if (cells == nullptr || out_of_order || too_large) return;
    switch (static_cast<GridSheet*>(cells)->finish(sheet, values, grid)) {
      case GridSheet::Outcome::built: break;
      case GridSheet::Outcome::too_large: too_large = true; break;
      case GridSheet::Outcome::out_of_order: out_of_order = true; break;
    }
  }

  // Forgets the sheets finished so far, to build them again.
  void restart() {
    grids_.clear();
    names.clear();
    sheets.clear();
    too_large = false;
    out_of_order = false;
  }

  std::vector<std::string> names;  // every sheet's name, in workbook order
  std::vector<SourceSheet> sheets;
  bool too_large = false;
  bool out_of_order = false;

 private:
  std::deque<GridSheet> grids_;
};

}  // namespace

SourceError workbook_read_failed() { return {"WORKBOOK_READ_FAILED", std::string(kReadFailedMessage)}; }

bool has_csv_extension(std::string_view file_name) noexcept {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return text::equals_ignore_ascii_case(file_name.substr(dot + 1), "csv");
}

const SourceSheet* OpenedSource::find_sheet(std::string_view name) const noexcept {
  for (const SourceSheet& sheet : sheets) {
    if (sheet.name() == name) return &sheet;
  }
  return nullptr;
}

bool same_source(const OpenedSource& a, const OpenedSource& b) {
  if (a.native_fingerprint != b.native_fingerprint || a.file_name != b.file_name || a.sheets != b.sheets ||
      a.csv_records != b.csv_records || a.inspection_only != b.inspection_only) {
    return false;
  }
  if (static_cast<bool>(a.native_csv_read) != static_cast<bool>(b.native_csv_read)) return false;
  return !a.native_csv_read || *a.native_csv_read == *b.native_csv_read;
}

Result<OpenedSource, SourceError> open_source(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  LedgerGrids book;
  // The fingerprint only reads the bytes the reader reads: taken beside it.
  std::string fingerprint;
  std::optional<decltype(wb::read_workbook_cells(bytes, import::SourceLimits{}, book))> cells;
  core::run_beside([&] { fingerprint = fingerprint_of(bytes); },
                   [&] { cells = wb::read_workbook_cells(bytes, import::SourceLimits{}, book); });
  const auto& read = *cells;
  if (!read) {
    const auto& failure = read.error();
    if (!failure.refusal) return fail(workbook_read_failed());
    if (*failure.refusal == import::WorkbookRefusal::unsupported && has_csv_extension(file_name)) {
      return open_csv(bytes, file_name);
    }
    return fail(refusal_error(*failure.refusal, failure.limit));
  }
  if (book.sheets.empty()) return fail(workbook_read_failed());
  bool signed_sheet = false;
  bool basis_sheet = false;
  for (const std::string& name : book.names) {
    if (name == kSignedSourceSheetName) signed_sheet = true;
    if (name == kAmountBasisSheetName) basis_sheet = true;
  }
  if (signed_sheet) {
    return fail(SourceError{"SIGNED_SOURCE_INVALID",
                            "This workbook retains signed source evidence. Open its versioned interchange JSON "
                            "companion; a plain grid would lose the original sign convention and complete source "
                            "population."});
  }
  if (basis_sheet) {
    return fail(SourceError{"AMOUNT_BASIS_REQUIRED",
                            "This workbook contains the reserved Source amount basis sheet. Its amount-basis "
                            "contract must not be stripped. Use its companion interchange JSON; re-cleaning it "
                            "would lose the selected currency/unit basis."});
  }
  if (book.out_of_order) {
    // Cells out of row order (no spreadsheet writes them so): the workbook
    // model sorts them, and its sheets are replayed into the grids.
    book.restart();
    auto model = wb::read_workbook(bytes, import::SourceLimits{});
    if (!model) return fail(workbook_read_failed());
    const wb::BookValues values = wb::book_values(*model);
    for (const wb::Sheet& sheet : model->sheets()) {
      GridSheet grid(true);
      wb::replay_sheet(sheet, grid);
      book.finish_sheet(&grid, wb::SheetDescription{sheet.name(), sheet.visibility(), sheet.type(), {}}, values);
    }
  }
  if (book.too_large) return fail(workbook_read_failed());
  OpenedSource source;
  source.native_fingerprint = std::move(fingerprint);
  source.file_name = std::string(file_name);
  source.sheets = std::move(book.sheets);
  return source;
}

}  // namespace ledvik::ledger_source
