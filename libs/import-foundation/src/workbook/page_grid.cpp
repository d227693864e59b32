#include "ledvik/import/workbook/page_grid.hpp"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/workbook/cell_sink.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"
#include "workbook/sheet_builder.hpp"

namespace ledvik::import::workbook {

namespace {

void cell_json(json::TextWriter& out, std::uint64_t row, std::uint64_t column, std::string_view text,
               std::optional<double> number) {
  out.begin_object();
  out.key("row");
  out.unsigned_integer(row);
  out.key("column");
  out.unsigned_integer(column);
  out.key("text");
  out.text(text);
  out.key("number");
  if (number) out.floating(*number);
  else out.null();
  out.end_object();
}

// The sheet's state and merged ranges (rows and columns from 1), after its cells.
void sheet_layout_json(json::TextWriter& out, const Sheet& sheet) {
  out.key("hidden");
  out.boolean(sheet.visibility() != SheetVisibility::visible);
  out.key("merges");
  out.begin_array();
  for (const CellRange& range : sheet.merged_ranges()) {
    out.begin_object();
    out.key("firstRow");
    out.unsigned_integer(std::uint64_t{range.first_row} + 1);
    out.key("firstColumn");
    out.unsigned_integer(std::uint64_t{range.first_column} + 1);
    out.key("lastRow");
    out.unsigned_integer(std::uint64_t{range.last_row} + 1);
    out.key("lastColumn");
    out.unsigned_integer(std::uint64_t{range.last_column} + 1);
    out.end_object();
  }
  out.end_array();
}

// Writes each record the reader hands over as cells of the one CSV sheet.
class CsvCellSink final : public CsvRecordSink {
 public:
  explicit CsvCellSink(json::TextWriter& out) : out_(out) {}
  void record(const CsvRecordView& record) override {
    for (std::size_t c = 0; c < record.field_count(); ++c) {
      const std::string_view field = record.field(c);
      if (field.empty()) continue;
      cell_json(out_, record.span.record_number, c + 1, field, std::nullopt);
    }
  }

 private:
  json::TextWriter& out_;
};

void begin_csv_sheet(json::TextWriter& out) {
  out.begin_object();
  out.key("sheets");
  out.begin_array();
  out.begin_object();
  out.key("name");
  out.text("");
  out.key("cells");
  out.begin_array();
}

std::string finished(json::TextWriter&& out) {
  // The writer fails only on text that is not UTF-8, which both readers refuse.
  return std::move(out).finish().value_or(R"({"sheets":[]})");
}

// The member "refusal": null when the whole file was read.
void refusal_json(json::TextWriter& out, const CsvError* refusal) {
  out.key("refusal");
  if (refusal == nullptr) {
    out.null();
  } else {
    out.begin_object();
    out.key("record");
    if (refusal->kind == CsvErrorKind::malformed) out.unsigned_integer(refusal->record);
    else out.null();
    out.key("message");
    out.text(csv_error_message(*refusal));
    out.end_object();
  }
}

std::string end_csv_grid(json::TextWriter&& out, const CsvError* refusal) {
  out.end_array();
  out.end_object();
  out.end_array();
  refusal_json(out, refusal);
  out.end_object();
  return finished(std::move(out));
}

// The member saying whether more of the sheet follows, when one is asked for.
void more_json(json::TextWriter& out, std::optional<bool> more) {
  if (!more) return;
  out.key("more");
  out.boolean(*more);
}

// The object of the sheet's cells [from, to) (indexes of `Sheet::cell`), as
// the grid writes a sheet.
std::string sheet_json(const Sheet& sheet, std::size_t from, std::size_t to, std::optional<bool> more) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("name");
  out.text(sheet.name());
  out.key("cells");
  out.begin_array();
  for (std::size_t i = from; i < to; ++i) {
    const Cell cell = sheet.cell(i);
    if (cell.kind() == CellKind::empty) continue;
    const bool numeric = cell.kind() == CellKind::number || cell.kind() == CellKind::date_time;
    const std::string text = cell.kind() == CellKind::number ? plain_decimal_text(cell.stored_text()) : cell.display_text();
    cell_json(out, std::uint64_t{cell.row()} + 1, std::uint64_t{cell.column()} + 1, text,
              numeric ? cell.number_value() : std::nullopt);
  }
  out.end_array();
  sheet_layout_json(out, sheet);
  more_json(out, more);
  out.end_object();
  // The writer fails only on text that is not UTF-8, which both readers refuse.
  return std::move(out).finish().value_or(R"({"name":"","cells":[],"hidden":false,"merges":[]})");
}

std::string sheet_json(const Sheet& sheet) { return sheet_json(sheet, 0, sheet.cell_count(), std::nullopt); }

// The grid's text without its closing brace: {"sheets":[, then each sheet's
// object (a comma before all but the first), then ] as the last piece.
std::vector<std::string> page_grid_pieces(const Workbook& book) {
  std::vector<std::string> pieces;
  pieces.emplace_back(R"({"sheets":[)");
  bool first = true;
  for (const Sheet& sheet : book.sheets()) {
    std::string piece = first ? std::string() : std::string(",");
    piece += sheet_json(sheet);
    pieces.push_back(std::move(piece));
    first = false;
  }
  pieces.emplace_back("]");
  return pieces;
}

std::string joined(const std::vector<std::string>& pieces) {
  std::size_t size = 0;
  for (const std::string& p : pieces) size += p.size();
  std::string out;
  out.reserve(size);
  for (const std::string& p : pieces) out += p;
  return out;
}

}  // namespace

