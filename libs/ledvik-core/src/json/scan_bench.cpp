// The strict scan of a large JSON text (what the window does with every
// answer and every request) beside the strict reading of the same text into a
// value, best of five each, alternately, in one run.
//
//   build/bin/scan_bench <file.json>...

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"

int main(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    std::ifstream in(argv[a], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", argv[a]);
      return 1;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string text = std::move(buffer).str();
    double scan = 1e9;
    double read = 1e9;
    for (int round = 0; round < 5; ++round) {
      auto start = std::chrono::steady_clock::now();
      const bool scanned = ledvik::json::scan_strict_json(text, ledvik::json::ReadOptions{512}).has_value();
      scan = std::min(scan, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      start = std::chrono::steady_clock::now();
      const bool parsed = ledvik::json::read_strict_json_value(text, ledvik::json::ReadOptions{512}).has_value();
      read = std::min(read, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      if (scanned != parsed) {
        std::fprintf(stderr, "the scan and the reader disagree on %s\n", argv[a]);
        return 1;
      }
    }
    std::printf("%s (%.1f MiB): scan %.3f s (%.0f MiB/s), read into a value %.3f s; scan/read %.2f\n", argv[a],
                static_cast<double>(text.size()) / 1048576.0, scan, static_cast<double>(text.size()) / 1048576.0 / scan,
                read, scan / read);
  }
  return 0;
}
