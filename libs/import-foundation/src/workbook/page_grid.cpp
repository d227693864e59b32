#include "ledvik/import/workbook/page_grid.hpp"

#include <utility>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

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

std::string end_csv_grid(json::TextWriter&& out, const CsvError* refusal) {
  out.end_array();
  out.end_object();
  out.end_array();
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
  out.end_object();
  return finished(std::move(out));
}

}  // namespace

std::string page_grid_json(const Workbook& book) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  out.key("sheets");
  out.begin_array();
  for (const Sheet& sheet : book.sheets()) {
    out.begin_object();
    out.key("name");
    out.text(sheet.name());
    out.key("cells");
    out.begin_array();
    for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
      const Cell cell = sheet.cell(i);
      if (cell.kind() == CellKind::empty) continue;
      const bool numeric = cell.kind() == CellKind::number || cell.kind() == CellKind::date_time;
      const std::string text = cell.kind() == CellKind::number ? plain_decimal_text(cell.stored_text()) : cell.display_text();
      cell_json(out, std::uint64_t{cell.row()} + 1, std::uint64_t{cell.column()} + 1, text,
                numeric ? cell.number_value() : std::nullopt);
    }
    out.end_array();
    sheet_layout_json(out, sheet);
    out.end_object();
  }
  out.end_array();
  out.end_object();
  return finished(std::move(out));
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

}  // namespace ledvik::import::workbook
