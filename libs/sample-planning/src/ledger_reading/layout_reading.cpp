/*
 * Reads a ledger source into one LedgerRead holding the layout proposal, column mapping, import
 * conventions, disclosures and open questions. The path decides whether the source is an
 * interchange packet or a workbook; within a workbook, a visible sheet with the template header is
 * preferred to the general reading, which picks a sheet by its proposal. The general reading
 * depends on its order of steps: the header row bounds the date cells, the dates or the auditor's
 * answer settle the date order, and only then can a period stated above the header be read.
 * Disclosures are appended as each step settles, so their order follows the steps.
 */
#include "ledvik/sample_planning/ledger_reading/layout_reading.hpp"

#include <array>
#include <utility>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/platform/shell/command_bridge.hpp"
#include "ledvik/sample_planning/import/advice/cell_values.hpp"
#include "ledvik/sample_planning/import/advice/convention_proof.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/ledger_reading/interchange_sheet.hpp"
#include "ledvik/sample_planning/ledger_reading/workbook_scan.hpp"

namespace ledvik::sample_planning::ledger_reading {
namespace {

using workbook::SheetCell;
using workbook::SheetCellKind;
using workbook::SheetRow;
using workbook::SourceSheet;

const std::set<std::string> accepted_tokens = {"R", "ZAR"};
// Counts stored rows from the top of the sheet, not original row numbers, so gaps in the numbering
// do not use up the limit.
constexpr std::size_t template_search_rows = 10;

std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

// The words of a text, split at Unicode white space.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  bool in_word = false;
  // Moves by whole code points, so white space longer than one byte also splits words. Bytes that
  // do not decode count as part of a word. The returned views point into the given text, which
  // must outlive them.
  for (std::size_t at = 0; at < text.size();) {
    const text::Decoded decoded = text::decode_utf8_at(text, at);
    const bool space = decoded.code_point && text::is_white_space(*decoded.code_point);
    if (space && in_word) words.push_back(text.substr(start, at - start));
    if (space) in_word = false;
    if (!space && !in_word) {
      start = at;
      in_word = true;
    }
    at += decoded.length;
  }
  // A word that runs to the end of the text has no white space after it to close it.
  if (in_word) words.push_back(text.substr(start));
  return words;
}

// A word read as a date cell's text under the settled order.
std::optional<Date> word_as_date(std::string_view word, DateConvention convention) {
  SheetCell cell;
  cell.kind = SheetCellKind::text;
  cell.text = std::string(word);
  auto date = parse_date_cell(cell, convention);
  if (!date) return std::nullopt;
  return *date;
}

std::vector<std::uint64_t> amount_columns_of(const std::optional<AmountMapping>& amount) {
  if (!amount) return {};
  if (const auto* pair = std::get_if<DebitCreditAmounts>(&*amount)) return {pair->debit_column, pair->credit_column};
  if (const auto* signed_column = std::get_if<SignedAmounts>(&*amount)) return {signed_column->amount_column};
  // Only the amount column is returned, not its indicator. std::get throws for any other
  // alternative, so a new kind of amount mapping needs its own branch above.
  return {std::get<AmountAndIndicatorAmounts>(*amount).amount_column};
}

std::optional<std::string_view> amounts_note(const std::optional<AmountMapping>& amount) {
  if (!amount) return std::nullopt;
  if (std::holds_alternative<DebitCreditAmounts>(*amount)) {
    return "Amounts sit in separate debit and credit columns, read exactly as printed.";
  }
  if (std::holds_alternative<SignedAmounts>(*amount)) return "Amounts sit in one signed column.";
  return "Amounts sit in one column with a debit/credit indicator beside them.";
}

int confidence_rank(ProposalConfidence confidence) {
  switch (confidence) {
    case ProposalConfidence::High:
      return 3;
    case ProposalConfidence::Medium:
      return 2;
    case ProposalConfidence::Low:
      return 1;
  }
  return 0;
}

// The proposal's role columns and the mapping members they fill.
constexpr std::array<std::pair<std::string_view, ColumnNumber ColumnMapping::*>, 11> role_members = {{
    {"date", &ColumnMapping::transaction_date},
    {"journal_number", &ColumnMapping::journal_number},
    {"reference", &ColumnMapping::document_number},
    {"description", &ColumnMapping::description},
    {"account_code", &ColumnMapping::account_code},
    {"account_name", &ColumnMapping::account_name},
    {"counterparty", &ColumnMapping::counterparty},
    {"counterparty_code", &ColumnMapping::counterparty_code},
    {"preparer", &ColumnMapping::preparer},
    {"source_type", &ColumnMapping::source_type},
    {"running_balance", &ColumnMapping::running_balance},
}};

// The proposal must have an amount, since it is dereferenced without a check here; the caller
// tests it first.
ColumnMapping mapping_from_proposal(const LayoutProposal& proposal) {
  ColumnMapping mapping;
  mapping.row_join = proposal.row_join;
  mapping.account_assignment = proposal.account_assignment;
  mapping.amount = *proposal.amount;
  for (const auto& [role, member] : role_members) {
    // A role without a column leaves its member at the default. The "date" role fills the
    // transaction date, which is also the field the general reading marks as required.
    if (auto at = proposal.columns.find(std::string(role)); at != proposal.columns.end()) {
      mapping.*member = at->second;
    }
  }
  return mapping;
}

// The expected date range stays unset unless a period is given. Dates outside it are sent to
// review.
ImportConventions reading_conventions(DateConvention convention, std::optional<DateField> required_field,
                                      std::optional<StatedPeriod> period, std::pair<char32_t, char32_t> separators) {
  ImportConventions conventions;
  conventions.decimal = DecimalConvention{separators.first, separators.second};
  conventions.accepted_currency_tokens = accepted_tokens;
  conventions.dates.convention = convention;
  conventions.dates.required_field = required_field;
  if (period) {
    conventions.dates.expected_from = std::move(period->from);
    conventions.dates.expected_to = std::move(period->to);
  }
  conventions.dates.outside_range_action = OutsideRangeAction::Review;
  return conventions;
}

ProjectError read_failed(std::string message) { return field_error(ledger_read_failed_code, message); }

}  // namespace

