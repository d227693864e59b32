// Arbitrary texts through the ruled print-file reader and the rule-line
// blanking.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ledvik/core/text/unicode.hpp"
#include "textexport/print_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::ageing;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto heading = [](std::string_view h) {
    const std::string l = ledvik::text::ascii_lower(h);
    return l == "current" || l == "30 days" || l == "60 days" || l == "total" || l == "balance";
  };
  const auto rows = parse_fixed_width(text, heading, heading);
  if (rows) {
    // One output row per line of text at most (a line ends at LF, CR or CR LF).
    std::size_t lines = 1;
    for (const char c : text) lines += (c == '\n' || c == '\r') ? 1 : 0;
    if (rows->size() > lines) std::abort();
  }
  (void)blank_rule_lines(text);
  (void)split_loose(text);
  return 0;
}
