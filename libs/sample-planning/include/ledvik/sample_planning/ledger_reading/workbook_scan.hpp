#pragma once
// What a workbook holds, shown before anything is imported: every sheet with
// its visibility and size, the rows that look like column headings, the first
// rows as they will be read, and plain warnings about what the workbook reader
// cannot see.
//
//   auto scan = scan_audit_workbook("/papers/ledger.xlsx");
//   if (!scan) return show(scan.error().text());
//   scan->sheets[0].likely_headers[0].row_number;   // 3
//
// Only the top 30 rows of each sheet are converted into cells (and only
// their formulas collected); the row and column counts still describe the
// whole sheet. Warnings come in this order: the row-filter warning every
// scan carries; per sheet its hidden, formula, size and merged-heading
// warnings; then the whole-workbook size warning.
//
// JSON: WorkbookScan {fileName, fileFingerprint, sheets, capabilities,
// warnings}; SheetScan {name, visibility, rowCount, columnCount,
// likelyHeaders, preview}; HeaderCandidate {rowNumber, score,
// recognizedFields, nonEmptyCells}; PreviewRow {originalRowNumber, values};
// ReaderCapabilities {sheetVisibility, mergedCells, filteredRows};
// ScanWarning {code, sheetName|null, message}.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning::ledger_reading {

using workbook::OpenedWorkbook;
using workbook::SheetVisibility;
using workbook::SourceWorkbookError;

enum class ScanWarningCode : std::uint8_t {
  HiddenSheet,
  VeryLargeSheet,
  FormulaInspectionUnavailable,
  MergedCellsNotExposed,
  FilteredRowsNotExposed,
};
inline constexpr auto scan_warning_code_codec = records::enumeration<ScanWarningCode>(
    "enum ScanWarningCode", "hidden_sheet", "very_large_sheet", "formula_inspection_unavailable",
    "merged_cells_not_exposed", "filtered_rows_not_exposed");
inline constexpr auto sheet_visibility_codec =
    records::enumeration<SheetVisibility>("enum SheetVisibility", "visible", "hidden", "very_hidden");

struct ScanWarning {
  ScanWarningCode code = ScanWarningCode::FilteredRowsNotExposed;
  std::optional<std::string> sheet_name;  // none for the whole workbook
  std::string message;
  friend bool operator==(const ScanWarning&, const ScanWarning&) = default;
};

struct HeaderCandidate {
  std::uint32_t row_number = 0;  // from 1
  // 100 per recognised field plus 5 per non-empty cell, counted up to 20 cells.
  std::uint32_t score = 0;
  std::vector<std::string> recognized_fields;  // distinct, ascending bytes
  std::uint32_t non_empty_cells = 0;
  friend bool operator==(const HeaderCandidate&, const HeaderCandidate&) = default;
};

struct PreviewRow {
  std::uint32_t original_row_number = 0;
  std::vector<std::string> values;  // a date cell as YYYY-MM-DD, any other cell as its text
  friend bool operator==(const PreviewRow&, const PreviewRow&) = default;
};

struct SheetScan {
  std::string name;
  SheetVisibility visibility = SheetVisibility::visible;
  std::uint32_t row_count = 0;     // of the whole sheet
  std::uint32_t column_count = 0;
  std::vector<HeaderCandidate> likely_headers;  // at most five, best first
  std::vector<PreviewRow> preview;              // at most twenty
  friend bool operator==(const SheetScan&, const SheetScan&) = default;
};

// What the workbook reader tells: sheet visibility, but neither merged areas
// nor filtered-out rows.
struct ReaderCapabilities {
  bool sheet_visibility = true;
  bool merged_cells = false;
  bool filtered_rows = false;
  friend bool operator==(const ReaderCapabilities&, const ReaderCapabilities&) = default;
};

struct WorkbookScan {
  std::string file_name;
  std::string file_fingerprint;
  std::vector<SheetScan> sheets;  // workbook order
  ReaderCapabilities capabilities;
  std::vector<ScanWarning> warnings;
  friend bool operator==(const WorkbookScan&, const WorkbookScan&) = default;
};

