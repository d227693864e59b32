#pragma once
// Proving a selection workbook built by the page before it is written.
//
// The page builds the xlsx working paper of a finalised sample; the native
// core reads the bytes back and proves they are the paper of the latest
// immutable run: readable, exactly the approved sheets in the approved order,
// no formula anywhere, and on each side a manifest, a selected-item list and
// an underlying-line list that agree row by row with the run, with the
// auditor's testing columns still blank.
//
//   ExportExpectation expected = unpaired_expectation(side);   // or paired_expectation({dr, cr})
//   LEDVIK_TRY_VOID(verify_selection_workbook(bytes, expected));
//   LEDVIK_TRY_VOID(verify_source_amount_basis_sheet(accepted.import.rows, bytes));
//
// Sheets are read as their used range: row 4 of the range holds the
// headings, data rows follow from row 5, and rows without any value are
// skipped. Amounts compare as exact decimals ("1234.5" equals "1234.50"),
// never as binary numbers. Expected texts are escaped as the page escapes
// cell values: a text that starts, after white space, with "=", "+", "-" or
// "@" is expected with an apostrophe in front.
//
// Nothing is written; a failure is one coded error with no issues.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ledvik/core/evidence/legacy_population.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/import/workbook/workbook.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/records/rows/rows.hpp"

namespace ledvik::sample_planning::selection_workbook {

// The eight values a side's "Selection Memo" must state, by label.
struct ManifestValues {
  std::string project_id;
  std::string run_id;
  std::string snapshot_fingerprint;       // "Finalised snapshot fingerprint"
  std::string record_fingerprint;         // "Sample-run record fingerprint"
  std::string selection_fingerprint;
  std::string population_fingerprint;
  std::string mapping_fingerprint;
  std::string workbook_hash;              // the source workbook's hash recorded at import
  friend bool operator==(const ManifestValues&, const ManifestValues&) = default;
};

struct ExpectedSelectedItem {
  std::string selected_item_id;
  std::string population_item_id;
  std::string amount;  // decimal text
  std::string currency;
  std::optional<std::string> transaction_date;  // YYYY-MM-DD
  std::optional<std::string> account;
  std::optional<std::string> reference;
  std::optional<std::string> description;
  std::optional<std::string> selection_method;
  std::uint64_t source_row = 0;
  std::string source_row_id;
  friend bool operator==(const ExpectedSelectedItem&, const ExpectedSelectedItem&) = default;
};

struct ExpectedUnderlyingLine {
  std::string selected_item_id;
  std::string population_item_id;
  std::string line_id;
  std::string amount;
  std::string currency;
  std::optional<std::string> transaction_date;
  std::optional<std::string> account;
  std::optional<std::string> reference;
  std::optional<std::string> description;
  std::uint64_t source_row = 0;
  std::string source_row_id;
  std::string original_workbook_fingerprint;
  std::vector<std::uint32_t> continuation_rows;
  std::optional<json::Array> csv_records;  // the line's CSV provenance records, when it has them
  friend bool operator==(const ExpectedUnderlyingLine&, const ExpectedUnderlyingLine&) = default;
};

struct ExpectedSide {
  std::string label;  // paired only: the sheet prefix ("DR", "CR", an expense group's prefix)
  ManifestValues manifest;
  std::vector<ExpectedSelectedItem> selected_items;
  std::vector<ExpectedUnderlyingLine> underlying_lines;
  std::optional<core::LegacyPopulation> legacy_population;
};

// One unpaired side, or the sides of a paired run in order.
struct ExportExpectation {
  std::variant<ExpectedSide, std::vector<ExpectedSide>> sides;
};

// The sheet names every unpaired workbook has, in order.
inline constexpr std::string_view unpaired_sheet_names[] = {
    "Selection Memo",         "Population Summary",          "Selected Items",
    "Underlying Lines",       "Risk Rules and Matches",      "Mapping and Import Issues",
    "Exclusions and Blocked Rows", "Selection Run Audit Trail",
};
inline constexpr std::string_view start_here_sheet = "Start Here";
inline constexpr std::string_view population_completeness_sheet = "Population Completeness";
inline constexpr std::string_view amount_basis_sheet = "Source amount basis";

// The side prefix of a paired sheet: the label, a space, an em dash, a space.
[[nodiscard]] std::string paired_sheet_prefix(std::string_view label);

// The core sheet list of an expectation (before any legacy source sheets).
[[nodiscard]] std::vector<std::string> core_sheet_names(const ExportExpectation& expected);

// The bytes opened as an xlsx package, or AUDIT_EXPORT_XLSX_INVALID with the
// reader's description.
[[nodiscard]] Result<import::workbook::Workbook, CommandError> open_selection_workbook(
    std::span<const std::uint8_t> bytes);

[[nodiscard]] Result<void, CommandError> verify_selection_workbook(std::span<const std::uint8_t> bytes,
                                                                   const ExportExpectation& expected);

// The same on a workbook already opened from `bytes` (the legacy sheet check
// reads the bytes itself).
[[nodiscard]] Result<void, CommandError> verify_selection_workbook(const import::workbook::Workbook& book,
                                                                   std::span<const std::uint8_t> bytes,
                                                                   const ExportExpectation& expected);

// One side's manifest, Selected Items and Underlying Lines; `prefix` is empty
// for an unpaired side, else paired_sheet_prefix(label).
[[nodiscard]] Result<void, CommandError> verify_side_evidence_sheets(const import::workbook::Workbook& book,
                                                                     std::string_view prefix,
                                                                     const ExpectedSide& side);

// When any imported row carries a source amount basis, the workbook's
// "Source amount basis" sheet must state the basis and name every row's
// qualifier and raw source cells. Rows without a basis leave the bytes
// unopened.
[[nodiscard]] Result<void, CommandError> verify_source_amount_basis_sheet(std::span<const ImportedRow> rows,
                                                                          std::span<const std::uint8_t> bytes);
[[nodiscard]] Result<void, CommandError> verify_source_amount_basis_sheet(std::span<const ImportedRow> rows,
                                                                          const import::workbook::Workbook& book);

// ---- Cell reading --------------------------------------------------------------------------

// The text of a cell as the checks read it: an integer as its digits, a whole
// floating number as its integer digits, another floating number in its
// shortest round-trip decimal form, a text as it stands, a boolean as "true"
// or "false"; no text for any other kind or a missing cell.
[[nodiscard]] std::optional<std::string> cell_text(const std::optional<import::workbook::Cell>& cell);

// A non-negative count: an integer cell, a whole non-negative floating
// number, or a text of digits after an optional "+" (trimmed) that fits in
// 64 bits.
[[nodiscard]] std::optional<std::uint64_t> cell_count(const std::optional<import::workbook::Cell>& cell);

// `text` as the page writes it into a cell: an apostrophe in front when it
// starts, after white space, with "=", "+", "-" or "@".
[[nodiscard]] std::string escaped_cell_text(std::string_view text);

}  // namespace ledvik::sample_planning::selection_workbook
