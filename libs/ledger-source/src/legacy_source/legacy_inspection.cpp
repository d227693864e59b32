/*
 * Turns the bytes of a bare legacy worksheet into an opened source with a single sheet, and
 * supplies the layout such a source starts from. Reading goes through read_source_bytes, which
 * looks at the first two bytes and hands other formats to the general opener. The inspection reads
 * the literal cells, tries to prove the ledger's alignment, and lays the cells out as a
 * rectangular grid. A failed proof does not refuse the workbook: either the proof or the place
 * where it stopped is kept, and the source is marked inspection only in both cases.
 */
#include "ledvik/ledger_source/legacy_source/legacy_inspection.hpp"

#include <algorithm>
#include <utility>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/import/legacy/alignment_proof.hpp"
#include "ledvik/import/legacy/biff4_reader.hpp"

namespace ledvik::ledger_source {
namespace {

// Writes the record number in decimal inside Some(...), or None when no record was involved.
// Record 0x0204, for example, appears as "record Some(516)". Tests compare this wording in full,
// so a change to it has to be made there too.
SourceError refused(std::string_view kind, std::size_t offset, std::optional<std::uint16_t> record) {
  const std::string named = record ? "Some(" + std::to_string(*record) + ")" : "None";
  return SourceError{"LEGACY_WORKBOOK_REFUSED", "This legacy workbook cannot be inspected safely (" +
                                                     std::string(kind) + ", source byte " + std::to_string(offset) +
                                                     ", record " + named + "). No source rows were imported."};
}

}  // namespace

SourceError legacy_inspection_only() {
  return SourceError{"LEGACY_INSPECTION_ONLY", std::string(kLegacyInspectionText)};
}

Result<OpenedSource, SourceError> inspect_legacy_workbook(std::span<const std::uint8_t> bytes,
                                                          std::string_view file_name) {
  // The size is checked before the reader sees the bytes or they are copied, which is why the
  // refusal gives offset 0 and no record.
  if (bytes.size() > kLegacyMaxInputBytes) return fail(refused("ResourceLimit", 0, std::nullopt));
  auto cells = import::read_biff4_literal_cells(bytes);
  if (!cells) {
    const import::Biff4Refusal& refusal = cells.error();
    return fail(refused(import::biff4_failure_kind_name(refusal.kind), refusal.offset, refusal.record));
  }

  auto inspection = std::make_shared<LegacyInspection>();
  // The cell list is moved into shared storage, so from here on it is read through the inspection
  // and no longer through the reader's result.
  inspection->cells = std::make_shared<const std::vector<import::LiteralCell>>(std::move(*cells));
  inspection->bytes = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  const std::vector<import::LiteralCell>& literal = *inspection->cells;
  inspection->cell_count = literal.size();
  for (const import::LiteralCell& cell : literal) {
    // Rows are numbered from one, so the highest row is already the count. Columns are numbered
    // from zero and need one added: a cell in column 3 makes the grid four wide.
    inspection->row_count = std::max(inspection->row_count, cell.row);
    inspection->column_count = std::max(inspection->column_count, cell.column + 1);
  }
  auto proof = import::prove_legacy_alignment(literal);
  if (proof) {
    inspection->proof = std::move(*proof);
  } else {
    inspection->proof_stop = std::move(proof).error();
  }

  // The grid: every row from 1, each as wide as the widest, cells placed at
  // their row and column with their text or their number as displayed. It is
  // built straight into the sheet, in row and column order, so that a sparse
  // stream with a far cell never holds a second, string-per-cell copy of it.
  std::vector<std::size_t> order(literal.size());
  // Positions are sorted instead of the cells, which leaves the shared list in stream order and
  // avoids copying cell text.
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The sort has to be stable: two records for one cell must stay in stream order for the loop
  // below to pick the later one.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::pair{literal[a].row, literal[a].column} < std::pair{literal[b].row, literal[b].column};
  });
  SourceSheet sheet{std::string(kLegacySheetName), SourceSheetVisibility::unknown};
  // One factor is widened first so that the product of rows and columns is computed in
  // std::size_t.
  sheet.reserve(inspection->row_count, std::size_t{inspection->row_count} * inspection->column_count);
  // Cells with row 0 sort to the front and are stepped over, because the grid starts at row 1.
  // Left in place they would hold up the row loop, which advances only on a matching row.
  std::size_t next = 0;
  while (next < order.size() && literal[order[next]].row == 0) ++next;
  for (std::uint32_t r = 1; r <= inspection->row_count; ++r) {
    sheet.begin_row(r);
    std::uint32_t column = 0;
    for (; next < order.size() && literal[order[next]].row == r; ++next) {
      const import::LiteralCell& cell = literal[order[next]];
      // Of two records for one cell the later stands, as in the stream.
      if (next + 1 < order.size() && literal[order[next + 1]].row == r &&
          literal[order[next + 1]].column == cell.column) {
        // The loop step still advances to the next record. Looking one ahead is enough, since
        // sorting has put records for the same cell side by side.
        continue;
      }
      // Here column is the first one not yet filled. Sorting and the skipped duplicates keep
      // cell.column from falling below it, so the subtraction cannot wrap. With cells in columns 1
      // and 3, one empty cell goes before each of them.
      sheet.add_empty_cells(cell.column - column);
      // Cell text is bounded far below the sheet's text pool limit.
      static_cast<void>(sheet.add_cell(cell.is_text() ? cell.text_value()
                                                      : import::displayed_number_text(cell.number_value())));
      column = cell.column + 1;
    }
    // Pads the row to the common width; a row without cells becomes entirely empty cells.
    sheet.add_empty_cells(inspection->column_count - column);
  }

  OpenedSource source;
  source.native_fingerprint = core::native_source_fingerprint(bytes).hex;
  source.file_name = std::string(file_name);
  source.sheets.push_back(std::move(sheet));
  source.legacy_inspection = std::move(inspection);
  source.inspection_only = true;
  return source;
}

