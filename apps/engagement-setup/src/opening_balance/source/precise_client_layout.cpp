/*
 * Re-derives what the stored rows claim from their own cells and refuses at the first
 * disagreement. The selection, the amount heading and the row order are tested first, since later
 * steps rely on them. Three lookups over the whole list follow: the rows forming a profit summary,
 * the generated codes by row number, and the last row of each code. A final pass then judges row
 * by row, using the lookups where the answer depends on other rows.
 */
#include "opening_balance/source/precise_client_layout.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ledvik/core/text/unicode.hpp"
#include "opening_balance/source/layout_cells.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {

constexpr std::string_view kPreamble = "PREAMBLE_NUMERIC";
constexpr std::string_view kEmptyParent = "CORROBORATED_EMPTY_PARENT";
constexpr std::string_view kProfitSummary = "CORROBORATED_REPEATED_PROFIT_SUMMARY";

bool is_summary_word(std::string_view lower) {
  return lower == "net profit" || lower == "nett profit" || lower == "net loss" || lower == "nett loss";
}

// Trims the ends and lowers ASCII letters; inner spaces stay, so "Net  Profit" with two spaces is
// no summary word.
std::string folded_description(const SourceRow& row) {
  return text::ascii_lower(text::trim_white_space(row.description));
}

bool has_code(const SourceRow& row) { return row.account_code && !row.account_code->empty(); }

// The trimmed formatted text of the row's cell in the column; empty without one.
std::string_view column_text(const SourceRow& row, const std::optional<std::uint32_t>& column) {
  // An unselected column and a missing cell both give an empty view. The view points into the
  // row's cell, so the row must outlive it.
  const SourceCell* cell = column ? cell_in_column(row, *column) : nullptr;
  return cell ? text::trim_white_space(cell->formatted) : std::string_view();
}

// Marks the rows of every repeated profit summary.
std::vector<bool> repeated_profit_summaries(const ImportSelection& s, const std::vector<SourceRow>& rows) {
  // `total` is the sum of the accepted rows above row j, and `clean` tells whether that sum is
  // complete. Rows of 100.5 and -20.25 make 80.25, the amount a summary below them must show.
  std::vector<bool> summary(rows.size(), false);
  AmountUnits total = 0;
  bool clean = true;
  for (std::size_t j = 0; j < rows.size(); ++j) {
    const SourceRow& row = rows[j];
    if (j + 2 < rows.size()) {
      const SourceRow& blank = rows[j + 1];
      const SourceRow& repeat = rows[j + 2];
      const std::string word = folded_description(row);
      const bool shaped = is_summary_word(word) && folded_description(repeat) == word && !has_code(row) &&
                          !has_code(blank) && !has_code(repeat) && text::is_blank(blank.description) &&
                          blank.source_row_number == row.source_row_number + 1 &&
                          repeat.source_row_number == blank.source_row_number + 1;
      if (shaped && clean) {
        const auto amount = read_signed_amount(row, s);
        if (amount && *amount == total && read_signed_amount(repeat, s) == amount &&
            read_signed_amount(blank, s) == AmountUnits{0}) {
          summary[j] = summary[j + 1] = summary[j + 2] = true;
        }
      }
    }
    // Runs after the test above, so a row is compared with the rows before it and not with itself.
    // Excluded rows add nothing. Once a row is unresolved, or an accepted amount is unreadable or
    // overflows the sum, `clean` stays false and no later summary is marked.
    if (row.disposition == "accepted") {
      const auto amount = read_signed_amount(row, s);
      if (!amount || __builtin_add_overflow(total, *amount, &total)) clean = false;
    } else if (row.disposition == "unresolved") {
      clean = false;
    }
  }
  return summary;
}