std::string page_grid_json(const Workbook& book) {
  std::vector<std::string> pieces = page_grid_pieces(book);
  pieces.back() += '}';
  return joined(pieces);
}

std::string page_grid_json(const CsvTable& table) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("sheets");
  out.begin_array();
  out.begin_object();
  out.key("name");
  out.text("");
  out.key("cells");
  out.begin_array();
  for (std::size_t r = 0; r < table.record_count(); ++r) {
    const CsvRecordView record = table.record(r);
    for (std::size_t c = 0; c < record.field_count(); ++c) {
      const std::string_view field = record.field(c);
      if (field.empty()) continue;
      cell_json(out, r + 1, c + 1, field, std::nullopt);
    }
  }
  out.end_array();
  out.end_object();
  out.end_array();
  out.end_object();
  return finished(std::move(out));
}

namespace {

// One worksheet's cells into the workbook model, cut to the row limit, with
// the rows every cell sits on and the extent the sheet states noted.
class CutSheet final : public SheetCellSink {
 public:
  CutSheet(std::optional<std::uint32_t> limit, bool rows_within_limit)
      : limit_(limit), rows_within_limit_(rows_within_limit) {}

  void add_number(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                  NumberStorage storage) override {
    if (keep(row)) builder_.add_number(row, column, style, text, storage);
  }
  void add_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::string_view text,
                CellKind kind) override {
    if (keep(row)) builder_.add_text(row, column, style, text, kind);
  }
  void add_shared_text(std::uint32_t row, std::uint32_t column, std::uint16_t style, std::uint32_t index) override {
    if (keep(row)) builder_.add_shared_text(row, column, style, index);
  }
  void add_boolean(std::uint32_t row, std::uint32_t column, std::uint16_t style, bool value) override {
    if (keep(row)) builder_.add_boolean(row, column, style, value);
  }
  void add_empty(std::uint32_t row, std::uint32_t column, std::uint16_t style) override {
    if (keep(row)) builder_.add_empty(row, column, style);
  }
  void set_formula(std::string_view text) override {
    if (last_kept_) builder_.set_formula(text);
  }
  void expect_extent(std::uint32_t rows, std::uint32_t columns) override {
    builder_.expect_extent(limit_ ? std::min(rows, *limit_) : rows, columns);
  }
  void state_extent(const CellRange& range) override { stated_last_row_ = range.last_row + 1; }
  void add_merge(const CellRange& range) override {
    if (!within(range.first_row)) return;
    builder_.add_merge(range);
    if (rows_within_limit_) note(limit_ ? std::min(range.last_row, *limit_ - 1) : range.last_row);
  }
  void hide_row(std::uint32_t row) override { builder_.hide_row(row); }
  void hide_columns(std::uint32_t first, std::uint32_t last) override { builder_.hide_columns(first, last); }
  void set_header_footer(std::string HeaderFooter::*part, std::string text) override {
    builder_.set_header_footer(part, std::move(text));
  }