inline constexpr std::uint32_t scanned_rows = 30;
inline constexpr std::uint32_t previewed_rows = 20;
inline constexpr std::uint32_t merged_heading_rows = 8;
inline constexpr std::size_t kept_header_candidates = 5;
inline constexpr std::uint32_t large_sheet_rows = 100'000;
inline constexpr std::uint64_t large_cell_count = 5'000'000;

// The scan of a workbook already opened (its bytes read, checked and
// fingerprinted once).
[[nodiscard]] Result<WorkbookScan, SourceWorkbookError> scan_opened_workbook(const OpenedWorkbook& opened);
[[nodiscard]] Result<WorkbookScan, SourceWorkbookError> scan_audit_workbook(const std::filesystem::path& path);

// The likely header rows of scanned rows, best first, at most five.
[[nodiscard]] std::vector<HeaderCandidate> likely_header_rows(const std::vector<workbook::SheetRow>& rows);

// ---- Schemas ------------------------------------------------------------------------

constexpr auto record_schema(records::For<ScanWarning>) {
  using W = ScanWarning;
  namespace r = records;
  return r::schema<W>("struct ScanWarning", r::Unknown::Ignore, r::required("code", &W::code, scan_warning_code_codec),
                      r::optional("sheetName", &W::sheet_name, r::text, r::Absent::WriteNull),
                      r::required("message", &W::message, r::text));
}
constexpr auto record_schema(records::For<HeaderCandidate>) {
  using H = HeaderCandidate;
  namespace r = records;
  return r::schema<H>("struct HeaderCandidate", r::Unknown::Ignore,
                      r::required("rowNumber", &H::row_number, r::u32), r::required("score", &H::score, r::u32),
                      r::required("recognizedFields", &H::recognized_fields, r::list(r::text)),
                      r::required("nonEmptyCells", &H::non_empty_cells, r::u32));
}
constexpr auto record_schema(records::For<PreviewRow>) {
  using P = PreviewRow;
  namespace r = records;
  return r::schema<P>("struct PreviewRow", r::Unknown::Ignore,
                      r::required("originalRowNumber", &P::original_row_number, r::u32),
                      r::required("values", &P::values, r::list(r::text)));
}
constexpr auto record_schema(records::For<SheetScan>) {
  using S = SheetScan;
  namespace r = records;
  return r::schema<S>("struct SheetScan", r::Unknown::Ignore, r::required("name", &S::name, r::text),
                      r::required("visibility", &S::visibility, sheet_visibility_codec),
                      r::required("rowCount", &S::row_count, r::u32),
                      r::required("columnCount", &S::column_count, r::u32),
                      r::required("likelyHeaders", &S::likely_headers, r::list(r::record<HeaderCandidate>)),
                      r::required("preview", &S::preview, r::list(r::record<PreviewRow>)));
}
constexpr auto record_schema(records::For<ReaderCapabilities>) {
  using C = ReaderCapabilities;
  namespace r = records;
  return r::schema<C>("struct ReaderCapabilities", r::Unknown::Ignore,
                      r::required("sheetVisibility", &C::sheet_visibility, r::boolean),
                      r::required("mergedCells", &C::merged_cells, r::boolean),
                      r::required("filteredRows", &C::filtered_rows, r::boolean));
}
constexpr auto record_schema(records::For<WorkbookScan>) {
  using W = WorkbookScan;
  namespace r = records;
  return r::schema<W>("struct WorkbookScan", r::Unknown::Ignore, r::required("fileName", &W::file_name, r::text),
                      r::required("fileFingerprint", &W::file_fingerprint, r::text),
                      r::required("sheets", &W::sheets, r::list(r::record<SheetScan>)),
                      r::required("capabilities", &W::capabilities, r::record<ReaderCapabilities>),
                      r::required("warnings", &W::warnings, r::list(r::record<ScanWarning>)));
}

}  // namespace ledvik::sample_planning::ledger_reading
