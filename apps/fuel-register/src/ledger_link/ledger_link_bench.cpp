// The asset-ledger link against the work it cannot avoid, in one run:
// reading a 25 MiB register (read_ldg_register) against the core's strict
// reader parsing the same bytes, and listing 2,000 register files
// (list_ldg_registers) against listing the folder's entries alone. Each is
// repeated and the median taken; prints the medians and their ratios.
//
//   build/bin/ledger_link_bench [files] [repeats]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledger_link/ledger_link.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace {

template <class Work>
double median_ms(int repeats, Work&& work) {
  std::vector<double> took;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    took.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(took.begin(), took.end());
  return took[took.size() / 2];
}

// A register of assets filling `bytes`, give or take one asset.
std::string large_register(std::size_t bytes) {
  std::string out = R"({"schemaVersion":1,"assets":[)";
  for (int k = 0; out.size() + 200 < bytes; ++k) {
    if (k > 0) out += ",";
    out += R"({"code":" T)" + std::to_string(k) + R"( ","name":"Tractor )" + std::to_string(k) +
           R"(","assetClass":"Vehicles","disposed":false,"cost":125000.5,"purchaseDate":"2024-01-31"})";
  }
  return out + "]}";
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace ledvik;
  const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  std::string pattern = (fs::temp_directory_path() / "ledvik-ldg-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path root = pattern;

  const fs::path big = root / "big.json";
  std::ofstream(big, std::ios::binary) << large_register(fuel_register::max_register_bytes - 64);
  const double read_link = median_ms(repeats, [&] {
    if (fuel_register::read_ldg_register(big).status != "ok") std::abort();
  });
  const double read_core = median_ms(repeats, [&] {
    auto bytes = platform::read_regular_file(big, fuel_register::max_register_bytes);
    if (!bytes || !json::read_strict_json_value(*bytes)) std::abort();
  });

  const fs::path clients = root / "com.ledvik.assetledger" / "clients";
  fs::create_directories(clients);
  for (int n = 0; n < files; ++n) std::ofstream(clients / ("Client_" + std::to_string(n) + ".json")) << "{}";
  const double list_link = median_ms(repeats, [&] {
    if (fuel_register::list_ldg_registers_in(root).registers.size() != static_cast<std::size_t>(files)) std::abort();
  });
  const double list_folder = median_ms(repeats, [&] {
    std::size_t n = 0;
    for (const auto& entry : fs::directory_iterator(clients)) n += entry.path().empty() ? 0 : 1;
    if (n != static_cast<std::size_t>(files)) std::abort();
  });
  fs::remove_all(root);
  std::printf("read_ldg_register 25 MiB: %.1f ms; strict reader alone: %.1f ms; ratio %.2f\n", read_link, read_core,
              read_link / read_core);
  std::printf("list_ldg_registers %d files: %.2f ms; folder listing alone: %.2f ms; ratio %.2f\n", files, list_link,
              list_folder, list_link / list_folder);
  return 0;
}
