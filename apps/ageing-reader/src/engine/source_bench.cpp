// Time of turning a large source file into grids, one run each, against a
// baseline measured in the same run:
// - a CSV export of 4,000,000 cells (400,000 rows of ten) of about 50 MiB,
//   through `load_workbook`, against the strict splitter alone splitting the
//   same text on commas;
// - an xlsx package of the same cells, through `load_workbook`, against zlib
//   inflating its parts and counting the cell tags of the worksheet.
//
//   source_bench

#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/source.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/platform/zip/zip_archive.hpp"
#include "textexport/delimited.hpp"

namespace {

using namespace ledvik::ageing;
namespace fx = ledvik::import::testing;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr std::size_t kRows = 400'000;  // with the heading row, 4,000,000 cells
const char* const kHeadings[] = {"Customer", "Code",     "Current", "30 Days", "60 Days",
                                 "90 Days",  "120 Days", "Over 120", "Other",  "Total"};

std::string amount(std::mt19937_64& random) {
  return std::to_string(random() % 10'000'000) + "." + std::to_string(10 + random() % 90);
}

// A customer's name with a random part, as long as a real one.
std::string customer(std::mt19937_64& random, std::size_t r) {
  static const char* const kHex = "0123456789abcdef";
  std::string name = "Customer " + std::to_string(r) + " ";
  for (int i = 0; i < 14; ++i) name.push_back(kHex[random() % 16]);
  return name;
}

std::string csv_text() {
  std::mt19937_64 random(7);
  std::string text;
  for (std::size_t c = 0; c < 10; ++c) text += std::string(c ? "," : "") + kHeadings[c];
  text += "\r\n";
  for (std::size_t r = 1; r < kRows; ++r) {
    text += customer(random, r) + ",C" + std::to_string(100000 + r);
    for (std::size_t c = 2; c < 10; ++c) text += "," + amount(random);
    text += "\r\n";
  }
  return text;
}

std::string column_name(std::size_t c) { return std::string(1, static_cast<char>('A' + c)); }

fx::Bytes xlsx_package() {
  std::mt19937_64 random(7);
  std::string data = "<row r=\"1\">";
  for (std::size_t c = 0; c < 10; ++c) {
    data += "<c r=\"" + column_name(c) + "1\" t=\"inlineStr\"><is><t>" + kHeadings[c] + "</t></is></c>";
  }
  data += "</row>";
  for (std::size_t r = 2; r <= kRows; ++r) {
    const std::string n = std::to_string(r);
    data += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>" + customer(random, r) + "</t></is></c><c r=\"B" +
            n + "\"><v>" + std::to_string(100000 + r) + "</v></c>";
    for (std::size_t c = 2; c < 10; ++c) data += "<c r=\"" + column_name(c) + n + "\"><v>" + amount(random) + "</v></c>";
    data += "</row>";
  }
  return fx::build_zip(fx::xlsx_entries({fx::worksheet_xml(data)}));
}

// The baseline: every part inflated with zlib, and the cell tags of the
// worksheet parts counted.
std::size_t inflate_and_count(const fx::Bytes& package) {
  auto archive = ledvik::platform::ZipArchive::open(package);
  if (!archive) return 0;
  std::size_t tags = 0;
  std::vector<char> buffer(1 << 16);
  for (std::size_t i = 0; i < archive->entry_count(); ++i) {
    auto entry = archive->entry(i);
    auto reader = archive->open_entry(i);
    if (!entry || !reader) return 0;
    const bool worksheet = entry->name.rfind("xl/worksheets/", 0) == 0;
    char previous = 0;
    for (;;) {
      auto got = reader->read(buffer.data(), buffer.size());
      if (!got || *got == 0) break;
      if (!worksheet) continue;
      for (std::size_t k = 0; k < *got; ++k) {
        if (previous == '<' && buffer[k] == 'c') ++tags;
        previous = buffer[k];
      }
    }
  }
  return tags;
}

}  // namespace

int main() {
  const std::string text = csv_text();
  const std::span<const std::uint8_t> text_bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::printf("csv: %zu bytes, %zu rows of 10 cells\n", text.size(), kRows);
  auto start = std::chrono::steady_clock::now();
  auto split = split_delimited(text, ',', kTextCellBudget);
  const double split_seconds = seconds_since(start);
  start = std::chrono::steady_clock::now();
  auto grids = load_workbook("bench.csv", text_bytes);
  const double load_seconds = seconds_since(start);
  if (!split || !grids) {
    std::printf("csv failed: %s\n", grids ? "split" : grids.error().message.c_str());
    return 1;
  }
  std::printf("split on commas only (baseline): %.3f s, %zu rows\n", split_seconds, split->size());
  std::printf("load_workbook to grids: %.3f s, %zu rows\n", load_seconds, grids->front().rows.size());
  std::printf("ratio (load_workbook / split alone): %.2f\n", load_seconds / split_seconds);

  const fx::Bytes package = xlsx_package();
  std::printf("xlsx: %zu bytes\n", package.size());
  start = std::chrono::steady_clock::now();
  const std::size_t tags = inflate_and_count(package);
  const double inflate_seconds = seconds_since(start);
  start = std::chrono::steady_clock::now();
  auto book = load_workbook("bench.xlsx", package);
  const double book_seconds = seconds_since(start);
  if (!book) {
    std::printf("xlsx failed: %s\n", book.error().message.c_str());
    return 1;
  }
  std::printf("zlib inflate and count cell tags (baseline): %.3f s, %zu tags\n", inflate_seconds, tags);
  std::printf("load_workbook to grids: %.3f s, %zu rows\n", book_seconds, book->front().rows.size());
  std::printf("ratio (load_workbook / inflate and count): %.2f\n", book_seconds / inflate_seconds);
  return 0;
}