// Returns the original row number, not the index into rows. Matching trims the cells and ignores
// ASCII case, so " DEBIT " matches "Debit", and further columns after the expected ones do not
// prevent a match.
std::optional<std::uint32_t> template_header_row(const SourceSheet& sheet) {
  const std::size_t looked_at = std::min(sheet.rows.size(), template_search_rows);
  for (std::size_t r = 0; r < looked_at; ++r) {
    const SheetRow& row = sheet.rows[r];
    // Besides ruling out rows that are too short, this keeps the cell index below in range.
    if (row.cells.size() < std::size(interchange_headers)) continue;
    bool all = true;
    for (std::size_t c = 0; c < std::size(interchange_headers) && all; ++c) {
      all = text::ascii_lower(text::trim_white_space(row.cells[c].text)) == text::ascii_lower(interchange_headers[c]);
    }
    if (all) return row.original_row_number;
  }
  return std::nullopt;
}

// Finds a note only directly under the header: with the header in row 3 the note must be row 4.
// The first stored row after the header decides the result, so a note further down is not found.
std::optional<std::uint32_t> template_note_row(const SourceSheet& sheet, std::uint32_t header_row) {
  // Guards against a header row chosen in some other way: unless it is the row the template search
  // finds, its next row is not treated as a note.
  if (template_header_row(sheet) != header_row) return std::nullopt;
  for (const SheetRow& row : sheet.rows) {
    if (row.original_row_number <= header_row) continue;
    if (row.original_row_number != header_row + 1 || row.cells.empty()) return std::nullopt;
    const SheetCell& first = row.cells[0];
    if (first.kind != SheetCellKind::text || !text::trim_white_space(first.text).starts_with(template_note_start)) {
      return std::nullopt;
    }
    // A reader may repeat a merged cell's value across the merge.
    for (std::size_t c = 1; c < row.cells.size(); ++c) {
      if (row.cells[c].kind != SheetCellKind::empty && row.cells[c].text != first.text) return std::nullopt;
    }
    return row.original_row_number;
  }
  return std::nullopt;
}

