// A form (up to the first line break) and a text read against it; whatever
// reads must write back and read again as the same day.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ledvik/core/date/date.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\n');
  if (split == std::string_view::npos) return 0;
  const std::string_view form = input.substr(0, split);
  const std::string_view text = input.substr(split + 1);

  (void)ledvik::parse_date_time(text, form);
  const auto date = ledvik::parse_date(text, form);
  if (!date) return 0;
  const auto again = ledvik::parse_iso(date->to_iso());
  if (!again || *again != *date) std::abort();
  const auto later = date->add_months(static_cast<std::int64_t>(text.size()) - 6);
  if (later && later->day() > date->day()) std::abort();
  (void)ledvik::to_excel_serial(*date, text.size() % 2 == 0);
  return 0;
}
