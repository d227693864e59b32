// The cost of the layout step's reading and of the ledger assembly, each mode
// one process for farm-bench to time from outside:
//
//   ledger_reading_bench read-ledger FILE          read_engagement_ledger_source, no answers
//   ledger_reading_bench assemble ROWS SOURCES     assemble_ledger of SOURCES imports of ROWS rows
//                                                  each, consecutive periods; prints the assembly's
//                                                  own time (the imports are built first, untimed)
//
// The baseline of read-ledger is planner_sources_bench load-source FILE SHEET
// (one load_source_workbook of the same sheet); the 300,000-row ledger comes
// from the import foundation's workbook_read_bench --generate.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ledvik/sample_planning/ledger_reading/layout_reading.hpp"
#include "ledvik/sample_planning/ledger_reading/ledger_assembly.hpp"

namespace {

namespace lr = ledvik::sample_planning::ledger_reading;
namespace sp = ledvik::sample_planning;

// One period's import: 40 accounts, each row a debit or credit with the
// account's running balance stated, dates within the source's month.
sp::ImportResult period_import(std::uint32_t rows, std::uint32_t period) {
  sp::ImportResult import;
  import.file_name = "period-" + std::to_string(period + 1) + ".xlsx";
  import.sheet_name = "GL";
  import.workbook_fingerprint = std::string(64, 'c');
  import.conventions.decimal = {U'.', U','};
  std::vector<sp::ImportedRow> out;
  out.reserve(rows);
  std::vector<long long> balances(40, 0);
  const std::string month = (period + 1 < 10 ? "2024-0" : "2024-") + std::to_string(period + 1);
  for (std::uint32_t i = 0; i < rows; ++i) {
    sp::ImportedRow row;
    row.identity.original_row_number = i + 2;
    row.identity.sheet_name = "GL";
    const std::uint32_t account = i % 40;
    row.normalized.account_code = std::to_string(1000 + account);
    row.normalized.account_name = "Account " + std::to_string(account);
    row.normalized.dates[sp::DateRole::Transaction] = month + "-" + (i % 28 + 1 < 10 ? "0" : "") +
                                                      std::to_string(i % 28 + 1);
    row.normalized.document_number = "INV" + std::to_string(i);
    const long long cents = static_cast<long long>(i % 9973) * 7 + 1;
    const bool debit = i % 3 != 0;
    balances[account] += debit ? cents : -cents;
    sp::NormalizedAmount amount;
    const std::string text = std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
                             std::to_string(cents % 100);
    amount.debit = debit ? text : "0";
    amount.credit = debit ? "0" : text;
    amount.absolute = text;
    amount.signed_amount = debit ? text : "-" + text;
    row.normalized.amount = amount;
    const long long b = balances[account];
    const long long mag = b < 0 ? -b : b;
    row.normalized.running_balance = std::string(b < 0 ? "-" : "") + std::to_string(mag / 100) + "." +
                                     (mag % 100 < 10 ? "0" : "") + std::to_string(mag % 100);
    out.push_back(std::move(row));
  }
  import.rows = sp::SharedRows(std::move(out));
  return import;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "read-ledger") {
    auto reading = lr::read_engagement_ledger_source(args[1], {});
    if (!reading) {
      std::fprintf(stderr, "%s\n", reading.error().message.c_str());
      return 1;
    }
    std::printf("sheet %s, header row %u, %zu questions\n", reading->read.sheet_name.c_str(),
                reading->read.header_row, reading->read.questions.size());
    return 0;
  }
  if (args.size() >= 3 && args[0] == "assemble") {
    const auto rows = static_cast<std::uint32_t>(std::strtoul(args[1].c_str(), nullptr, 10));
    const auto count = static_cast<std::uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10));
    std::vector<sp::ImportResult> sources;
    for (std::uint32_t p = 0; p < count; ++p) sources.push_back(period_import(rows, p));
    const auto start = std::chrono::steady_clock::now();
    auto ledger = lr::assemble_ledger(sources, lr::AppendMode::ConsecutivePeriods);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (!ledger) {
      std::fprintf(stderr, "%s\n", ledger.error().message.c_str());
      return 1;
    }
    std::printf("assembled %zu records, %llu accounts (%llu reconciled) in %.1f ms\n", ledger->records.size(),
                static_cast<unsigned long long>(ledger->summary.accounts),
                static_cast<unsigned long long>(ledger->summary.accounts_reconciled),
                std::chrono::duration<double, std::milli>(elapsed).count());
    return 0;
  }
  std::fprintf(stderr, "usage: see the comment at the top of ledger_reading_bench.cpp\n");
  return 2;
}
