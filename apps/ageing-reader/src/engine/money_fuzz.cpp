// Arbitrary texts through the amount parser under each separator setting,
// and the separator kind of the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/money.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ledvik::ageing;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const CellValue cell{text};
  const std::optional<std::string_view> none;
  const std::optional<std::string_view> comma = std::string_view(",");
  const std::optional<std::string_view> point = std::string_view(".");
  for (const auto& [decimal, grouping] : {std::pair{".", none}, std::pair{".", comma}, std::pair{",", point},
                                          std::pair{",", none}}) {
    const auto read = money(cell, decimal, grouping);
    if (read && read->has_value()) {
      // Every accepted amount keeps to the supported magnitude and prints
      // back as an amount the parser reads to the same value.
      if (magnitude_refusal(**read)) std::abort();
      const std::string printed = plain_text(**read);
      const auto again = ExactDecimal::parse(printed);
      if (!again || !(*again == **read)) std::abort();
    }
  }
  (void)separator_kind(text);
  return 0;
}
