#pragma once
// The large age analysis the reader's benchmarks read: a CSV export of
// 4,000,000 cells (a title, the headings, 399,997 customers and a grand
// total, ten cells a row) of about 45 MiB, the same bytes on every run.

#include <cstddef>
#include <random>
#include <string>

namespace ledvik::ageing::bench {

inline constexpr std::size_t kCustomers = 399'997;
inline constexpr std::size_t kBuckets = 7;  // Current .. Other; then the total

inline std::string cents_text(long long cents) {
  const std::string whole = std::to_string(cents / 100);
  const long long part = cents % 100;
  return whole + "." + (part < 10 ? "0" : "") + std::to_string(part);
}

inline std::string csv_text() {
  std::mt19937_64 random(7);
  std::string text = "Debtors age analysis as at 31 March 2026,,,,,,,,,\r\n";
  text += "Customer,Code,Current,30 Days,60 Days,90 Days,120 Days,Over 120,Other,Total\r\n";
  long long sums[kBuckets + 1] = {};
  static const char* const kHex = "0123456789abcdef";
  for (std::size_t r = 0; r < kCustomers; ++r) {
    std::string name = "Customer " + std::to_string(r) + " ";
    for (int i = 0; i < 14; ++i) name.push_back(kHex[random() % 16]);
    text += name + ",C" + std::to_string(100000 + r);
    long long total = 0;
    for (std::size_t b = 0; b < kBuckets; ++b) {
      const auto cents = static_cast<long long>(random() % 1'000'000'000);
      total += cents;
      sums[b] += cents;
      text += "," + cents_text(cents);
    }
    sums[kBuckets] += total;
    text += "," + cents_text(total) + "\r\n";
  }
  text += "Total,";
  for (long long sum : sums) text += "," + cents_text(sum);
  text += "\r\n";
  return text;
}

}  // namespace ledvik::ageing::bench
