#pragma once
// Opening a source workbook (a ledger, trial balance or code list) and
// reading one of its sheets in full.
//
//   auto sheet = load_source_workbook("/papers/ledger.xlsx", "GL");
//   if (!sheet) return show(sheet.error().text());   // "Cannot inspect workbook: ..."
//
// The file is read once, as a regular file of at most the source limit plus
// one byte; the bytes that are checked, parsed and fingerprinted are the same
// bytes. Refused, in this order: a path without a file name, a file that
// cannot be read, a container the import limits or structure refuse, a name
// that is not .xlsx or .xls, a workbook the reader cannot open (or whose
// content is not of its extension's kind), a workbook carrying one of the
// suite's reserved sheets, and a sheet name the workbook does not have.
// Nothing is written and nothing is kept between calls.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/workbook/workbook.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"

namespace ledvik::sample_planning::workbook {

enum class SourceWorkbookKind : std::uint8_t { xlsx, xls };

struct SourceWorkbookError {
  enum class Kind : std::uint8_t { UnsupportedKind, NoFileName, CannotRead, CannotInspect, NoSuchSheet };
  Kind kind = Kind::CannotInspect;
  std::string detail;  // the read failure, the inspection message or the sheet name asked for

  // The sentence shown: "Cannot inspect workbook: {detail}" and the like.
  [[nodiscard]] std::string text() const;
  friend bool operator==(const SourceWorkbookError&, const SourceWorkbookError&) = default;
};

// The standard import limits every source workbook is checked against.
inline constexpr import::SourceLimits source_limits{};

// The reserved sheets of the suite's own published workbooks, in the order
// they are checked, with the message that refuses each.
struct ReservedSheet {
  std::string_view name;
  std::string_view message;
};
inline constexpr ReservedSheet reserved_sheets[] = {
    {"_ledvik_signed_source",
     "Signed source artifacts are not supported in this build. Their original evidence cannot be dropped or "
     "relabelled."},
    {"Source amount basis",
     "This workbook contains the reserved Source amount basis sheet. Its amount-basis contract must not be "
     "stripped. Open its companion .interchange.json to preserve the selected currency/unit basis."},
    {"Source date basis",
     "This Tidy workbook has a typed source date. Open its companion .interchange.json file to retain "
     "document/posting date meaning."},
};

inline constexpr std::string_view headings_not_text_message =
    "This sheet\u2019s Debit/Credit headings are not text. Save as text headings or use the Ledvik template.";

// The message for a reader failure: its own description, except that a
// number-parse failure ("parsefloat" in any letter case) means the headings
// were stored as numbers.
[[nodiscard]] std::string reader_failure_message(std::string_view description);

// Nothing, or the message of the first reserved name (by the table's order)
// that any sheet has exactly.
[[nodiscard]] Result<void> refuse_reserved_sheets(std::span<const std::string_view> sheet_names);
[[nodiscard]] Result<void> refuse_reserved_sheets(const import::workbook::Workbook& book);

// The path's last name component ("ledger.xlsx" also for "dir/ledger.xlsx/").
[[nodiscard]] Result<std::string, SourceWorkbookError> workbook_file_name(const std::filesystem::path& path);
// .xlsx or .xls by the file name, any ASCII letter case.
[[nodiscard]] Result<SourceWorkbookKind, SourceWorkbookError> workbook_kind_for_path(std::string_view file_name);
// The container check under the source limits, as CannotInspect with its message.
[[nodiscard]] Result<void, SourceWorkbookError> check_workbook_container(std::span<const std::uint8_t> bytes);

// An opened source workbook: its reader model and fingerprint.
struct OpenedWorkbook {
  std::string file_name;
  std::string fingerprint;
  import::workbook::Workbook book;
};

// The opening steps on bytes already read: container, kind, reader, reserved
// sheets, fingerprint.
[[nodiscard]] Result<OpenedWorkbook, SourceWorkbookError> open_source_workbook_bytes(
    std::string file_name, std::span<const std::uint8_t> bytes);
// The same from a path, reading the file first.
[[nodiscard]] Result<OpenedWorkbook, SourceWorkbookError> open_source_workbook(const std::filesystem::path& path);

// One sheet of an opened workbook, found by exact name, read in full.
[[nodiscard]] Result<SourceSheet, SourceWorkbookError> read_source_sheet(const OpenedWorkbook& opened,
                                                                         std::string_view sheet_name);

[[nodiscard]] Result<SourceSheet, SourceWorkbookError> load_source_workbook(const std::filesystem::path& path,
                                                                            std::string_view sheet_name);

}  // namespace ledvik::sample_planning::workbook
