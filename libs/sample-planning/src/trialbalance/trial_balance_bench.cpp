// The cost of reading a trial balance and comparing it with the ledger,
// beside the cost of reading the ledger itself, in one run:
//
//   workbook_read_bench --generate DIR 299999        the ledger: a heading and 299,999 postings,
//                                                     300,000 rows, the sheet limit (ledger-shared.xlsx)
//   trial_balance_bench DIR [ROWS]                    the figures below, for ROWS imported rows
//                                                     (300,000 by default; generate ROWS - 1 postings)
//
//   ledger read     load_source_workbook of DIR/ledger-shared.xlsx (the baseline)
//   (a) tb read     load_source_workbook + read_trial_balance_workbook of a
//                   generated 2,000-account trial balance with 200 subtotal rows,
//                   and the same with 400 subtotal rows
//   (b) compare     ordered_account_movements over 300,000 imported rows of
//                   those accounts + compare_trial_balance_accounts
//   (c) record      record_reconciliation of that comparison, previewed for a
//                   revenue section whose accepted import holds the 300,000
//                   rows: the workbook reopened and reread, the comparison made
//                   again, the reconciliation stored and its reading checked
//                   and registered
//   (c') history    append_history_event on that project alone (the step of
//                   (c) that refreshes the project's fingerprints)
//   (c'') writing   the project's compact form written to a length counter:
//                   the writing in (c') without its digest
//
// Each figure is the best of three steady-clock timings inside this process;
// the imported rows are built before their timing starts.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "trialbalance/testing/sheet_fixture.hpp"

