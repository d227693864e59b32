// Reading a section's source workbooks without changing anything: the
// amount measures of a trial balance, and a list of account codes.
#include <algorithm>
#include <filesystem>

#include "commands/project_bodies.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/measures/measure_dating.hpp"
#include "ledvik/import/measures/measure_selection.hpp"
#include "ledvik/import/measures/sheet_evidence_writing.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/sample_planning/project/local_paths.hpp"
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"
#include "ledvik/sample_planning/trialbalance/sheet_reading.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"

namespace ledvik::sample_planner {

namespace {

namespace sp = sample_planning;
namespace pj = sample_planning::project;
namespace wb = sample_planning::workbook;

// ---- Trial-balance measures ------------------------------------------------------------

CommandAnswer inspect_measures(const PlannerCommand& command, DecodedArguments& args) {
  // An unsuitable path, such as one ending in .csv, ends the command here, before a worker is
  // started.
  LEDVIK_TRY(const std::string path, pj::validate_workbook_path(args.text(0)));
  // A year end that is not a real "YYYY-MM-DD" date is no year end.
  std::optional<std::string> year_end;
  // So 2025-02-30 and 28-02-2025 are treated like a missing argument: the sheets are still
  // inspected, but without a year end and without a proposal.
  if (const auto* given = args.find<std::string>(1); given != nullptr && import::canonical_date(*given)) {
    year_end = *given;
  }
  auto outcome = run_worker([&]() -> CommandAnswer {
    // Read once, at most the source limit plus one byte: the fingerprint is
    // of the bytes the sheets are read from.
    auto opened = wb::open_source_workbook(path);
    if (!opened) {
      // A file that could not be read at all has its own code and a fixed sentence. Other
      // failures, such as a file over the size limit, keep the reader's explanation.
      if (opened.error().kind == wb::SourceWorkbookError::Kind::CannotRead) {
        return fail(coded_error("AUDIT_TRIAL_BALANCE_LOAD_FAILED", "The workbook could not be read."));
      }
      return fail(audit_error("AUDIT_TRIAL_BALANCE_SCAN_FAILED", opened.error().text()));
    }
    import::WorkbookMeasureInspection inspection;
    inspection.source_fingerprint = opened->fingerprint;
    // Every sheet is read from the workbook already opened, not from the path again. One
    // unreadable sheet fails the whole inspection, so a caller never gets a partial list that
    // looks complete.
    for (const auto& sheet : opened->book.sheets()) {
      auto read = wb::read_source_sheet(*opened, sheet.name());
      if (!read) return fail(audit_error("AUDIT_TRIAL_BALANCE_SCAN_FAILED", read.error().text()));
      inspection.sheets.push_back(
          import::read_measure_headings(sp::trialbalance::top_of_sheet_cells(read->rows), read->sheet_name, year_end));
    }
    std::optional<import::Selection> proposal;
    // Made only after all sheets are gathered, because a proposal depends on how many of them
    // qualify: two suitable sheets give none.
    if (year_end) proposal = import::propose_measure_selection(inspection, *year_end);

    json::TextWriter out(json::TextStyle::Compact);
    out.begin_object();
    out.key("sourceFingerprint");
    out.text(inspection.source_fingerprint);
    out.key("sheets");
    out.begin_array();
    for (const auto& sheet : inspection.sheets) import::write_sheet_measure_evidence(out, sheet);
    out.end_array();
    // Without a proposal the key is absent, not null.
    if (proposal) {
      out.key("proposal");
      records::write_record(out, *proposal);
    }
    out.end_object();
    auto text = std::move(out).finish();
    if (!text) return fail(audit_error("AUDIT_TRIAL_BALANCE_SCAN_FAILED", text.error()));
    return std::move(*text);
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

// The chosen measures checked on the sheet by the reading's own first step:
// the chooser offers "Use this reading" only when this accepts, and shows
// the check's sentence when it does not.
CommandAnswer check_measures(const PlannerCommand& command, DecodedArguments& args) {
  LEDVIK_TRY(const std::string path, pj::validate_workbook_path(args.text(0)));
  const auto& selection = args.get<core::Selection>(1);
  const std::string& year_end = args.text(2);
  auto outcome = run_worker([&]() -> CommandAnswer {
    auto sheet = wb::load_source_workbook(path, selection.sheet_name);
    if (!sheet) return fail(coded_error("AUDIT_TRIAL_BALANCE_LOAD_FAILED", sheet.error().text()));
    // A failed check is still a successful command: the answer has accepted false and the check's
    // sentence as message. Errors are kept for a workbook or sheet that cannot be loaded.
    auto checked = sp::trialbalance::check_measure_selection(*sheet, selection, year_end);
    json::TextWriter out(json::TextStyle::Compact);
    out.begin_object();
    out.key("accepted");
    out.boolean(checked.has_value());
    out.key("message");
    // The message is written in both cases, as null when the selection is accepted.
    if (checked) {
      out.null();
    } else {
      out.text(checked.error());
    }
    out.end_object();
    auto text = std::move(out).finish();
    if (!text) return fail(audit_error("AUDIT_TRIAL_BALANCE_SCAN_FAILED", text.error()));
    return std::move(*text);
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

// ---- Account-code list ------------------------------------------------------------------

struct AccountCodeList {
  // Trimmed codes in sheet order, each in the spelling that came first.
  std::vector<std::string> account_codes;
  // Row numbers as the sheet has them, not positions in the rows read, so a user can find the row
  // again.
  std::vector<std::uint32_t> skipped_rows;
};

// Only digits, spaces, commas and dots make a number, so "1 000", "12,50" and "100.001" are
// numbers, while "100/000" and "410-01" are codes because of the slash and the hyphen. Empty text
// would pass as a number, so the caller must rule it out first.
bool reads_as_number(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == ' ' || c == ',' || c == '.'; });
}

// Only A to Z are folded; other bytes, including those of accented letters, must match exactly.
// The sizes are compared first because the comparison after it reads as many characters from b as
// a has.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Each row decided by its first filled cell: a number is skipped (its row
// reported), anything else is a code unless an equal one came first.
AccountCodeList read_account_codes(const wb::SourceSheet& sheet) {
  AccountCodeList list;
  for (const wb::SheetRow& row : sheet.rows) {
    // Views the cell's own text, so nothing is copied until a code is kept. After the loop it is
    // empty only if the row has no filled cell, and such a row is passed over without being
    // reported.
    std::string_view first;
    for (const wb::SheetCell& cell : row.cells) {
      first = text::trim_white_space(cell.text);
      if (!first.empty()) break;
    }
    if (first.empty()) continue;
    if (reads_as_number(first)) {
      list.skipped_rows.push_back(row.original_row_number);
      continue;
    }
    // Compares with each code kept so far: after "ABC", a later "abc" is dropped. Such a repeat
    // does not go into the skipped rows, which are for numbers only.
    const bool repeated = std::any_of(list.account_codes.begin(), list.account_codes.end(),
                                      [&](const std::string& code) { return equal_ignoring_ascii_case(code, first); });
    if (!repeated) list.account_codes.emplace_back(first);
  }
  return list;
}

// The dialog and the path check come first, outside the worker; only the opening and reading of
// the workbook run inside it.
CommandAnswer pick_account_codes(const PlannerCommand& command) {
  const CommandError path_invalid =
      coded_error("AUDIT_CODE_LIST_PATH_INVALID", "The selected account-code list path is invalid.");
  platform::OpenDialogOptions options;
  options.title = "Choose the sheet of account codes for this section";
  options.filters = {{"Excel workbook", {"xlsx"}}};
  auto chosen = platform::open_dialog(options);
  // Three results are told apart: a dialog that failed is an error, a dialog closed without a
  // choice answers null, and a choice with no usable path is an error again.
  if (!chosen) return fail(path_invalid);
  if (!*chosen) return std::string("null");
  if ((*chosen)->empty() || (*chosen)->front().empty()) return fail(path_invalid);
  LEDVIK_TRY(const std::string path, pj::validate_workbook_path((*chosen)->front().string()));

  auto outcome = run_worker([&]() -> CommandAnswer {
    auto opened = wb::open_source_workbook(path);
    if (!opened) return fail(audit_error("AUDIT_CODE_LIST_SCAN_FAILED", opened.error().text()));
    // Must come before the first sheet is asked for, since taking the front of an empty list is
    // undefined.
    if (opened->book.sheets().empty()) {
      return fail(coded_error("AUDIT_CODE_LIST_EMPTY", "The chosen workbook has no sheets."));
    }
    auto sheet = wb::read_source_sheet(*opened, opened->book.sheets().front().name());
    if (!sheet) return fail(audit_error("AUDIT_CODE_LIST_LOAD_FAILED", sheet.error().text()));
    const AccountCodeList list = read_account_codes(*sheet);
    // A sheet with only numbers or blank rows is refused as a whole, and its skipped rows are then
    // not listed.
    if (list.account_codes.empty()) {
      return fail(coded_error("AUDIT_CODE_LIST_UNREADABLE",
                              "No row on that sheet reads as an account code. Put one code per row in the first "
                              "column."));
    }
    json::TextWriter out(json::TextStyle::Compact);
    out.begin_object();
    out.key("path");
    out.text(path);
    out.key("sheetName");
    out.text(sheet->sheet_name);
    out.key("accountCodes");
    out.begin_array();
    for (const auto& code : list.account_codes) out.text(code);
    out.end_array();
    // Written even when empty, so the caller can tell the user which rows were left out without
    // testing for the key.
    out.key("skippedRows");
    out.begin_array();
    for (std::uint32_t row : list.skipped_rows) out.unsigned_integer(row);
    out.end_array();
    out.end_object();
    auto text = std::move(out).finish();
    if (!text) return fail(audit_error("AUDIT_CODE_LIST_LOAD_FAILED", text.error()));
    return std::move(*text);
  });
  if (!outcome) return worker_stopped_answer(command.worker, outcome.error());
  return std::move(*outcome);
}

}  // namespace

// As with the trial-balance commands, an empty optional says that the name belongs to none of
// these. The account-code command gets no arguments, because its path comes from the dialog.
std::optional<CommandAnswer> run_workbook_source_command(const PlannerCommand& command, DecodedArguments& args) {
  const std::string_view name = command.name;
  if (name == "inspect_trial_balance_measures") return inspect_measures(command, args);
  if (name == "check_trial_balance_measures") return check_measures(command, args);
  if (name == "pick_and_read_account_codes") return pick_account_codes(command);
  return std::nullopt;
}

}  // namespace ledvik::sample_planner
