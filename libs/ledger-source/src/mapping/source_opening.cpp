#include "ledvik/ledger_source/mapping/source_opening.hpp"

#include <unordered_map>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/csv/literal_csv.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::ledger_source {
namespace {

namespace wb = import::workbook;

constexpr std::string_view kReadFailedMessage =
    "The source could not be read. Please choose an Excel file (.xlsx or .xls) or UTF-8 comma CSV (.csv) and "
    "try again.";

SourceError refusal_error(import::WorkbookRefusal refusal) {
  std::string message(import::workbook_refusal_message(refusal));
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

Result<OpenedSource, SourceError> open_csv(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  auto table = import::read_literal_csv(bytes, import::SourceLimits{});
  if (!table) return fail(csv_error(table.error()));
  OpenedSource source;
  source.native_fingerprint = fingerprint_of(bytes);
  source.file_name = std::string(file_name);
  SourceSheet sheet{std::string(kCsvSheetName), SourceSheetVisibility::visible};
  std::size_t cells = 0;
  for (std::size_t i = 0; i < table->record_count(); ++i) cells += table->record(i).field_count();
  sheet.reserve(table->record_count(), cells);
  source.csv_records.reserve(table->record_count());
  for (std::size_t i = 0; i < table->record_count(); ++i) {
    import::CsvRecordView record = table->record(i);
    sheet.begin_row(record.span.record_number);
    for (std::size_t f = 0; f < record.field_count(); ++f) {
      if (!sheet.add_cell(record.field(f))) return fail(workbook_read_failed());
    }
    source.csv_records.push_back(core::CsvRecordSource{record.span.record_number, record.span.start_line,
                                                       record.span.end_line, record.span.start_byte,
                                                       record.span.end_byte});
  }
  sheet.shrink_to_fit();
  source.sheets.push_back(std::move(sheet));
  source.native_csv_read = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  return source;
}

StoredValue stored_value_of(const wb::Cell& cell, bool date_1904) {
  StoredValue value;
  value.date_1904 = date_1904;
  switch (cell.kind()) {
    case wb::CellKind::empty: value.kind = StoredKind::empty; break;
    case wb::CellKind::number:
      if (cell.number_storage() == wb::NumberStorage::integer) {
        value.kind = StoredKind::integer;
        auto number = cell.number_value();
        value.integer = number ? static_cast<std::int64_t>(*number) : 0;
        std::string_view digits = cell.stored_text();
        std::int64_t parsed = 0;
        bool negative = !digits.empty() && digits[0] == '-';
        if (negative) digits.remove_prefix(1);
        bool ok = !digits.empty() && text::is_all_ascii_digits(digits) && digits.size() <= 18;
        for (char c : digits) parsed = parsed * 10 + (c - '0');
        if (ok) value.integer = negative ? -parsed : parsed;
      } else {
        value.kind = StoredKind::floating;
        value.number = cell.number_value().value_or(0);
      }
      break;
    case wb::CellKind::date_time:
      value.kind = StoredKind::date_time;
      value.number = cell.number_value().value_or(0);
      break;
    case wb::CellKind::duration: value.kind = StoredKind::duration; break;
    case wb::CellKind::text:
      value.kind = StoredKind::text;
      value.text = cell.stored_text();
      break;
    case wb::CellKind::boolean:
      value.kind = StoredKind::boolean;
      value.boolean = cell.boolean_value();
      break;
    case wb::CellKind::error:
      value.kind = StoredKind::error;
      value.text = cell.stored_text();
      break;
    case wb::CellKind::iso_date:
      value.kind = StoredKind::iso_date_time;
      value.text = cell.stored_text();
      break;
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

// One workbook sheet as a rectangular grid from column A to its last used
// column and from its first to its last used row.
std::optional<SourceSheet> read_sheet(const wb::Sheet& sheet) {
  SourceSheet out{sheet.name(), visibility_of(sheet.visibility())};
  const auto used = sheet.used_range();
  if (!used) return out;
  const std::uint64_t columns = std::uint64_t{used->last_column} + 1;
  const std::uint64_t rows = std::uint64_t{used->last_row} - used->first_row + 1;
  if (columns > kMaxSheetColumns || columns * rows > kMaxSheetCells) return std::nullopt;
  out.reserve(static_cast<std::size_t>(rows), static_cast<std::size_t>(columns * rows));
  const bool date_1904 = sheet.date_system() == wb::DateSystem::from1904;
  // Shared strings are stored once in the workbook; each is pooled once here.
  std::unordered_map<const char*, SourceSheet::PooledText> shared;
  for (std::uint32_t r = used->first_row; r <= used->last_row; ++r) {
    out.begin_row(r + 1);
    auto [first, last] = sheet.row_cells(r);
    std::uint32_t next_column = 0;
    for (std::size_t i = first; i < last; ++i) {
      wb::Cell cell = sheet.cell(i);
      if (cell.column() >= columns) return std::nullopt;
      out.add_empty_cells(cell.column() - next_column);
      std::optional<std::string_view> formula = cell.formula();
      StoredValue value = stored_value_of(cell, date_1904);
      bool added = false;
      if (value.kind == StoredKind::text && !formula && value.text.size() > 8) {
        auto found = shared.find(value.text.data());
        if (found == shared.end()) {
          auto pooled = out.pool_text(trimmed(value.text));
          if (!pooled) return std::nullopt;
          found = shared.emplace(value.text.data(), *pooled).first;
        }
        added = out.add_pooled_cell(found->second, std::nullopt, std::nullopt);
      } else {
        added = out.add_cell(cell_from_workbook_value(value, formula));
      }
      if (!added) return std::nullopt;
      next_column = cell.column() + 1;
    }
    out.add_empty_cells(static_cast<std::size_t>(columns - next_column));
  }
  out.shrink_to_fit();
  return out;
}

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
  auto book = wb::read_workbook(bytes, import::SourceLimits{});
  if (!book) {
    const auto& failure = book.error();
    if (!failure.refusal) return fail(workbook_read_failed());
    if (*failure.refusal == import::WorkbookRefusal::unsupported && has_csv_extension(file_name)) {
      return open_csv(bytes, file_name);
    }
    return fail(refusal_error(*failure.refusal));
  }
  bool signed_sheet = false;
  bool basis_sheet = false;
  for (const wb::Sheet& sheet : book->sheets()) {
    if (sheet.name() == kSignedSourceSheetName) signed_sheet = true;
    if (sheet.name() == kAmountBasisSheetName) basis_sheet = true;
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
  if (book->sheets().empty()) return fail(workbook_read_failed());
  OpenedSource source;
  source.native_fingerprint = fingerprint_of(bytes);
  source.file_name = std::string(file_name);
  source.sheets.reserve(book->sheets().size());
  for (const wb::Sheet& sheet : book->sheets()) {
    auto grid = read_sheet(sheet);
    if (!grid) return fail(workbook_read_failed());
    source.sheets.push_back(std::move(*grid));
  }
  return source;
}

}  // namespace ledvik::ledger_source
