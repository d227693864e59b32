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

#include "engine/bench_csv.hpp"
#include "engine/grid_reading.hpp"

namespace {

using namespace ledvik::ageing;
using bench::csv_text;
using bench::kCustomers;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