// Works on its own copy of the sheet. The remaining rows keep their original numbers, so removing
// the note leaves a gap in the numbering.
SourceSheet without_template_note(SourceSheet sheet, std::uint32_t header_row) {
  if (auto note = template_note_row(sheet, header_row)) {
    std::erase_if(sheet.rows, [&](const SheetRow& row) { return row.original_row_number == *note; });
  }
  return sheet;
}

// Looks only above the header for three consecutive words of the form date, "to" or "tot", date.
// In "Period 01/03/2023 to 29/02/2024" the match is at i = 1, and day first gives 2023-03-01 to
// 2024-02-29. The first match ends the search.
std::optional<StatedPeriod> stated_period(const std::vector<SheetRow>& rows, std::uint32_t header_row,
                                          DateConvention convention) {
  for (const SheetRow& row : rows) {
    if (row.original_row_number >= header_row) break;
    for (const SheetCell& cell : row.cells) {
      if (cell.kind != SheetCellKind::text) continue;
      const std::vector<std::string_view> words = words_of(cell.text);
      // Written as an addition because the size is unsigned: size() - 2 would wrap round for a
      // cell with fewer than two words.
      for (std::size_t i = 0; i + 2 < words.size(); ++i) {
        const std::string middle = text::ascii_lower(words[i + 1]);
        if (middle != "to" && middle != "tot") continue;
        auto from = word_as_date(words[i], convention);
        auto to = word_as_date(words[i + 2], convention);
        if (from && to) return StatedPeriod{from->to_iso(), to->to_iso()};
      }
    }
  }
  return std::nullopt;
}

// The columns are known from the header, so the mapping is fixed and no question is raised. Only
// the date order and the decimal separators are still worked out from the cells.
LedgerRead read_template_sheet(const SourceSheet& sheet, std::uint32_t header_row) {
  LedgerRead read;
  read.sheet_name = sheet.sheet_name;
  read.header_row = header_row;
  read.disclosure.push_back("Row " + std::to_string(header_row) +
                            " is the Ledvik GL template header, so every column is known and nothing needs to be "
                            "asked.");
  const std::optional<std::uint32_t> note_row = template_note_row(sheet, header_row);
  std::vector<SheetCell> dates;
  for (const SheetRow& row : sheet.rows) {
    // When there is no note the optional is empty and the comparison is true for every row, so
    // nothing extra is left out. A note counted as a date would add a non-date text to the
    // evidence.
    if (row.original_row_number > header_row && row.original_row_number != note_row && !row.cells.empty()) {
      dates.push_back(row.cells[0]);
    }
  }
  DateOrderFinding finding = prove_date_order(dates);
  DateConvention convention = DateConvention::DayMonthYear;
  if (finding.convention) {
    convention = *finding.convention;
    for (std::string& note : finding.notes) read.disclosure.push_back(std::move(note));
  } else {
    read.disclosure.emplace_back(
        "The template states day-first dates, which applies where the values themselves do not prove an order.");
  }
  // Columns 5 and 6 are the debit and credit positions that interchange_column_mapping also uses.
  // The call is handed the disclosure list as well, so it belongs after the date notes.
  const auto separators = prove_decimal_convention(sheet.rows, header_row, {5, 6}, accepted_tokens, read.disclosure);
  read.proposal = propose_import_layout(sheet);
  read.mapping = interchange_column_mapping(SourceDateRole::Transaction);
  read.conventions = reading_conventions(convention, DateField::Transaction, std::nullopt, separators);
  return read;
}

