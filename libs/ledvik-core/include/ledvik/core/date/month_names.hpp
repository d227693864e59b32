#pragma once
// The English month names in lower case, January first, as the readers of
// dates and headings match them; a month's three-letter abbreviation is the
// first three letters of its name.
//
//   ledvik::kMonthNames[2];                  // "march"
//   ledvik::month_of_english_name("sep");    // 9
//   ledvik::month_of_english_name("sept");   // none: only names and abbreviations

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace ledvik {

inline constexpr std::array<std::string_view, 12> kMonthNames{
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december"};

// The month (1 to 12) that a lower-case English month name or its
// three-letter abbreviation names; none for any other word.
[[nodiscard]] constexpr std::optional<unsigned> month_of_english_name(std::string_view lower) noexcept {
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    if (lower == kMonthNames[i] || lower == kMonthNames[i].substr(0, 3)) return static_cast<unsigned>(i + 1);
  }
  return std::nullopt;
}

}  // namespace ledvik
