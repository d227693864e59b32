// The store against the work it cannot avoid, in one run: the retained-file
// inventory (collect_retained_files) of 10,000 files holding 60 MiB against
// the SHA-256 of the same bytes alone, and saving a 20 MB company document
// (the save_diesel_document body: the workspace check, the folders, the
// backup and the write) against the core's atomic JSON write of it alone.
// Each is repeated and the median taken; prints the medians and their ratios.
//
//   build/bin/fuel_store_bench [repeats]

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledvik/core/files/atomic_write.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "storage/company_folders.hpp"
#include "storage/workspace_store.hpp"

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

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace ledvik;
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 5;
  std::string pattern = (fs::temp_directory_path() / "ledvik-fuel-store-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path data = pattern;
  const fs::path company = data / "entities" / "ent-1";

  // 10,000 files of 6,291 bytes each: 62,910,000 bytes, under the limit.
  const std::size_t per_file = fuel_register::max_retained_bytes / fuel_register::max_retained_files;
  std::string bytes(per_file, 'x');
  std::vector<fs::path> paths;
  for (int n = 0; n < 10'000; ++n) {
    const fs::path file = company / "evidence" / ("d" + std::to_string(n / 1000)) / ("sheet-" + std::to_string(n) + ".pdf");
    fs::create_directories(file.parent_path());
    bytes[0] = static_cast<char>('a' + n % 26);
    std::ofstream(file, std::ios::binary) << bytes;
    paths.push_back(file);
  }
  const double inventory = median_ms(repeats, [&] {
    auto listed = fuel_register::collect_retained_files(company);
    if (!listed || listed->size() != 10'000) std::abort();
  });
  const double hashes = median_ms(repeats, [&] {
    for (const fs::path& file : paths) {
      auto content = platform::read_regular_file(file, fuel_register::max_retained_bytes);
      if (!content || !core::source_sha256_hex(*content)) std::abort();
    }
  });
  fs::remove_all(company / "evidence");

  // A document of about 20 MB.
  std::string text = R"({"business":{"name":"Farm"},"movements":[)";
  for (int k = 0; text.size() < 20'000'000; ++k) {
    if (k > 0) text += ",";
    text += R"({"id":"m)" + std::to_string(k) + R"(","date":"2026-03-01","litresMl":125000,"assetId":"T1","note":"Harvest"})";
  }
  text += "]}";
  const json::Value document = json::read_strict_json_value(text).value();
  if (!fuel_register::save_workspace_file(
          data / "workspace.json",
          {2, 0, "ent-1", {{"ent-1", "Farm", "t", "t", fuel_register::WorkspaceEntityKind::Client}}, std::nullopt},
          std::nullopt)) {
    return 1;
  }
  std::string revision;
  const double save = median_ms(repeats, [&] {
    auto saved = fuel_register::save_diesel_document(data, "ent-1", 0, false, document, revision);
    if (!saved) std::abort();
    revision = std::move(*saved);
  });
  const double write = median_ms(repeats, [&] {
    if (!files::write_json_atomic(data / "alone.json", document)) std::abort();
  });
  fs::remove_all(data);
  std::printf("collect_retained_files 10,000 files, 60 MiB: %.1f ms; SHA-256 of the bytes alone: %.1f ms; ratio %.2f\n",
              inventory, hashes, inventory / hashes);
  std::printf("save_diesel_document 20 MB: %.1f ms; write_json_atomic alone: %.1f ms; ratio %.2f\n", save, write,
              save / write);
  return 0;
}
