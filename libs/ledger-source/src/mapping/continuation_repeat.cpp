/*
 * Decides whether a continuation sheet lines up with a headed sheet's columns, possibly moved up
 * to three columns to the right, and whether its rows repeat dated amounts found there. A look at
 * the first non-blank rows picks the shifts worth trying. For each of those, dated_amount_key
 * turns rows of both sheets into comparable text, and the share of keys in common gives the
 * answer. Nothing is kept between calls.
 */
#include "ledvik/ledger_source/mapping/continuation_repeat.hpp"

#include <unordered_set>
#include <vector>

#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"

namespace ledvik::ledger_source {
namespace {

constexpr std::size_t kLookBudget = 40;
constexpr std::size_t kMinimumRows = 8;
constexpr std::uint32_t kShifts = 4;

bool equals_ascii_case_here(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool all_blank(const RowView& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (!trimmed(row[c].text).empty()) return false;
  }
  return true;
}

// Blank header cells are ignored, so at least three filled ones must match; without that minimum
// an entirely blank header would match every row.
bool is_repeated_header(const RowView& header, const RowView& row, std::uint32_t shift) {
  std::size_t filled = 0;
  for (std::size_t i = 0; i < header.size(); ++i) {
    std::string_view h = trimmed(header[i].text);
    if (h.empty()) continue;
    ++filled;
    auto cell = row.at(i + shift);
    if (!cell || !equals_ascii_case_here(h, trimmed(cell->text))) return false;
  }
  return filled >= 3;
}

bool is_dated(const CellView& cell) {
  if (cell.excel_serial) return true;
  std::string_view text = trimmed(cell.text);
  return is_iso_date_text(text) || is_two_digit_first_date_text(text) || is_day_month_name_year_text(text);
}

// One readable amount in any of the columns is enough, as a posting often fills just one side.
bool any_amount(const RowView& row, std::span<const std::uint32_t> amounts, std::uint32_t shift) {
  for (std::uint32_t c : amounts) {
    auto cell = row.at(std::size_t{c} + shift);
    if (cell && import::parse_money(cell->text)) return true;
  }
  return false;
}

// The division rounds down, which never lifts a share over the limit: 19 of 24 gives 79 and fails,
// 20 of 25 gives 80 and passes. An empty whole fails before the division.
bool percent_at_least_80(std::size_t part, std::size_t whole) { return whole > 0 && part * 100 / whole >= 80; }

bool looks_like_dated_amounts(const RowView& header, const SourceSheet& sheet, std::uint32_t date_column,
                              std::span<const std::uint32_t> amounts, std::uint32_t shift) {
  std::size_t budget = 0;
  std::size_t examined = 0;
  std::size_t hits = 0;
  for (std::size_t r = 0; r < sheet.row_count() && budget < kLookBudget; ++r) {
    RowView row = sheet.row(r);
    if (all_blank(row)) continue;
    // Repeated headers use up the budget too, although they are left out of the examined count and
    // so do not lower the share of hits.
    ++budget;
    if (is_repeated_header(header, row, shift)) continue;
    ++examined;
    auto date = row.at(std::size_t{date_column} + shift);
    if (date && is_dated(*date) && any_amount(row, amounts, shift)) ++hits;
  }
  return examined >= kMinimumRows && percent_at_least_80(hits, examined);
}

}  // namespace

// The key is the date followed by "|" and the trimmed text of each amount column, such as
// "2024-03-01|1000.00|" with an empty credit. A missing amount cell still adds its "|", so the
// columns stay apart. Amounts are compared as written, so "1,000.00" makes another key, and a date
// stored as a serial number differs from the same date typed as text.
std::optional<std::string> dated_amount_key(const RowView& row, std::uint32_t date_column,
                                            std::span<const std::uint32_t> amount_columns, std::uint32_t shift) {
  auto date = row.at(std::size_t{date_column} + shift);
  if (!date) return std::nullopt;
  std::string key = date->excel_serial ? std::to_string(*date->excel_serial) : std::string(trimmed(date->text));
  if (key.empty()) return std::nullopt;
  if (!any_amount(row, amount_columns, shift)) return std::nullopt;
  for (std::uint32_t c : amount_columns) {
    key += '|';
    if (auto cell = row.at(std::size_t{c} + shift)) key += trimmed(cell->text);
  }
  return key;
}

std::optional<std::uint32_t> first_dated_amount_shift(const SourceSheet& headed, const LayoutMapping& mapping,
                                                     const SourceSheet& continuation) {
  auto date_column = first_column_with(mapping.columns, AssignmentRole::date);
  std::vector<std::uint32_t> amounts;
  for (const ColumnAssignment& a : mapping.columns) {
    if (a.role == AssignmentRole::debit || a.role == AssignmentRole::credit) amounts.push_back(a.column);
  }
  auto header = row_by_number(headed, mapping.header_row);
  if (!date_column || amounts.empty() || !header) return std::nullopt;
  // Shifts are tried from the left, so the smallest one that fits is returned.
  for (std::uint32_t shift = 0; shift < kShifts; ++shift) {
    if (looks_like_dated_amounts(*header, continuation, *date_column, amounts, shift)) return shift;
  }
  return std::nullopt;
}

RepeatAnswer repeats_dated_amounts(const SourceSheet& headed, const LayoutMapping& mapping,
                                   const SourceSheet& continuation) {
  auto date_column = first_column_with(mapping.columns, AssignmentRole::date);
  std::vector<std::uint32_t> amounts;
  for (const ColumnAssignment& a : mapping.columns) {
    if (a.role == AssignmentRole::debit || a.role == AssignmentRole::credit) amounts.push_back(a.column);
  }
  auto header = row_by_number(headed, mapping.header_row);
  if (!date_column || amounts.empty() || !header) return RepeatAnswer::notApplicable;

  // Filled at the first shift that passes the look and then reused, since the headed sheet is
  // always read unshifted.
  std::optional<std::unordered_set<std::string>> headed_keys;
  bool repeated = false;
  for (std::uint32_t shift = 0; shift < kShifts; ++shift) {
    if (!looks_like_dated_amounts(*header, continuation, *date_column, amounts, shift)) continue;
    if (!headed_keys) {
      headed_keys.emplace();
      for (std::size_t r = 0; r < headed.row_count(); ++r) {
        if (auto key = dated_amount_key(headed.row(r), *date_column, amounts, 0)) headed_keys->insert(std::move(*key));
      }
    }
    std::size_t keyed = 0;
    std::size_t found = 0;
    // Unlike the look, this counts every row of the continuation sheet. Rows with equal keys count
    // separately on both sides of the share.
    for (std::size_t r = 0; r < continuation.row_count(); ++r) {
      auto key = dated_amount_key(continuation.row(r), *date_column, amounts, shift);
      if (!key) continue;
      ++keyed;
      if (headed_keys->contains(*key)) ++found;
    }
    // One plausible shift that falls short settles the answer, so "repeated" needs every shift
    // that looks like dated amounts to pass.
    if (keyed < kMinimumRows || !percent_at_least_80(found, keyed)) return RepeatAnswer::notRepeated;
    repeated = true;
  }
  return repeated ? RepeatAnswer::repeated : RepeatAnswer::notApplicable;
}

}  // namespace ledvik::ledger_source
