#pragma once
// The readers that turn the texts of one import row into checked values:
// required text, dates in the forms lease schedules hold, the order of the
// three dates, money amounts and the interest rate. Pure; every failure is
// one message naming the row ("Row {n}: ...") and, where it has one, the
// column.
//
//   LEDVIK_TRY(std::string text, required_import_text(row, 2, "start_date"));
//   LEDVIK_TRY(std::string start, parse_import_date(2, "start_date", text));   // "2024-01-15"
//   LEDVIK_TRY(Decimal liability, parse_import_amount(2, "liability_at_import", "R 1,250,000.00"));

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/decimal/decimal.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::lease {

// One data row of the import sheet: its cell texts by normalised heading.
using ImportRow = std::map<std::string, std::string, std::less<>>;

// The row's text under the heading, trimmed; "Row {n}: Missing {heading}"
// when it has none or only white space.
[[nodiscard]] Result<std::string> required_import_text(const ImportRow& row, std::size_t n, std::string_view heading);

// The date the text names, as "YYYY-MM-DD". The first form that applies
// decides: Y-M-D with hyphens; YYYY/M/D; day-first with "/" or "-" (a
// two-digit year below 50 is 20xx, else 19xx; a day and month that could be
// swapped are refused as ambiguous); "15 January 2024"; "Jan 15, 2024"; a
// serial day number 10000 to 99999 counted from 1899-12-30. A failure is
// "Row {n}: {message} ({heading})"; a date outside the lease date range is
// "Row {n}: {heading} must be between 1900-01-01 and 2199-12-31.".
[[nodiscard]] Result<std::string> parse_import_date(std::size_t n, std::string_view heading, std::string_view text);

// Three "YYYY-MM-DD" texts: the end on or after the start, the import date
// inside the term (both ends included).
[[nodiscard]] Result<void> check_import_date_order(std::size_t n, std::string_view start, std::string_view import,
                                                   std::string_view end);

// An exact amount: commas dropped as thousands separators, leading R, r, $,
// £ and € dropped; the sign is kept. "Row {n}: Missing {heading}" when
// nothing is left, "Row {n}: Invalid {heading}" when it is no decimal.
[[nodiscard]] Result<Decimal> parse_import_amount(std::size_t n, std::string_view heading, std::string_view text);

// A percentage, zero or more, that an exact decimal holds: commas and
// percent signs dropped. "Row {n}: Missing interest_rate", "Row {n}: Invalid
// interest rate".
[[nodiscard]] Result<double> parse_import_rate(std::size_t n, std::string_view text);

// 1 to 12 for a word that begins, ignoring ASCII case, with a month's first
// three letters ("Sept", "september", "sep."); nothing otherwise.
[[nodiscard]] std::optional<unsigned> month_from_name(std::string_view word);

}  // namespace ledvik::lease
