#pragma once
// The reader's front door: one source file (an Excel workbook, a legacy
// Excel workbook, a delimited text export or a ruled print file) becomes
// grids of cell values with the evidence that travels with them, and the one
// sheet that is an age analysis is chosen. Sheets are never combined, and
// every budget is checked before the work it protects.
//
//   auto grids = load_workbook("aged-debtors.csv");  // one "Text export" grid
//   auto choice = choose_sheet({.path = "book.xlsx"}); // the single age-analysis sheet

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cells/cell_value.hpp"
#include "engine/headings.hpp"
#include "engine/issue.hpp"
#include "engine/review_required.hpp"
#include "ledvik/core/json/value.hpp"

namespace ledvik::ageing {

// ---- Budgets -------------------------------------------------------------------

inline constexpr std::uint64_t kSourceByteLimit = 52'428'800;        // 50 MiB
inline constexpr std::size_t kTextCellBudget = 4'000'000;
inline constexpr std::size_t kPackageEntryBudget = 10'000;
inline constexpr std::size_t kWorksheetBudget = 32;
inline constexpr std::uint64_t kExpandedByteLimit = 209'715'200;     // 200 MiB
inline constexpr std::size_t kWorkbookCellBudget = 4'000'000;
inline constexpr std::size_t kFormulaSheetCellBudget = 4'000'000;
inline constexpr std::size_t kLegacySheetCellBudget = 4'000'000;

inline constexpr std::string_view kTextExportName = "Text export";

// ---- Grids ---------------------------------------------------------------------

struct Grid {
  std::string name;
  Rows rows;
  Date epoch = *Date::from_ymd(1899, 12, 30);
  std::vector<Issue> issues;
  bool hidden = false;
  std::vector<std::string> extra_text;  // print header and footer texts
  std::map<std::pair<std::size_t, std::size_t>, std::string> number_formats;  // (row, column) from 0
};

// Every grid of the file at `path`, chosen by its extension in any letter case.
[[nodiscard]] Reading<std::vector<Grid>> load_workbook(const std::filesystem::path& path);
// The same for bytes already read, named by `file_name`.
[[nodiscard]] Reading<std::vector<Grid>> load_workbook(std::string_view file_name,
                                                       std::span<const std::uint8_t> bytes);

// A header or footer text without its formatting codes (fonts, sizes and the
// one-letter codes), a doubled ampersand kept as one, trimmed.
[[nodiscard]] std::string strip_print_codes(std::string_view text);

// ---- Choosing the sheet -----------------------------------------------------------

// What the caller asks of a reading; the fields past `sheet` are for the
// grid reader (the bounds and confirmations as the caller sent them).
struct ReportRequest {
  std::filesystem::path path;
  std::optional<std::string> sheet;
  std::int64_t threshold_days = 90;
  std::string date_order = "DMY";
  std::string decimal_separator = ".";
  std::optional<json::Value> bucket_overrides;
  std::optional<json::Value> reviewed_context;
};

// The one sheet to read and what the choice found.
struct SheetChoice {
  std::string source_sha256;
  std::string source_file;
  Grid grid;
  HeaderLayout headers;
  std::vector<std::string> other_sheets_not_joined;
  std::vector<std::pair<std::string, std::string>> unsupported_sheet_reasons;  // sheet, reason
};

// The file's identity, its grids and its one age-analysis sheet, or the
// refusal; `read_report` (engine/grid_reading.hpp) reads the chosen sheet.
[[nodiscard]] Reading<SheetChoice> choose_sheet(const ReportRequest& request);

}  // namespace ledvik::ageing
