#pragma once
// Dates of an age analysis: the date parser, the day/month order a file
// proves, and the as-at date. A date is accepted only when the file proves
// it: an as-at date comes from a trusted label, or is the only plain date in
// the report's heading area, and 01/10/2026 is read day-first or month-first
// only when other dates in the file settle the order.
//
//   parse_date(CellValue{"31/03/2026"}, epoch, DateOrder::dmy) -> 2026-03-31
//   parse_date(CellValue{"01/10/2026"}, epoch, DateOrder::strict) -> none
//   parse_date(CellValue{"einde van Junie 2026"}, epoch, ...) -> 2026-06-30

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cells/cell_value.hpp"
#include "engine/review_required.hpp"

namespace ledvik::ageing {

enum class DateOrder { dmy, mdy, strict };

inline const Date kDefaultEpoch = *Date::from_ymd(1899, 12, 30);

// "DMY", "MDY" or "strict"; anything else is refused "Unsupported date order".
[[nodiscard]] Reading<DateOrder> date_order_named(std::string_view name);
[[nodiscard]] std::string date_order_name(DateOrder order);

[[nodiscard]] std::optional<Date> parse_date(const CellValue& value, Date epoch = kDefaultEpoch,
                                             DateOrder order = DateOrder::dmy);
[[nodiscard]] std::optional<Date> parse_date_text(std::string_view text, DateOrder order = DateOrder::dmy);
// Read day-first and month-first; where both read and differ the order
// decides (strict gives none).
[[nodiscard]] std::optional<Date> parse_asof_value(const CellValue& value, Date epoch, DateOrder order);
// "DMY", "MDY", "conflict", "either" or none.
[[nodiscard]] std::optional<std::string> infer_numeric_date_order(const std::vector<const CellValue*>& values);
[[nodiscard]] bool has_numeric_date(const std::vector<const CellValue*>& values);
[[nodiscard]] bool has_nonzero_time(const CellValue& value);
[[nodiscard]] std::optional<Date> cell_is_date_only(const CellValue& value, Date epoch, DateOrder order);
// None, "asof", "period" or "date".
[[nodiscard]] std::optional<std::string> asof_label_kind(std::string_view text);
[[nodiscard]] std::optional<Date> embedded_title_date(std::string_view text, Date epoch, DateOrder order);

// The date tokens of a text, in order, as their texts.
[[nodiscard]] std::vector<std::string> date_tokens(std::string_view text);
// A text's print or run words ("printed on", "run date", ...), as whole words.
[[nodiscard]] bool has_print_words(std::string_view text);

// The as-at facts of a grid's preamble (the rows above the heading row).
struct AsOfFacts {
  std::optional<Date> as_of;
  std::vector<Date> candidates;  // sorted
  bool saw_asof_label = false;
  bool title_period_conflict = false;
  bool has_time = false;
  bool across_blank = false;
  std::vector<std::string> corroboration;  // sorted sources
  std::optional<Date> document_cutoff;
  std::string ageing_basis = "unknown";
  std::set<std::pair<int, unsigned>> title_periods;  // year, month
};

[[nodiscard]] AsOfFacts read_as_of(const Rows& rows, std::size_t header_row, std::size_t last_header_row,
                                   const std::vector<std::string>& print_texts, Date epoch, DateOrder order);

}  // namespace ledvik::ageing
