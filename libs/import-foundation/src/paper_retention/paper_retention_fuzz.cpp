// Fuzz target: both retention checks over a paper value. The seeds are
// papers over the sources written here at start-up (a signed CSV ledger and
// a legacy worksheet in a fixed folder), so the provers run to the items.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/import/paper_retention/paper_retention.hpp"
#include "ledvik/import/testing/legacy_test_sheets.hpp"
#include "sample_packets/signed_ledger_source.hpp"

namespace t = ledvik::import::testing;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::filesystem::path folder = "/tmp/ledvik-paper-retention-fuzz";
  std::filesystem::create_directories(folder);
  t::write_file(folder / "ledger.csv", t::bytes_of(t::debit_positive_csv));
  t::write_file(folder / "ledger.xls", t::biff4_sheet(t::sample_ledger_cells()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto paper = ledvik::json::read_strict_json_value(text);
  if (!paper) return 0;
  (void)ledvik::import::check_signed_source_retention(*paper);
  (void)ledvik::import::check_legacy_paper_retention(*paper);
  return 0;
}
