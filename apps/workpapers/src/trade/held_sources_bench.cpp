// Benchmark (one run, not a test): twenty distinct age analyses imported in
// one window, as `trade_import_ageing` does it (the real reader, then the
// source held for the paper), with the program's resident memory after each;
// then the paper closed (another one opened in the window) and the memory
// after that. The baseline is the same program's memory before the first
// import. Prints each import's time, what is held, any refusal in words.
//
//   build/bin/held_sources_bench

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/ageing_bench_files.hpp"
#include "trade/ageing_import.hpp"
#include "trade/ageing_reader.hpp"
#include "trade/held_sources.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ledvik;
using namespace ledvik::workpapers;
using bench::seconds_since;

// The program's resident memory in MiB.
double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  auto program = program_folder();
  if (!program) {
    std::printf("failed: %s\n", program.error().c_str());
    return 1;
  }
  char pattern[] = "/tmp/held-sources-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  const std::string options = R"({"sheet":"","thresholdDays":90,"dateOrder":null,"reviewed":{}})";
  const HeldPaper acme{"debtors", "Acme Trading", "2026-02-28"};
  constexpr int rows = 25'000;

  const double baseline = resident_mib();
  std::printf("baseline (before any import): %.1f MiB resident\n", baseline);
  double peak = baseline;
  for (int n = 1; n <= 20; ++n) {
    const fs::path csv = folder / ("aged-" + std::to_string(n) + ".csv");
    const std::string text = bench::ageing_csv(age_analysis_read_limit, rows, "Import " + std::to_string(n));
    std::ofstream(csv, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    const auto start = std::chrono::steady_clock::now();
    auto source = import_ageing(*program, csv.string(), json::read_strict_json_value(options).value());
    if (!source) {
      std::printf("import %2d: refused by the reader: %s\n", n, source.error().c_str());
      return 1;
    }
    auto held = held_source_for_page(acme, std::move(source).value());
    ::malloc_trim(0);  // as the command does once the reading's tree is gone
    const double seconds = seconds_since(start);
    const HeldTotals totals = held_totals();
    const double now = resident_mib();
    peak = std::max(peak, now);
    std::printf("import %2d of %zu bytes: %.2f s, %s; held %zu sources, %.1f MiB of text; %.1f MiB resident\n", n,
                text.size(), seconds, held ? "held" : held.error().c_str(), totals.sources,
                static_cast<double>(totals.bytes) / (1024.0 * 1024.0), now);
    fs::remove(csv);
  }
  // The window opens another paper: Acme's is closed and what it held let go.
  (void)paper_for_page({"debtors", "Beta Stores", "2026-02-28"}, TradePaperParts{}, ReadBack::opened);
  const HeldTotals after = held_totals();
  std::printf("after the paper was closed: held %zu sources, %llu bytes; %.1f MiB resident (peak %.1f, baseline %.1f)\n",
              after.sources, static_cast<unsigned long long>(after.bytes), resident_mib(), peak, baseline);
  fs::remove_all(folder);
  return after.sources == 0 ? 0 : 1;
}