// Needs at least one sheet, because a choice is dereferenced below; read_ledger_workbook refuses
// an empty list beforehand.
LedgerRead read_general_sheets(std::span<const SourceSheet> sheets, const ReadAnswers& answers) {
  std::vector<LayoutProposal> proposals;
  proposals.reserve(sheets.size());
  for (const SourceSheet& sheet : sheets) proposals.push_back(propose_import_layout(sheet));
  std::optional<std::size_t> chosen;
  // The first sheet with nothing unresolved and a known amount layout wins outright, whatever its
  // confidence.
  for (std::size_t i = 0; i < proposals.size() && !chosen; ++i) {
    if (proposals[i].unresolved.empty() && proposals[i].amount) chosen = i;
  }
  if (!chosen) {
    for (std::size_t i = 0; i < proposals.size(); ++i) {
      // With no complete proposal the highest confidence wins, and >= gives ties to the later
      // sheet: Medium, Medium, Low selects the second. The test for an empty choice must come
      // first, as it protects the dereference.
      if (!chosen || confidence_rank(proposals[i].confidence) >= confidence_rank(proposals[*chosen].confidence)) {
        chosen = i;
      }
    }
  }
  const SourceSheet& sheet = sheets[*chosen];
  LedgerRead read;
  read.sheet_name = sheet.sheet_name;
  read.proposal = std::move(proposals[*chosen]);
  // Refers to the moved proposal inside the result; the entry left in the list must not be read
  // after the move.
  const LayoutProposal& proposal = read.proposal;
  // Header.
  if (proposal.header_row) {
    read.header_row = *proposal.header_row;
    const std::size_t k = proposal.columns.size();
    read.disclosure.push_back("Row " + std::to_string(read.header_row) + " is the column header, naming " +
                              std::to_string(k) + " recognised field" + plural(k) + ".");
  } else {
    // Row 1 stands in as the header so that the later steps have a boundary; data then counts from
    // row 2, and the question tells the user that no header was found.
    read.header_row = 1;
    read.questions.push_back(
        {"no_header", "No row in this sheet reads as a column header, so the layout must be described by hand.", {}});
  }
  const std::uint32_t h = read.header_row;
  for (std::size_t n = 0; n < proposal.unresolved.size(); ++n) {
    read.questions.push_back({"unresolved_" + std::to_string(n), proposal.unresolved[n], {}});
  }
  if (std::holds_alternative<AccountSectionHeaders>(proposal.account_assignment)) {
    read.disclosure.emplace_back("Rows are grouped in sections; each account is read from its own heading row.");
  }
  // Date order.
  const auto date_column = proposal.columns.find("date");
  const bool date_mapped = date_column != proposal.columns.end();
  std::vector<SheetCell> dates;
  if (date_mapped) {
    for (const SheetRow& row : sheet.rows) {
      // Rows can be shorter than the date column's position, so the length is checked before the
      // cell is taken.
      if (row.original_row_number > h && date_column->second < row.cells.size()) {
        dates.push_back(row.cells[date_column->second]);
      }
    }
  }
  DateOrderFinding finding = prove_date_order(dates);
  DateConvention convention = DateConvention::AutoSafe;
  const auto answer = answers.find("date_order");
  // Proof from the values outranks an answer: the answer is consulted only when the cells do not
  // settle the order. With neither, the convention stays AutoSafe and the question is asked if the
  // finding offers one.
  if (finding.convention) {
    convention = *finding.convention;
    for (std::string& note : finding.notes) read.disclosure.push_back(std::move(note));
  } else if (answer == answers.end()) {
    for (std::string& note : finding.notes) read.disclosure.push_back(std::move(note));
    if (finding.question) {
      read.questions.push_back({"date_order",
                                *finding.question,
                                {{"day_month_year", "Day first (South African ledgers)"},
                                 {"month_day_year", "Month first"}}});
    }
  } else {
    const bool month_first = answer->second == "month_day_year";
    convention = month_first ? DateConvention::MonthDayYear : DateConvention::DayMonthYear;
    read.disclosure.push_back(std::string("Date order could not be proven from the sheet and was chosen by the "
                                          "auditor: ") +
                              (month_first ? "month first" : "day first") + ".");
  }
  // Period, once the order is settled.
  std::optional<StatedPeriod> period;
  // A period is read only under a day-first or month-first order, since a text such as 03/04/2024
  // has two meanings until the order is settled.
  if (convention == DateConvention::DayMonthYear || convention == DateConvention::MonthDayYear) {
    period = stated_period(sheet.rows, h, convention);
    if (period) {
      read.disclosure.push_back("The ledger states its own period; dates outside " + period->from + " to " +
                                period->to + " will be flagged for review, never silently dropped.");
    }
  }
  if (auto note = amounts_note(proposal.amount)) read.disclosure.emplace_back(*note);
  const auto separators =
      prove_decimal_convention(sheet.rows, h, amount_columns_of(proposal.amount), accepted_tokens, read.disclosure);
  // Without an amount layout the mapping stays unset, while the proposal and its questions are
  // still returned.
  if (proposal.amount) read.mapping = mapping_from_proposal(proposal);
  // A date is required only when a date column was found. The period is moved here, after the
  // disclosure above has used its texts.
  read.conventions = reading_conventions(convention, date_mapped ? std::optional(DateField::Transaction) : std::nullopt,
                                         std::move(period), separators);
  return read;
}

