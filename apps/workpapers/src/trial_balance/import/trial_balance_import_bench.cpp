// The cost of inspecting a large trial-balance workbook beside the cost of
// reading its sheets alone, in one run:
//
//   trial_balance_import_bench [DIR]
//
//   grids     the file read, the workbook opened and every sheet read in full
//             (open_source_workbook_bytes + read_source_sheet): the baseline
//   inspect   inspect_trial_balance_workbook: the same reading, the headings
//             and measures of every sheet, the proposal and the answer written
//
// The workbook is generated first (DIR, or the system's temporary folder):
// one "TB" sheet of 299,999 account rows under a dated heading, its
// descriptions long enough that the file comes close to the 52,428,800-byte
// import limit. Each figure is the best of three steady-clock timings.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "shared_files/shared_files.hpp"
#include "trial_balance/import/trial_balance_import.hpp"

namespace {

namespace fs = std::filesystem;
namespace t = ledvik::import::testing;

std::string text_cell(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + value + "</t></is></c>";
}

std::string number_cell(const std::string& ref, const std::string& value) {
  return "<c r=\"" + ref + "\"><v>" + value + "</v></c>";
}

std::vector<std::uint8_t> generated_workbook(std::uint32_t rows, std::size_t description_length) {
  std::mt19937_64 random(20260228);
  const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string data;
  data += "<row r=\"1\">" + text_cell("A1", "Code") + text_cell("B1", "Account name") +
          text_cell("C1", "Closing 28 Feb 2026") + text_cell("D1", "Closing 28 Feb 2025") + "</row>";
  for (std::uint32_t i = 0; i < rows; ++i) {
    const std::string n = std::to_string(i + 2);
    std::string description;
    description.reserve(description_length);
    for (std::size_t c = 0; c < description_length; ++c) description += letters[random() % 36];
    data += "<row r=\"" + n + "\">" + text_cell("A" + n, "A" + std::to_string(100000 + i)) +
            text_cell("B" + n, description) + number_cell("C" + n, std::to_string(random() % 1000000) + ".25") +
            number_cell("D" + n, std::to_string(random() % 1000000) + ".5") + "</row>";
  }
  return t::build_zip(t::xlsx_entries({t::worksheet_xml(data)}));
}

double best_of_three(const std::function<bool()>& work) {
  double best = 1e300;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!work()) {
      std::fprintf(stderr, "the step failed\n");
      return -1;
    }
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  const fs::path book = dir / "trial-balance-import-bench.xlsx";
  // Longer descriptions until the file nears the limit without passing it.
  std::vector<std::uint8_t> bytes;
  for (std::size_t length = 200; length < 400; length += 16) {
    auto next = generated_workbook(299'999, length);
    if (next.size() > ledvik::workpapers::import_workbook_limit) break;
    bytes = std::move(next);
    if (bytes.size() > ledvik::workpapers::import_workbook_limit - 2'000'000) break;
  }
  {
    std::ofstream out(book, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::printf("workbook  %zu bytes, 300,000 rows\n", bytes.size());

  namespace wb = ledvik::sample_planning::workbook;
  const double grids = best_of_three([&] {
    auto read = ledvik::workpapers::read_import_workbook_file(book);
    if (!read) return false;
    auto opened = wb::open_source_workbook_bytes(
        "tb.xlsx", std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(read->data()), read->size()));
    if (!opened) return false;
    for (const auto& sheet : opened->book.sheets()) {
      if (!wb::read_source_sheet(*opened, sheet.name())) return false;
    }
    return true;
  });
  const double inspect = best_of_three([&] {
    return ledvik::workpapers::inspect_trial_balance_workbook(book, std::string("2026-02-28")).has_value();
  });
  std::printf("grids     %.3f s (baseline)\ninspect   %.3f s\nratio     %.3f (inspect / grids)\n", grids, inspect,
              inspect / grids);
  fs::remove(book);
  return 0;
}
