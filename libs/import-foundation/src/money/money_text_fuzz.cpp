// Arbitrary cell text through the printed-amount reader; a value it reads
// must read back from its own plain text unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/import/money/money.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  (void)ledvik::import::starts_with_foreign_currency_mark(input);
  const auto zero_or_value = ledvik::import::parse_money_or_zero(input);
  const auto value = ledvik::import::parse_money(input);
  if (value.has_value() && !zero_or_value.has_value()) std::abort();
  if (!value) return 0;
  const auto again = ledvik::import::parse_money(value->to_text());
  if (!again || !again->identical(*value)) std::abort();
  return 0;
}