Result<LedgerRead, ProjectError> read_interchange_ledger(std::string_view bytes, const std::string& file_name) {
  auto packet = interchange_import::read_interchange_file(bytes);
  if (!packet) return fail(field_error(interchange_invalid_code, packet.error()));
  // An accepted packet has one date role; a refusal cannot follow acceptance.
  const SourceDateRole role =
      interchange_import::verify_interchange_provenance(*packet).value_or(SourceDateRole::Transaction);
  // Lays the packet out as a sheet so that the proposal comes from the same function as for
  // workbooks. The mapping and conventions come from the packet's role instead.
  LEDVIK_TRY(SourceSheet sheet, interchange_ledger_sheet(*packet, file_name, placeholder_fingerprint()));
  LedgerRead read;
  read.sheet_name = std::string(interchange_sheet_name);
  read.header_row = 1;
  read.proposal = propose_import_layout(sheet);
  read.mapping = interchange_column_mapping(role);
  read.conventions = interchange_import_conventions(role);
  read.disclosure = interchange_read_notes(*packet, role);
  return read;
}

// Reads every visible sheet before choosing among them, so a failure in any of them fails the
// whole read. Hidden sheets are skipped.
Result<LedgerRead, ProjectError> read_ledger_workbook(const workbook::OpenedWorkbook& opened,
                                                      const ReadAnswers& answers) {
  auto scan = scan_opened_workbook(opened);
  if (!scan) return fail(read_failed(scan.error().text()));
  std::vector<SourceSheet> sheets;
  for (const SheetScan& sheet : scan->sheets) {
    if (sheet.visibility != SheetVisibility::visible) continue;
    auto read = workbook::read_source_sheet(opened, sheet.name);
    if (!read) return fail(read_failed(read.error().text()));
    sheets.push_back(std::move(read).value());
  }
  if (sheets.empty()) return fail(read_failed(std::string(no_visible_sheet_message)));
  // The first sheet with a template header ends the search, even if an earlier sheet has another
  // usable layout. The answers are not passed on, as that reading asks nothing.
  for (const SourceSheet& sheet : sheets) {
    if (auto header = template_header_row(sheet)) return read_template_sheet(sheet, *header);
  }
  return read_general_sheets(sheets, answers);
}

Result<LedgerReading, ProjectError> read_engagement_ledger_source(const std::filesystem::path& path,
                                                                  const ReadAnswers& answers) {
  LedgerReading reading;
  reading.path = platform::utf8_or_replacement(path.native());
  // The choice rests on the path, before the file is opened. The answers play no part for an
  // interchange packet.
  if (interchange_import::is_interchange_path(path)) {
    auto name = workbook::workbook_file_name(path);
    reading.file_name = name ? std::move(name).value() : std::string("interchange.json");
    auto bytes = interchange_import::read_interchange_bytes(path);
    // Keeps the code and message of the byte reader, whereas failures on the workbook path are
    // reported under the general read-failed code.
    if (!bytes) return fail(field_error(bytes.error().code, bytes.error().message));
    LEDVIK_TRY(reading.read, read_interchange_ledger(*bytes, reading.file_name));
    return reading;
  }
  // One read of the file: the scan and every sheet come from the same bytes.
  auto opened = workbook::open_source_workbook(path);
  if (!opened) return fail(read_failed(opened.error().text()));
  reading.file_name = opened->file_name;
  LEDVIK_TRY(reading.read, read_ledger_workbook(*opened, answers));
  return reading;
}

}  // namespace ledvik::sample_planning::ledger_reading
