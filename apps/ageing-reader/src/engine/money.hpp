#pragma once
// The reader's amounts: `money` reads one cell as an exact decimal or says
// why it cannot, and the separator inference settles a file's decimal and
// grouping marks from the file itself, never by guessing.
//
//   money(CellValue{std::string("(1 234.50)")})        -> -1234.50
//   money(CellValue{std::string("1.234,56")}, ",", ".") -> 1234.56
//   money(CellValue{std::string("12%")})                -> "Percentage is not a balance"
//
// An accepted amount is zero, or has its leading digit within 10^30 either
// way and at most 30 digits after the point.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cells/cell_value.hpp"
#include "engine/exact_decimal.hpp"
#include "engine/review_required.hpp"

namespace ledvik::ageing {

// ---- One amount --------------------------------------------------------------

// None for an empty cell; the amount; or the review-required refusal.
[[nodiscard]] Reading<std::optional<ExactDecimal>> money(
    const CellValue& value, std::string_view decimal_separator = ".",
    std::optional<std::string_view> thousands_separator = std::nullopt);

// The magnitude rule on its own: the refusal text, or nothing when accepted.
[[nodiscard]] std::optional<std::string> magnitude_refusal(const ExactDecimal& value);

// ---- A file's separators -----------------------------------------------------

// The separator kind of one amount text once its signs, brackets, currency
// marks and debit or credit markers are removed: "eu", "us", "space", "dot3",
// "comma3", "dot_dec", "comma_dec", "dotgroup", "commagroup", or none.
[[nodiscard]] std::optional<std::string> separator_kind(std::string_view text);

// True when the grid's texts use comma decimals: at least two such as 12,50 or
// 1.234,56, and none such as 12.50.
[[nodiscard]] bool looks_comma_decimal(const Rows& grid);

struct AmountSeparators {
  std::string decimal;
  std::optional<std::string> grouping;
  bool ambiguous = false;
  friend bool operator==(const AmountSeparators&, const AmountSeparators&) = default;
};

// Settles the separators from the set of kinds found in a file's amounts.
[[nodiscard]] AmountSeparators separators_from_kinds(const std::set<std::string>& kinds,
                                                     std::string_view decimal_separator);

// The kinds of every text cell of the amount columns (indexes from 0) at or
// below row `header_end`, settled as above.
[[nodiscard]] AmountSeparators infer_amount_separators(const Rows& grid,
                                                       const std::vector<std::size_t>& amount_columns,
                                                       std::size_t header_end,
                                                       std::string_view decimal_separator);

}  // namespace ledvik::ageing