// The two bytes are record number 0x0409 in little-endian order, the start of a BIFF4 worksheet.
// Input shorter than two bytes is answered with false before any byte is read.
bool is_legacy_worksheet_stream(std::span<const std::uint8_t> bytes) noexcept {
  return bytes.size() >= 2 && bytes[0] == 0x09 && bytes[1] == 0x04;
}

Result<OpenedSource, SourceError> read_source_bytes(std::span<const std::uint8_t> bytes, std::string_view file_name) {
  if (is_legacy_worksheet_stream(bytes)) return inspect_legacy_workbook(bytes, file_name);
  return open_source(bytes, file_name);
}

// Works on a copy, and replaces the shared inspection with a new one before setting the path, so
// other holders of the source do not see it change. A source without a legacy inspection comes
// back with the path unused.
OpenedSource with_legacy_source_path(const OpenedSource& source, std::string path) {
  OpenedSource out = source;
  if (source.legacy_inspection) {
    // The cells and the retained bytes are shared with the source, not copied.
    auto inspection = std::make_shared<LegacyInspection>(*source.legacy_inspection);
    inspection->source_path = std::move(path);
    out.legacy_inspection = std::move(inspection);
  }
  return out;
}

LayoutMapping legacy_default_layout(const SourceSheet& sheet, bool search_header) {
  LayoutMapping layout;
  layout.sheet_name = std::string(kLegacySheetName);
  layout.header_row = 1;
  if (search_header) {
    // Takes the first of at most 80 rows that holds all three headings. The text must match
    // exactly, including case, while the order of the columns does not matter. Without such a row
    // the header stays at row 1.
    for (std::size_t r = 0; r < sheet.row_count() && r < 80; ++r) {
      RowView row = sheet.row(r);
      bool date = false;
      bool debit = false;
      bool credit = false;
      for (std::size_t c = 0; c < row.size(); ++c) {
        date = date || row[c].text == "Date";
        debit = debit || row[c].text == "Debit";
        credit = credit || row[c].text == "Credit";
      }
      if (date && debit && credit) {
        layout.header_row = row.number();
        break;
      }
    }
  }
  layout.kind = LayoutKind::sectionedByAccount;
  layout.date_order = DateOrder::source;
  layout.wraps = false;
  return layout;
}

void reset_to_legacy_layout(LegacySessionLayout session, const SourceSheet& sheet, bool search_header) {
  LayoutMapping layout = legacy_default_layout(sheet, search_header);
  // The client name and year end are carried over before the old mapping is overwritten. Overrides
  // and the confirmation are dropped, as they were given for the layout being replaced.
  layout.client_name = session.mapping.client_name;
  layout.year_end = session.mapping.year_end;
  session.mapping = std::move(layout);
  session.fate_overrides.clear();
  session.population_confirmed = false;
  session.coordinate_version = 2;
}

}  // namespace ledvik::ledger_source