// A later row (index above `index`) whose code begins with the parent's code
// less its final "000", holds another code and has a description.
bool has_later_child(const std::map<std::string, std::size_t, std::less<>>& last_coded, std::string_view code,
                     std::size_t index) {
  // "4100/000" gives "4100/", so "4100/010" is a child and "4200/010" is not. The code needs at
  // least three characters, which the caller's "/000" test ensures.
  const std::string_view prefix = code.substr(0, code.size() - 3);
  for (auto it = last_coded.lower_bound(prefix); it != last_coded.end() && it->first.starts_with(prefix); ++it) {
    // The map holds the last row of a code, so one comparison tells whether any row with that code
    // comes later.
    if (it->first != code && it->second > index) return true;
  }
  return false;
}

}  // namespace

bool check_precise_client_layout(const ImportSelection& s, const std::vector<SourceCell>& header_cells,
                                 const std::vector<SourceRow>& rows) {
  if (s.provider != "client" || !s.signed_balance_column || s.combined_column || s.dash_as_zero ||
      header_cells.empty()) {
    return false;
  }
  const std::uint32_t signed_column = *s.signed_balance_column;
  if (std::none_of(header_cells.begin(), header_cells.end(), [&](const SourceCell& c) {
        return c.column_number == signed_column && is_non_empty_cell(c);
      })) {
    return false;
  }
  // Equal numbers fail too. has_later_child relies on this order, as it takes a higher index to
  // mean a place further down the sheet.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    if (rows[i].source_row_number <= rows[i - 1].source_row_number) return false;
  }
  const std::vector<bool> summary = repeated_profit_summaries(s, rows);

  std::unordered_map<std::uint32_t, const std::string*> generated;
  if (s.name_only_identity) {
    for (const NameRow& name : s.name_only_identity->rows) {
      generated.emplace(name.source_row_number, &name.generated_code);
    }
  }
  // Each stored code of a row with a description, with the last row holding it.
  std::map<std::string, std::size_t, std::less<>> last_coded;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (has_code(rows[i]) && !rows[i].description.empty()) last_coded[*rows[i].account_code] = i;
  }

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const SourceRow& row = rows[i];
    const bool only_one_issue = row.issues.size() == 1;
    // Skipped before the cell comparison, which such a row can fail: its code column may hold text
    // while no code is stored.
    if (s.recognized_blank_policy && row.source_row_number < s.first_data_row && row.disposition == "excluded" &&
        only_one_issue && row.issues.front() == kPreamble) {
      continue;
    }
    if (row.disposition == "unresolved") continue;
    // A reasoned hand decision stands in place of the cells, so the stored code may be 1001 where
    // the cell shows 1000.
    if (!row.corrections.empty() && !text::is_blank(row.corrections.back().reason) &&
        row.corrections.back().after.disposition == row.disposition) {
      continue;
    }
    const auto name = generated.find(row.source_row_number);
    const std::string_view code = name != generated.end() ? std::string_view(*name->second)
                                                          : column_text(row, s.code_column);
    const std::string_view stored_code = row.account_code ? std::string_view(*row.account_code) : "";
    const std::string_view description = column_text(row, s.description_column);
    if (code != stored_code || description != row.description) return false;
    if (row.disposition == "accepted") {
      const auto stored = row.amount ? parse_amount_text(*row.amount, true) : std::nullopt;
      const auto derived = read_signed_amount(row, s);
      if (!stored || !derived || *stored != *derived) return false;
      continue;
    }
    if (row.disposition != "excluded" || !only_one_issue) return false;
    if (row.issues.front() == kProfitSummary) {
      if (!summary[i]) return false;
      continue;
    }
    if (row.issues.front() != kEmptyParent) return false;
    const bool parent_shaped = stored_code.size() > 4 && stored_code.ends_with("/000") && !description.empty();
    // An amount cell showing zero still counts as content, so a parent with one is not empty.
    const bool only_labels = std::all_of(row.cells.begin(), row.cells.end(), [&](const SourceCell& cell) {
      return !is_non_empty_cell(cell) || cell.column_number == s.code_column ||
             cell.column_number == s.description_column;
    });
    if (!parent_shaped || !only_labels || !has_later_child(last_coded, stored_code, i)) return false;
  }
  return true;
}

}  // namespace ledvik::engagement_setup::opening_balance
