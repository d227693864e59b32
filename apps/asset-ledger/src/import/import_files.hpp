#pragma once
// The files the asset ledger's imports read: one chosen through the native
// open dialog, read whole, and the readers' grids the page stages rows from.
//
//   pick_import_file {kind}   -> {name, bytes} or null when cancelled, the
//                                bytes raw (a Uint8Array on the page)
//   read_import_workbook {bytes, leaveOut?, rowLimit?}  (the bytes sent raw)
//                             -> the workbook's page grid: the sheets not left
//                                out, each cut to its first rowLimit rows
//                                (every row when null or absent), and the
//                                facts of every sheet of the file
//   read_import_csv {bytes}   -> the CSV page grid, with the records before a
//                                malformed record and the reader's refusal
//
// A page that stages a large workbook or CSV file piece by piece, asking for
// the next piece before it stages the one it has, opens it once instead:
//
//   open_import_workbook {bytes}  -> {"reading":n,"sheets":[{name, firstRow, lastRow}, ...]}
//                                    (the workbook read whole once; the same
//                                    refusals as read_import_workbook)
//   open_import_csv {bytes}       -> {"reading":n,"sheets":[{"name":"",firstRow,lastRow}],
//                                     "refusal":null|{record, message}}
//                                    (the file read once; the records and the
//                                    refusal read_import_csv gives; never refused)
//   read_import_workbook_sheets {reading, cells}
//                                 -> {"sheets":[...]}: the next parts, in
//                                    order, of about `cells` cells. A sheet
//                                    is cut only between rows (a row wider
//                                    than `cells` comes whole, alone); each
//                                    part is the sheet's object with its
//                                    next rows' cells and "more", true when
//                                    more of the sheet follows. A CSV part
//                                    has read_import_csv's cells and is never
//                                    hidden, without merges. The reading is
//                                    let go once its last part is sent.
//   close_import_workbook {reading}  -> null; lets an abandoned reading
//                                       (of either kind) go
//
// One reading, of either kind, is open at a time: opening another lets the
// earlier one go, and a batch asked of it then is refused with
// closed_workbook_reading_message.
//
// All run on the blocking pool; each failure is one plain text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"

namespace ledvik::asset_ledger {

struct ImportKindArguments {
  std::string kind;
};
constexpr auto record_schema(records::For<ImportKindArguments>) {
  namespace r = records;
  return r::schema<ImportKindArguments>("struct ImportKindArguments", r::Unknown::Ignore,
                                        r::required("kind", &ImportKindArguments::kind, r::text));
}

struct ImportBytesArguments {
  std::vector<std::uint8_t> bytes;
};
constexpr auto record_schema(records::For<ImportBytesArguments>) {
  namespace r = records;
  return r::schema<ImportBytesArguments>("struct ImportBytesArguments", r::Unknown::Ignore,
                                         r::required("bytes", &ImportBytesArguments::bytes, r::list(r::u8)));
}

struct ImportWorkbookArguments {
  std::vector<std::uint8_t> bytes;
  std::optional<std::vector<std::string>> leave_out;  // sheet names, compared byte for byte
  std::optional<std::uint32_t> row_limit;             // rows per sheet; every row when null
};
constexpr auto record_schema(records::For<ImportWorkbookArguments>) {
  namespace r = records;
  return r::schema<ImportWorkbookArguments>(
      "struct ImportWorkbookArguments", r::Unknown::Ignore,
      r::required("bytes", &ImportWorkbookArguments::bytes, r::list(r::u8)),
      r::optional("leaveOut", &ImportWorkbookArguments::leave_out, r::list(r::text), r::Absent::Omit),
      r::optional("rowLimit", &ImportWorkbookArguments::row_limit, r::u32, r::Absent::WriteNull));
}

struct ImportWorkbookSheetsArguments {
  std::uint32_t reading = 0;
  std::uint32_t cells = 0;
};
constexpr auto record_schema(records::For<ImportWorkbookSheetsArguments>) {
  namespace r = records;
  return r::schema<ImportWorkbookSheetsArguments>(
      "struct ImportWorkbookSheetsArguments", r::Unknown::Ignore,
      r::required("reading", &ImportWorkbookSheetsArguments::reading, r::u32),
      r::required("cells", &ImportWorkbookSheetsArguments::cells, r::u32));
}

struct ImportWorkbookReadingArguments {
  std::uint32_t reading = 0;
};
constexpr auto record_schema(records::For<ImportWorkbookReadingArguments>) {
  namespace r = records;
  return r::schema<ImportWorkbookReadingArguments>(
      "struct ImportWorkbookReadingArguments", r::Unknown::Ignore,
      r::required("reading", &ImportWorkbookReadingArguments::reading, r::u32));
}

// The refusal of a batch asked of a reading that is no longer open.
inline constexpr std::string_view closed_workbook_reading_message =
    "That workbook is no longer open for reading. Choose the file again.";

struct PickedImportFile {
  std::string name;  // the final path component, U+FFFD for bytes that are not UTF-8
  std::string bytes;
};

// The kinds of file the imports choose: "assets" (the plain import: a
// workbook, a CSV export or a text file) and "workbook" (the Smart Import:
// a workbook only). Each is read up to the import sources' size limit.
[[nodiscard]] Result<std::optional<PickedImportFile>, std::string> pick_import_file(std::string_view kind);

void run_pick_import_file(platform::CommandCall& call);
void run_read_import_workbook(platform::CommandCall& call);
void run_read_import_csv(platform::CommandCall& call);
void run_open_import_workbook(platform::CommandCall& call);
void run_open_import_csv(platform::CommandCall& call);
void run_read_import_workbook_sheets(platform::CommandCall& call);
void run_close_import_workbook(platform::CommandCall& call);

}  // namespace ledvik::asset_ledger
