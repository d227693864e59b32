#pragma once
// Proof of a sheet's day/month order and decimal convention from its own cells.
//
// Each proof quotes the cell that settles it; where the sheet cannot answer,
// the date proof asks the user instead of guessing, and the decimal proof
// falls back to the point decimal and says so.
//
//   DateOrderFinding f = prove_date_order(cells);   // 13/01/2024 -> day_month_year
//   auto [decimal, thousands] = prove_decimal_convention(rows, 1, {3, 4}, {}, notes);

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ledvik/sample_planning/import/advice/cell_values.hpp"

namespace ledvik::sample_planning {

struct DateOrderFinding {
  std::vector<std::string> notes;
  std::optional<std::string> question;
  std::optional<DateConvention> convention;
  friend bool operator==(const DateOrderFinding&, const DateOrderFinding&) = default;
};

[[nodiscard]] DateOrderFinding prove_date_order(const std::vector<SheetCell>& cells);
// The same over one column's cells of the rows below the heading row (a row
// too short for the column lends none), read where they stand rather than
// gathered first: the finding of the cells gathered in row order.
[[nodiscard]] DateOrderFinding prove_date_order(std::span<const SheetRow> rows, std::uint32_t heading_row,
                                                std::uint64_t column);

// The first two numbers of a text date such as 03/04/2024, or nothing.
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> read_day_month_pair(
    const SheetCell& cell);

// 1st, 2nd, 3rd, 4th, 11th, 21st ...
[[nodiscard]] std::string english_ordinal(std::uint64_t n);

// Appends one note; returns (decimal separator, thousands separator).
[[nodiscard]] std::pair<char32_t, char32_t> prove_decimal_convention(
    const std::vector<SheetRow>& rows, std::uint32_t heading_row,
    const std::vector<std::uint64_t>& amount_columns, const std::set<std::string>& accepted_tokens,
    std::vector<std::string>& notes);

}  // namespace ledvik::sample_planning
