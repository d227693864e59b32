/*
 * Turns the bytes of a workbook into journals sorted into material, unusual and year-end buckets.
 * Sheets are matched by name first; if no name matches, the first sheet is cut into sections at
 * its heading rows. Either way the rows after a journal header are read by fixed column position
 * into lines, and neighbouring lines with the same date and document number form a journal. A row
 * that is not a journal line is skipped, while an amount that cannot be read stops the import with
 * an error.
 */
#include "journal_sample/journal_workbook.hpp"

#include <cmath>
#include <utility>

#include "ledvik/core/date/date.hpp"
#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/sample_workbook/legacy_evidence_sheets.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"

namespace ledvik::records_review {

using import::workbook::Cell;
using import::workbook::CellKind;
using import::workbook::Sheet;
using program_kit::CommandError;

// Shared by several failures: an unreadable file, a number cell that does not parse, sums that
// overflow and a first sheet whose sections hold no journals.
CommandError journal_workbook_read_failed() {
  return {"WORKBOOK_READ_FAILED",
          "The workbook could not be read. Please check that it is a valid Excel file and try again."};
}

namespace {

// Lower-cased, with every "-" and "_" a space.
std::string folded(std::string_view text) {
  std::string out = text::lower_case(text);
  for (char& c : out) {
    if (c == '-' || c == '_') c = ' ';
  }
  return out;
}

bool holds(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

std::optional<std::string> calendar_text(std::int64_t year, std::uint32_t month, std::uint32_t day) {
  // Tested on the 64-bit year, because the cast to int below could turn a larger value into one
  // that looks valid.
  if (year < Date::kMinYear || year > Date::kMaxYear) return std::nullopt;
  auto date = Date::from_ymd(static_cast<int>(year), month, day);
  if (!date) return std::nullopt;
  return date->to_iso();
}

// Has no failure of its own: error cells, empty cells and dates that cannot be formed become an
// empty string.
std::string cell_text(const std::optional<Cell>& cell) {
  if (!cell) return {};
  switch (cell->kind()) {
    case CellKind::number:
      return import::workbook::plain_decimal_text(cell->stored_text());
    case CellKind::boolean:
      return cell->boolean_value() ? "true" : "false";
    case CellKind::date_time: {
      const auto when = cell->date_time();
      if (!when) return {};
      return calendar_text(when->year, when->month, when->day).value_or("");
    }
    case CellKind::text:
    case CellKind::iso_date:
    case CellKind::duration:
      return std::string(cell->stored_text());
    case CellKind::error:
    case CellKind::empty:
      return {};
  }
  return {};
}

std::string trimmed_text(const std::optional<Cell>& cell) {
  return std::string(text::trim_white_space(cell_text(cell)));
}

// Serial day numbers from 1899-12-30, the fraction dropped.
std::optional<std::string> serial_day(double serial) {
  // NaN and infinity have no whole day, and the bound below keeps the later cast within 64 bits.
  if (!std::isfinite(serial)) return std::nullopt;
  // A serial of 45352.75 becomes 45352, which is 2024-03-01.
  const double whole = std::trunc(serial);
  // Far beyond any calendar year the date type holds.
  if (std::fabs(whole) > 1e12) return std::nullopt;
  const auto day_zero = Date::from_ymd(1899, 12, 30);
  if (!day_zero) return std::nullopt;
  const auto date = day_zero->add_days(static_cast<std::int64_t>(whole));
  if (!date) return std::nullopt;
  return date->to_iso();
}

std::optional<std::string> posting_date(const std::optional<Cell>& cell) {
  if (!cell) return std::nullopt;
  switch (cell->kind()) {
    case CellKind::number: {
      const auto number = cell->number_value();
      if (!number) return std::nullopt;
      return serial_day(*number);
    }
    case CellKind::text: {
      const std::string_view text = text::trim_white_space(cell->stored_text());
      // Tests the shape alone: 2024-03-01 fits and 2024-3-01 does not. The length comes first so
      // that both index reads stay in bounds.
      if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
      return std::string(text);
    }
    case CellKind::date_time: {
      const auto when = cell->date_time();
      if (!when) return std::nullopt;
      return calendar_text(when->year, when->month, when->day);
    }
    case CellKind::iso_date: {
      if (cell->stored_text().empty()) return std::nullopt;
      return std::string(cell->stored_text());
    }
    default:
      return std::nullopt;
  }
}

// A debit or credit the import cannot take, named by its cell and sheet.
CommandError unread_amount(const Cell& cell, std::string_view sheet) {
  // The stored row counts from 0 and the message from 1, so row 4 is shown as 5.
  const std::string place = import::column_letters(cell.column()) + std::to_string(std::uint64_t{cell.row()} + 1);
  std::string message = "The amount in cell " + place;
  if (!sheet.empty()) message += " of the sheet \"" + std::string(sheet) + "\"";
  message += " reads \"" + std::string(text::trim_white_space(cell_text(cell))) +
             "\", which is not an amount this import takes: a plain number, without thousands separators or a "
             "currency sign (such as 1000.00). Correct that cell and import the workbook again.";
  return CommandError{std::string(journal_amount_unread_code), std::move(message)};
}

// A number cell's stored decimal, a text cell's number (blank is 0), any
// other cell 0.
Result<Decimal, CommandError> amount(const std::optional<Cell>& cell, std::string_view sheet) {
  if (!cell) return Decimal{};
  if (cell->kind() == CellKind::number) {
    auto value = Decimal::parse(import::workbook::plain_decimal_text(cell->stored_text()));
    if (!value) return fail(journal_workbook_read_failed());
    return *value;
  }
  if (cell->kind() != CellKind::text) return Decimal{};
  const std::string_view text = text::trim_white_space(cell->stored_text());
  if (text.empty()) return Decimal{};
  // The exponent form is tried second and needs an e in the text: 1.5E3 gives 1500. Text that
  // neither parser takes ends in the error naming its cell.
  if (auto plain = Decimal::parse(text)) return *plain;
  if (holds(text, "e") || holds(text, "E")) {
    if (auto scientific = Decimal::parse_with_exponent(text)) return *scientific;
  }
  return fail(unread_amount(*cell, sheet));
}

// Builds a full grid of the used range, with empty slots for absent cells. Index 0 is the first
// used column, not column A: if the range starts at B, the fixed positions in read_journal_row
// count from B.
std::vector<WorkbookRow> used_rows(const Sheet& sheet) {
  std::vector<WorkbookRow> rows;
  const auto used = sheet.used_range();
  if (!used) return rows;
  const std::size_t width = std::size_t{used->last_column} - used->first_column + 1;
  rows.reserve(std::size_t{used->last_row} - used->first_row + 1);
  // The end test follows the work, since a condition of r <= last_row would not stop if last_row
  // were the largest 32-bit value.
  for (std::uint32_t r = used->first_row;; ++r) {
    WorkbookRow row(width);
    const auto [first, last] = sheet.row_cells(r);
    for (std::size_t i = first; i < last; ++i) {
      const Cell cell = sheet.cell(i);
      if (cell.column() >= used->first_column && cell.column() <= used->last_column) {
        row[cell.column() - used->first_column] = cell;
      }
    }
    rows.push_back(std::move(row));
    if (r == used->last_row) break;
  }
  return rows;
}

// Rows up to and including the first header are passed over. With no header, start ends at
// rows.size(), the second loop does not run and the result is an empty list, not an error.
Result<std::vector<Journal>, CommandError> journal_rows(std::span<const WorkbookRow> rows, std::string_view sheet) {
  std::size_t start = 0;
  while (start < rows.size() && !is_journal_header_row(rows[start])) ++start;
  std::vector<JournalLine> lines;
  for (std::size_t r = start + 1; r < rows.size(); ++r) {
    LEDVIK_TRY(std::optional<JournalLine> line, read_journal_row(rows[r], sheet));
    if (line) lines.push_back(std::move(*line));
  }
  return group_journal_lines(std::move(lines));
}

// The bucket a heading row of the first sheet starts, if it is one.
std::optional<std::string> heading_bucket(const WorkbookRow& row) {
  // The first cell with text decides alone, so a description further right that contains such a
  // word does not start a section.
  for (const auto& cell : row) {
    const std::string text = trimmed_text(cell);
    if (text.empty()) continue;
    const std::string words = folded(text);
    if (holds(words, "material")) return "material";
    if (holds(words, "unusual")) return "unusual";
    if (holds(words, "year end")) return "yearEnd";
    return std::nullopt;
  }
  return std::nullopt;
}

Result<std::vector<JournalBucket>, CommandError> buckets_by_headings(const Sheet& sheet) {
  const std::vector<WorkbookRow> rows = used_rows(sheet);
  struct Section {
    std::string bucket;
    std::size_t first = 0;
    std::size_t end = 0;
  };
  std::vector<Section> sections;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (auto bucket = heading_bucket(rows[r])) {
      // A section first runs to the end of the sheet and is cut short at the next heading:
      // headings at indexes 0 and 6 of 10 rows give 1 to 5 and 7 to 9. Each section needs its own
      // journal header.
      if (!sections.empty()) sections.back().end = r;
      sections.push_back(Section{std::move(*bucket), r + 1, rows.size()});
    }
  }
  std::vector<JournalBucket> buckets;
  bool any_journal = false;
  for (const Section& section : sections) {
    const std::span<const WorkbookRow> part(rows.data() + section.first, section.end - section.first);
    LEDVIK_TRY(std::vector<Journal> journals, journal_rows(part, sheet.name()));
    any_journal = any_journal || !journals.empty();
    buckets.push_back(JournalBucket{section.bucket, std::move(journals)});
  }
  // A section without journals stays as an empty bucket if another has some; when none has, the
  // import fails.
  if (!any_journal) return fail(journal_workbook_read_failed());
  return buckets;
}

}  // namespace

// The tests run in order, so a name with both material and year end counts as material. Folding
// lets Year-End and year_end match the spaced form.
std::optional<std::string> classify_sheet_name(std::string_view name) {
  const std::string words = folded(name);
  if (holds(words, "material")) return "material";
  if (holds(words, "unusual")) return "unusual";
  if (holds(words, "year end") || holds(words, "yearend")) return "yearEnd";
  return std::nullopt;
}

// The two titles may stand in any cells of the row. They mark where the lines start and do not set
// the column order.
bool is_journal_header_row(const WorkbookRow& row) {
  bool date = false;
  bool document = false;
  for (const auto& cell : row) {
    const std::string words = folded(cell_text(cell));
    date = date || holds(words, "posting date");
    // "Document No.", "document_no" and "Document Number" alike.
    document = document || holds(words, "document no") || holds(words, "document number");
  }
  return date && document;
}

// Columns are fixed: date, source code, document, account, description, user, debit, credit. An
// empty result means the row is not taken as a journal line; an error means that an amount could
// not be read.
Result<std::optional<JournalLine>, CommandError> read_journal_row(const WorkbookRow& row, std::string_view sheet) {
  if (row.empty()) return std::optional<JournalLine>{};
  auto date = posting_date(row[0]);
  // Indexes up to 7 are read below, hence eight cells. The date and document tests come before the
  // amounts so that titles or notes in the amount columns of other rows raise no error.
  if (!date || row.size() < 8) return std::optional<JournalLine>{};
  std::string document_no = trimmed_text(row[2]);
  if (document_no.empty()) return std::optional<JournalLine>{};
  LEDVIK_TRY(Decimal debit, amount(row[6], sheet));
  LEDVIK_TRY(Decimal credit, amount(row[7], sheet));
  if (debit.is_zero() && credit.is_zero()) return std::optional<JournalLine>{};
  JournalLine line;
  line.posting_date = std::move(*date);
  line.source_code = trimmed_text(row[1]);
  line.document_no = std::move(document_no);
  line.account_no = trimmed_text(row[3]);
  line.description = trimmed_text(row[4]);
  line.user_id = trimmed_text(row[5]);
  line.debit = debit;
  line.credit = credit;
  return std::optional<JournalLine>(std::move(line));
}

// A line can join the last journal alone, so row order matters: documents D1, D1, D2, D1 on one
// date give D1-1, D2-2 and D1-3. The number is the journal's place in this list and starts again
// for each sheet or section.
Result<std::vector<Journal>, CommandError> group_journal_lines(std::vector<JournalLine> lines) {
  std::vector<Journal> journals;
  for (JournalLine& line : lines) {
    const bool joins = !journals.empty() && journals.back().lines.front().posting_date == line.posting_date &&
                       journals.back().lines.front().document_no == line.document_no;
    if (!joins) {
      Journal journal;
      journal.id = line.document_no + "-" + std::to_string(journals.size() + 1);
      journal.document_no = line.document_no;
      journal.posting_date = line.posting_date;
      // Taken from the first line; a different user on later lines does not change it.
      journal.user_id = line.user_id;
      journals.push_back(std::move(journal));
    }
    journals.back().lines.push_back(std::move(line));
  }
  // An unbalanced journal is marked and kept; sums that overflow fail the import.
  for (Journal& journal : journals) {
    Decimal debits;
    Decimal credits;
    for (const JournalLine& line : journal.lines) {
      auto debit = debits.checked_add(line.debit);
      auto credit = credits.checked_add(line.credit);
      if (!debit || !credit) return fail(journal_workbook_read_failed());
      debits = *debit;
      credits = *credit;
    }
    auto difference = debits.checked_sub(credits);
    if (!difference) return fail(journal_workbook_read_failed());
    journal.balanced = difference->is_zero();
  }
  return journals;
}

Result<std::vector<JournalBucket>, CommandError> import_journal_workbook(std::span<const std::uint8_t> bytes) {
  auto book = import::workbook::read_workbook(bytes, import::SourceLimits{});
  if (!book) return fail(journal_workbook_read_failed());
  std::vector<JournalBucket> buckets;
  // Sheets whose name fits no bucket are skipped, and two sheets of one kind give two buckets.
  for (const Sheet& sheet : book->sheets()) {
    auto bucket = classify_sheet_name(sheet.name());
    if (!bucket) continue;
    LEDVIK_TRY(std::vector<Journal> journals, journal_rows(used_rows(sheet), sheet.name()));
    buckets.push_back(JournalBucket{std::move(*bucket), std::move(journals)});
  }
  // One matching name settles the layout, even if its sheet holds no journals.
  if (!buckets.empty()) return buckets;
  // The front() call below needs at least one sheet.
  if (book->sheets().empty()) return fail(journal_workbook_read_failed());
  return buckets_by_headings(book->sheets().front());
}

}  // namespace ledvik::records_review
