// Reading a generated 300,000-row general ledger (debit and credit columns,
// account on every row) into its mapped population, from a CSV file or from
// an xlsx workbook written by a real writer (day numbers with a date format,
// amounts and account codes as numbers).
//
//   build/bin/mapped_population_bench [rows] [csv|xlsx]
// Prints the seconds each stage took; run under /usr/bin/time -v for the
// peak memory.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/ledger_source/mapping/mapped_population.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

using namespace ledvik::ledger_source;

namespace {

// The order here is the column order of both generated files, and it must match the zero-based
// indexes in the mapping that main builds.
constexpr const char* kHeader[] = {"Date", "Account code", "Account name", "Description", "Reference", "Debit",
                                   "Credit"};

// The values of one generated posting.
struct Posting {
  unsigned month = 1;
  unsigned day = 1;
  std::size_t account = 0;
  std::string amount;
  bool debit = true;
};

// Derives a posting from its index alone, so both file formats carry the same ledger and runs can
// be compared. Index 29 gives day 2, month 2, account 1140, amount 30.39 and the credit side.
Posting posting(std::size_t i) {
  Posting p;
  p.day = static_cast<unsigned>(i % 28) + 1;
  p.month = static_cast<unsigned>(i / 28 % 12) + 1;
  // Indexes 2k and 2k+1 share an account, and the 250 accounts run from 1000 to 3490 in steps of
  // 10.
  p.account = 1000 + (i / 2) % 250 * 10;
  // The fraction runs from 10 to 99, so it has two digits without padding.
  p.amount = std::to_string(i % 9973 + 1) + "." + std::to_string(10 + i % 90);
  // Sides alternate, but the two amounts of a pair differ: index 0 debits 1.10 and index 1 credits
  // 2.11. A balanced ledger is therefore not to be expected from the report.
  p.debit = i % 2 == 0;
  return p;
}

std::vector<std::uint8_t> generated_csv(std::size_t rows) {
  std::string csv;
  for (const char* caption : kHeader) {
    if (!csv.empty()) csv += ',';
    csv += caption;
  }
  csv += '\n';
  // An estimate of the bytes per row that saves regrowth; a longer text would still be held
  // correctly.
  csv.reserve(rows * 72);
  for (std::size_t i = 0; i < rows; ++i) {
    const Posting p = posting(i);
    // Large enough for the longest row the format can give, since the account and amount are short
    // and the counters have at most 20 digits. snprintf would cut a longer row and lose its line
    // end.
    char line[160];
    std::snprintf(line, sizeof line, "2024-%02u-%02u,%zu,Account %zu,Posting number %zu,INV%zu,%s,%s\n", p.month,
                  p.day, p.account, p.account, i, i / 2, p.debit ? p.amount.c_str() : "",
                  p.debit ? "" : p.amount.c_str());
    csv += line;
  }
  return std::vector<std::uint8_t>(csv.begin(), csv.end());
}

// Writes the same postings as the CSV, with dates, account codes and amounts as numeric cells, so
// the reader has to turn numbers back into text.
std::vector<std::uint8_t> generated_xlsx(std::size_t rows) {
  return testing::xlsx_bytes(
      [rows](lxw_workbook* workbook) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "GL");
        lxw_format* date_format = workbook_add_format(workbook);
        format_set_num_format(date_format, "yyyy-mm-dd");
        for (lxw_col_t c = 0; c < 7; ++c) worksheet_write_string(sheet, 0, c, kHeader[c], nullptr);
        for (std::size_t i = 0; i < rows; ++i) {
          const Posting p = posting(i);
          // Worksheet rows count from 0 and row 0 holds the captions, so posting 0 goes to row 1.
          const auto r = static_cast<lxw_row_t>(i + 1);
          lxw_datetime date{2024, static_cast<int>(p.month), static_cast<int>(p.day), 0, 0, 0};
          worksheet_write_datetime(sheet, r, 0, &date, date_format);
          worksheet_write_number(sheet, r, 1, static_cast<double>(p.account), nullptr);
          worksheet_write_string(sheet, r, 2, ("Account " + std::to_string(p.account)).c_str(), nullptr);
          worksheet_write_string(sheet, r, 3, ("Posting number " + std::to_string(i)).c_str(), nullptr);
          worksheet_write_string(sheet, r, 4, ("INV" + std::to_string(i / 2)).c_str(), nullptr);
          // Writes one side and leaves the other cell absent, the counterpart of the empty CSV
          // field.
          worksheet_write_number(sheet, r, p.debit ? 5 : 6, std::strtod(p.amount.c_str(), nullptr), nullptr);
        }
      },
      true);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // The default plus the header makes 300,000 sheet rows. Text that is not a number gives 0 and so
  // a ledger with a header alone.
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 299'999;
  // A second argument other than exactly "xlsx" selects CSV without a message.
  const bool xlsx = argc > 2 && std::string_view(argv[2]) == "xlsx";
  auto start = std::chrono::steady_clock::now();
  const std::vector<std::uint8_t> bytes = xlsx ? generated_xlsx(rows) : generated_csv(rows);
  const double written = seconds_since(start);
  // The clock is restarted for each stage, so the time spent generating the file does not count
  // towards opening or reading it.
  start = std::chrono::steady_clock::now();
  auto source = open_source(bytes, xlsx ? "ledger.xlsx" : "ledger.csv");
  if (!source) {
    std::fprintf(stderr, "%s\n", source.error().message.c_str());
    return 1;
  }
  const double opened = seconds_since(start);

  LayoutMapping mapping;
  mapping.sheet_name = xlsx ? std::string("GL") : std::string(kCsvSheetName);
  // Header rows count from 1, while the column indexes below count from 0.
  mapping.header_row = 1;
  mapping.kind = LayoutKind::flat;
  mapping.columns = {{0, AssignmentRole::date},        {1, AssignmentRole::accountCode},
                     {2, AssignmentRole::accountName}, {3, AssignmentRole::description},
                     {4, AssignmentRole::reference},   {5, AssignmentRole::debit},
                     {6, AssignmentRole::credit}};
  // Leaves the order to be inferred from the dates, so that inference is part of the measured
  // time.
  mapping.date_order = DateOrder::source;
  mapping.year_end = "2024-12-31";

  start = std::chrono::steady_clock::now();
  const MappedPopulation population = read_mapped_population(*source, mapping, {});
  const double read = seconds_since(start);
  std::printf("%s rows %zu, bytes %zu: written %.3f s, open %.3f s, mapped population %.3f s; kept %llu, blocked "
              "%llu, balanced %s, still needed %zu\n",
              xlsx ? "xlsx" : "csv", rows, bytes.size(), written, opened, read,
              static_cast<unsigned long long>(population.summary.transactions),
              static_cast<unsigned long long>(population.summary.blocked), population.summary.balanced ? "yes" : "no",
              population.still_needed.size());
  // Needs do not change the exit code; they are printed so that a timing taken over a partly
  // refused reading can be recognised.
  for (const std::string& need : population.still_needed) std::printf("still needed: %s\n", need.c_str());
  return 0;
}
