// Heading and account texts come from client workbooks. Each input line is
// one cell; the whole input is also read as one sheet (cell i of line r at
// row r + 1, column i + 1, cells split at tabs) and its measures built and dated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/import/measures/heading_reading.hpp"
#include "ledvik/import/measures/measure_dates.hpp"
#include "ledvik/import/measures/measure_dating.hpp"
#include "ledvik/import/trial_balance_lines/account_lines.hpp"
#include "ledvik/import/trial_balance_lines/combined_accounts.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::import;
  if (size > 4096) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto candidates = std::vector<ledvik::Date>{*ledvik::Date::from_ymd(2024, 2, 29),
                                                    *ledvik::Date::from_ymd(2023, 2, 28)};
  std::vector<ObservedCell> cells;
  std::vector<std::string> entries;
  std::uint32_t row = 1;
  std::size_t start = 0;
  while (start <= input.size() && row <= 80) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(start, end - start);
    (void)read_heading_periods(line);
    (void)measure_kinds_of_heading(line);
    (void)twelve_month_range_date(line, candidates);
    (void)split_code_name_cell(line);
    (void)account_key(line);
    (void)canonical_account_code(line);
    entries.emplace_back(line);
    std::uint32_t column = 1;
    std::size_t cell_start = 0;
    while (cell_start <= line.size() && column <= 16) {
      std::size_t cell_end = line.find('\t', cell_start);
      if (cell_end == std::string_view::npos) cell_end = line.size();
      cells.push_back({row, column++, std::string(line.substr(cell_start, cell_end - cell_start)), std::nullopt});
      cell_start = cell_end + 1;
    }
    ++row;
    start = end + 1;
  }
  (void)resolve_combined_accounts(entries);
  (void)read_measure_headings(cells, "TB", std::string("2024-02-29"));
  return 0;
}
