// Reads arbitrary bytes as a tax workbook file. Nothing may crash; a file
// that reads is written as the program writes it, and that text reads back
// to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/workbook_files.hpp"
#include "ledvik/core/json/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik;
  using namespace ledvik::tax_return_builder;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto file = parse_workbook_file(bytes);
  if (!file) return 0;
  const json::Value value = records::record_to_value(*file);
  auto written = json::to_pretty_text(value);
  if (!written) return 0;  // a text that is not well-formed UTF-8 cannot be written
  auto back = parse_workbook_file(*written);
  if (!back || !(records::record_to_value(*back) == value)) std::abort();
  return 0;
}
