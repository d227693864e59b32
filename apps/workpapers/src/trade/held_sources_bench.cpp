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
#include "trade/ageing_import.hpp"
#include "trade/ageing_reader.hpp"
#include "trade/held_sources.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ledvik;
using namespace ledvik::workpapers;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The program's resident memory in MiB.
double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  unsigned long long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// An age analysis of `rows` customers, the `n`th of its kind (its first customer named for it).
std::string csv_text(int rows, int n) {
  std::string text =
      "Age analysis as at 31 March 2026\n"
      "Customer,Current,30 Days,60 Days,90 Days,120 Days,150 Days,180 Days,210 Days,Total\n";
  long long cents = 0;
  for (int row = 1; row <= rows; ++row) {
    const std::string name = row == 1 ? "Import " + std::to_string(n) : std::to_string(1'000'000 + row);
    text += "Customer " + name +
            " Trading and Supplies (Pty) Ltd Johannesburg North Branch,1000.00,200.00,30.00,4.00,0.50,0.25,0.10,0.05,"
            "1234.90\n";
    cents += 123'490;
  }
  text += "Total,,,,,,,,," + std::to_string(cents / 100) + "." + (cents % 100 < 10 ? "0" : "") +
          std::to_string(cents % 100) + "\n";
  return text;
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
    const std::string text = csv_text(rows, n);
    std::ofstream(csv, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
    const auto start = std::chrono::steady_clock::now();
    auto source = import_ageing(*program, csv.string(), json::read_strict_json_value(options).value());
    if (!source) {
      std::printf("import %2d: refused by the reader: %s\n", n, source.error().c_str());
      return 1;
    }
    auto held = held_source_for_page(acme, std::move(source).value());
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
  (void)paper_for_page({"debtors", "Beta Stores", "2026-02-28"}, TradePaperText{}, ReadBack::opened);
  const HeldTotals after = held_totals();
  std::printf("after the paper was closed: held %zu sources, %llu bytes; %.1f MiB resident (peak %.1f, baseline %.1f)\n",
              after.sources, static_cast<unsigned long long>(after.bytes), resident_mib(), peak, baseline);
  fs::remove_all(folder);
  return after.sources == 0 ? 0 : 1;
}