  [[nodiscard]] detail::SheetBuilder& builder() noexcept { return builder_; }
  [[nodiscard]] std::vector<std::uint32_t> take_rows() noexcept { return std::move(rows_); }
  [[nodiscard]] std::optional<std::uint32_t> stated_last_row() const noexcept { return stated_last_row_; }

 private:
  [[nodiscard]] bool within(std::uint32_t row) const noexcept { return !limit_ || row < *limit_; }
  bool keep(std::uint32_t row) {
    last_kept_ = within(row);
    if (last_kept_ || !rows_within_limit_) note(row);
    return last_kept_;
  }
  void note(std::uint32_t row) {
    if (rows_.empty() || rows_.back() != row + 1) rows_.push_back(row + 1);
  }

  std::optional<std::uint32_t> limit_;
  bool rows_within_limit_;
  detail::SheetBuilder builder_;
  std::vector<std::uint32_t> rows_;  // 1-based, in the order met
  std::optional<std::uint32_t> stated_last_row_;
  bool last_kept_ = false;
};

using SheetFacts = PageGridReading::SheetFacts;

constexpr std::uint32_t kStatedExtentCap = 20'000;

// The cut workbook and the facts of its sheets, in workbook order.
class CutBook final : public WorkbookCellSink {
 public:
  CutBook(const PageGridRequest& request, bool xls) : request_(request), xls_(xls) {}

  SheetCellSink* begin_worksheet() override {
    sinks_.push_back(std::make_unique<CutSheet>(request_.row_limit, xls_));
    return sinks_.back().get();
  }

  void finish_sheet(SheetCellSink* cells, const SheetDescription& sheet, const BookValues& book) override {
    if (!shared_) {
      auto shared = std::make_shared<detail::BookShared>();
      shared->date_system = book.date_system;
      shared->shared_pool.assign(book.shared_pool);
      shared->shared_ends.assign(book.shared_ends.begin(), book.shared_ends.end());
      shared->styles.assign(book.styles.begin(), book.styles.end());
      shared_ = std::move(shared);
    }
    CutSheet empty(request_.row_limit, xls_);
    CutSheet& cut = cells != nullptr ? static_cast<CutSheet&>(*cells) : empty;
    SheetFacts facts{sheet.name, sheet.part, sheet.visibility != SheetVisibility::visible, 0, 0};
    facts.row_estimate = estimated_last_row(cut.take_rows());
    if (facts.row_estimate == 0 && !xls_) {
      const std::uint32_t stated = cut.stated_last_row().value_or(0);
      facts.row_estimate = stated > kStatedExtentCap ? 0 : stated;
    }
    facts_.push_back(std::move(facts));
    const auto& leave_out = request_.leave_out;
    if (std::find(leave_out.begin(), leave_out.end(), sheet.name) != leave_out.end()) return;
    sheets_.push_back(cut.builder().finish(sheet.name, sheet.visibility, sheet.type, shared_));
  }

  [[nodiscard]] std::vector<Sheet> take_sheets() noexcept { return std::move(sheets_); }
  [[nodiscard]] std::vector<SheetFacts>& facts() noexcept { return facts_; }

 private:
  const PageGridRequest& request_;
  bool xls_;
  std::vector<std::unique_ptr<CutSheet>> sinks_;
  std::shared_ptr<const detail::BookShared> shared_;
  std::vector<Sheet> sheets_;
  std::vector<SheetFacts> facts_;
};

