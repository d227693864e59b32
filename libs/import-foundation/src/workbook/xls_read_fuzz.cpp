// Fuzzes the compound-file check and the xls reader, starting from xls seeds, and holds
// them to one rule: the reader refuses exactly what the container check refuses.

#include <cstddef>
#include <cstdint>

#include "workbook/workbook_read_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return ledvik::import::workbook::check_workbook_read(data, size);
}
