// Opening and classifying a full-size ledger sheet: 27 columns by 296,296
// rows (7,999,992 cells, within the 8,000,000-cell grid limit), written as
// an xlsx file by a real writer, then opened and every row classified.
// Prints the time of each stage and the process's peak resident memory.
//
//   build/bin/source_reading_bench [rows]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ledvik/ledger_source/mapping/row_classification.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"
#include "ledvik/ledger_source/testing/test_fixtures.hpp"

namespace {

using namespace ledvik::ledger_source;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes the second figure in statm, the resident pages, and converts it at 4096 bytes a page, so
// 256 pages make 1 MB. It gives 0 if the file cannot be opened or parsed.
long resident_mb() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4096 / (1024 * 1024);
}

// Linux gives ru_maxrss in kilobytes. It is a high-water mark for the whole process and never
// falls, so it still includes the memory used to write the ledger.
long peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Seven ledger columns and 20 numeric filler columns.
constexpr lxw_col_t kColumns = 27;

// The row count includes the header, so this writes rows - 1 postings.
testing::Bytes make_ledger(lxw_row_t rows) {
  return testing::xlsx_bytes([rows](lxw_workbook* workbook) {
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "GL");
    const char* header[] = {"Date", "Account", "Name", "Description", "Debit", "Credit", "Reference"};
    for (lxw_col_t c = 0; c < kColumns; ++c) {
      std::string caption = c < 7 ? header[c] : "Extra " + std::to_string(c);
      worksheet_write_string(sheet, 0, c, caption.c_str(), nullptr);
    }
    const char* names[] = {"Bank", "Sales", "Trade debtors", "Rent", "Salaries"};
    for (lxw_row_t r = 1; r < rows; ++r) {
      // Cycles through 1 to 12: row 11 gives month 12 and row 12 gives month 1.
      const unsigned month = 1 + r % 12;
      const std::string date = "2024-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-15";
      worksheet_write_string(sheet, r, 0, date.c_str(), nullptr);
      // The code and the name below both follow r % 5, so each code keeps one name: row 1 is 2000
      // Sales and row 5 is 1000 Bank.
      worksheet_write_number(sheet, r, 1, 1000 + (r % 5) * 1000, nullptr);
      worksheet_write_string(sheet, r, 2, names[r % 5], nullptr);
      worksheet_write_string(sheet, r, 3, ("Posting " + std::to_string(r)).c_str(), nullptr);
      // Odd rows are debits and even rows credits, so no row has both. Row 250 writes 2.5 as a
      // credit.
      worksheet_write_number(sheet, r, r % 2 ? 4 : 5, (r % 100000) / 100.0, nullptr);
      // References repeat after 977 rows, while each description is unique, so the text columns
      // mix repeated and distinct strings.
      worksheet_write_string(sheet, r, 6, ("REF" + std::to_string(r % 977)).c_str(), nullptr);
      for (lxw_col_t c = 7; c < kColumns; ++c) worksheet_write_number(sheet, r, c, c * 1.25, nullptr);
    }
  }, true);
}

}  // namespace

int main(int argc, char** argv) {
  // The default gives 296,296 x 27 = 7,999,992 cells. A larger count can pass the grid limit and
  // end in the refusal below.
  const lxw_row_t rows = argc > 1 ? static_cast<lxw_row_t>(std::strtoul(argv[1], nullptr, 10)) : 296'296;
  auto start = Clock::now();
  const testing::Bytes bytes = make_ledger(rows);
  std::printf("wrote %u rows x %u columns: %.1f MB in %.2f s\n", rows, kColumns, bytes.size() / 1e6,
              seconds_since(start));
  std::printf("peak memory before opening: %ld MB\n", peak_rss_mb());

  // Restarts the clock so that writing is not counted. The file bytes stay alive while the source
  // is opened and are part of its memory figures.
  start = Clock::now();
  auto source = open_source(bytes, "ledger.xlsx");
  if (!source) {
    std::printf("refused: %s %s\n", source.error().code.c_str(), source.error().message.c_str());
    return 1;
  }
  const SourceSheet& sheet = source->sheets[0];
  std::printf("opened %zu cells in %.2f s; peak memory %ld MB, resident after opening %ld MB\n",
              sheet.cell_count(), seconds_since(start), peak_rss_mb(), resident_mb());

  LayoutMapping mapping;
  mapping.sheet_name = "GL";
  // Header rows are numbered from one here, while sheet.row counts from zero, so this is the same
  // row as sheet.row(0) below.
  mapping.header_row = 1;
  mapping.kind = LayoutKind::flat;
  mapping.date_order = DateOrder::iso;
  mapping.columns = {{0, AssignmentRole::date},        {1, AssignmentRole::accountCode}, {2, AssignmentRole::accountName},
                     {3, AssignmentRole::description}, {4, AssignmentRole::debit},       {5, AssignmentRole::credit},
                     {6, AssignmentRole::reference}};
  // Read once, outside the timed loop, and shared by pointer with each row's input.
  const HeaderColumns header_columns = read_header_columns(sheet.row(0), mapping);
  start = Clock::now();
  std::size_t kept = 0;
  std::vector<ClassifiedRow> classified;
  // Reserving the full size keeps the vector from growing and moving its rows during the timed
  // loop.
  classified.reserve(sheet.row_count());
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowClassification input{.source_key = source->native_fingerprint, .sheet = sheet, .row = sheet.row(r),
                            .mapping = mapping, .header_row_number = 1,
                            .header_columns = &header_columns};
    classified.push_back(classify_source_row(input));
    if (classified.back().fate == RowFate::keep) ++kept;
  }
  std::printf("classified %zu rows (%zu kept) in %.2f s; peak memory %ld MB\n", sheet.row_count(), kept,
              seconds_since(start), peak_rss_mb());
  // The header goes through the loop as well and must not be kept, so success means exactly one
  // row fewer kept than read. Any other count makes the run fail.
  return kept + 1 == sheet.row_count() ? 0 : 1;
}
