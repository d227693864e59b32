/*
 * Turns a hand-prepared workbook into a starting statement paper whose three sample lists are
 * filled from its sheets. import_sample_template reads the file up to a size limit,
 * open_template_workbook checks the name's extension against the format found in the bytes, and
 * read_template_samples looks for signs of a planner export while it gathers lines sheet by sheet.
 * Within a sheet each row becomes a list of texts, the first heading row fixes the columns, and
 * the rows below it become lines. The refusals built here share one error code and differ only in
 * their sentence.
 */
#include "sample_template/sample_template.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sniff/source_limits.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/ledger_source/mapping/source_cells.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "library/builtin_libraries.hpp"
#include "shared_files/shared_files.hpp"

namespace ledvik::workpapers {

namespace {

namespace wb = import::workbook;
using errors::CommandError;

// Shared by a missing, oversized, unreadable or wrongly named file, so the user sees one sentence
// for all of them.
CommandError read_failed() {
  return CommandError(std::string(workbook_read_failed_code), std::string(workbook_read_failed_message));
}

CommandError not_a_template(const StatementKindDescriptor& kind) {
  return CommandError(std::string(workbook_read_failed_code),
                      "That workbook is not " + std::string(kind.indefinite_article) + " " +
                          std::string(kind.sample_template_noun) +
                          " sample template. Use sheets named Credits, Debits or Cut-off with Date, Description, "
                          "Ref and Amount columns.");
}

CommandError planner_export(const StatementKindDescriptor& kind) {
  return CommandError(std::string(workbook_read_failed_code),
                      "That workbook is a Sample Planner export, not " + std::string(kind.indefinite_article) + " " +
                          std::string(kind.sample_template_noun) +
                          " sample template. Open the JSON packet beside the sample (Save to Ledvik Folder), or "
                          "import a Credits/Debits/Cut-off workbook.");
}

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Looked for inside lower-cased sheet names, so an entry must be lower case to match; "Audit trail
// (2)" is caught as well.
constexpr std::array<std::string_view, 10> export_sheet_words = {
    "paired run",         "selection memo",        "population summary", "selected items",      "underlying lines",
    "risk rules",         "mapping and import",    "exclusions and blocked", "selection run audit", "audit trail"};
// Compared with a whole lower-cased cell: "Selected item ID" matches, "Selected item ID list" does
// not.
constexpr std::array<std::string_view, 5> export_headings = {"selection order", "selected item id", "population item id",
                                                             "authoritative value", "paired selection run"};
// Only the first rows of a sheet are searched for the export's headings.
constexpr std::uint32_t export_heading_rows = 40;

enum class Side : std::uint8_t { credits, cutoff, debits, none };

// The first match wins, so the order decides names holding two of the words: "Cut-off credits" is
// a credits sheet, "Cut-off debits" a cut-off one.
Side side_of_sheet(std::string_view name) {
  const std::string lower = text::ascii_lower(name);
  if (contains(lower, "credit")) return Side::credits;
  if (contains(lower, "cut")) return Side::cutoff;
  if (contains(lower, "debit")) return Side::debits;
  return Side::none;
}

// These words become both the side of a line and the prefix of its id.
std::string_view side_name(Side side) {
  switch (side) {
    case Side::credits: return "credits";
    case Side::cutoff: return "cutoff";
    case Side::debits: return "debits";
    case Side::none: break;
  }
  return "";
}

// One row's cells as texts, by 0-based column (missing cells empty).
using RowTexts = std::vector<std::string>;

// Takes the cells from `first` up to but not including `last`, which must belong to one row. The
// list grows to the highest column met: cells in columns 0 and 3 give four texts, with 1 and 2
// empty.
RowTexts row_texts(const wb::Sheet& sheet, std::size_t first, std::size_t last) {
  RowTexts out;
  for (std::size_t i = first; i < last; ++i) {
    const wb::Cell cell = sheet.cell(i);
    if (out.size() <= cell.column()) out.resize(std::size_t{cell.column()} + 1);
    out[cell.column()] = template_cell_text(cell);
  }
  return out;
}

// A role without a column and a row that ends before its column both read as empty, so callers
// need no bounds checks. The view points into `row` and must not outlive it.
std::string_view at(const RowTexts& row, std::optional<std::size_t> column) {
  return column && *column < row.size() ? std::string_view(row[*column]) : std::string_view();
}

// One of the export's own headings is enough by itself; "area" and "field" are ordinary words, so
// they count only when both stand in the same row.
bool is_export_heading_row(const RowTexts& row) {
  bool area = false;
  bool field = false;
  for (const std::string& cell : row) {
    const std::string lower = text::ascii_lower(cell);
    if (std::ranges::find(export_headings, std::string_view(lower)) != export_headings.end()) return true;
    if (lower == "area") area = true;
    if (lower == "field" || lower == "authoritative value") field = true;
  }
  return area && field;
}

// Stricter than columns_of, so that a note above the table is not taken for its heading: "Date
// posted" passes as a date, but "Amount incl VAT" alone is no amount and "Details" no description.
bool is_heading_row(const RowTexts& row) {
  bool date = false;
  bool amount = false;
  bool described = false;
  for (const std::string& cell : row) {
    const std::string lower = text::ascii_lower(cell);
    if (lower == "date" || lower.starts_with("date ")) date = true;
    if (lower == "amount") amount = true;
    if (lower.starts_with("desc") || lower == "ref" || lower == "reference") described = true;
  }
  return date && amount && described;
}

// The column of each role. A role no heading names reads as empty: a fixed
// position would show another column's text (a Date, Description, Ref,
// Amount sheet would give the description as the entry type).
struct Columns {
  std::optional<std::size_t> date, entry_type, description, reference, amount, account, material;
};

// Each heading takes the first role that fits, in the order tested: "Account ref" holds two of the
// words and becomes the reference. When two headings fit one role the right-hand one stays, so
// "Amount" followed by "Amount incl VAT" reads the second.
Columns columns_of(const RowTexts& heading) {
  Columns c;
  for (std::size_t i = 0; i < heading.size(); ++i) {
    const std::string lower = text::ascii_lower(heading[i]);
    if (contains(lower, "date")) c.date = i;
    else if (contains(lower, "type") || contains(lower, "entry")) c.entry_type = i;
    else if (contains(lower, "desc")) c.description = i;
    else if (contains(lower, "ref")) c.reference = i;
    else if (contains(lower, "amount")) c.amount = i;
    else if (contains(lower, "account")) c.account = i;
    else if (contains(lower, "material")) c.material = i;
  }
  return c;
}

// "Yes" and "MATERIAL ITEM" mark a line; "no" and an empty cell, as when the sheet has no such
// column, do not.
bool is_material(std::string_view cell) {
  const std::string lower = text::ascii_lower(cell);
  return lower.starts_with("y") || contains(lower, "material");
}

bool blank(std::string_view cell) { return text::trim_white_space(cell).empty(); }

// The rows of one classified sheet, appended to `out`.
void read_sheet_rows(const std::vector<std::pair<std::uint32_t, RowTexts>>& rows, Side side,
                     std::vector<SampleTransaction>& out) {
  const auto heading = std::ranges::find_if(rows, [](const auto& row) { return is_heading_row(row.second); });
  // A sheet without a heading row adds nothing and is no error here; the caller refuses only when
  // all three lists end up empty.
  if (heading == rows.end()) return;
  const Columns c = columns_of(heading->second);
  const std::string list(side_name(side));
  for (auto it = std::next(heading); it != rows.end(); ++it) {
    const RowTexts& row = it->second;
    // An amount alone, such as a total under the list, makes no line.
    if (blank(at(row, c.description)) && blank(at(row, c.reference)) && blank(at(row, c.date))) continue;
    SampleTransaction line;
    // Counts sheet rows from the heading, not lines kept: with the heading in row 0 and row 2
    // skipped, rows 1 and 3 become credits-1 and credits-3.
    line.id = list + "-" + std::to_string(it->first - heading->first);
    line.side = list;
    line.material = is_material(at(row, c.material));
    line.date = std::string(at(row, c.date));
    line.entry_type = std::string(at(row, c.entry_type));
    line.description = std::string(at(row, c.description));
    line.reference = std::string(at(row, c.reference));
    line.amount = template_amount_text(at(row, c.amount));
    line.account = std::string(at(row, c.account));
    line.difference = "0";
    out.push_back(std::move(line));
  }
}

}  // namespace

std::string template_cell_text(const wb::Cell& cell) {
  switch (cell.kind()) {
    case wb::CellKind::number: {
      const std::optional<double> value = cell.number_value();
      return ledger_source::stored_number_text(cell.stored_text(), value.value_or(0));
    }
    case wb::CellKind::date_time: return wb::plain_decimal_text(cell.stored_text());
    case wb::CellKind::boolean: return cell.boolean_value() ? "true" : "false";
    case wb::CellKind::text:
    case wb::CellKind::duration:
    case wb::CellKind::iso_date: return std::string(text::trim_white_space(cell.stored_text()));
    // An error cell reads like an empty one, so it also counts as blank when rows are skipped.
    case wb::CellKind::empty:
    case wb::CellKind::error: break;
  }
  return {};
}

// Commas are dropped wherever they stand, so "1,234.50" gives "1234.5" and "12,5" gives "125".
// Brackets and letters stay in and the text then fails to parse, which is why "(250.00)" and "R
// 100" give "0".
std::string template_amount_text(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i).starts_with("\u00A0")) {
      ++i;  // the two bytes of a non-breaking space
      continue;
    }
    if (text[i] == ' ' || text[i] == ',') continue;
    kept.push_back(text[i]);
  }
  const std::optional<Decimal> value = parse_decimal_text(kept);
  return value ? decimal_text(*value) : std::string("0");
}

