#pragma once
// Reading one measure's heading stack (the cells above an amount column) into
// its role, date or period and conflicts, and the date rules that date a
// balance column from the engagement's reporting dates.
//
//   classify_measure_stack({"Closing", "Movement"}, ...) -> role "unknown",
//                                                           conflicts {"CONFLICTING_ROLES"}
//   twelve_month_range_date("01/03/2023..29/02/2024", {2024-02-29}) -> 2024-02-29

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/date/date.hpp"
#include "ledvik/import/measures/measure_records.hpp"

namespace ledvik::import {

// Conflict codes, in the order they are appended.
inline constexpr std::string_view kConflictingRoles = "CONFLICTING_ROLES";
inline constexpr std::string_view kConflictingPeriods = "CONFLICTING_PERIODS";
inline constexpr std::string_view kUnresolvedPeriod = "UNRESOLVED_PERIOD";
inline constexpr std::string_view kUnpairedSide = "UNPAIRED_SIDE";
inline constexpr std::string_view kSignedDebitAndCredit = "SIGNED_DEBIT_AND_CREDIT";

struct StackReading {
  std::vector<ObservedCell> headings;  // the stack, repeated positions dropped
  std::optional<std::string> as_of;
  std::optional<std::array<std::string, 2>> interval;
  bool relative_prior = false;
  std::string role;
  std::vector<std::string> conflicts;

  friend bool operator==(const StackReading&, const StackReading&) = default;
};

// `paired`: the stack heads a debit/credit pair; `heading_cell`: the heading-row
// cell of the column (the debit cell for a pair).
[[nodiscard]] StackReading classify_measure_stack(const std::vector<ObservedCell>& stack, bool paired,
                                                  const ObservedCell& heading_cell);

// "debit" or "credit" when the text names exactly one side ("Dr", "Credits").
[[nodiscard]] std::optional<std::string> debit_credit_side(std::string_view text);
// The distinct dates a list of cells names, first seen first: each cell's
// text, then its workbook date.
[[nodiscard]] std::vector<std::string> distinct_heading_dates(const std::vector<ObservedCell>& cells);
// Two dates in order and an interval word ("from", "period", "to") or "..".
[[nodiscard]] std::optional<std::array<std::string, 2>> heading_interval(
    const std::vector<std::string>& dates, std::string_view text);
// The single candidate the text names as the end of a twelve-month range
// written as two dates joined by ".." in one word.
[[nodiscard]] std::optional<Date> twelve_month_range_date(std::string_view text,
                                                          const std::vector<Date>& candidates);
// From the first to the last ASCII digit, "-" or "/"; empty when there is none.
[[nodiscard]] std::string trim_to_date_characters(std::string_view text);
// The day after the date, less twelve months with the day clamped:
// 2024-02-29 gives 2023-03-01, 2023-12-31 gives 2023-01-01.
[[nodiscard]] std::optional<Date> twelve_month_start(const Date& date);

// A signed balance measure ("balance" or "saldo") that is no budget,
// adjustment, reclassification or movement.
[[nodiscard]] bool is_dateable_balance(const Measure& measure, std::string_view text);
// Every ".." word with a digit names exactly the twelve months ending on `date`.
[[nodiscard]] bool range_words_agree(std::string_view text, const Date& date);
// The candidate (tried in order) on which an undated balance measure stands.
[[nodiscard]] std::optional<Date> infer_measure_date(const Measure& measure,
                                                     const std::vector<Date>& candidates);
// Every date, year and month the cells name lies within [start, end].
[[nodiscard]] bool headings_within_period(const std::vector<ObservedCell>& cells, std::string_view start,
                                          std::string_view end);
// The cells agree with the "YYYY-MM-DD" date: no unreadable date, no month
// without a year, and every year (and month) named is the date's.
[[nodiscard]] bool headings_agree_with_date(const std::vector<ObservedCell>& cells,
                                            std::string_view date_text);
// Trimmed heading texts joined with " / ".
[[nodiscard]] std::string joined_heading_text(const std::vector<ObservedCell>& headings);

}  // namespace ledvik::import
