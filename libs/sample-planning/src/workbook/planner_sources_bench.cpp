// The cost of reading ledger sources, each mode one process for farm-bench to
// time and measure from outside:
//
//   planner_sources_bench generate-wide DIR          a sheet at the 8,000,000-cell limit (15,625 x 512)
//   planner_sources_bench generate-packet DIR ROWS   a version 3 packet of ROWS postings
//   planner_sources_bench read-workbook FILE         read_workbook alone (the baseline)
//   planner_sources_bench load-source FILE SHEET     load_source_workbook: opening and full conversion
//   planner_sources_bench parse-json FILE            the strict JSON parse alone (the baseline)
//   planner_sources_bench read-interchange FILE      read_interchange_file
//
// The 300,000-row ledger itself comes from the import foundation's
// workbook_read_bench --generate. Every mode reads its file the same way.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "interchange_import/testing/packet_fixtures.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/sample_planning/interchange_import/interchange_import.hpp"
#include "ledvik/sample_planning/workbook/source_workbook.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"

namespace {

namespace fs = std::filesystem;
namespace t = ledvik::import::testing;
namespace spw = ledvik::sample_planning::workbook;
namespace spi = ledvik::sample_planning::interchange_import;

// Binary mode keeps the bytes as stored, with no line-ending translation. A path that cannot be
// opened gives an empty string, so the caller's parser is then handed no bytes.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_all(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Turns a zero-based column into its letters. The letters have no zero digit, so one is subtracted
// before each remainder and division: 0 gives A, 25 gives Z, 26 gives AA, and 511, the last column
// of the wide sheet, gives SR.
std::string column_name(std::uint32_t column) {
  std::string name;
  for (std::uint32_t c = column + 1; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
  return name;
}

int generate_wide(const fs::path& dir) {
  constexpr std::uint32_t rows = 15'625;
  constexpr std::uint32_t columns = 512;
  // Built once up front, since all 15,625 rows use the same 512 names.
  std::vector<std::string> names(columns);
  for (std::uint32_t c = 0; c < columns; ++c) names[c] = column_name(c);
  std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet "
                      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  // Room for the whole sheet, so appending does not reallocate and copy a huge string. A cell
  // takes at most 32 bytes (two column letters, five row digits, three value digits and the
  // markup), so 8,000,000 cells need at most 256,000,000, and the row tags add about 330,000.
  sheet.reserve(260'000'000);
  for (std::uint32_t r = 1; r <= rows; ++r) {
    const std::string n = std::to_string(r);
    sheet += "<row r=\"" + n + "\">";
    for (std::uint32_t c = 0; c < columns; ++c) {
      // Values vary by row and column but repeat exactly from run to run: row 1, column 0 holds
      // 7.25 and row 15625, column 511 holds 886.25. The remainder keeps the whole part to three
      // digits, which the reserve above counts on.
      sheet += "<c r=\"" + names[c] + n + "\"><v>" + std::to_string((r * 7 + c) % 1000) + ".25</v></c>";
    }
    sheet += "</row>";
  }
  sheet += "</sheetData></worksheet>";
  const auto zip = t::build_zip(t::xlsx_entries({sheet}));
  write_all(dir / "wide.xlsx", std::string(zip.begin(), zip.end()));
  std::printf("wide.xlsx: %zu bytes, %zu expanded sheet bytes\n", zip.size(), sheet.size());
  return 0;
}

int generate_packet(const fs::path& dir, std::uint32_t rows) {
  const auto file = spi::testing::ledger_packet(ledvik::core::interchange::version_amount_basis, rows);
  auto text = ledvik::core::interchange::write_interchange_packet(file);
  // Nothing is written when the packet cannot be serialised; the exit status alone reports it.
  if (!text) return 1;
  write_all(dir / "ledger.interchange.json", *text);
  std::printf("ledger.interchange.json: %zu bytes\n", text->size());
  return 0;
}

}  // namespace

// Runs one mode and returns its exit status: 0 when done, 1 when the input could not be read or
// the packet not written out, 2 for an unknown mode or too few arguments. Each test checks the
// argument count before indexing, so a known mode with a missing argument falls through to the
// usage line.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "generate-wide") return generate_wide(args[1]);
  if (args.size() >= 3 && args[0] == "generate-packet") {
    // strtoul gives 0 for text that does not start with a number, which asks for a packet of no
    // postings.
    return generate_packet(args[1], static_cast<std::uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10)));
  }
  if (args.size() >= 2 && args[0] == "read-workbook") {
    const std::string bytes = read_all(args[1]);
    // Reads under the planner's own source_limits, so the baseline accepts sheets up to the size
    // the planner sets.
    auto book = ledvik::import::workbook::read_workbook(t::as_bytes(bytes), spw::source_limits);
    if (!book) {
      std::fprintf(stderr, "%s\n", book.error().description.c_str());
      return 1;
    }
    return 0;
  }
  if (args.size() >= 3 && args[0] == "load-source") {
    // Takes the path rather than bytes, so opening the file happens inside the call.
    auto sheet = spw::load_source_workbook(args[1], args[2]);
    if (!sheet) {
      std::fprintf(stderr, "%s\n", sheet.error().text().c_str());
      return 1;
    }
    std::printf("%u rows, %u columns\n", sheet->row_count, sheet->column_count);
    return 0;
  }
  if (args.size() >= 2 && args[0] == "parse-json") {
    const std::string bytes = read_all(args[1]);
    // Only the exit status tells whether the parse succeeded; no error text is printed.
    return ledvik::json::read_strict_json_value(bytes) ? 0 : 1;
  }
  if (args.size() >= 2 && args[0] == "read-interchange") {
    const std::string bytes = read_all(args[1]);
    auto packet = spi::read_interchange_file(bytes);
    if (!packet) {
      std::fprintf(stderr, "%s\n", packet.error().c_str());
      return 1;
    }
    return 0;
  }
  std::fprintf(stderr, "usage: see the comment at the top of planner_sources_bench.cpp\n");
  return 2;
}