Result<TemplateSamples, CommandError> read_template_samples(const wb::Workbook& book,
                                                            const StatementKindDescriptor& kind) {
  if (book.sheets().empty()) return fail(not_a_template(kind));
  // The names of all sheets are checked before any cell is read, so an export is recognised even
  // when a good Credits sheet comes first.
  for (const wb::Sheet& sheet : book.sheets()) {
    const std::string lower = text::ascii_lower(sheet.name());
    if (std::ranges::any_of(export_sheet_words, [&](std::string_view w) { return contains(lower, w); })) {
      return fail(planner_export(kind));
    }
  }
  TemplateSamples out;
  for (const wb::Sheet& sheet : book.sheets()) {
    // The sheet's rows that hold cells, with their 0-based numbers.
    std::vector<std::pair<std::uint32_t, RowTexts>> rows;
    // Groups neighbouring cells by row number, which relies on the sheet giving its cells row by
    // row. The inner loop's first comparison is of a cell with itself, so each pass moves on by at
    // least one cell.
    for (std::size_t i = 0; i < sheet.cell_count();) {
      const std::uint32_t row = sheet.cell(i).row();
      std::size_t end = i;
      while (end < sheet.cell_count() && sheet.cell(end).row() == row) ++end;
      rows.emplace_back(row, row_texts(sheet, i, end));
      i = end;
    }
    for (const auto& [row, texts] : rows) {
      // Row numbers are 0-based, so the limit of 40 covers rows 1 to 40 as the user sees them.
      // Leaving at the first higher number relies on ascending rows.
      if (row >= export_heading_rows) break;
      if (is_export_heading_row(texts)) return fail(planner_export(kind));
    }
    // The name is judged only after the heading search, so a Notes sheet can still reveal an
    // export although its own rows never become lines.
    const Side side = side_of_sheet(sheet.name());
    if (side == Side::none) continue;
    // `none` has been skipped, so the last branch can only mean cut-off. Two sheets of one side
    // append to the same list.
    read_sheet_rows(rows, side,
                    side == Side::credits ? out.credits : side == Side::debits ? out.debits : out.cutoff);
  }
  if (out.credits.empty() && out.debits.empty() && out.cutoff.empty()) return fail(not_a_template(kind));
  return out;
}

