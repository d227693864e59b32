// Benchmark (one run, not a test): the selected items of a cash-and-bank
// packet of 100,000 items read with read_selected_items, against the strict
// JSON reader reading the same file alone, in the same run. Each figure is
// the median of five rounds.
//
//   build/bin/selected_items_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "file_papers/selected_items.hpp"
#include "ledvik/core/json/reader.hpp"
#include "shared_files/shared_files.hpp"

namespace {

using namespace ledvik;
using namespace ledvik::workpapers;
using Clock = std::chrono::steady_clock;

// Split evenly between the sides: even numbers go to Debits and odd numbers to Credits, 50,000
// each.
constexpr int kItems = 100000;

std::string packet_text() {
  std::string text = R"({"schema":"ledvik.auditSample.v1","sides":[)";
  for (int side = 0; side < 2; ++side) {
    if (side != 0) text += ',';
    text += side == 0 ? R"({"side":"Debits","workbook":{"selectedItems":[)" : R"({"side":"Credits","workbook":{"selectedItems":[)";
    for (int i = side; i < kItems; i += 2) {
      // The sides start at 0 and 1, so this puts a comma before each item but the first of its
      // side.
      if (i > 1) text += ',';
      const std::string n = std::to_string(i);
      text += R"({"populationItemId":"pop-)" + n + R"(","selectedItemId":"sel-)" + n +
              R"(","source":{"sourceRowId":"row-)" + n + R"("},"transactionDate":"2025-02-14","reference":"EFT)" + n +
              R"(","description":"Payment )" + n + R"( to supplier","amount":")" + std::to_string(1000 + i) +
              R"(.50","account":"8400","selectionMethod":"monetary_unit"})";
    }
    text += "]}}";
  }
  text += "]}";
  return text;
}

// Runs the work five times and takes the middle of the sorted times, so one slow round, such as a
// first read from a cold disk, does not move the figure.
template <class F>
double median_ms(F&& run) {
  std::vector<double> rounds;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    run();
    rounds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[2];
}

}  // namespace

int main() {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "selected_items_bench.json";
  const std::string text = packet_text();
  {
    // The block closes the stream, which flushes the text to disk before the first timed read.
    std::ofstream out(path, std::ios::binary);
    out << text;
  }
  std::size_t items = 0;
  std::size_t values = 0;
  // These are the same two calls that `read_selected_items` starts with, so the ratio printed
  // below shows what walking the sides and copying the texts adds. `values` gains one for each
  // round that parses, so five is a full count.
  const double strict = median_ms([&] {
    auto bytes = read_file_capped(path, saved_paper_read_limit);
    auto value = json::read_strict_json_value(*bytes);
    values += value ? 1 : 0;
  });
  // The count is assigned, not added up, so it is the last round's.
  const double selected = median_ms([&] { items = read_selected_items(path, cash_and_bank_packet_name()).size(); });
  std::filesystem::remove(path);
  std::printf("packet: %d items, %zu bytes; items read: %zu (%zu strict reads)\n", kItems, text.size(), items, values);
  std::printf("strict read of the file alone: %.1f ms\n", strict);
  std::printf("read_selected_items:           %.1f ms (%.2fx the strict read)\n", selected, selected / strict);
  // A wrong item count fails the run, so a fast time from a read that lost items does not pass.
  return items == static_cast<std::size_t>(kItems) ? 0 : 1;
}
