/*
 * Finds rows in a sheet sectioned by account that hold nothing but further narrative, and ties
 * them to the posting they continue. Account names are gathered first, from the name column and
 * the section headings, so that a name standing alone is not taken for narrative. One pass in
 * sheet order then follows a chain: a dated posting marked as continued opens it, and narrative
 * rows directly below join it. A mapping or sheet that fails the opening checks gives an empty
 * result.
 */
#include "ledvik/ledger_source/mapping/continuation_rows.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <string_view>

#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/layout_checks.hpp"
#include "ledvik/ledger_source/mapping/row_labels.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"

namespace ledvik::ledger_source {
namespace {

constexpr std::string_view kNarrativePrefix = "additional source narrative:";
constexpr std::string_view kContinuedMark = "[continued]";

// Changes ASCII letters only, leaving other bytes alone. Names and descriptions both pass through
// it, so they can be compared directly.
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Tries both orders, so "31/12/2024" and "12/31/2024" can each be recognised whatever order the
// sheet uses.
bool reads_as_any_date(std::string_view text) {
  return read_date_text(text, DateOrder::dayMonthYear).has_value() ||
         read_date_text(text, DateOrder::monthDayYear).has_value();
}

// The role text of a lined-up row: the row's cells from `from` on stand
// under the headed sheet's columns.
std::optional<std::string_view> shifted_role_text(const RowView& row, const std::vector<ColumnAssignment>& columns,
                                                  AssignmentRole role, std::size_t from) {
  // With two columns in the role there is no telling which one is meant, so the text counts as
  // absent.
  if (count_role(columns, role) != 1) return std::nullopt;
  auto column = first_column_with(columns, role);
  auto cell = row.at(from + *column);
  if (!cell) return std::nullopt;
  std::string_view text = trimmed(cell->text);
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

KnownAccountNames collect_known_account_names(const SourceSheet& sheet, const std::vector<ColumnAssignment>& columns,
                                              std::uint32_t shift, std::uint32_t header_row) {
  KnownAccountNames names;
  auto first = first_column_with(columns, AssignmentRole::accountName);
  if (!first) return names;
  // Keeps the 32-bit sum below from wrapping round to a low column.
  if (*first > std::numeric_limits<std::uint32_t>::max() - shift) return names;
  const std::size_t column = *first + shift;
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    // Skips the header row and all above it, so the column's own caption is not collected as a
    // name.
    if (row.number() <= header_row) continue;
    auto cell = row.at(column);
    if (!cell) continue;
    std::string_view text = trimmed(cell->text);
    if (!text.empty()) names.push_back(ascii_lower(text));
  }
  // is_continuation_candidate finds names by binary search, so the list must leave here sorted.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

// Accepts a row whose only filled cell, from cells_from on, is a description that does not look
// like a heading, total, date or account. The names must be in lower case and sorted; cells before
// cells_from are not looked at.
bool is_continuation_candidate(const RowView& row, const std::vector<ColumnAssignment>& columns,
                               const KnownAccountNames& names, std::size_t cells_from) {
  auto description_column = first_column_with(columns, AssignmentRole::description);
  if (!description_column) return false;
  // The cheap test first: most rows hold more than a description.
  const std::size_t description = cells_from + *description_column;
  for (std::size_t c = cells_from; c < row.size(); ++c) {
    CellView cell = row[c];
    // This holds for the description cell as well: a date serial or a formula there is not
    // narrative.
    if (cell.excel_serial || cell.formula) return false;
    if (c != description && !trimmed(cell.text).empty()) return false;
  }
  auto text = shifted_role_text(row, columns, AssignmentRole::description, cells_from);
  if (!text) return false;
  if (is_spreadsheet_error_text(*text) || is_total_like(*text) || is_title_like(*text)) return false;
  if (std::binary_search(names.begin(), names.end(), ascii_lower(*text))) return false;
  if (is_account_code_token(*text)) return false;
  if (reads_as_any_date(*text)) return false;
  // Turns away a code followed by a name, as in "1000 Bank" where "1000" counts as a code. The
  // code on its own was caught above.
  if (auto space = text->find(' '); space != std::string_view::npos) {
    if (is_account_code_token(text->substr(0, space)) && !trimmed(text->substr(space + 1)).empty()) return false;
  }
  // Only the text before the first colon is tested. In a row with the narrative prefix that colon
  // belongs to the prefix, so a code later in the narrative does not matter here.
  if (auto colon = text->find(':'); colon != std::string_view::npos) {
    if (has_account_code_form(text->substr(0, colon))) return false;
  }
  if (auto dash = text->find(" - "); dash != std::string_view::npos) {
    if (has_account_code_form(text->substr(0, dash))) return false;
  }
  return true;
}

bool can_own_continuation(const ClassifiedRow& row) {
  // A row with non-zero amounts on both sides cannot be an owner, even when it is kept.
  return row.fate == RowFate::keep && !is_packet_reader_excluded(row) &&
         !(is_nonzero_amount(row.debit) && is_nonzero_amount(row.credit));
}

NarrativeContinuations find_narrative_continuations(const SourceSheet& sheet, const LayoutMapping& mapping) {
  NarrativeContinuations out;
  const auto& columns = mapping.columns;
  if (mapping.kind != LayoutKind::sectionedByAccount || sheet.name() != mapping.sheet_name) return out;
  if (!check_role_uniqueness(columns).empty() || !check_header_and_width(sheet, mapping).empty()) return out;
  if (!has_role(columns, AssignmentRole::date) || !has_role(columns, AssignmentRole::description) ||
      !(has_role(columns, AssignmentRole::debit) || has_role(columns, AssignmentRole::credit))) {
    return out;
  }
  KnownAccountNames names = collect_known_account_names(sheet, columns, 0, mapping.header_row);
  const auto description_column = first_column_with(columns, AssignmentRole::description);
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    auto first = first_filled_cell(row);
    // A row that starts in the description column may itself be narrative. If it were read as a
    // heading, its own text could join the names and rule it out below.
    if (first && description_column && *first == *description_column) continue;
    if (auto heading = recognise_section_heading(row, mapping, sheet)) names.push_back(ascii_lower(heading->name));
  }
  // The heading names were appended at the end, so the list has to be sorted again before the
  // binary search.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());

  // While the chain is open, owner is the posting that opened it and last is the latest row number
  // in it.
  bool chain_open = false;
  std::uint32_t owner = 0;
  std::uint32_t last = 0;
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    if (row.number() <= mapping.header_row) continue;
    auto description = role_text(row, columns, AssignmentRole::description);
    const std::string lower = description ? ascii_lower(*description) : std::string();
    // The prefix alone is not enough; some text must follow it.
    bool narrative = lower.size() >= kNarrativePrefix.size() && lower.starts_with(kNarrativePrefix) &&
                     !trimmed(std::string_view(lower).substr(kNarrativePrefix.size())).empty();
    if (narrative && r + 1 < sheet.row_count()) {
      RowView next = sheet.row(r + 1);
      // Only a row numbered directly after this one counts. When it starts with an opening balance
      // label, the text above it is not treated as narrative, and the row goes on to close any
      // open chain.
      if (next.number() == row.number() + 1) {
        if (auto f = first_filled_cell(next)) {
          std::string_view t = trimmed(next[*f].text);
          if (label_equals(t, "opening balance") || label_equals(t, "balance brought forward")) narrative = false;
        }
      }
    }
    if (narrative && is_continuation_candidate(row, columns, names)) {
      // Every accepted row is listed, but it gets an owner only in an unbroken run. With an opener
      // at row 10, rows 11 and 12 belong to 10; if the sheet has no row 13, row 14 is listed
      // without an owner and the chain ends.
      out.rows.insert(row.number());
      if (chain_open && last + 1 == row.number()) {
        out.owners[row.number()] = owner;
        last = row.number();
      } else {
        chain_open = false;
      }
      continue;
    }
    // An opener needs the mark at the end of its description, a date and at least one amount cell
    // with text. Any other row that is not narrative closes the chain.
    const bool opens = lower.size() > 10 && lower.ends_with(kContinuedMark) &&
                       role_text(row, columns, AssignmentRole::date) &&
                       (role_text(row, columns, AssignmentRole::debit) || role_text(row, columns, AssignmentRole::credit));
    if (opens) {
      chain_open = true;
      owner = row.number();
      last = row.number();
    } else {
      chain_open = false;
    }
  }
  return out;
}

}  // namespace ledvik::ledger_source
