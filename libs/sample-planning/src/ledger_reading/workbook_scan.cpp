/*
 * Turns an opened workbook into a picture of its sheets: size, likely header rows, a preview of
 * the top, and warnings. One bounded read of the top of each sheet feeds the merged-heading check,
 * the header ranking and the preview, so the three agree on cells and row numbers. The size
 * warnings use the sheet's reported row and column counts, which can go far beyond the rows read.
 * Cell totals are gathered across the loop, so the workbook-wide size warning comes last.
 */
#include "ledvik/sample_planning/ledger_reading/workbook_scan.hpp"

#include <algorithm>
#include <set>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/sample_planning/import/advice/headings.hpp"

namespace ledvik::sample_planning::ledger_reading {
namespace {

namespace wb = import::workbook;
using workbook::SheetCell;
using workbook::SheetCellKind;
using workbook::SheetRow;

// Spaces alone do not count as text, so a padded blank cell neither fills a header row nor passes
// for a merged heading.
bool has_text(const SheetCell& cell) { return !text::trim_white_space(cell.text).empty(); }

// Called just for sheets that are not visible, so there is no word for a visible one.
std::string_view visibility_word(SheetVisibility visibility) {
  return visibility == SheetVisibility::veryHidden ? "VeryHidden" : "Hidden";
}

// The first of the first eight rows that holds a single value across a row
// at least three cells wide.
std::optional<std::uint32_t> merged_heading_row(const std::vector<SheetRow>& rows) {
  const std::size_t looked_at = std::min<std::size_t>(rows.size(), merged_heading_rows);
  for (std::size_t r = 0; r < looked_at; ++r) {
    const SheetRow& row = rows[r];
    // Rows are as wide as the sheet, so a lone title above ten columns has ten cells here and
    // passes, while one above two columns is skipped.
    if (row.cells.size() < 3) continue;
    const auto filled = std::count_if(row.cells.begin(), row.cells.end(), has_text);
    if (filled == 1) return row.original_row_number;
  }
  return std::nullopt;
}

PreviewRow preview_row(const SheetRow& row) {
  PreviewRow preview;
  preview.original_row_number = row.original_row_number;
  preview.values.reserve(row.cells.size());
  for (const SheetCell& cell : row.cells) {
    // A date serial is shown as a date, so 45383 in a date format previews as 2024-04-01; other
    // cells keep their text.
    auto date = cell.native_date_text();
    preview.values.push_back(date ? std::move(*date) : cell.text);
  }
  return preview;
}

}  // namespace

std::vector<HeaderCandidate> likely_header_rows(const std::vector<SheetRow>& rows) {
  std::vector<HeaderCandidate> candidates;
  for (const SheetRow& row : rows) {
    std::uint32_t non_empty = 0;
    // A set, so a heading repeated in one row scores once and the recognised fields come out in
    // alphabetical order.
    std::set<std::string> fields;
    for (const SheetCell& cell : row.cells) {
      if (cell.kind != SheetCellKind::empty && has_text(cell)) ++non_empty;
      if (auto field = canonical_heading_field(cell.text)) fields.emplace(*field);
    }
    if (non_empty < 2 || fields.empty()) continue;
    HeaderCandidate candidate;
    candidate.row_number = row.original_row_number;
    candidate.recognized_fields.assign(fields.begin(), fields.end());
    // Three fields in three cells score 315. Filled cells add at most 100, and a candidate has at
    // least two, so a row with one more field always wins: one field tops out at 200, two fields
    // start at 210.
    candidate.score = 100 * static_cast<std::uint32_t>(fields.size()) + 5 * std::min<std::uint32_t>(non_empty, 20);
    candidate.non_empty_cells = non_empty;
    candidates.push_back(std::move(candidate));
  }
  // Rows arrive in row order, so a stable sort keeps the lower row first on a tie.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const HeaderCandidate& a, const HeaderCandidate& b) { return a.score > b.score; });
  // Cutting after the sort keeps the best rows rather than the topmost.
  if (candidates.size() > kept_header_candidates) candidates.resize(kept_header_candidates);
  return candidates;
}

Result<WorkbookScan, SourceWorkbookError> scan_opened_workbook(const OpenedWorkbook& opened) {
  const std::span<const wb::Sheet> sheets = opened.book.sheets();
  if (sheets.empty()) {
    return fail(SourceWorkbookError{SourceWorkbookError::Kind::CannotInspect, "the file contains no worksheets"});
  }
  WorkbookScan scan;
  scan.file_name = opened.file_name;
  scan.file_fingerprint = opened.fingerprint;
  // Added before the sheet loop, so it is the first warning of any successful scan.
  scan.warnings.push_back({ScanWarningCode::FilteredRowsNotExposed, std::nullopt,
                           "The approved workbook reader does not expose row filter state; filtered-out rows "
                           "cannot be inferred safely."});
  std::uint64_t total_cells = 0;
  bool one_sheet_is_large = false;
  for (const wb::Sheet& sheet : sheets) {
    const std::string& name = sheet.name();
    if (sheet.visibility() != SheetVisibility::visible) {
      scan.warnings.push_back({ScanWarningCode::HiddenSheet, name,
                               "Sheet '" + name + "' is " + std::string(visibility_word(sheet.visibility())) + "."});
    }
    // The reader parses every formula with the values when the workbook is
    // opened, so a sheet's formulas are always at hand here.
    const workbook::FormulaPositions formulas = workbook::collect_formula_positions(sheet, workbook::FormulaScope::Top);
    const workbook::SourceSheet top = workbook::build_source_sheet(opened.file_name, opened.fingerprint, name,
                                                                   sheet.visibility(), sheet, formulas, scanned_rows);
    // Widened before multiplying, so a large used area cannot wrap in a narrower type.
    const std::uint64_t cells = static_cast<std::uint64_t>(top.row_count) * top.column_count;
    total_cells += cells;
    if (cells >= large_cell_count) one_sheet_is_large = true;
    // Either limit is enough: 100,000 rows of 2 columns warns on rows, 50,000 rows of 100 columns
    // on its 5,000,000 cells.
    if (top.row_count >= large_sheet_rows || cells >= large_cell_count) {
      scan.warnings.push_back({ScanWarningCode::VeryLargeSheet, name,
                               "Sheet '" + name + "' has " + std::to_string(top.row_count) + " rows and " +
                                   std::to_string(top.column_count) +
                                   " columns; process it as a long-running operation."});
    }
    if (auto row = merged_heading_row(top.rows)) {
      scan.warnings.push_back(
          {ScanWarningCode::MergedCellsNotExposed, name,
           "Row " + std::to_string(*row) + " of '" + name +
               "' holds a single value across an otherwise empty row, which is how a merged heading reads here. "
               "The approved workbook reader cannot see merges; verify that heading in the preview."});
    }
    SheetScan sheet_scan;
    sheet_scan.name = name;
    sheet_scan.visibility = sheet.visibility();
    sheet_scan.row_count = top.row_count;
    sheet_scan.column_count = top.column_count;
    sheet_scan.likely_headers = likely_header_rows(top.rows);
    const std::size_t previewed = std::min<std::size_t>(top.rows.size(), previewed_rows);
    for (std::size_t r = 0; r < previewed; ++r) sheet_scan.preview.push_back(preview_row(top.rows[r]));
    scan.sheets.push_back(std::move(sheet_scan));
  }
  // Two sheets of 3,000,000 cells warn here although neither did alone. A sheet that is large by
  // cells silences this; one that is merely long does not.
  if (total_cells >= large_cell_count && !one_sheet_is_large) {
    scan.warnings.push_back({ScanWarningCode::VeryLargeSheet, std::nullopt,
                             "This workbook holds " + std::to_string(total_cells) + " cells across " +
                                 std::to_string(sheets.size()) +
                                 " sheets. Scanning reads only the top of each sheet, but importing reads the "
                                 "chosen sheet in full, so treat the import as a long-running operation."});
  }
  return scan;
}

Result<WorkbookScan, SourceWorkbookError> scan_audit_workbook(const std::filesystem::path& path) {
  LEDVIK_TRY(OpenedWorkbook opened, workbook::open_source_workbook(path));
  return scan_opened_workbook(opened);
}

}  // namespace ledvik::sample_planning::ledger_reading
