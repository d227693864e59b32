#pragma once
// An accepted interchange packet laid out as the ledger sheet the import
// engine reads like any workbook sheet.
//
//   LEDVIK_TRY(SourceSheet gl, interchange_ledger_sheet(packet, "cleaned-gl.interchange.json",
//                                                       placeholder_fingerprint()));
//   ColumnMapping mapping = interchange_column_mapping(role);
//   ImportConventions conventions = interchange_import_conventions(role);
//   std::vector<std::string> notes = interchange_read_notes(packet, role);
//
// The sheet is named "GL" and has seven columns: Date, Account code, Account
// name, Description, Reference, Debit, Credit. Row 1 is that header; the
// postings follow in packet order from row 2. Cells are empty or text. The
// mapping, conventions and notes are fixed apart from the packet's date role,
// because the tidy already settled the layout.

#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning::ledger_reading {

using core::interchange::InterchangeFile;
using interchange_import::SourceDateRole;

inline constexpr std::string_view interchange_sheet_name = "GL";
inline constexpr std::string_view interchange_invalid_code = "AUDIT_INTERCHANGE_INVALID";
inline constexpr std::string_view interchange_invalid_message = "That interchange file could not be read.";

// The seven header texts, in column order.
inline constexpr std::string_view interchange_headers[] = {"Date",        "Account code", "Account name",
                                                           "Description", "Reference",    "Debit",
                                                           "Credit"};

// Sixty-four "0" characters: the fingerprint a reading shows before any import.
[[nodiscard]] std::string placeholder_fingerprint();

// The debit and credit texts of one posting (empty for an empty cell): the
// signed population's projection of the posting's original row, else the
// amounts as shown, else the signed amount split by its sign.
struct PostingAmounts {
  std::string debit;
  std::string credit;
  friend bool operator==(const PostingAmounts&, const PostingAmounts&) = default;
};
[[nodiscard]] PostingAmounts amounts_from_signed_text(std::string_view signed_amount);

// The sheet, or AUDIT_INTERCHANGE_INVALID when a signed packet lacks the
// occurrence of one of its postings.
[[nodiscard]] Result<workbook::SourceSheet, ProjectError> interchange_ledger_sheet(const InterchangeFile& packet,
                                                                                   std::string source_name,
                                                                                   std::string source_fingerprint);

[[nodiscard]] ColumnMapping interchange_column_mapping(SourceDateRole role);
[[nodiscard]] ImportConventions interchange_import_conventions(SourceDateRole role);
// The four disclosure lines: origin, totals, date role, amount basis.
[[nodiscard]] std::vector<std::string> interchange_read_notes(const InterchangeFile& packet, SourceDateRole role);

}  // namespace ledvik::sample_planning::ledger_reading
