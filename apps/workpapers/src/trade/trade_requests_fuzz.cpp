// Fuzzes the reading of the trade papers' sampling request and age-analysis
// reader options, which come from the page: the first byte picks the record,
// the rest is its JSON text. A record that reads is written and must read
// back the same.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "trade/trade_requests.hpp"

namespace {

template <class T>
void round_trip(std::string_view text) {
  auto read = ledvik::records::read_record_from_text<T>(text);
  if (!read) {
    if (read.error().empty()) __builtin_trap();  // a refusal always says why
    return;
  }
  auto written = ledvik::records::to_compact_text(*read);
  if (!written) return;  // a text that is not well-formed UTF-8 is not written
  auto again = ledvik::records::read_record_from_text<T>(*written);
  if (!again || !(*again == *read)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] & 1) {
    round_trip<ledvik::workpapers::ReaderOptions>(text);
  } else {
    round_trip<ledvik::workpapers::MusRequest>(text);
  }
  return 0;
}
