// Time of reading a large age analysis whole, one run, against a baseline
// measured in the same run: a CSV export of 4,000,000 cells (a title, the
// headings, 399,997 customers and a grand total, ten cells a row) of about
// 45 MiB, written to a temporary file, through `read_report`, against
// `load_workbook` of the same file alone.
//
//   grid_reading_bench

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "engine/grid_reading.hpp"

namespace {

using namespace ledvik::ageing;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr std::size_t kCustomers = 399'997;
constexpr std::size_t kBuckets = 7;  // Current .. Other; then the total

std::string cents_text(long long cents) {
  const std::string whole = std::to_string(cents / 100);
  const long long part = cents % 100;
  return whole + "." + (part < 10 ? "0" : "") + std::to_string(part);
}

std::string csv_text() {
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

}  // namespace

int main() {
  char pattern[] = "/tmp/ageing-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::filesystem::path folder = pattern;
  const std::filesystem::path path = folder / "bench.csv";
  {
    const std::string text = csv_text();
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    std::printf("csv: %zu bytes, %zu rows of 10 cells\n", text.size(), kCustomers + 3);
  }
  auto start = std::chrono::steady_clock::now();
  auto grids = load_workbook(path);
  const double load_seconds = seconds_since(start);
  start = std::chrono::steady_clock::now();
  ReportRequest request;
  request.path = path;
  auto reading = read_report(request);
  const double read_seconds = seconds_since(start);
  std::filesystem::remove_all(folder);
  if (!grids || !reading) {
    std::printf("failed: %s\n", grids ? reading.error().message.c_str() : grids.error().message.c_str());
    return 1;
  }
  const auto* status = reading->find("status");
  const auto* count = reading->find("record_count");
  std::printf("load_workbook alone (baseline): %.3f s, %zu rows\n", load_seconds, grids->front().rows.size());
  std::printf("read_report: %.3f s, status %s, %lld records\n", read_seconds,
              status && status->as_text() ? status->as_text()->c_str() : "?",
              count && count->as_signed() ? static_cast<long long>(*count->as_signed()) : -1LL);
  std::printf("ratio (read_report / load_workbook alone): %.2f\n", read_seconds / load_seconds);
  return 0;
}
