#pragma once
// Reading the free-text headings of trial-balance amount columns.
//
// read_heading_periods turns one heading ("Closing balance 2024",
// "31 March 2024", "Feb 2024 (prelim)") into the calendar dates, years and
// months it names, and flags what looks like a date but cannot be read
// without guessing. It never infers a day/month order, never completes a
// two-digit year except in the month/year form "3/24", and never turns an
// unreadable date into a plausible one.
//
//   read_heading_periods("Mar 2024")      -> periods {(2024, March)}
//   read_heading_periods("31/03/2024")    -> dates {"2024-03-31"}
//   read_heading_periods("31/03/24")      -> ambiguous
//   measure_kinds_of_heading("PY adj")    -> {"adjustment", "comparative"}

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/import/measures/measure_records.hpp"

namespace ledvik::import {

// A year, or a year with its month, named outside a full date.
struct PeriodMention {
  std::int32_t year = 0;
  bool has_month = false;
  std::uint32_t month = 0;  // 1 to 12 when has_month

  friend bool operator==(const PeriodMention&, const PeriodMention&) = default;
};

struct HeadingReading {
  std::vector<std::string> dates;  // "YYYY-MM-DD", first occurrence order
  std::vector<PeriodMention> periods;
  bool invalid_date = false;   // shaped like a date, but no valid date
  bool ambiguous = false;      // its period cannot be read without guessing
  bool undated_month = false;  // a month tied to no year (always with ambiguous)

  friend bool operator==(const HeadingReading&, const HeadingReading&) = default;
};

[[nodiscard]] HeadingReading read_heading_periods(std::string_view text);
// Periods non-empty, or an invalid or ambiguous date-like text.
[[nodiscard]] bool has_period_mention(const HeadingReading& reading);
[[nodiscard]] std::vector<PeriodMention> heading_period_mentions(const std::vector<ObservedCell>& cells);

// One date in one of the six heading forms ("%Y-%m-%d", "%d/%m/%Y",
// "%d %B %Y", "%d %b %Y", "%B %d %Y", "%b %d %Y"), as "YYYY-MM-DD". The first
// form that reads decides; a year outside 1900 to 2099 gives no date.
[[nodiscard]] std::optional<std::string> normalise_heading_date(std::string_view text);
// English month names, full or three-letter (and "sept"), any ASCII case.
[[nodiscard]] std::optional<std::uint32_t> month_number(std::string_view word);
// Exactly four ASCII digits, 1900 to 2099.
[[nodiscard]] std::optional<std::int32_t> heading_year(std::string_view word);

// The measure kinds a heading's words name, ordered by name: "closing",
// "opening", "movement", "reported", "preliminary", "adjustment",
// "reclassification", "budget", "comparative".
[[nodiscard]] std::set<std::string> measure_kinds_of_heading(std::string_view text);
// Some word of the text (a run of letters and digits, lower-cased) equals a listed word.
[[nodiscard]] bool heading_has_word(std::string_view text, const std::vector<std::string_view>& words);

// A cell that belongs to a column's headings: a heading word, "last year", a
// date or period, or a workbook date.
[[nodiscard]] bool is_heading_cell(const ObservedCell& cell);
// A report title line ("Trial balance", "Year end:", "Year-period [").
[[nodiscard]] bool is_title_line(std::string_view text);
// Heading cells in the column of `reference` with first_row <= row < end_row
// that are not title lines, in sheet order.
[[nodiscard]] std::vector<ObservedCell> heading_cells_of_column(const std::vector<ObservedCell>& cells,
                                                                const ObservedCell& reference,
                                                                std::uint32_t first_row,
                                                                std::uint32_t end_row);

// Account-code and account-name column headings.
[[nodiscard]] bool is_code_heading(std::string_view text);
[[nodiscard]] bool is_code_heading_not_account(std::string_view text, bool account_is_name);
[[nodiscard]] bool is_name_heading(std::string_view text);
[[nodiscard]] bool is_name_heading_or_account(std::string_view text, bool account_is_name);
// One column holding both: "Code Name", "Account/Description".
[[nodiscard]] bool is_code_name_heading(std::string_view text);

// Four-digit runs of ASCII digits beginning with 19 or 20, left to right.
[[nodiscard]] std::vector<std::string> year_runs(std::string_view text);
// White space collapsed to single spaces, trimmed, ASCII letters lower-cased.
[[nodiscard]] std::string normalise_amount_heading(std::string_view text);

}  // namespace ledvik::import