namespace {

namespace fs = std::filesystem;
namespace t = ledvik::import::testing;
namespace tb = ledvik::sample_planning::trialbalance;
namespace spw = ledvik::sample_planning::workbook;

// The section counts used below must divide this number: 200 gives 10 accounts to a section and
// 400 gives 5. A count that did not would lose the remainder, and read_tb would stop on the line
// count.
constexpr int kAccounts = 2000;
const std::string kYearEnd = "2025-02-28";

// Accounts 0 to 1999 become 10000 to 11999, so the codes are all of one length and distinct.
std::string code_of(int account) { return std::to_string(10000 + account); }
// Cents of an account's balance: its ledger movement.
long long cents_of(int account) { return (account % 2 == 0 ? 1 : -1) * (100000 + 37LL * account); }
std::string money(long long cents) {
  // Both parts are taken from the absolute value, because the remainder of a negative number is
  // negative in C++, and the sign is put in front. This also keeps the sign where the whole part
  // is zero: -5 gives "-0.05", and -100037 gives "-1000.37".
  const long long whole = (cents < 0 ? -cents : cents) / 100;
  const long long part = (cents < 0 ? -cents : cents) % 100;
  return std::string(cents < 0 ? "-" : "") + std::to_string(whole) + "." + (part < 10 ? "0" : "") +
         std::to_string(part);
}

std::string text_cell(const std::string& ref, const std::string& text) {
  // The text goes into the XML as it stands, so callers must not pass characters such as "&" or
  // "<".
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Accounts in sections, each closed by a proved SUM subtotal, then the total.
fs::path generate_trial_balance(const fs::path& dir, int subtotals) {
  std::string sheet =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  sheet += "<row r=\"1\">" + text_cell("A1", "Trial balance as at 28 February 2025") + "</row>";
  sheet += "<row r=\"2\">" + text_cell("A2", "Code") + text_cell("B2", "Account name") +
           text_cell("C2", "Closing 28 Feb 2025") + "</row>";
  const int per_section = kAccounts / subtotals;
  std::uint32_t row = 3;
  long long total = 0;
  for (int s = 0; s < subtotals; ++s) {
    // Remembers the section's first account row for the SUM range before the loop moves row on.
    const std::uint32_t first = row;
    long long section = 0;
    for (int i = 0; i < per_section; ++i) {
      const int account = s * per_section + i;
      // The number is fixed before row moves on, so the cells of one sheet row share it.
      const std::string n = std::to_string(row++);
      section += cents_of(account);
      sheet += "<row r=\"" + n + "\">" + text_cell("A" + n, code_of(account)) +
               text_cell("B" + n, "Account " + std::to_string(account)) + "<c r=\"C" + n + "\"><v>" +
               money(cents_of(account)) + "</v></c></row>";
    }
    total += section;
    const std::string n = std::to_string(row++);
    // By now row points one past the subtotal, so row - 2 is the last account. In the first
    // section of 10, accounts fill rows 3 to 12, the subtotal is row 13, row is 14 and the formula
    // is SUM(C3:C12). The figure is stored beside the formula and must equal the sum, or the total
    // check refuses the row.
    sheet += "<row r=\"" + n + "\">" + text_cell("B" + n, "Sub-total section " + std::to_string(s + 1)) +
             "<c r=\"C" + n + "\"><f>SUM(C" + std::to_string(first) + ":C" + std::to_string(row - 2) + ")</f><v>" +
             money(section) + "</v></c></row>";
  }
  const std::string n = std::to_string(row);
  // The closing total has a figure but no formula. It adds the sections and not the subtotal rows,
  // which would count each account twice.
  sheet += "<row r=\"" + n + "\">" + text_cell("A" + n, "Total") + "<c r=\"C" + n + "\"><v>" + money(total) +
           "</v></c></row></sheetData></worksheet>";
  const auto zip = t::build_zip(t::xlsx_entries({sheet}));
  const fs::path path = dir / ("tb-" + std::to_string(subtotals) + ".xlsx");
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before its path is returned. A file from an earlier run is overwritten.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(zip.data()),
                                                                  static_cast<std::streamsize>(zip.size()));
  return path;
}

std::string first_sheet(const fs::path& path) {
  auto opened = spw::open_source_workbook(path);
  if (!opened) {
    std::fprintf(stderr, "%s\n", opened.error().text().c_str());
    std::exit(1);
  }
  // front() needs a workbook with at least one sheet. A workbook that cannot be opened ends the
  // program above.
  return opened->book.sheets().front().name();
}

double best_of_three(const std::function<void()>& work) {
  // Larger than a real timing, so the first run replaces it.
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    // The work runs three times, so it must be repeatable: whatever it changes has to be made anew
    // inside it. Objects local to the work are destroyed before it returns, and their release is
    // part of the time.
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(1);
}

std::vector<tb::TrialBalanceAccountLine> read_tb(const fs::path& path, const std::string& sheet_name) {
  auto sheet = spw::load_source_workbook(path, sheet_name);
  if (!sheet) stop(sheet.error().text());
  const auto selection = tb::testing::select_measures(*sheet, kYearEnd, 3);
  auto reading = tb::read_trial_balance_workbook(*sheet, selection, kYearEnd, true, true);
  if (!reading) stop(reading.error());
  // A reading that dropped or added accounts would be timed for the wrong amount of work, so it
  // stops the run.
  if (reading->lines.size() != static_cast<std::size_t>(kAccounts)) stop("unexpected line count");
  // A member of a local object is not moved by a plain return, so std::move is needed to avoid
  // copying the 2,000 lines.
  return std::move(reading->lines);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: trial_balance_bench DIR [ROWS] (DIR holding ledger-shared.xlsx)\n");
    return 2;
  }
  const fs::path dir = argv[1];
  // atoi gives 0 for text that is no number, and the check on the next line then refuses it.
  const int row_count = argc > 2 ? std::atoi(argv[2]) : 300'000;
  // A multiple of the account count gives every account the same number of postings, and the lower
  // limit means at least two for each.
  if (row_count < kAccounts * 2 || row_count % kAccounts != 0) stop("ROWS must be a multiple of 2,000, at least 4,000");
  // With the default of 300,000 rows this is 150 postings to an account.
  const int per_account = row_count / kAccounts;
  const fs::path ledger = dir / "ledger-shared.xlsx";
  const std::string ledger_sheet = first_sheet(ledger);
  const fs::path tb200 = generate_trial_balance(dir, 200);
  const fs::path tb400 = generate_trial_balance(dir, 400);
  // The name found here is used for the workbook with 400 subtotals too, as both come from the
  // same generator.
  const std::string tb_sheet = first_sheet(tb200);

