#pragma once
// What the age-analysis benchmarks share: the time since a start, and a CSV
// age analysis of the size they read (one customer a row of ten cells, each
// row's buckets adding to its total, and the printed grand total).

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace ledvik::workpapers::bench {

inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// At most `rows` customers in at most `limit` bytes; the first customer named
// `first` when it is given (a file of its own, with its own digest).
inline std::string ageing_csv(std::size_t limit, int rows, std::string_view first = {}) {
  std::string text =
      "Age analysis as at 31 March 2026\n"
      "Customer,Current,30 Days,60 Days,90 Days,120 Days,150 Days,180 Days,210 Days,Total\n";
  long long cents = 0;
  for (int row = 1; row <= rows; ++row) {
    const std::string name = row == 1 && !first.empty() ? std::string(first) : std::to_string(1'000'000 + row);
    const std::string line = "Customer " + name +
                             " Trading and Supplies (Pty) Ltd Johannesburg North Branch,1000.00,200.00,30.00,4.00,0.50,"
                             "0.25,0.10,0.05,1234.90\n";
    if (text.size() + line.size() + 64 > limit) break;
    text += line;
    cents += 123'490;
  }
  text += "Total,,,,,,,,," + std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
          std::to_string(cents % 100) + "\n";
  return text;
}

}  // namespace ledvik::workpapers::bench
