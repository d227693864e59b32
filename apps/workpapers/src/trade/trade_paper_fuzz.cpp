// Fuzzes the check of a saved trade paper, a file read from the client
// folder: the bytes are read strictly as JSON and checked as a debtors
// paper of one client and year end. A refusal always says why, the paper
// held as its text gets the verdict its value gets, and an accepted paper is
// accepted again once written and read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "ledvik/core/json/reader.hpp"
#include "shared_files/shared_files.hpp"
#include "trade/trade_paper.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = ledvik::json::read_strict_json_value(text);
  if (!value) return 0;
  auto checked = ledvik::workpapers::validate_trade_paper(*value, "debtors", "Acme Trading", "2025-02-28");
  auto held = ledvik::workpapers::read_trade_paper_text(std::string(text));
  if (!held) __builtin_trap();
  auto from_text = ledvik::workpapers::validate_trade_paper(*held, "debtors", "Acme Trading", "2025-02-28");
  if (bool(from_text) != bool(checked) || (!checked && checked.error() != from_text.error())) __builtin_trap();
  if (!checked) {
    if (checked.error().empty()) __builtin_trap();
    return 0;
  }
  auto written = ledvik::workpapers::write_json_indented(*value);
  if (!written) return 0;
  auto again = ledvik::json::read_strict_json_value(*written);
  if (!again || !ledvik::workpapers::validate_trade_paper(*again, "debtors", "Acme Trading", "2025-02-28")) {
    __builtin_trap();
  }
  return 0;
}
