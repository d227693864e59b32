// Time of the formula-cache check on a sheet of 1,000,000 value cells
// (100,000 rows of ten stored doubles) with a saved =SUM(A<r>:J<r>) in
// column K of every row, against the baseline of reading the same sheet's
// values (every value cell and every saved total through the amount parser)
// without the check. One run; the ratio is check-and-read over read alone.
//
//   formula_check_bench [--rows N]   (default 100000)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cells/formula_check.hpp"
#include "engine/money.hpp"

namespace {

using namespace ledvik::ageing;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads every cell of the sheet as an amount; the count of amounts read
// keeps the work from being optimised away.
std::size_t read_values(const Rows& rows) {
  std::size_t amounts = 0;
  for (const Row& row : rows) {
    for (const CellValue& cell : row) {
      const auto read = money(cell);
      if (read && read->has_value()) ++amounts;
    }
  }
  return amounts;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t row_count = 100'000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rows") == 0) row_count = std::strtoul(argv[i + 1], nullptr, 10);
  }
  constexpr std::uint32_t kValueColumns = 10;
  Rows rows(row_count);
  for (std::size_t r = 0; r < row_count; ++r) {
    Row& row = rows[r];
    row.reserve(kValueColumns + 1);
    double total = 0;
    for (std::uint32_t c = 0; c < kValueColumns; ++c) {
      // Amounts with cents, stored as Excel stores them: doubles.
      const double amount = static_cast<double>((r * 7919 + c * 104729) % 10'000'000) / 100.0;
      row.emplace_back(amount);
      total += amount;
    }
    row.emplace_back(total);  // the saved value of the SUM
  }
  const ValueView values(std::move(rows));
  FormulaView formulas(values);
  for (std::size_t r = 1; r <= row_count; ++r) {
    const auto row = static_cast<std::uint32_t>(r);
    formulas.add_formula({row, kValueColumns + 1}, "=SUM(A" + std::to_string(r) + ":J" + std::to_string(r) + ")");
  }

  const auto read_start = std::chrono::steady_clock::now();
  const std::size_t read_amounts = read_values(values.rows());
  const double read_seconds = seconds_since(read_start);

  const auto check_start = std::chrono::steady_clock::now();
  const FormulaCheck check = verify_formulas(values, formulas, [](const CellValue& v) { return money(v); });
  const std::size_t checked_amounts = read_values(values.rows());
  const double check_seconds = seconds_since(check_start);

  std::printf("sheet: %zu rows, %zu value cells, %zu SUM formulas\n", row_count,
              row_count * kValueColumns, row_count);
  std::printf("read values only (baseline): %.3f s, %zu amounts\n", read_seconds, read_amounts);
  std::printf("formula check, then read values: %.3f s, %zu verified, %zu issues, %zu amounts\n", check_seconds,
              check.verified.size(), check.issues.size(), checked_amounts);
  std::printf("ratio (check and read / read only): %.2f\n", check_seconds / read_seconds);
  return check.verified.size() == row_count ? 0 : 1;
}