Result<wb::Workbook, CommandError> open_template_workbook(std::string_view file_name,
                                                         std::span<const std::uint8_t> bytes) {
  // A name without a dot has an empty extension, which no rule below mentions, so the contents
  // alone decide.
  const std::size_t dot = file_name.rfind('.');
  const std::string extension =
      dot == std::string_view::npos ? std::string() : text::ascii_lower(file_name.substr(dot + 1));
  // No binary or OpenDocument reader is built: those answer as unreadable.
  if (extension == "xlsb" || extension == "ods") return fail(read_failed());
  auto book = wb::read_workbook(bytes, import::SourceLimits{});
  if (!book) return fail(read_failed());
  const wb::WorkbookFormat format = book->format();
  const bool open_xml = extension == "xlsx" || extension == "xlsm" || extension == "xlam";
  const bool legacy = extension == "xls" || extension == "xla";
  // Name and bytes must agree: an xlsx file renamed to .xls is refused, while under .dat it is
  // opened by its contents.
  if (open_xml && format != wb::WorkbookFormat::xlsx) return fail(read_failed());
  if (legacy && format != wb::WorkbookFormat::xls) return fail(read_failed());
  if (format == wb::WorkbookFormat::ods) return fail(read_failed());
  return std::move(book).value();
}

Result<Paper, CommandError> import_sample_template(const std::filesystem::path& path,
                                                   const StatementKindDescriptor& kind) {
  // One byte over the limit is read, so an oversized file is refused by size.
  auto bytes = platform::read_user_file(path, import::SourceLimits{}.max_source_bytes + 1);
  if (!bytes || bytes->size() > import::SourceLimits{}.max_source_bytes) return fail(read_failed());
  // Only a view into `bytes`, which must stay alive until the workbook has been opened.
  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  // Only the last part of the path is passed, so a dot in a folder name cannot be read as the
  // extension.
  LEDVIK_TRY(wb::Workbook book, open_template_workbook(path.filename().native(), data));
  LEDVIK_TRY(TemplateSamples samples, read_template_samples(book, kind));
  // The starting paper supplies everything but the three lists, which are replaced whole, not
  // appended to.
  LEDVIK_TRY(Paper paper, default_paper(kind));
  paper.credits = std::move(samples.credits);
  paper.debits = std::move(samples.debits);
  paper.cutoff = std::move(samples.cutoff);
  return paper;
}

}  // namespace ledvik::workpapers