  // The sheet is loaded and released within each run. This time is the divisor of the ratios to
  // the ledger read printed at the end.
  const double ledger_seconds = best_of_three([&] {
    auto sheet = spw::load_source_workbook(ledger, ledger_sheet);
    if (!sheet) stop(sheet.error().text());
  });
  std::vector<tb::TrialBalanceAccountLine> lines;
  // lines keeps the reading of the last run, and the comparison below needs it. The reading with
  // 400 subtotals is only timed and then dropped.
  const double tb200_seconds = best_of_three([&] { lines = read_tb(tb200, tb_sheet); });
  const double tb400_seconds = best_of_three([&] { (void)read_tb(tb400, tb_sheet); });

  // ROWS imported rows, ROWS / 2,000 postings to each account, adding up to its balance.
  std::vector<ledvik::sample_planning::ImportedRow> rows;
  rows.reserve(static_cast<std::size_t>(row_count));
  for (int i = 0; i < row_count; ++i) {
    // The accounts take turns, so neighbouring rows belong to different accounts and each
    // account's postings lie 2,000 rows apart.
    const int account = i % kAccounts;
    const int posting = i / kAccounts;
    const long long balance = cents_of(account);
    long long cents = balance / per_account;
    // Integer division drops the rest, so the last posting takes it up. Account 0 has 100000 cents
    // over 150 postings: 149 of 666 make 99234, and the last is 766. For the negative balances the
    // division also rounds towards zero: -100037 gives 149 postings of -666 and a last one of
    // -803.
    if (posting == per_account - 1) cents = balance - cents * (per_account - 1);
    ledvik::sample_planning::ImportedRow row;
    row.normalized.account_code = code_of(account);
    row.normalized.account_name = "Account " + std::to_string(account);
    ledvik::sample_planning::NormalizedAmount amount;
    // The amount goes to one side and the other side is "0", while absolute and signed_amount are
    // made from the same cents, so the four texts agree.
    amount.debit = cents >= 0 ? money(cents) : "0";
    amount.credit = cents < 0 ? money(-cents) : "0";
    amount.absolute = money(cents < 0 ? -cents : cents);
    amount.signed_amount = money(cents);
    row.normalized.amount = amount;
    rows.push_back(std::move(row));
  }
  std::vector<std::string> scope;
  // Takes every second account, 1,000 codes in all. These are the even ones, whose balances are
  // positive.
  for (int a = 0; a < kAccounts; a += 2) scope.push_back(code_of(a));
  bool reconciles = false;
  // The rows and lines are only read here, so the three runs do the same work.
  const double compare_seconds = best_of_three([&] {
    auto summaries = tb::ordered_account_movements(rows);
    if (!summaries) stop(summaries.error());
    auto report = tb::compare_trial_balance_accounts(*summaries, lines, scope, tb::ComparisonBasis::Movement, true);
    if (!report) stop(report.error());
    reconciles = report->reconciles;
  });
  // The postings were built to add up to the balances in the sheet. A difference would mean that
  // the generated data or the comparison had changed, and the figures would not be for the
  // intended case.
  if (!reconciles) stop("the generated trial balance does not reconcile with its ledger");

