/*
 * Turns an expected export into sheets held in memory, then into real xlsx bytes, so that single
 * cells can be altered between the two steps. paper_for walks the expectation and appends sheets
 * in a fixed order; each sheet keeps its cells in an ordered map, which write_paper replays
 * through libxlsxwriter into a temporary file that it reads back and removes. Headings are the
 * link between names and column numbers, so cells are placed by heading text rather than by
 * counted columns. An unknown sheet or heading, or a workbook that cannot be closed, aborts the
 * process.
 */
#pragma once
// A selection workbook as a plain model of sheets and cells, written to xlsx
// bytes with libxlsxwriter, and the model of the paper a side expects.
//
//   PaperModel paper = paper_for(unpaired_expectation_fixture());
//   paper.sheet("Selected Items").set(4, column_of("Result"), text("done"));
//   auto bytes = write_paper(paper);
//
// Rows and columns count from 0 (row 3 is the heading row).

#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/selection_workbook/selection_workbook_check.hpp"

namespace ledvik::sample_planning::selection_workbook::testing {

struct Text {
  std::string value;
};
struct Number {
  double value = 0;
};
// The defaults give 2025-01-01 00:00. There is no seconds field; write_paper writes zero seconds.
struct DateCell {
  int year = 2025, month = 1, day = 1, hour = 0, minute = 0;
};
struct Formula {
  std::string text;  // with its "="
};
using CellSpec = std::variant<Text, Number, DateCell, Formula>;

// libxlsxwriter skips an empty string written without a format, so text("") is an entry in the
// model but leaves no cell in the xlsx file.
inline CellSpec text(std::string value) { return Text{std::move(value)}; }
inline CellSpec number(double value) { return Number{value}; }

struct SheetModel {
  std::string name;
  // Keyed by row, then column, so write_paper goes through the cells row by row. A key that is
  // absent means a cell that is not written at all.
  std::map<std::pair<std::uint32_t, std::uint16_t>, CellSpec> cells;
  // A second set at the same place replaces the first value and its kind, so a number can become
  // text or a formula.
  void set(std::uint32_t row, std::uint16_t column, CellSpec cell) { cells[{row, column}] = std::move(cell); }
  // Clearing a cell that was not set does nothing.
  void clear(std::uint32_t row, std::uint16_t column) { cells.erase({row, column}); }
};

struct PaperModel {
  std::vector<SheetModel> sheets;
  // Finds the first sheet whose name matches exactly, including case and any side prefix. The
  // reference points into the vector, so adding a sheet may leave it dangling; fetch it again
  // after a push_back or insert.
  SheetModel& sheet(const std::string& name) {
    for (SheetModel& s : sheets) {
      if (s.name == name) return s;
    }
    std::abort();
  }
};

// Goes through a file on disk because the workbook is created from a path. The paper itself is not
// changed, so one model can be altered and written several times.
inline std::vector<std::uint8_t> write_paper(const PaperModel& paper) {
  // mkstemp needs the six X characters at the end and overwrites them with the name it picked, so
  // the string must be writable and is the real path afterwards.
  std::string path = (std::filesystem::temp_directory_path() / "ledvik-paper-XXXXXX").string();
  // Creates the file and so reserves a unique name, which keeps parallel test runs apart. The
  // descriptor is not needed, because libxlsxwriter opens the path itself.
  const int fd = ::mkstemp(path.data());
  if (fd < 0) std::abort();
  ::close(fd);
  lxw_workbook_options options{};
  // Keeps the whole workbook in memory until it is closed. The constant memory mode would write
  // strings inside the cells instead of in the shared string table, giving a differently built
  // file.
  options.constant_memory = LXW_FALSE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  lxw_format* date_format = workbook_add_format(book);
  // Excel stores a date as a plain serial number; only the number format marks the cell as a date,
  // so DateCell values are written with it and Number values are not.
  format_set_num_format(date_format, "yyyy-mm-dd hh:mm");
  for (const SheetModel& model : paper.sheets) {
    lxw_worksheet* sheet = workbook_add_worksheet(book, model.name.c_str());
    for (const auto& [at, cell] : model.cells) {
      const auto [row, column] = at;
      if (const auto* t = std::get_if<Text>(&cell)) {
        worksheet_write_string(sheet, row, column, t->value.c_str(), nullptr);
      } else if (const auto* n = std::get_if<Number>(&cell)) {
        worksheet_write_number(sheet, row, column, n->value, nullptr);
      } else if (const auto* d = std::get_if<DateCell>(&cell)) {
        lxw_datetime when{d->year, d->month, d->day, d->hour, d->minute, 0};
        worksheet_write_datetime(sheet, row, column, &when, date_format);
      } else if (const auto* f = std::get_if<Formula>(&cell)) {
        // The formula is written without a computed result of its own; libxlsxwriter stores 0 as
        // its value until a spreadsheet program recalculates it.
        worksheet_write_formula(sheet, row, column, f->text.c_str(), nullptr);
      }
    }
  }
  // The close call assembles the xlsx file and frees the book with its sheets and formats, so the
  // bytes can only be read after it and none of those pointers may be used again.
  if (workbook_close(book) != LXW_NO_ERROR) std::abort();
  std::ifstream in(path, std::ios::binary);
  // The empty braces build the end-of-stream iterator, so the whole file is copied into memory
  // before it is removed.
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  std::filesystem::remove(path);
  return bytes;
}

// A heading's position here is its column in the sheet: "Sample reference" is column 0 and
// "Amount" column 5. Moving an entry moves both the written heading and the cells that item_column
// places under it.
inline constexpr std::string_view item_headings[] = {
    "Sample reference", "Transaction date", "Reference", "Description", "Account", "Amount", "Currency",
    "Selection method", "Stratum", "Selection category", "Selection reason / triggered risk rules",
    "Manual selection reason", "Evidence requested", "Evidence received", "Procedure performed", "Result",
    "Pass / exception / not tested", "Misstatement or exception amount", "Explanation", "Follow-up required",
    "Preparer", "Review status", "Reviewer notes", "Selection order", "Selected item ID", "Population item ID",
    "Source workbook", "Source worksheet", "Source row", "Source row ID", "Underlying line count",
};

// Holds the same 31 headings as item_headings in another order: "Selected item ID" is column 1
// here and column 24 there. Columns for this layout have to be looked up with column_in on this
// array, since item_column knows only the other one.
inline constexpr std::string_view earlier_item_headings[] = {
    "Selection order", "Selected item ID", "Population item ID", "Selection method", "Stratum", "Amount",
    "Currency", "Transaction date", "Account", "Reference", "Description", "Manual selection reason",
    "Source workbook", "Source worksheet", "Source row", "Source row ID", "Underlying line count",
    "Sample reference", "Selection category", "Selection reason / triggered risk rules", "Evidence requested",
    "Evidence received", "Procedure performed", "Result", "Pass / exception / not tested",
    "Misstatement or exception amount", "Explanation", "Follow-up required", "Preparer", "Review status",
    "Reviewer notes",
};

// The CSV heading must stay last, because add_side_sheets leaves it out by writing one column
// fewer. Position is the column here too, so "Amount" is 3 in this sheet and 5 in the items sheet.
inline constexpr std::string_view line_headings[] = {
    "Selected item ID", "Population item ID", "Line ID", "Amount", "Currency", "Transaction date",
    "Account", "Reference", "Description", "Categories", "Overlapping rule IDs", "Reasons",
    "Source workbook", "Source worksheet", "Source row", "Source row ID", "Original workbook fingerprint",
    "Continuation rows", "CSV record line/byte spans",
};

// Compares the exact text and returns the index, for instance 15 for "Result" in item_headings.
// The array size is deduced, so one function serves each layout. A heading that is not found
// aborts, so a misspelled one cannot quietly write to a wrong column.
template <std::size_t N>
std::uint16_t column_in(const std::string_view (&headings)[N], std::string_view heading) {
  for (std::size_t i = 0; i < N; ++i) {
    if (headings[i] == heading) return static_cast<std::uint16_t>(i);
  }
  std::abort();
}
inline std::uint16_t item_column(std::string_view heading) { return column_in(item_headings, heading); }
inline std::uint16_t line_column(std::string_view heading) { return column_in(line_headings, heading); }

// Reads the digits at fixed positions, so "2025-02-09" becomes year 2025, month 2, day 9, and
// anything after the tenth character is ignored. Text without digits in those places makes substr
// or stoi throw.
inline CellSpec date_or_blank(const std::optional<std::string>& iso) {
  if (!iso) return text("");
  return DateCell{std::stoi(iso->substr(0, 4)), std::stoi(iso->substr(5, 2)), std::stoi(iso->substr(8, 2))};
}

// An absent value and an empty one both leave the cell out of the model. Other text goes through
// escaped_cell_text first, unlike the ids, which the callers set as they are.
inline void put_optional(SheetModel& sheet, std::uint32_t row, std::uint16_t column,
                         const std::optional<std::string>& value) {
  if (value && !value->empty()) sheet.set(row, column, text(escaped_cell_text(*value)));
}

// Puts the separator before each number except the first: 11 and 12 give "11, 12", and an empty
// list gives an empty string.
inline std::string joined(const std::vector<std::uint32_t>& rows) {
  std::string out;
  for (std::uint32_t r : rows) out += (out.empty() ? "" : ", ") + std::to_string(r);
  return out;
}

// A side's memo, Selected Items (current layout) and Underlying Lines sheets.
inline void add_side_sheets(PaperModel& paper, const std::string& prefix, const ExpectedSide& side) {
  // The prefix is empty for an unpaired paper and differs by side in a paired one. The memo table
  // starts in column 1, with labels there and values in column 2.
  SheetModel memo{prefix + "Selection Memo", {}};
  memo.set(0, 0, text("Selection memo"));
  memo.set(3, 1, text("Field"));
  memo.set(3, 2, text("Value"));
  const ManifestValues& m = side.manifest;
  // The order here is the order down the sheet: eight pairs fill rows 4 to 11.
  const std::pair<const char*, std::string> rows[] = {
      {"Project ID", m.project_id},
      {"Run ID", m.run_id},
      {"Finalised snapshot fingerprint", m.snapshot_fingerprint},
      {"Sample-run record fingerprint", m.record_fingerprint},
      {"Selection fingerprint", m.selection_fingerprint},
      {"Population fingerprint", m.population_fingerprint},
      {"Mapping fingerprint", m.mapping_fingerprint},
      {"Workbook hash", m.workbook_hash},
  };
  std::uint32_t row = 4;
  for (const auto& [label, value] : rows) {
    memo.set(row, 1, text(label));
    memo.set(row, 2, text(value));
    ++row;
  }
  // The loop leaves row at 12, so the total stands directly below the workbook hash. It is stored
  // as a number, while the values above it are text.
  memo.set(row, 1, text("Actual total selected items"));
  memo.set(row, 2, number(static_cast<double>(side.selected_items.size())));
  paper.sheets.push_back(std::move(memo));

  SheetModel items{prefix + "Selected Items", {}};
  items.set(0, 0, text("Selected items"));
  for (std::size_t c = 0; c < std::size(item_headings); ++c) {
    // Row 3 takes the headings; rows 1 and 2 stay empty below the title in row 0.
    items.set(3, static_cast<std::uint16_t>(c), text(std::string(item_headings[c])));
  }
  row = 4;
  for (const ExpectedSelectedItem& item : side.selected_items) {
    // The first item is in row 4, so row - 3 numbers the references from S-1.
    items.set(row, item_column("Sample reference"), text("S-" + std::to_string(row - 3)));
    items.set(row, item_column("Selected item ID"), text(item.selected_item_id));
    items.set(row, item_column("Population item ID"), text(item.population_item_id));
    // The amount text becomes a double, so "1234.50" is stored as 1234.5 and the trailing zero is
    // lost. Text that does not start with a number makes stod throw.
    items.set(row, item_column("Amount"), number(std::stod(item.amount)));
    // The guard keeps an undated item without an entry in this column; date_or_blank alone would
    // put an empty text there.
    if (item.transaction_date) items.set(row, item_column("Transaction date"), date_or_blank(item.transaction_date));
    put_optional(items, row, item_column("Account"), item.account);
    put_optional(items, row, item_column("Reference"), item.reference);
    put_optional(items, row, item_column("Description"), item.description);
    put_optional(items, row, item_column("Selection method"), item.selection_method);
    put_optional(items, row, item_column("Currency"), item.currency);
    items.set(row, item_column("Source row"), number(static_cast<double>(item.source_row)));
    items.set(row, item_column("Source row ID"), text(item.source_row_id));
    items.set(row, item_column("Underlying line count"), number(1));
    ++row;
  }
  paper.sheets.push_back(std::move(items));

  // One line with CSV records is enough to give the whole sheet the extra heading, and lines
  // without records then have no cell under it.
  const bool csv = std::any_of(side.underlying_lines.begin(), side.underlying_lines.end(),
                               [](const ExpectedUnderlyingLine& l) { return l.csv_records.has_value(); });
  SheetModel lines{prefix + "Underlying Lines", {}};
  lines.set(0, 0, text("Underlying lines"));
  // 18 writes columns 0 to 17 and stops after "Continuation rows"; 19 adds the CSV column.
  for (std::size_t c = 0; c < (csv ? 19u : 18u); ++c) {
    lines.set(3, static_cast<std::uint16_t>(c), text(std::string(line_headings[c])));
  }
  row = 4;
  for (const ExpectedUnderlyingLine& line : side.underlying_lines) {
    lines.set(row, line_column("Selected item ID"), text(line.selected_item_id));
    lines.set(row, line_column("Population item ID"), text(line.population_item_id));
    lines.set(row, line_column("Line ID"), text(line.line_id));
    lines.set(row, line_column("Amount"), number(std::stod(line.amount)));
    if (line.transaction_date) lines.set(row, line_column("Transaction date"), date_or_blank(line.transaction_date));
    put_optional(lines, row, line_column("Account"), line.account);
    put_optional(lines, row, line_column("Reference"), line.reference);
    put_optional(lines, row, line_column("Description"), line.description);
    put_optional(lines, row, line_column("Currency"), line.currency);
    lines.set(row, line_column("Source row"), number(static_cast<double>(line.source_row)));
    lines.set(row, line_column("Source row ID"), text(line.source_row_id));
    lines.set(row, line_column("Original workbook fingerprint"), text(line.original_workbook_fingerprint));
    if (!line.continuation_rows.empty()) {
      // The rows share one cell as text, such as "11, 12". A line without continuation rows gets
      // no cell.
      lines.set(row, line_column("Continuation rows"), text(joined(line.continuation_rows)));
    }
    if (line.csv_records) {
      lines.set(row, line_column("CSV record line/byte spans"),
                text(*json::to_compact_text(json::Value(*line.csv_records))));
    }
    ++row;
  }
  paper.sheets.push_back(std::move(lines));

  SheetModel rules{prefix + "Risk Rules and Matches", {}};
  rules.set(0, 0, text("Risk rules"));
  SheetModel summary{prefix + "Population Summary", {}};
  summary.set(0, 0, text("Population"));
  // Memo, Population Summary, Selected Items, Underlying Lines, Risk Rules.
  paper.sheets.insert(paper.sheets.end() - 2, std::move(summary));
  paper.sheets.push_back(std::move(rules));
}

// These sheets carry no prefix and appear once in a paper, whether it has one side or two. Each
// holds only its own name as a title in row 0.
inline void add_shared_sheets(PaperModel& paper) {
  for (const char* name : {"Mapping and Import Issues", "Exclusions and Blocked Rows", "Selection Run Audit Trail"}) {
    SheetModel sheet{name, {}};
    sheet.set(0, 0, text(name));
    paper.sheets.push_back(std::move(sheet));
  }
}

// The paper the page would build for the expectation.
inline PaperModel paper_for(const ExportExpectation& expected) {
  PaperModel paper;
  // A single side gets plain sheet names; a list of sides takes the other branch and gets an
  // overview sheet first.
  if (const auto* side = std::get_if<ExpectedSide>(&expected.sides)) {
    add_side_sheets(paper, "", *side);
  } else {
    SheetModel overview{"Paired Run Overview", {}};
    overview.set(0, 0, text("Paired run"));
    paper.sheets.push_back(std::move(overview));
    for (const ExpectedSide& s : std::get<std::vector<ExpectedSide>>(expected.sides)) {
      // The prefix made from the label keeps the sheet names of the sides apart. Equal names would
      // be refused by libxlsxwriter, and PaperModel::sheet would find only the first of them.
      add_side_sheets(paper, paired_sheet_prefix(s.label), s);
    }
  }
  add_shared_sheets(paper);
  return paper;
}

inline ManifestValues manifest_fixture(const std::string& run) {
  // Values are matched to fields by position, so a change in the field order of ManifestValues
  // must be followed here. Project, mapping and workbook are the same for each run; the rest carry
  // the run name, so "a" gives "snap-a" and "sel-a".
  return ManifestValues{"project-1", run,          "snap-" + run, "record-" + run,
                        "sel-" + run, "pop-" + run, "map-1",       "book-1"};
}

// A side of `items` selected items, each behind `lines_per_item` lines.
inline ExpectedSide side_fixture(const std::string& run, std::size_t items, std::size_t lines_per_item) {
  // The label is not set here; a caller building a paired expectation has to set one per side, as
  // paper_for makes the sheet prefix from it.
  ExpectedSide side;
  side.manifest = manifest_fixture(run);
  for (std::size_t i = 0; i < items; ++i) {
    const std::string n = std::to_string(i + 1);
    ExpectedSelectedItem item;
    item.selected_item_id = run + "-sel-" + n;
    item.population_item_id = "unit-" + n;
    // Amounts alternate, so the first item is positive, the second negative, and a side with two
    // items or more covers both signs.
    item.amount = i % 2 == 0 ? "1234.50" : "-20.00";
    item.currency = "ZAR";
    // The day runs from 1 to 28 and starts again, which keeps it valid for February however many
    // items there are. Index 8 gives "09", index 9 gives "10" without the extra zero, and index 28
    // gives "01" again.
    item.transaction_date = "2025-02-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1);
    item.account = "4100";
    item.reference = "INV-" + n;
    item.description = "Sale " + n;
    item.selection_method = "monetary_unit_sampling";
    item.source_row = 10 + i;
    item.source_row_id = "row-" + n;
    // With lines_per_item at 0 the side has items but no underlying lines.
    for (std::size_t l = 0; l < lines_per_item; ++l) {
      ExpectedUnderlyingLine line;
      line.selected_item_id = item.selected_item_id;
      line.population_item_id = item.population_item_id;
      line.line_id = "line-" + n + "-" + std::to_string(l + 1);
      // The first line carries the whole amount and the others nothing, so the lines add up to the
      // item however many there are.
      line.amount = l == 0 ? item.amount : "0.00";
      line.currency = "ZAR";
      line.transaction_date = item.transaction_date;
      line.account = item.account;
      line.reference = item.reference;
      line.description = item.description;
      line.source_row = item.source_row;
      line.source_row_id = item.source_row_id;
      line.original_workbook_fingerprint = "book-1";
      side.underlying_lines.push_back(std::move(line));
    }
    // The item is moved only after its lines have copied their ids, date and texts from it; moving
    // it earlier would leave them copying emptied strings.
    side.selected_items.push_back(std::move(item));
  }
  return side;
}

}  // namespace ledvik::sample_planning::selection_workbook::testing
