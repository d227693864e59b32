// Fuzzes the readers of the procedure-library commands' nested arguments,
// which come from the page: the first byte picks a library source, a basis
// request or the plan's library choice, the rest is the value's JSON text.
// Whatever the text, each answers a value or a refusal that says why, and a
// value it accepts is written back as text that reads as the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "library/procedure_catalogue.hpp"
#include "shared_files/shared_files.hpp"

namespace {

template <class C>
void check(const C& codec, std::string_view text) {
  namespace r = ledvik::records;
  auto value = ledvik::json::read_strict_json_value(text);
  if (!value) return;
  auto read = r::read_from_value(codec, *value);
  if (!read) {
    if (read.error().empty()) __builtin_trap();
    return;
  }
  auto written = r::codec_to_text(codec, *read, ledvik::json::TextStyle::Compact);
  if (!written) __builtin_trap();  // every text read is well-formed UTF-8
  auto again_value = ledvik::json::read_strict_json_value(*written);
  if (!again_value) __builtin_trap();
  auto again = r::read_from_value(codec, *again_value);
  if (!again || !(*again == *read)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::workpapers;
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 3) {
    case 0: check(library_source_codec, text); break;
    case 1: check(ledvik::records::record<BasisRequest>, text); break;
    default: check(plan_library_codec, text); break;
  }
  return 0;
}
