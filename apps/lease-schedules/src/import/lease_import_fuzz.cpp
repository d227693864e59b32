// Reads arbitrary bytes as a lease import workbook and takes each data row
// through the row steps that touch no file: the readers, the lease input
// with its level payment, the expected balances and the input preparation.
// Nothing may crash; a row that reads carries its migration balances in
// cents, and expected balances are never below zero.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "import/lease_import.hpp"
#include "input/lease_input_preparation.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::lease;
  auto rows = read_lease_import_rows(std::span<const std::uint8_t>(data, size));
  if (!rows) return 0;
  for (std::size_t i = 0; i < rows->size(); ++i) {
    auto input = imported_row_input((*rows)[i], i + 2, AccountingFramework::FullIfrs);
    if (!input) continue;
    if (!input->migration) std::abort();
    if (input->migration->liability_at_import.scale() > 2 || input->migration->rou_at_import.scale() > 2) std::abort();
    if (auto expected = expected_balances_at_import(*input)) {
      if (expected->liability.is_negative() || expected->rou_asset.is_negative()) std::abort();
    }
    (void)normalise_lease_input(*input);
  }
  return 0;
}