bool is_compound_file(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kCompound[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  return bytes.size() >= 8 && std::equal(kCompound, kCompound + 8, bytes.begin());
}

std::string lower_case_name(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct PackageSizes {
  std::uint64_t shared_strings = 0;
  std::uint64_t xml = 0;
  std::map<std::string, std::uint64_t, std::less<>> parts;  // by lower-case name
};

PackageSizes package_sizes(std::span<const std::uint8_t> bytes) {
  PackageSizes sizes;
  auto archive = platform::ZipArchive::open(bytes);
  if (!archive) return sizes;
  for (std::size_t index = 0; index < archive->entry_count(); ++index) {
    auto info = archive->entry(index);
    if (!info) continue;
    std::string name = lower_case_name(info->name);
    if (name.ends_with(".xml")) sizes.xml += info->declared_size;
    if (name == "xl/sharedstrings.xml") sizes.shared_strings = info->declared_size;
    sizes.parts.emplace(std::move(name), info->declared_size);
  }
  return sizes;
}

// The outline's member "sheets": each sheet's name with the first and last
// row (from 1) holding a value, 0 and 0 for none.
void outline_sheets_json(json::TextWriter& out, std::span<const std::string> names,
                         std::span<const std::pair<std::uint32_t, std::uint32_t>> used_rows) {
  out.key("sheets");
  out.begin_array();
  for (std::size_t i = 0; i < names.size(); ++i) {
    out.begin_object();
    out.key("name");
    out.text(names[i]);
    out.key("firstRow");
    out.unsigned_integer(used_rows[i].first);
    out.key("lastRow");
    out.unsigned_integer(used_rows[i].second);
    out.end_object();
  }
  out.end_array();
}

// One row of a sheet being cut into parts: where the row after it begins
// and how many of its cells the grid writes.
struct RowSpan {
  std::size_t end = 0;
  std::size_t cells = 0;
};

// Takes the sheets of `source` from sheet `sheet`, item `item` on, in parts
// of whole rows until their cells reach `cell_limit`: at least one whole row
// of cells while the batch is empty, so a row wider than the limit still
// comes whole. No part but a sheet's only one is without cells.
// A sheet cut short is written with "more" true and the cursor left on its
// next row; a sheet taken to its end is let go. "more" is written only when
// `more_member` is set.
//
// `Source` gives sheet_count(), item_count(sheet), row_at(sheet, item),
// part_json(sheet, from, to, more) and let_go(sheet); a sheet's items are
// whatever its rows are made of (cells of a workbook sheet, a CSV's records).
template <class Source>
std::vector<std::string> take_parts(Source& source, std::size_t& sheet, std::size_t& item, std::size_t cell_limit,
                                    bool more_member) {
  std::vector<std::string> pieces;
  std::size_t cells = 0;
  while (sheet < source.sheet_count()) {
    const std::size_t items = source.item_count(sheet);
    const std::size_t room = cell_limit > cells ? cell_limit - cells : 0;
    std::size_t end = item;
    std::size_t taken = 0;
    while (end < items) {
      const RowSpan row = source.row_at(sheet, end);
      // A row without cells costs nothing and goes with the rows before it.
      if (row.cells > 0 && taken + row.cells > room && !(pieces.empty() && taken == 0)) break;
      taken += row.cells;
      end = row.end;
    }
    if (end < items && taken == 0) break;  // not one row of cells fits in what is left
    const bool more = end < items;
    // Joined as two temporaries, the first piece is the part's text itself, never a copy of it.
    pieces.push_back((pieces.empty() ? std::string() : std::string(",")) +
                     source.part_json(sheet, item, end, more_member ? std::optional<bool>(more) : std::nullopt));
    cells += taken;
    if (more) {
      item = end;
      break;
    }
    source.let_go(sheet);
    ++sheet;
    item = 0;
  }
  return pieces;
}

// A workbook's sheets as parts of rows; a sheet's items are its cells.
struct SheetParts {
  std::vector<Sheet>& sheets;

  [[nodiscard]] std::size_t sheet_count() const noexcept { return sheets.size(); }
  [[nodiscard]] std::size_t item_count(std::size_t sheet) const noexcept { return sheets[sheet].cell_count(); }
  [[nodiscard]] RowSpan row_at(std::size_t sheet, std::size_t item) const {
    const Sheet& s = sheets[sheet];
    const std::uint32_t row = s.cell(item).row();
    RowSpan span{item, 0};
    for (; span.end < s.cell_count() && s.cell(span.end).row() == row; ++span.end) {
      if (s.cell(span.end).kind() != CellKind::empty) ++span.cells;
    }
    return span;
  }
  [[nodiscard]] std::string part_json(std::size_t sheet, std::size_t from, std::size_t to,
                                      std::optional<bool> more) const {
    return sheet_json(sheets[sheet], from, to, more);
  }
  void let_go(std::size_t sheet) { sheets[sheet] = Sheet{}; }
};

std::size_t written_fields(const CsvRecordView& record) {
  std::size_t cells = 0;
  for (std::size_t c = 0; c < record.field_count(); ++c) {
    if (!record.field(c).empty()) ++cells;
  }
  return cells;
}

// A CSV file's one sheet as parts of rows; its items are its records.
struct CsvParts {
  CsvTable& table;

  [[nodiscard]] static std::size_t sheet_count() noexcept { return 1; }
  [[nodiscard]] std::size_t item_count(std::size_t) const noexcept { return table.record_count(); }
  [[nodiscard]] RowSpan row_at(std::size_t, std::size_t item) const {
    return {item + 1, written_fields(table.record(item))};
  }
  [[nodiscard]] std::string part_json(std::size_t, std::size_t from, std::size_t to, std::optional<bool> more) const {
    json::TextWriter out(json::TextStyle::Compact);
    out.begin_object();
    out.key("name");
    out.text("");
    out.key("cells");
    out.begin_array();
    CsvCellSink cells(out);
    for (std::size_t r = from; r < to; ++r) cells.record(table.record(r));
    out.end_array();
    // Shaped as a workbook sheet's part, so that a page reads both alike.
    out.key("hidden");
    out.boolean(false);
    out.key("merges");
    out.begin_array();
    out.end_array();
    more_json(out, more);
    out.end_object();
    // The reader refuses text that is not UTF-8, the writer's only failure.
    return std::move(out).finish().value_or(R"({"name":"","cells":[],"hidden":false,"merges":[],"more":false})");
  }
  void let_go(std::size_t) { table = CsvTable{}; }
};

}  // namespace

std::uint32_t estimated_last_row(std::vector<std::uint32_t> rows) {
  if (rows.empty()) return 0;
  std::sort(rows.begin(), rows.end());
  std::uint32_t last = rows.front();
  for (const std::uint32_t row : rows) {
    if (row - last > 2'000) break;
    last = row;
  }
  return last;
}

Result<PageGridReading, std::string> PageGridReading::read(std::span<const std::uint8_t> bytes,
                                                          const PageGridRequest& request) {
  const bool xls = is_compound_file(bytes);
  CutBook book(request, xls);
  auto read = read_workbook_cells(bytes, SourceLimits{}, book);
  if (!read) return fail(std::move(read.error().description));
  PageGridReading reading;
  reading.format_ = *read;
  PackageSizes sizes = xls ? PackageSizes{} : package_sizes(bytes);
  reading.shared_strings_bytes_ = sizes.shared_strings;
  reading.xml_bytes_ = sizes.xml;
  reading.facts_ = std::move(book.facts());
  for (SheetFacts& facts : reading.facts_) {
    if (auto part = sizes.parts.find(lower_case_name(facts.part)); part != sizes.parts.end()) facts.part_bytes = part->second;
  }
  reading.sheets_ = book.take_sheets();
  for (const Sheet& sheet : reading.sheets_) {
    reading.names_.push_back(sheet.name());
    std::pair<std::uint32_t, std::uint32_t> used{0, 0};
    for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
      const Cell cell = sheet.cell(i);
      if (cell.kind() == CellKind::empty) continue;
      if (used.first == 0) used.first = cell.row() + 1;
      used.second = std::max(used.second, cell.row() + 1);
    }
    reading.used_rows_.push_back(used);
  }
  return reading;
}

std::string PageGridReading::outline() const {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  outline_sheets_json(out, names_, used_rows_);
  out.end_object();
  return finished(std::move(out));
}

std::vector<std::string> PageGridReading::next_sheets(std::size_t cell_limit) {
  SheetParts parts{sheets_};
  return take_parts(parts, next_, next_cell_, cell_limit, true);
}

std::vector<std::string> PageGridReading::remaining_sheets() {
  SheetParts parts{sheets_};
  return take_parts(parts, next_, next_cell_, std::numeric_limits<std::size_t>::max(), false);
}

Result<std::string, std::string> PageGridReading::facts_json() const {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("format");
  out.text(format_ == WorkbookFormat::xls ? "xls" : "xlsx");
  out.key("sharedStringsBytes");
  out.unsigned_integer(shared_strings_bytes_);
  out.key("xmlBytes");
  out.unsigned_integer(xml_bytes_);
  out.key("sheets");
  out.begin_array();
  for (const SheetFacts& facts : facts_) {
    out.begin_object();
    out.key("name");
    out.text(facts.name);
    out.key("part");
    out.text(facts.part);
    out.key("hidden");
    out.boolean(facts.hidden);
    out.key("partBytes");
    out.unsigned_integer(facts.part_bytes);
    out.key("rowEstimate");
    out.unsigned_integer(facts.row_estimate);
    out.end_object();
  }
  out.end_array();
  out.end_object();
  auto facts = std::move(out).finish();
  if (!facts) return fail(std::string("the workbook's facts could not be written"));
  return std::move(*facts);
}

Result<std::vector<std::string>, std::string> read_workbook_page_grid_pieces(std::span<const std::uint8_t> bytes,
                                                                            const PageGridRequest& request) {
  LEDVIK_TRY(PageGridReading reading, PageGridReading::read(bytes, request));
  LEDVIK_TRY(std::string facts, reading.facts_json());
  // The cut sheets as every page reads a grid, then the facts beside them.
  std::vector<std::string> grid = reading.remaining_sheets();
  grid.insert(grid.begin(), R"({"sheets":[)");
  grid.push_back(R"(],"facts":)" + facts + "}");
  return grid;
}

Result<std::string, std::string> read_workbook_page_grid(std::span<const std::uint8_t> bytes,
                                                         const PageGridRequest& request) {
  LEDVIK_TRY(std::vector<std::string> pieces, read_workbook_page_grid_pieces(bytes, request));
  return joined(pieces);
}

Result<std::string, std::string> read_workbook_page_grid(std::span<const std::uint8_t> bytes) {
  auto book = read_workbook(bytes, SourceLimits{});
  if (!book) return fail(std::move(book.error().description));
  return page_grid_json(*book);
}

Result<std::string, std::string> read_csv_page_grid(std::span<const std::uint8_t> bytes) {
  auto table = read_literal_csv(bytes, SourceLimits{});
  if (!table) return fail(csv_error_message(table.error()));
  return page_grid_json(*table);
}

std::string read_csv_page_grid_to_refusal(std::span<const std::uint8_t> bytes) {
  json::TextWriter out(json::TextStyle::Compact);
  begin_csv_sheet(out);
  CsvCellSink sink(out);
  auto read = read_literal_csv(bytes, SourceLimits{}, sink);
  if (read) return end_csv_grid(std::move(out), nullptr);
  if (read.error().kind == CsvErrorKind::malformed) return end_csv_grid(std::move(out), &read.error());
  // Only a malformed record keeps the records before it.
  json::TextWriter none(json::TextStyle::Compact);
  begin_csv_sheet(none);
  return end_csv_grid(std::move(none), &read.error());
}

CsvPageGridReading CsvPageGridReading::read(std::span<const std::uint8_t> bytes) {
  CsvTableToRefusal read = read_literal_csv_to_refusal(bytes, SourceLimits{});
  CsvPageGridReading reading;
  reading.table_ = std::move(read.table);
  reading.refusal_ = read.refusal;
  for (std::size_t r = 0; r < reading.table_.record_count(); ++r) {
    const CsvRecordView record = reading.table_.record(r);
    if (written_fields(record) == 0) continue;
    if (reading.used_rows_.first == 0) reading.used_rows_.first = record.span.record_number;
    reading.used_rows_.second = record.span.record_number;
  }
  return reading;
}

std::string CsvPageGridReading::outline() const {
  const std::string name;
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  outline_sheets_json(out, {&name, 1}, {&used_rows_, 1});
  refusal_json(out, refusal_ ? &*refusal_ : nullptr);
  out.end_object();
  return finished(std::move(out));
}

std::vector<std::string> CsvPageGridReading::next_sheets(std::size_t cell_limit) {
  CsvParts parts{table_};
  return take_parts(parts, next_sheet_, next_record_, cell_limit, true);
}

}  // namespace ledvik::import::workbook
