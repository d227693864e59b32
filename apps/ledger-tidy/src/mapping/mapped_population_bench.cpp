// Reading a generated 300,000-row general ledger (CSV, debit and credit
// columns, account on every row) into its mapped population.
//
//   build/bin/mapped_population_bench [rows]
// Prints the seconds each stage took; run under /usr/bin/time -v for the
// peak memory.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mapping/mapped_population.hpp"
#include "mapping/source_opening.hpp"

using namespace ledvik::ledger_tidy;

namespace {

// The rows depend only on their index, so runs of equal size read identical bytes. Row index 57
// becomes 2024-03-02, account 1280, reference INV28, credit 58.67.
std::vector<std::uint8_t> generated_ledger(std::size_t rows) {
  std::string csv = "Date,Account code,Account name,Description,Reference,Debit,Credit\n";
  // An estimate of the bytes per row, made to avoid repeated regrowth; a longer text still fits,
  // at the cost of a reallocation.
  csv.reserve(rows * 72);
  for (std::size_t i = 0; i < rows; ++i) {
    // Days stay within 1 to 28, so each date exists in every month.
    const unsigned day = static_cast<unsigned>(i % 28) + 1;
    const unsigned month = static_cast<unsigned>(i / 28 % 12) + 1;
    // Two neighbouring rows share an account, and 250 accounts from 1000 to 3490 repeat in turn.
    const std::size_t account = 1000 + (i / 2) % 250 * 10;
    // The decimals run from 10 to 99, so they need no zero padding.
    const std::string amount = std::to_string(i % 9973 + 1) + "." + std::to_string(10 + i % 90);
    char line[160];
    std::snprintf(line, sizeof line, "2024-%02u-%02u,%zu,Account %zu,Posting number %zu,INV%zu,%s,%s\n", month, day,
                  account, account, i, i / 2, i % 2 == 0 ? amount.c_str() : "", i % 2 == 0 ? "" : amount.c_str());
    csv += line;
  }
  return std::vector<std::uint8_t>(csv.begin(), csv.end());
}

// The steady clock is not moved by changes to the system time.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The default plus the header makes 300,000 lines. Text that is not a number parses as 0 and
  // leaves only the header.
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 299'999;
  const std::vector<std::uint8_t> bytes = generated_ledger(rows);
  // Started after the ledger is generated, so that work is not timed.
  auto start = std::chrono::steady_clock::now();
  auto source = open_source(bytes, "ledger.csv");
  if (!source) {
    std::fprintf(stderr, "%s\n", source.error().message.c_str());
    return 1;
  }
  const double opened = seconds_since(start);

  // Written out by hand, so no layout suggestion enters the timings. Columns count from 0, while
  // header row 1 is the first line.
  LayoutMapping mapping;
  mapping.sheet_name = std::string(kCsvSheetName);
  mapping.header_row = 1;
  mapping.kind = LayoutKind::flat;
  mapping.columns = {{0, AssignmentRole::date},        {1, AssignmentRole::accountCode},
                     {2, AssignmentRole::accountName}, {3, AssignmentRole::description},
                     {4, AssignmentRole::reference},   {5, AssignmentRole::debit},
                     {6, AssignmentRole::credit}};
  mapping.date_order = DateOrder::source;
  mapping.year_end = "2024-12-31";

  start = std::chrono::steady_clock::now();
  const MappedPopulation population = read_mapped_population(*source, mapping, {});
  const double read = seconds_since(start);
  std::printf("rows %zu, bytes %zu: open %.3f s, mapped population %.3f s; kept %llu, blocked %llu, balanced %s, "
              "still needed %zu\n",
              rows, bytes.size(), opened, read, static_cast<unsigned long long>(population.summary.transactions),
              static_cast<unsigned long long>(population.summary.blocked), population.summary.balanced ? "yes" : "no",
              population.still_needed.size());
  return 0;
}
