// The removal's check of a saved backup against the work it cannot avoid,
// in one run: verify_saved_company_backup of a 100 MiB retention workbook
// (the file checks, the read, its SHA-256, the workbook read and both
// archives with every file Base64-decoded and digested) against
// read_workbook of the same bytes alone. One run each; prints both and the
// ratio.
//
//   build/bin/retention_bench

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/import/testing/container_fixtures.hpp"
#include "ledvik/import/workbook/workbook_reader.hpp"
#include "ledvik/platform/sealing/sealing.hpp"
#include "storage/retention_archive.hpp"

namespace {

// Runs the work once and returns its wall time; steady_clock does not jump when the system time is
// set. Whatever the work finds out leaves through what it captures.
template <class Work>
double ms(Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The text goes in without XML escaping, so callers may pass only text free of angle brackets and
// ampersands; the Base64 alphabet has neither.
std::string inline_cell(const std::string& ref, const std::string& text) {
  return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}
std::string number_cell(const std::string& ref, std::uint64_t n) {
  return "<c r=\"" + ref + "\"><v>" + std::to_string(n) + "</v></c>";
}

}  // namespace

int main() {
  namespace fs = std::filesystem;
  using namespace ledvik;
  namespace it = import::testing;
  // 49 files of 2 MiB of random bytes: Base64 that barely compresses, so
  // the package comes to about 100 MiB.
  std::mt19937_64 random(7);
  std::string evidence =
      "<row r=\"1\">" + inline_cell("A1", "Stored path") + inline_cell("B1", "Evidence ID") +
      inline_cell("C1", "Original filename") + inline_cell("D1", "MIME type") + inline_cell("E1", "SHA-256") +
      inline_cell("F1", "Size bytes") + inline_cell("G1", "Chunk") + inline_cell("H1", "Chunk count") +
      inline_cell("I1", "Base64") + "</row>";
  std::uint64_t row = 1;
  // Base64 carries 6 bits in a character, so a file of random bytes cannot pack to much under 2
  // MiB: 49 files need about 98 MiB, and a fiftieth would reach 100 before any overhead.
  for (int f = 0; f < 49; ++f) {
    std::vector<std::uint8_t> bytes(2 * 1024 * 1024);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
    const std::string base64 = platform::encode_base64(bytes);
    const std::string sha = *core::source_sha256_hex(std::span<const unsigned char>(bytes));
    const std::string path = "evidence/sheet-" + std::to_string(f) + ".pdf";
    // Rounds up: 2 MiB gives 2,796,204 characters, so 94 chunks, 93 full ones and a last of 6,204,
    // where substr stops at the end by itself. 30,000 is a multiple of 4, so no Base64 group is
    // split.
    const std::uint64_t count = (base64.size() + 29'999) / 30'000;
    for (std::uint64_t c = 0; c < count; ++c) {
      // Row 1 is the header, so the increment comes first and the data starts at row 2.
      const std::string r = std::to_string(++row);
      evidence += "<row r=\"" + r + "\">" + inline_cell("A" + r, path) + inline_cell("B" + r, "ev") +
                  inline_cell("C" + r, "x.pdf") + inline_cell("D" + r, "application/pdf") + inline_cell("E" + r, sha) +
                  number_cell("F" + r, bytes.size()) + number_cell("G" + r, c + 1) + number_cell("H" + r, count) +
                  inline_cell("I" + r, base64.substr(c * 30'000, 30'000)) + "</row>";
    }
  }
  const std::string data = "<row r=\"1\">" + inline_cell("A1", "Chunk") + inline_cell("B1", "Chunk count") +
                           inline_cell("C1", "JSON") + "</row><row r=\"2\">" + number_cell("A2", 1) +
                           number_cell("B2", 1) + inline_cell("C2", "{\"schemaVersion\":5}") + "</row>";
  std::vector<it::ZipEntry> entries = it::xlsx_entries({it::worksheet_xml(evidence), it::worksheet_xml(data)});
  for (it::ZipEntry& e : entries) {
    if (e.name != "xl/workbook.xml") continue;
    // 13 is the length of name="Sheet1" with its quotes. If the fixture named its sheets
    // otherwise, find would give npos and replace would throw.
    e.data.replace(e.data.find("name=\"Sheet1\""), 13, "name=\"Evidence File Archive\"");
    e.data.replace(e.data.find("name=\"Sheet2\""), 13, "name=\"Full Data Archive\"");
  }
  const it::Bytes package = it::build_zip(entries);
  evidence.clear();
  // clear alone would keep the buffer, well over 100 MB, through both timings.
  evidence.shrink_to_fit();

  std::string folder = (fs::temp_directory_path() / "ledvik-retention-bench-XXXXXX").string();
  // mkdtemp overwrites the six X in place, so folder holds the real name from here on.
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  // Beside the backup, not above it: a backup inside the data folder is refused.
  const fs::path data_dir = fs::path(folder) / "data";
  fs::create_directories(data_dir);
  const fs::path saved = fs::path(folder) / "backup.xlsx";
  // The unnamed stream is closed at the end of this statement, so the file is complete before it
  // is checked.
  std::ofstream(saved, std::ios::binary).write(reinterpret_cast<const char*>(package.data()),
                                                static_cast<std::streamsize>(package.size()));
  const std::string digest = *core::source_sha256_hex(std::span<const unsigned char>(package));

  bool read_ok = false;
  const double read_only = ms([&] {
    import::SourceLimits limits;
    limits.max_source_bytes = fuel_register::max_backup_workbook_bytes;
    read_ok = static_cast<bool>(import::workbook::read_workbook(package, limits));
  });
  std::string verified = "ok";
  const double verify = ms([&] {
    auto got = fuel_register::verify_saved_company_backup(data_dir, saved, package.size(), digest);
    if (!got) verified = got.error();
    else if (got->files.size() != 49) verified = "wrong file count";
  });
  std::printf("workbook: %zu bytes\n", package.size());
  std::printf("read_workbook alone: %.0f ms (%s)\n", read_only, read_ok ? "ok" : "failed");
  std::printf("verify_saved_company_backup: %.0f ms (%s)\n", verify, verified.c_str());
  std::printf("ratio: %.2f\n", verify / read_only);
  fs::remove_all(folder);
  // A failure in either run gives status 1, so the quick end of a refused workbook does not pass
  // for a good time.
  return verified == "ok" && read_ok ? 0 : 1;
}
