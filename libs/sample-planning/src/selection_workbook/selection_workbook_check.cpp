/*
 * Checks that an exported selection workbook shows exactly the run it was made from, and stops at
 * the first disagreement with a coded refusal. The full check opens the bytes, proves any legacy
 * evidence, compares the sheet order, rejects formulas and then compares memo, selected items and
 * underlying lines for each side. Cells pass through a few shared readers that turn them into
 * text, counts, amounts or dates, so a number may be stored as a number or as text. Rows are
 * paired with expected records by position, so order matters as well as content. The source amount
 * basis sheet has a separate check, which the full check does not call; the full check only allows
 * that sheet in last place.
 */
#include "ledvik/sample_planning/selection_workbook/selection_workbook_check.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sample_workbook/legacy_evidence_sheets.hpp"
#include "ledvik/import/sample_workbook/sheet_rows.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/sample_planning/workbook/sheet_cells.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planning::selection_workbook {

namespace wb = import::workbook;
using import::SheetRows;

namespace {

constexpr std::string_view structure_invalid = "AUDIT_EXPORT_WORKBOOK_STRUCTURE_INVALID";
constexpr std::string_view manifest_mismatch = "AUDIT_EXPORT_MANIFEST_MISMATCH";
constexpr std::string_view items_mismatch = "AUDIT_EXPORT_SELECTED_ITEMS_MISMATCH";
constexpr std::string_view lines_mismatch = "AUDIT_EXPORT_UNDERLYING_LINES_MISMATCH";
constexpr std::string_view legacy_invalid = "LEGACY_SOURCE_INVALID";
constexpr std::string_view basis_missing = "AUDIT_QUALIFIED_BASIS_SHEET_MISSING";

// Row 4 of the range holds the headings; data rows start on row 5.
constexpr std::size_t heading_row = 3;
constexpr std::size_t first_data_row = 4;

constexpr std::string_view current_item_headings[] = {
    "Sample reference", "Transaction date", "Reference", "Description", "Account", "Amount", "Currency",
    "Selection method", "Stratum", "Selection category", "Selection reason / triggered risk rules",
    "Manual selection reason", "Evidence requested", "Evidence received", "Procedure performed", "Result",
    "Pass / exception / not tested", "Misstatement or exception amount", "Explanation", "Follow-up required",
    "Preparer", "Review status", "Reviewer notes", "Selection order", "Selected item ID", "Population item ID",
    "Source workbook", "Source worksheet", "Source row", "Source row ID", "Underlying line count",
};

// Holds the same 31 headings as the current layout in another order. Account, for instance, is
// column index 4 there and 8 here, so cells must be looked up by heading once a layout has been
// accepted.
constexpr std::string_view earlier_item_headings[] = {
    "Selection order", "Selected item ID", "Population item ID", "Selection method", "Stratum", "Amount",
    "Currency", "Transaction date", "Account", "Reference", "Description", "Manual selection reason",
    "Source workbook", "Source worksheet", "Source row", "Source row ID", "Underlying line count",
    "Sample reference", "Selection category", "Selection reason / triggered risk rules", "Evidence requested",
    "Evidence received", "Procedure performed", "Result", "Pass / exception / not tested",
    "Misstatement or exception amount", "Explanation", "Follow-up required", "Preparer", "Review status",
    "Reviewer notes",
};

// These stand together in both item layouts, at column indexes 12 to 22 in the current one and 20
// to 30 in the earlier one.
constexpr std::string_view testing_headings[] = {
    "Evidence requested", "Evidence received", "Procedure performed", "Result",
    "Pass / exception / not tested", "Misstatement or exception amount", "Explanation",
    "Follow-up required", "Preparer", "Review status", "Reviewer notes",
};

// The first sixteen end at "Source row ID"; the CSV column only when a line carries records.
constexpr std::string_view line_headings[] = {
    "Selected item ID", "Population item ID", "Line ID", "Amount", "Currency", "Transaction date",
    "Account", "Reference", "Description", "Categories", "Overlapping rule IDs", "Reasons",
    "Source workbook", "Source worksheet", "Source row", "Source row ID", "Original workbook fingerprint",
    "Continuation rows", "CSV record line/byte spans",
};
constexpr std::size_t short_line_headings = 16;
// Takes in the workbook fingerprint and the continuation rows. The CSV column is the single entry
// after these.
constexpr std::size_t full_line_headings = 18;

CommandError refusal(std::string_view code, std::string message) {
  return CommandError(std::string(code), std::move(message));
}

Result<void, CommandError> refuse(std::string_view code, std::string message) {
  return fail(refusal(code, std::move(message)));
}

// Tab to carriage return, space, no-break space, the space separators, the
// line and paragraph separators and the byte-order mark.
bool is_escape_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x202F: case 0x205F: case 0x3000: case 0x2028: case 0x2029: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Whole numbers print without a decimal point, so 12.0 gives 12, and anything else prints as the
// shortest fixed form that reads back to the same double, so 12.50 gives 12.5. The 9.2e18 bound
// keeps the cast inside the signed 64-bit range, outside which it would be undefined.
std::string shortest_number_text(double value) {
  if (std::isfinite(value) && std::floor(value) == value && std::fabs(value) < 9.2e18) {
    return std::to_string(static_cast<std::int64_t>(value));
  }
  // Fixed notation can run past 300 characters for very large or very small doubles, so a short
  // buffer would make the conversion fail.
  char buffer[512];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (written.ec != std::errc()) return {};
  return std::string(buffer, written.ptr);
}

std::optional<Decimal> amount_of(std::string_view text) {
  auto parsed = Decimal::parse_with_exponent(text::trim_white_space(text));
  if (!parsed) return std::nullopt;
  return *parsed;
}

// Compares parsed decimals instead of spelling. If either side does not parse the result is a
// mismatch, even when both texts are identical.
bool amounts_equal(const std::optional<std::string>& shown, std::string_view expected) {
  if (!shown) return false;
  const auto a = amount_of(*shown);
  const auto b = amount_of(expected);
  return a && b && *a == *b;
}

// The cell's kind decides here, not its text. Row detection and the blank testing columns rest on
// this.
bool is_empty_cell(const std::optional<wb::Cell>& cell) { return !cell || cell->kind() == wb::CellKind::empty; }

// Also true for a value that has no text form in cell_text, so a caller that must tell such a
// value from a blank has to look at the kind too.
bool has_no_text(const std::optional<std::string>& shown) { return !shown || shown->empty(); }

// An absent and an empty expectation mean the same: the cell must show no text. Otherwise the cell
// must hold the escaped form, so an expected =A1 agrees with '=A1 and not with the bare text.
bool text_matches(const std::optional<wb::Cell>& cell, const std::optional<std::string>& expected) {
  const auto shown = cell_text(cell);
  if (!expected || expected->empty()) return has_no_text(shown);
  return shown && *shown == escaped_cell_text(*expected);
}

bool text_matches(const std::optional<wb::Cell>& cell, const std::string& expected) {
  return text_matches(cell, std::optional<std::string>(expected));
}

// Compares without escaping and is used for headings, labels, IDs and fingerprints. An absent cell
// fails even against an empty expectation.
bool exact_text(const std::optional<wb::Cell>& cell, std::string_view expected) {
  const auto shown = cell_text(cell);
  return shown && *shown == expected;
}

// The YYYY-MM-DD and time of an ISO date cell's stored text, when it is a
// date at midnight.
std::optional<std::string> iso_midnight_date(std::string_view stored) {
  // The length test must come first, because taking the substring at 10 throws on shorter text.
  // The first ten characters are not validated here; the caller compares them with the expected
  // date.
  if (stored.size() < 10) return std::nullopt;
  const std::string_view time = stored.substr(10);
  constexpr std::string_view midnight[] = {"", "T00:00:00", "T00:00:00Z", "T00:00:00.000", "T00:00:00.000Z"};
  if (std::find(std::begin(midnight), std::end(midnight), time) == std::end(midnight)) return std::nullopt;
  return std::string(stored.substr(0, 10));
}

std::string two_digits(std::uint32_t value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// Accepts a date stored as plain text, as an ISO date or as a date-time, provided the last two
// carry no time of day. Text must equal the expected string as it stands, without escaping.
bool date_matches(const std::optional<wb::Cell>& cell, const std::optional<std::string>& expected) {
  // The kind test is needed because a value without a text form would otherwise pass as no date.
  if (!expected) return has_no_text(cell_text(cell)) && (is_empty_cell(cell) || cell->kind() == wb::CellKind::text);
  if (!cell) return false;
  if (cell->kind() == wb::CellKind::text) return cell->stored_text() == *expected;
  // A time other than midnight yields no value, and an empty optional does not equal any string.
  if (cell->kind() == wb::CellKind::iso_date) return iso_midnight_date(cell->stored_text()) == *expected;
  if (cell->kind() != wb::CellKind::date_time) return false;
  const auto when = cell->date_time();
  if (!when || when->hour != 0 || when->minute != 0 || when->second != 0 || when->millisecond != 0) return false;
  // Keeps the year within four digits. At five digits the unsigned subtraction in the padding
  // below would wrap round; within the range, year 987 becomes 0987.
  if (when->year < 0 || when->year > 9999) return false;
  const std::string year = std::to_string(when->year);
  const std::string shown = std::string(4 - year.size(), '0') + year + "-" + two_digits(when->month) + "-" +
                            two_digits(when->day);
  return shown == *expected;
}

bool is_data_row(const SheetRows& rows, std::size_t row) {
  const std::size_t width = rows.row_width(row);
  for (std::size_t column = 0; column < width; ++column) {
    if (!is_empty_cell(rows.cell(row, column))) return true;
  }
  return false;
}

// Returns zero-based row indexes and leaves out wholly blank rows, so a gap between two records
// does not shift the pairing with the expected ones.
std::vector<std::size_t> data_rows(const SheetRows& rows) {
  std::vector<std::size_t> found;
  for (std::size_t row = first_data_row; row < rows.row_count(); ++row) {
    if (is_data_row(rows, row)) found.push_back(row);
  }
  return found;
}

// On success the pointer is not null; a missing sheet becomes a structure refusal that names it.
Result<const wb::Sheet*, CommandError> sheet_named(const wb::Workbook& book, const std::string& name) {
  const wb::Sheet* sheet = book.find_sheet(name);
  if (sheet == nullptr) {
    return fail(refusal(structure_invalid, "Cannot read " + name + ": Workbook has no sheet named '" + name + "'."));
  }
  return sheet;
}

// Row 4 holds exactly `headings` from column A, nothing to their right.
Result<void, CommandError> check_headings(const SheetRows& rows, const std::string& sheet,
                                          std::span<const std::string_view> headings) {
  if (rows.row_count() <= heading_row) {
    return refuse(structure_invalid, "Worksheet '" + sheet + "' has no row-four heading contract.");
  }
  bool agrees = true;
  for (std::size_t column = 0; column < headings.size() && agrees; ++column) {
    agrees = exact_text(rows.cell(heading_row, column), headings[column]);
  }
  // Text to the right of the contract is refused, which also tells layouts apart when one is the
  // start of another: a sheet with 18 line headings does not pass as the 16-heading one.
  for (std::size_t column = headings.size(); column < rows.row_width(heading_row) && agrees; ++column) {
    agrees = has_no_text(cell_text(rows.cell(heading_row, column)));
  }
  if (!agrees) {
    return refuse(structure_invalid, "Worksheet '" + sheet + "' headings do not match the Sample Planner export contract.");
  }
  return ok();
}

// The column of each heading in the layout that was accepted.
class Columns {
 public:
  explicit Columns(std::span<const std::string_view> headings) : headings_(headings) {}
  // A heading that is not in the layout gives the layout's size, one past its last column, and no
  // error. Look up only headings that the layout contains. The class keeps a view, so the heading
  // array must outlive it.
  [[nodiscard]] std::size_t operator[](std::string_view heading) const {
    return static_cast<std::size_t>(std::find(headings_.begin(), headings_.end(), heading) - headings_.begin());
  }

 private:
  std::span<const std::string_view> headings_;
};

// Rows 8 and 9 become "8, 9", and no rows give an empty string, which is what a blank continuation
// cell is compared as.
std::string joined_rows(std::span<const std::uint32_t> rows) {
  std::string out;
  for (std::uint32_t row : rows) {
    if (!out.empty()) out += ", ";
    out += std::to_string(row);
  }
  return out;
}

// Reads labels from column index 1 and values from column index 2 and ignores the order of the
// rows. A row lacking text in either column is left out of the map, so its field then counts as
// missing.
Result<void, CommandError> check_manifest(const SheetRows& rows, const std::string& sheet, const ExpectedSide& side) {
  std::map<std::string, std::string, std::less<>> labels;
  for (std::size_t row : data_rows(rows)) {
    auto label = cell_text(rows.cell(row, 1));
    auto value = cell_text(rows.cell(row, 2));
    if (label && value) labels[std::move(*label)] = std::move(*value);  // a later row wins
  }
  const ManifestValues& m = side.manifest;
  const std::pair<std::string_view, const std::string*> expected[] = {
      {"Project ID", &m.project_id},
      {"Run ID", &m.run_id},
      {"Finalised snapshot fingerprint", &m.snapshot_fingerprint},
      {"Sample-run record fingerprint", &m.record_fingerprint},
      {"Selection fingerprint", &m.selection_fingerprint},
      {"Population fingerprint", &m.population_fingerprint},
      {"Mapping fingerprint", &m.mapping_fingerprint},
      {"Workbook hash", &m.workbook_hash},
  };
  for (const auto& [label, value] : expected) {
    const auto found = labels.find(label);
    if (found == labels.end() || found->second != *value) {
      return refuse(manifest_mismatch,
                    sheet + " field '" + std::string(label) + "' does not match the latest immutable run.");
    }
  }
  // Read apart from the map because the value is needed as a number. Here the first row with the
  // label decides, and a later duplicate is not looked at.
  std::optional<std::uint64_t> count;
  for (std::size_t row = first_data_row; row < rows.row_count(); ++row) {
    if (exact_text(rows.cell(row, 1), "Actual total selected items")) {
      count = cell_count(rows.cell(row, 2));
      break;
    }
  }
  // An unreadable or missing count is an empty optional, which differs from any size, so it is
  // refused even when zero items are expected.
  if (count != side.selected_items.size()) {
    return refuse(manifest_mismatch, sheet + " selected-item count does not match the latest immutable run.");
  }
  return ok();
}

// Each field is compared by its own rule: IDs exactly, free text in escaped form, the amount as a
// decimal, the date by day and the source row as a count. A source row of 12 therefore agrees
// whether stored as a number or as text.
bool item_agrees(const SheetRows& rows, std::size_t row, const Columns& at, const ExpectedSelectedItem& item) {
  const auto cell = [&](std::string_view heading) { return rows.cell(row, at[heading]); };
  return exact_text(cell("Selected item ID"), item.selected_item_id) &&
         exact_text(cell("Population item ID"), item.population_item_id) &&
         amounts_equal(cell_text(cell("Amount")), item.amount) &&
         date_matches(cell("Transaction date"), item.transaction_date) &&
         text_matches(cell("Account"), item.account) && text_matches(cell("Reference"), item.reference) &&
         text_matches(cell("Description"), item.description) &&
         text_matches(cell("Selection method"), item.selection_method) &&
         text_matches(cell("Currency"), item.currency) && cell_count(cell("Source row")) == item.source_row &&
         exact_text(cell("Source row ID"), item.source_row_id);
}

Result<void, CommandError> check_selected_items(const SheetRows& rows, const std::string& sheet,
                                                const ExpectedSide& side) {
  std::span<const std::string_view> layout = current_item_headings;
  // Tries the current layout, then the earlier one. If neither fits, the refusal for the current
  // layout is returned. A sheet too short to have a heading row is refused at once, since the
  // second attempt would fail in the same way.
  if (auto current = check_headings(rows, sheet, layout); !current) {
    if (rows.row_count() <= heading_row) return current;
    layout = earlier_item_headings;
    if (!check_headings(rows, sheet, layout)) return current;
  }
  const Columns at(layout);
  const std::vector<std::size_t> found = data_rows(rows);
  // Must come before the loop, which indexes the expected items by the number of found rows and
  // could otherwise run past their end.
  if (found.size() != side.selected_items.size()) {
    return refuse(items_mismatch, "Selected Items row count does not match the latest immutable run.");
  }
  for (std::size_t k = 0; k < found.size(); ++k) {
    const ExpectedSelectedItem& item = side.selected_items[k];
    if (!item_agrees(rows, found[k], at, item)) {
      return refuse(items_mismatch, "Selected Items evidence for '" + item.population_item_id +
                                        "' does not match the latest immutable run.");
    }
    // Columns beyond the row's width hold nothing and count as blank, so they are not read.
    const std::size_t width = rows.row_width(found[k]);
    for (std::string_view heading : testing_headings) {
      const std::size_t column = at[heading];
      if (column < width && !is_empty_cell(rows.cell(found[k], column))) {
        return refuse("AUDIT_EXPORT_TESTING_COLUMNS_NOT_BLANK",
                      "The eleven auditor testing columns must be blank in a newly generated working paper.");
      }
    }
  }
  return ok();
}

// Compares parsed JSON values, so spacing inside the cell makes no difference. Text that is not
// strict JSON is a mismatch, and a line without records needs a cell with no text.
bool csv_agrees(const std::optional<wb::Cell>& cell, const std::optional<json::Array>& records) {
  const auto shown = cell_text(cell);
  if (!records) return has_no_text(shown);
  if (!shown) return false;
  const auto read = json::read_strict_json_value(*shown);
  return read && *read == json::Value(*records);
}

bool line_agrees(const SheetRows& rows, std::size_t row, bool full, bool csv, const ExpectedUnderlyingLine& line) {
  // Built over the longest layout, which also works for the shorter ones because they are leading
  // parts of the same array. Columns missing from the accepted layout are not read, thanks to the
  // full and csv flags.
  const Columns at(line_headings);
  const auto cell = [&](std::string_view heading) { return rows.cell(row, at[heading]); };
  const bool identities = exact_text(cell("Selected item ID"), line.selected_item_id) &&
                          exact_text(cell("Population item ID"), line.population_item_id) &&
                          exact_text(cell("Line ID"), line.line_id) &&
                          amounts_equal(cell_text(cell("Amount")), line.amount) &&
                          date_matches(cell("Transaction date"), line.transaction_date) &&
                          text_matches(cell("Account"), line.account) &&
                          text_matches(cell("Reference"), line.reference) &&
                          text_matches(cell("Description"), line.description) &&
                          text_matches(cell("Currency"), line.currency) &&
                          cell_count(cell("Source row")) == line.source_row &&
                          exact_text(cell("Source row ID"), line.source_row_id);
  if (!identities) return false;
  if (full) {
    if (!exact_text(cell("Original workbook fingerprint"), line.original_workbook_fingerprint)) return false;
    // A missing cell reads as an empty string, so it agrees with a line that has no continuation
    // rows.
    if (cell_text(cell("Continuation rows")).value_or(std::string()) != joined_rows(line.continuation_rows)) {
      return false;
    }
  }
  return !csv || csv_agrees(cell("CSV record line/byte spans"), line.csv_records);
}

Result<void, CommandError> check_underlying_lines(const SheetRows& rows, const std::string& sheet,
                                                  const ExpectedSide& side) {
  // One line with records is enough to require the CSV column for the whole sheet. Lines without
  // records must then leave it blank.
  const bool csv = std::any_of(side.underlying_lines.begin(), side.underlying_lines.end(),
                               [](const ExpectedUnderlyingLine& line) { return line.csv_records.has_value(); });
  const std::span<const std::string_view> all(line_headings);
  bool full = true;
  // Asks for 19 headings with CSV records and 18 without. Only the case without records may fall
  // back to the 16-heading layout, and then the fingerprint and continuation rows are not
  // compared. If the fallback fails too, the refusal from the first attempt is returned.
  if (auto headings = check_headings(rows, sheet, all.first(csv ? full_line_headings + 1 : full_line_headings));
      !headings) {
    if (csv || !check_headings(rows, sheet, all.first(short_line_headings))) return headings;
    full = false;
  }
  const std::vector<std::size_t> found = data_rows(rows);
  // Equal counts keep the index into the expected lines within range in the loop below.
  if (found.size() != side.underlying_lines.size()) {
    return refuse(lines_mismatch,
                  "Underlying Lines row count does not match every source line behind the latest immutable selection.");
  }
  for (std::size_t k = 0; k < found.size(); ++k) {
    const ExpectedUnderlyingLine& line = side.underlying_lines[k];
    if (!line_agrees(rows, found[k], full, csv, line)) {
      return refuse(lines_mismatch,
                    "Underlying source-line evidence '" + line.line_id + "' does not match the latest immutable run.");
    }
  }
  return ok();
}

// Gives both forms of the expectation one shape: a lone side is seen as a span of length one. The
// span points into the expectation, which must outlive it.
std::span<const ExpectedSide> sides_of(const ExportExpectation& expected) {
  if (const auto* one = std::get_if<ExpectedSide>(&expected.sides)) return {one, 1};
  return std::get<std::vector<ExpectedSide>>(expected.sides);
}

// The form decides, not the number of sides. A vector holding one side is still paired and gets
// prefixed sheet names.
bool is_paired(const ExportExpectation& expected) {
  return std::holds_alternative<std::vector<ExpectedSide>>(expected.sides);
}

std::string joined_names(std::span<const std::string> names) {
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

// Admits the core names in order, optionally preceded by the two opening sheets and optionally
// followed by the amount basis sheet. With eight core names, 8, 9, 10 or 11 sheets can therefore
// pass. The opening sheets count only as a pair: with just one of them, the comparison starts at
// index 0 and fails.
bool sheet_order_admitted(const wb::Workbook& book, const std::vector<std::string>& core) {
  std::vector<std::string_view> present;
  for (const wb::Sheet& sheet : book.sheets()) present.push_back(sheet.name());
  std::size_t at = 0;
  if (present.size() >= 2 && present[0] == start_here_sheet && present[1] == population_completeness_sheet) at = 2;
  // Guards the indexing in the loop below, which does not test the length itself.
  if (present.size() < at + core.size()) return false;
  for (const std::string& name : core) {
    if (present[at++] != name) return false;
  }
  return at == present.size() || (at + 1 == present.size() && present[at] == amount_basis_sheet);
}

}  // namespace

Result<wb::Workbook, CommandError> open_selection_workbook(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view prefix = "The supplied bytes are not a readable XLSX workbook: ";
  auto book = wb::read_workbook(bytes, workbook::source_limits);
  if (!book) return fail(refusal("AUDIT_EXPORT_XLSX_INVALID", std::string(prefix) + book.error().description));
  // A workbook the reader can open in another format is still refused, with the same code as
  // unreadable bytes.
  if (book->format() != wb::WorkbookFormat::xlsx) {
    return fail(refusal("AUDIT_EXPORT_XLSX_INVALID", std::string(prefix) + "the bytes are not an xlsx package."));
  }
  return std::move(book).value();
}

// The label DR gives "DR — ", so that side's memo is looked up as "DR — Selection Memo".
std::string paired_sheet_prefix(std::string_view label) { return std::string(label) + " \u2014 "; }

// In the paired form the first five unpaired names repeat for each side under its prefix, while
// the remaining names appear once at the end. With eight unpaired names and two sides that makes 1
// + 2 × 5 + 3 = 14. The order returned is the order the workbook must have.
std::vector<std::string> core_sheet_names(const ExportExpectation& expected) {
  std::vector<std::string> names;
  if (!is_paired(expected)) {
    names.assign(std::begin(unpaired_sheet_names), std::end(unpaired_sheet_names));
    return names;
  }
  names.emplace_back("Paired Run Overview");
  for (const ExpectedSide& side : sides_of(expected)) {
    const std::string prefix = paired_sheet_prefix(side.label);
    for (std::size_t i = 0; i < 5; ++i) names.push_back(prefix + std::string(unpaired_sheet_names[i]));
  }
  for (std::size_t i = 5; i < std::size(unpaired_sheet_names); ++i) names.emplace_back(unpaired_sheet_names[i]);
  return names;
}

// Whole and fractional numbers, text and booleans have a text form. Other kinds return nothing, so
// a date cell must be compared through date_matches.
std::optional<std::string> cell_text(const std::optional<wb::Cell>& cell) {
  if (!cell) return std::nullopt;
  const workbook::CellValue value = workbook::cell_value(*cell, wb::DateSystem::from1900);
  switch (value.kind) {
    case workbook::CellValue::Kind::integer:
      return std::to_string(value.integer);
    case workbook::CellValue::Kind::floating:
      return shortest_number_text(value.number);
    case workbook::CellValue::Kind::text:
      return std::string(value.text);
    case workbook::CellValue::Kind::boolean:
      return std::string(value.boolean ? "true" : "false");
    default:
      return std::nullopt;
  }
}

// Reads a non-negative whole number from a numeric or text cell. 12, 12.0 and " +12 " all give 12,
// while -1, 12.5 and 12a give nothing.
std::optional<std::uint64_t> cell_count(const std::optional<wb::Cell>& cell) {
  if (!cell) return std::nullopt;
  const workbook::CellValue value = workbook::cell_value(*cell, wb::DateSystem::from1900);
  switch (value.kind) {
    case workbook::CellValue::Kind::integer:
      if (value.integer < 0) return std::nullopt;
      return static_cast<std::uint64_t>(value.integer);
    case workbook::CellValue::Kind::floating:
      // The upper bound is 2 to the power 64, the first double too large for the result.
      // Converting it or anything above it would be undefined, so the test must precede the cast.
      if (!std::isfinite(value.number) || value.number < 0 || std::floor(value.number) != value.number ||
          value.number >= 18446744073709551616.0) {
        return std::nullopt;
      }
      return static_cast<std::uint64_t>(value.number);
    case workbook::CellValue::Kind::text: {
      std::string_view digits = text::trim_white_space(value.text);
      // The plus sign is removed by hand because from_chars does not accept one. The digit test
      // that follows still refuses a second sign, as in +-5.
      if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
      if (!text::is_all_ascii_digits(digits)) return std::nullopt;
      std::uint64_t count = 0;
      const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
      // Catches digit strings too large for 64 bits.
      if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
      return count;
    }
    default:
      return std::nullopt;
  }
}

// Puts an apostrophe before a value that a spreadsheet could take for a formula, looking past
// leading white space to find the first real character. " =1+1" becomes "' =1+1" with its space
// kept, and -5 becomes '-5. Values that are empty or only white space come back unchanged.
std::string escaped_cell_text(std::string_view value) {
  std::size_t at = 0;
  while (at < value.size()) {
    const auto decoded = text::decode_utf8_at(value, at);
    // Bytes that do not decode end the scan. The byte reached is then tested like any other first
    // character.
    if (!decoded.code_point || !is_escape_space(*decoded.code_point)) break;
    at += decoded.length;
  }
  if (at < value.size() && (value[at] == '=' || value[at] == '+' || value[at] == '-' || value[at] == '@')) {
    return "'" + std::string(value);
  }
  return std::string(value);
}

// Compares one side's three sheets in the order memo, items, lines and returns the first refusal.
// The prefix is empty for an unpaired workbook; otherwise it must be the one from
// paired_sheet_prefix, or the sheets are not found.
Result<void, CommandError> verify_side_evidence_sheets(const wb::Workbook& book, std::string_view prefix,
                                                       const ExpectedSide& side) {
  const std::string memo = std::string(prefix) + "Selection Memo";
  LEDVIK_TRY(const wb::Sheet* memo_sheet, sheet_named(book, memo));
  LEDVIK_TRY_VOID(check_manifest(SheetRows(*memo_sheet), memo, side));

  const std::string items = std::string(prefix) + "Selected Items";
  LEDVIK_TRY(const wb::Sheet* items_sheet, sheet_named(book, items));
  LEDVIK_TRY_VOID(check_selected_items(SheetRows(*items_sheet), items, side));

  const std::string lines = std::string(prefix) + "Underlying Lines";
  LEDVIK_TRY(const wb::Sheet* lines_sheet, sheet_named(book, lines));
  return check_underlying_lines(SheetRows(*lines_sheet), lines, side);
}

Result<void, CommandError> verify_selection_workbook(std::span<const std::uint8_t> bytes,
                                                     const ExportExpectation& expected) {
  LEDVIK_TRY(const wb::Workbook book, open_selection_workbook(bytes));
  // The raw bytes go along with the opened book because the legacy check works on them.
  return verify_selection_workbook(book, bytes, expected);
}

// The book must have been opened from these same bytes. The legacy check reads the bytes and the
// other checks read the book, so a mixed pair would prove two different workbooks.
Result<void, CommandError> verify_selection_workbook(const wb::Workbook& book, std::span<const std::uint8_t> bytes,
                                                     const ExportExpectation& expected) {
  const bool paired = is_paired(expected);
  const std::span<const ExpectedSide> sides = sides_of(expected);
  // Needed before sides.front() below, which is undefined on an empty span.
  if (paired && sides.empty()) return refuse(legacy_invalid, "An export needs at least one frozen side.");
  std::vector<std::string> core = core_sheet_names(expected);

  // The legacy check runs once for the whole workbook, so the sides must agree on the population,
  // including on having none.
  const auto& legacy = sides.front().legacy_population;
  for (const ExpectedSide& side : sides) {
    if (side.legacy_population != legacy) return refuse(legacy_invalid, "Paired native source evidence differs.");
  }
  if (legacy) {
    if (auto proved = import::verify_legacy_sample_workbook(bytes, *legacy); !proved) {
      return refuse(legacy_invalid, std::move(proved).error());
    }
    // With legacy evidence two more sheets become required. They are appended to the core names,
    // so they must follow them directly and stand before any amount basis sheet.
    core.emplace_back(import::legacy_evidence_sheet_name);
    core.emplace_back(import::legacy_readable_sheet_name);
  }

  // Compared before any evidence sheet is read, so a renamed, missing or extra sheet is reported
  // as a structure fault and not as a mismatch in the evidence.
  if (!sheet_order_admitted(book, core)) {
    if (!paired) {
      return refuse(structure_invalid,
                    "The workbook must contain exactly the eight required Sample Planner sheets in the approved order.");
    }
    return refuse(structure_invalid,
                  "The paired-run workbook must contain exactly these sheets in the approved order: " +
                      joined_names(core) + ".");
  }

  // Covers every sheet, including the optional ones, and refuses a formula whatever value the cell
  // shows. A formula that is present but blank is let through.
  for (const wb::Sheet& sheet : book.sheets()) {
    for (std::size_t i = 0; i < sheet.cell_count(); ++i) {
      const auto formula = sheet.cell(i).formula();
      if (formula && !text::is_blank(*formula)) {
        return refuse("AUDIT_EXPORT_FORMULA_REJECTED", "Worksheet '" + sheet.name() +
                                                           "' contains a formula; generated Sample Planner "
                                                           "evidence must be formula-free.");
      }
    }
  }

  for (const ExpectedSide& side : sides) {
    LEDVIK_TRY_VOID(verify_side_evidence_sheets(book, paired ? paired_sheet_prefix(side.label) : std::string(), side));
  }
  return ok();
}

// Tests for a qualified basis before opening anything, so rows without one pass even when the
// bytes are not a workbook.
Result<void, CommandError> verify_source_amount_basis_sheet(std::span<const ImportedRow> rows,
                                                            std::span<const std::uint8_t> bytes) {
  const bool qualified = std::any_of(rows.begin(), rows.end(), [](const ImportedRow& row) {
    return row.normalized.source_amount_basis.has_value();
  });
  if (!qualified) return ok();
  LEDVIK_TRY(const wb::Workbook book, open_selection_workbook(bytes));
  return verify_source_amount_basis_sheet(rows, book);
}

Result<void, CommandError> verify_source_amount_basis_sheet(std::span<const ImportedRow> rows,
                                                            const wb::Workbook& book) {
  // Repeated from the overload above because callers with an open book come here directly.
  const bool qualified = std::any_of(rows.begin(), rows.end(), [](const ImportedRow& row) {
    return row.normalized.source_amount_basis.has_value();
  });
  if (!qualified) return ok();
  const wb::Sheet* sheet = book.find_sheet(amount_basis_sheet);
  if (sheet == nullptr) {
    return refuse(basis_missing,
                  "The workbook must include a Source amount basis sheet. The selected qualifier and raw source "
                  "cells will not be dropped.");
  }
  // Gathers the text of the sheet into one string, so position plays no part in the searches. The
  // line break after each cell stops neighbours from joining: cells 12 and 34 do not count as
  // 1234.
  std::string sheet_text;
  for (std::size_t i = 0; i < sheet->cell_count(); ++i) {
    if (auto shown = cell_text(sheet->cell(i))) {
      sheet_text += *shown;
      sheet_text += '\n';
    }
  }
  // Only the two phrases are matched without regard to case. The qualifier and the raw cells are
  // searched in the original text, so zar does not stand for ZAR.
  const std::string lowered = text::ascii_lower(sheet_text);
  if (lowered.find("as shown") == std::string::npos || lowered.find("functional currency") == std::string::npos) {
    return refuse(basis_missing,
                  "The Source amount basis sheet must state that the selected amounts are as shown and do not "
                  "declare functional currency.");
  }
  for (const ImportedRow& row : rows) {
    const auto& basis = row.normalized.source_amount_basis;
    const auto& evidence = row.normalized.source_amount_evidence;
    // A row needs both a basis and evidence to make any demand on the sheet.
    if (!basis || !evidence) continue;
    if (sheet_text.find(basis->currency) == std::string::npos) {
      return refuse(basis_missing,
                    "The Source amount basis sheet does not name the selected qualifier " + basis->currency + ".");
    }
    for (const core::AmountCell& raw : evidence->cells) {
      // An empty raw cell is skipped together with its header, as there is no source text to show.
      if (raw.text.empty()) continue;
      // Header and text are searched separately and may sit in different cells or inside longer
      // ones: "Debit: 1 234,50 (row 7)" satisfies both. The raw text must keep its spelling, so
      // 1234,50 does not satisfy 1 234,50.
      if (sheet_text.find(raw.text) == std::string::npos || sheet_text.find(raw.header) == std::string::npos) {
        return refuse(basis_missing, "The Source amount basis sheet is missing the raw source cell " + raw.header +
                                         " on row " + std::to_string(evidence->source_row) + " (" + raw.text + ").");
      }
    }
  }
  return ok();
}

}  // namespace ledvik::sample_planning::selection_workbook
