#pragma once
// The import resource limits and the six reasons a workbook source is refused.
//
// Every import passes the same standard limits to the container check and to
// the CSV reader:
//
//   ledvik::import::LimitReached reached;
//   auto verdict = ledvik::import::sniff_workbook_container(bytes, ledvik::import::SourceLimits{}, &reached);
//   if (!verdict) show(ledvik::import::workbook_refusal_message(verdict.error(), reached));

#include <cstdint>
#include <string>
#include <string_view>

namespace ledvik::import {

struct SourceLimits {
  std::uint64_t max_source_bytes = 52'428'800;     // largest source file
  std::uint64_t max_expanded_bytes = 314'572'800;  // bytes read out of the container
  std::uint64_t max_grid_cells = 8'000'000;        // highest row times highest column
  std::uint32_t max_rows = 300'000;                // highest 1-based row number
  std::uint32_t max_columns = 512;                 // highest 1-based column number (SR)
  std::uint32_t max_package_entries = 4'096;       // entries of a zip package
  // Cells one worksheet gives, each coordinate counted once. The standard
  // value is the grid-cell limit, which the rectangle test meets first.
  std::uint64_t max_sheet_cells = 8'000'000;
};

// Which limit a resource-limit refusal met, for a caller whose own budgets
// give a sheet's count of cells a message of its own.
enum class LimitMet : std::uint8_t { other = 0, sheet_cells = 1, rows = 2 };

// What a resource-limit refusal learnt of the limit it met. Over the row
// limit, `last_row` is the sheet's highest row number when the rest of the
// sheet could be counted cheaply, else 0 (the sheet is known only to run past
// `rows_allowed`).
struct LimitReached {
  LimitMet limit = LimitMet::other;
  std::uint32_t last_row = 0;
  std::uint32_t rows_allowed = 0;
};

// Ordinals are fixed; callers that report codes map the kinds to their own.
enum class WorkbookRefusal : std::uint8_t {
  malformed = 0,
  unsupported = 1,
  raw_legacy_biff = 2,
  resource_limit = 3,
  duplicate_cell = 4,
  encrypted = 5,
};

// The code a command answers for a refusal.
[[nodiscard]] constexpr std::string_view workbook_refusal_code(WorkbookRefusal refusal) noexcept {
  switch (refusal) {
    case WorkbookRefusal::malformed: return "WORKBOOK_MALFORMED";
    case WorkbookRefusal::unsupported: return "WORKBOOK_UNSUPPORTED";
    case WorkbookRefusal::raw_legacy_biff: return "RAW_LEGACY_BIFF_UNSUPPORTED";
    case WorkbookRefusal::resource_limit: return "WORKBOOK_RESOURCE_LIMIT";
    case WorkbookRefusal::duplicate_cell: return "WORKBOOK_DUPLICATE_CELL";
    case WorkbookRefusal::encrypted: return "WORKBOOK_ENCRYPTED";
  }
  return "WORKBOOK_MALFORMED";
}

// The sentence every caller shows for a refusal.
[[nodiscard]] constexpr std::string_view workbook_refusal_message(WorkbookRefusal refusal) noexcept {
  switch (refusal) {
    case WorkbookRefusal::malformed:
      return "The workbook structure is damaged or incomplete. Re-export the source before importing.";
    case WorkbookRefusal::unsupported:
      return "This workbook format is not supported. Export a native .xlsx or OLE .xls workbook.";
    case WorkbookRefusal::raw_legacy_biff:
      return "This older .xls is a raw legacy workbook stream. Re-export it as .xlsx or OLE .xls with all "
             "rows intact; wrapped source rows cannot be verified.";
    case WorkbookRefusal::resource_limit:
      return "This workbook exceeds the import resource limits. Export a narrower report with the same "
             "complete accounting scope; no rows have been imported.";
    case WorkbookRefusal::duplicate_cell:
      return "The workbook repeats a cell coordinate. Re-export it before importing; choosing one value "
             "could lose source evidence.";
    case WorkbookRefusal::encrypted:
      return "This workbook is encrypted. Open it locally and export an unencrypted copy before importing.";
  }
  return "The workbook structure is damaged or incomplete. Re-export the source before importing.";
}

// A count with its thousands grouped by commas: 300001 gives 300,001.
[[nodiscard]] std::string grouped_count(std::uint64_t count);

// The sentence for a refusal, naming the rows when it met the row limit.
[[nodiscard]] std::string workbook_refusal_message(WorkbookRefusal refusal, const LimitReached& reached);

}  // namespace ledvik::import
