// Listing the register folder (list_registers: every file read, parsed and
// summed up, then named and sorted) over many register files (2,000 by
// default), against listing the same folder's entries alone, in the same run.
// Each is repeated and the median taken; prints both medians and their ratio.
//
//   build/bin/list_registers_bench [files] [repeats]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lib/registers.hpp"

namespace {

template <class Work>
double milliseconds(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A register of a few assets, as the page saves one.
std::string register_text(int n) {
  std::string assets;
  for (int k = 0; k < 5; ++k) {
    if (k > 0) assets += ",";
    assets += R"({"code":"OE-)" + std::to_string(k) + R"(","name":"Desk )" + std::to_string(k) +
              R"(","assetClass":"Office equipment","cost":1200.5,"purchaseDate":"2024-01-31","usefulLife":5})";
  }
  return R"({"schemaVersion":1,"fyEndMonth":2,"registerSettings":{"companyName":"Client )" + std::to_string(n) +
         R"( (Pty) Ltd","financialYearEnd":2},"assets":[)" + assets + "]}";
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string pattern = (fs::temp_directory_path() / "ledvik-list-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;
  ::setenv("LOCALAPPDATA", root.c_str(), 1);
  const fs::path clients = root / "com.ledvik.assetledger" / "clients";
  fs::create_directories(clients);
  for (int n = 0; n < files; ++n) std::ofstream(clients / ("client_" + std::to_string(n) + ".json")) << register_text(n);

  std::vector<double> listed;
  std::vector<double> folder;
  std::size_t count = 0;
  for (int r = 0; r < repeats; ++r) {
    listed.push_back(milliseconds([&] {
      auto list = ledvik::asset_ledger::list_registers();
      count = list ? list->size() : 0;
    }));
    folder.push_back(milliseconds([&] {
      std::size_t entries = 0;
      for (const auto& entry : fs::directory_iterator(clients)) entries += entry.path().filename().string().size() > 0;
      if (entries != static_cast<std::size_t>(files)) std::abort();
    }));
  }
  const double a = median(listed);
  const double b = median(folder);
  std::printf("registers listed: %zu of %d files\nlist_registers: %.2f ms\nfolder listing alone: %.3f ms\nratio: %.1f\n",
              count, files, a, b, a / b);
  fs::remove_all(root);
  return count == static_cast<std::size_t>(files) ? 0 : 1;
}
