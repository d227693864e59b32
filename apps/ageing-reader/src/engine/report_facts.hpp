#pragma once
// Three facts about an age analysis that decide whether its figures can be
// used at all: its side (debtors or creditors), its currency and its scale.
// Each is taken from evidence in the file only; a bare "$" is never US
// dollars, and a printed scale is never applied unless the user confirms it.
//
//   row_side("Customer Current 30 Days Total") -> "receivables"
//   currencies_from_text("Amounts in ZAR")     -> {ZAR}
//   heading_scale("Total (R'000)")             -> 1000
//   text_scale_factors("Thousand Hills Trading") -> {}

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "cells/cell_value.hpp"

namespace ledvik::ageing {

inline const std::set<std::string> kCurrencyCodes = {"AUD", "CAD", "EUR", "GBP", "NZD", "USD", "ZAR"};

// "payables", "receivables" or none (both or neither kind of word).
[[nodiscard]] std::optional<std::string> row_side(std::string_view text);
[[nodiscard]] bool has_payable_words(std::string_view text);
[[nodiscard]] bool has_receivable_words(std::string_view text);

struct CurrencyEvidence {
  std::set<std::string> codes;
  bool bare_dollar = false;
};

// Notes: titles, preamble rows, print headers and footers.
[[nodiscard]] CurrencyEvidence currencies_from_text(std::string_view text);
// Amount cells and footers.
[[nodiscard]] CurrencyEvidence extract_currency_evidence(std::string_view text);
// A currency-column cell: its code, or none ("dollar" and "$" prove nothing).
[[nodiscard]] std::optional<std::string> normalize_currency_token(const CellValue& value);
[[nodiscard]] bool is_bare_dollar_token(const CellValue& value);
[[nodiscard]] CurrencyEvidence currencies_from_number_format(std::string_view format);
[[nodiscard]] bool number_format_scales(std::string_view format);
[[nodiscard]] std::optional<std::int64_t> heading_scale(std::string_view heading);
[[nodiscard]] std::set<std::int64_t> text_scale_factors(std::string_view text);

}  // namespace ledvik::ageing