  // (c): the same comparison previewed and recorded for a revenue section.
  namespace ntb = ledvik::sample_planning::native_trial_balance;
  ledvik::sample_planning::project::AuditProject project;
  project.project_id = "p1";
  project.details.purpose = "revenue";
  project.engagement.engagement_id = "e1";
  project.engagement.account_id = "a1";
  project.engagement.details.entity_name = "Bench Ltd";
  project.engagement.details.financial_year_end = *ledvik::parse_iso(kYearEnd);
  project.accepted_import.emplace();
  project.accepted_import->full_import_fingerprint = std::string(64, 'c');
  // Moves the rows into the project, so this must come after the comparison timed above. From here
  // on they are reached through accepted_import.
  project.accepted_import->import.rows = ledvik::sample_planning::SharedRows(std::move(rows));
  ntb::TrialBalanceResult result;
  {
    // The sheet is read again because read_tb gives back just the lines, while the result also
    // needs the skipped rows, period information and measure evidence of the same reading.
    auto sheet = spw::load_source_workbook(tb200, tb_sheet);
    if (!sheet) stop(sheet.error().text());
    const auto selection = tb::testing::select_measures(*sheet, kYearEnd, 3);
    auto reading = tb::read_trial_balance_workbook(*sheet, selection, kYearEnd, true, true);
    if (!reading) stop(reading.error());
    // Uses the rows as the project holds them, with the scope and basis of the timed comparison,
    // so the preview describes the data that will be recorded.
    auto summaries = tb::ordered_account_movements(project.accepted_import->import.rows.get());
    if (!summaries) stop(summaries.error());
    auto report =
        tb::compare_trial_balance_accounts(*summaries, reading->lines, scope, tb::ComparisonBasis::Movement, true);
    if (!report) stop(report.error());
    // The recording reopens the workbook from this path, so the generated file has to stay in
    // place until the last timing is done.
    result.path = tb200.string();
    result.sheet_name = tb_sheet;
    result.skipped_rows = reading->skipped_rows;
    result.report = std::move(report).value();
    result.period_info = reading->period_info;
    result.measure_evidence = reading->measure_evidence;
  }
  // Ties the preview to this project before the timed recordings use it; a refusal ends the run.
  if (auto bound = ntb::bind_trial_balance_preview(project, result); !bound) stop(bound.error().message);
  // (c') the history event alone, whose refresh fingerprints the whole project.
  const double history_seconds = best_of_three([&] {
    // Adding the event changes the project, so each run starts from its own copy and the history
    // does not grow from run to run. The time to copy is part of this figure.
    auto copy = project;
    namespace pr = ledvik::sample_planning::project;
    if (!pr::append_history_event(copy, pr::HistoryEventKind::TrialBalanceReconciled, "Bench",
                                  ledvik::records::UtcInstant{1741600800, 0}, "Recorded.")) {
      stop("the history event was refused");
    }
  });
  std::size_t written_bytes = 0;
  const double writing_seconds = best_of_three([&] {
    // A new counter for each run, so the byte count is that of one writing and not the sum of
    // three.
    ledvik::records::LengthCounter counter;
    ledvik::records::CompactWriter<ledvik::records::LengthCounter> out(counter);
    ledvik::records::write_record(out, project);
    // The writer has to be finished, and without error, before the count is taken as the full
    // length.
    if (!out.finish()) stop("the project could not be written");
    written_bytes = static_cast<std::size_t>(counter.count());
  });
  const double record_seconds = best_of_three([&] {
    // The outcome comes back as a separate value and project itself is passed again unchanged by
    // this loop, so the three runs record against the same starting point.
    auto recorded = ntb::record_reconciliation(project, result, "Bench", ledvik::records::UtcInstant{1741600800, 0},
                                               nullptr);
    if (!recorded) stop(recorded.error().code + ": " + recorded.error().message);
    // A recording without a reading would have skipped part of the work named in (c), and its time
    // would look too good.
    if (!recorded->trial_balance_reconciliation->reading_reference) stop("no reading was made");
  });

  std::printf("ledger read (load_source_workbook of ledger-shared.xlsx): %.3f s\n", ledger_seconds);
  std::printf("(a) trial balance read, 2,000 accounts, 200 subtotals: %.3f s\n", tb200_seconds);
  // The factor compares the two subtotal counts at the same number of accounts. A value near 1.00
  // means that doubling the subtotals costs little, one near 2 that the time grows with them.
  std::printf("(a') the same with 400 subtotals: %.3f s (%.2f x (a))\n", tb400_seconds, tb400_seconds / tb200_seconds);
  std::printf("(b) ordered_account_movements over %d rows + compare: %.3f s\n", row_count, compare_seconds);
  // Adds the best reading and the best comparison, which may come from different runs, and gives
  // them as a share of the ledger read: 0.5 would be half its time.
  std::printf("(a) + (b) = %.3f s = %.3f of the ledger read\n", tb200_seconds + compare_seconds,
              (tb200_seconds + compare_seconds) / ledger_seconds);
  std::printf("(c) record_reconciliation, %d rows, 2,000 accounts: %.3f s = %.3f of the ledger read\n", row_count,
              record_seconds, record_seconds / ledger_seconds);
  std::printf("(c') of which the history event's fingerprint refresh: %.3f s = %.3f of the ledger read\n",
              history_seconds, history_seconds / ledger_seconds);
  // Unlike the lines above, this share is of the history figure (c'), so what is left up to 1 is
  // the part of that step spent on other work than writing.
  std::printf("(c'') the project's compact form (%zu bytes) written without a digest: %.3f s = %.3f of (c')\n",
              written_bytes, writing_seconds, writing_seconds / history_seconds);
  return 0;
}
