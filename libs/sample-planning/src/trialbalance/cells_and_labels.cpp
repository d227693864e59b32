/*
 * Reads single sheet cells and rows for the trial balance code: amounts, column sums, net result
 * labels, cell references, repeated page headings and cells copied out with their positions.
 * Reading is strict, so content that cannot be understood gives no value instead of a guess, while
 * a missing or plainly blank cell counts as zero. Column arguments and CellReference columns count
 * from 0, but observed cells carry columns from 1 and the sheet's original row numbers. The
 * functions keep no state between calls.
 */
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "ledvik/core/text/match_text.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/import/trial_balance_lines/account_lines.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {

std::string_view trimmed(std::string_view text) { return ledvik::text::trim_white_space(text); }

bool is_value_kind(SheetCellKind kind) { return kind == SheetCellKind::boolean || kind == SheetCellKind::error; }

// A run of decimal digits not beginning with 0 that fits 32 bits.
std::optional<std::uint32_t> page_number(std::string_view text) {
  // from_chars alone would take 02 as 2, so is_page_number has to run first.
  if (!import::is_page_number(text)) return std::nullopt;
  std::uint32_t value = 0;
  // A number such as 4294967296 does not fit and is reported through error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The cells of a row that are not blank or hold a formula, with their columns.
std::vector<std::pair<std::size_t, const SheetCell*>> marked_cells(const SheetRow& row) {
  std::vector<std::pair<std::size_t, const SheetCell*>> out;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    const SheetCell& cell = row.cells[i];
    // A formula whose text is blank still counts, so it cannot go unnoticed in a row taken for
    // plain text.
    if (!is_blank_cell(&cell) || cell.formula()) out.emplace_back(i, &cell);
  }
  return out;
}

bool plain_text_cells(const std::vector<std::pair<std::size_t, const SheetCell*>>& cells) {
  return std::all_of(cells.begin(), cells.end(), [](const auto& entry) {
    const SheetCell& c = *entry.second;
    return !c.formula() && !c.native_date && c.kind == SheetCellKind::text;
  });
}

// Positions must agree as well as trimmed texts, so the same words moved by one column are a
// different row.
bool same_cells(const std::vector<std::pair<std::size_t, const SheetCell*>>& a,
                const std::vector<std::pair<std::size_t, const SheetCell*>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].first != b[i].first || trimmed(a[i].second->text) != trimmed(b[i].second->text)) return false;
  }
  return true;
}

ObservedCell observe(const SheetRow& row, std::size_t column) {
  const SheetCell& cell = row.cells[column];
  return ObservedCell{row.original_row_number, static_cast<std::uint32_t>(column + 1), cell.text,
                      cell.native_date_text()};
}

}  // namespace

const SheetCell* cell_at(const SheetRow& row, std::size_t column) noexcept {
  return column < row.cells.size() ? &row.cells[column] : nullptr;
}

bool is_blank_cell(const SheetCell* cell) noexcept { return cell == nullptr || ledvik::text::is_blank(cell->text); }

bool holds_amount_evidence(const SheetCell* cell) noexcept {
  if (cell == nullptr) return false;
  // A blank formula, boolean or error cell is evidence although it has no text to read.
  return !is_blank_cell(cell) || cell->formula() || is_value_kind(cell->kind);
}

std::optional<Decimal> read_cell_amount(const SheetRow& row, std::size_t column) {
  const SheetCell* cell = cell_at(row, column);
  if (cell == nullptr) return Decimal(0);
  // Checked before the text, because a date or an error may carry text too, and that is not an
  // amount.
  if (cell->native_date || is_value_kind(cell->kind)) return std::nullopt;
  const bool blank = is_blank_cell(cell);
  // A formula without a result text is unknown, not nil: =SUM(C1:C2) with the text 0 reads as 0,
  // with no text as nothing.
  if (cell->formula() && blank) return std::nullopt;
  if (blank) return Decimal(0);
  return import::parse_money(trimmed(cell->text));
}

std::optional<Decimal> sum_column(const std::vector<const SheetRow*>& rows, std::size_t column) {
  Decimal sum(0);
  // One unreadable cell or an overflow voids the whole sum, so a result covers every row; an empty
  // list gives 0.
  for (const SheetRow* row : rows) {
    auto amount = read_cell_amount(*row, column);
    if (!amount) return std::nullopt;
    auto next = sum.checked_add(*amount);
    if (!next) return std::nullopt;
    sum = *next;
  }
  return sum;
}

bool is_net_result_label(std::string_view text) {
  static constexpr std::array<std::string_view, 8> kStarts = {"net profit",  "net loss",  "net income",
                                                              "nett profit", "nett loss", "nett income",
                                                              "profit for",  "loss for"};
  const std::string lowered = ledvik::text::lower_case(trimmed(text));
  return std::any_of(kStarts.begin(), kStarts.end(),
                     [&](std::string_view start) { return std::string_view(lowered).starts_with(start); });
}

bool row_holds_only_code(const SheetRow& row, std::size_t code_column) {
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    const SheetCell& cell = row.cells[i];
    // The code column is held to the same text-only rule; a row of empty cells also passes.
    if (cell.number_text() || cell.native_date || cell.formula()) return false;
    if (cell.kind != SheetCellKind::empty && cell.kind != SheetCellKind::text) return false;
    if (i != code_column && !is_blank_cell(&cell)) return false;
  }
  return true;
}

std::optional<CellReference> parse_cell_reference(std::string_view text) {
  const std::string_view t = trimmed(text);
  std::size_t i = 0;
  std::uint64_t column = 0;
  while (i < t.size() && t[i] >= 'A' && t[i] <= 'Z') {
    // Letters are digits of a base-26 number from A = 1 to Z = 26: AA is 1 * 26 + 1 = 27, which
    // the final subtraction turns into index 26.
    column = column * 26 + static_cast<std::uint64_t>(t[i] - 'A' + 1);
    // Testing after each letter keeps the 64-bit value from overflowing on long runs of letters.
    if (column > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    ++i;
  }
  if (i == 0) return std::nullopt;
  std::string_view digits = t.substr(i);
  // from_chars does not accept a plus sign, so one is removed; C+7 reads as C7.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (!ledvik::text::is_all_ascii_digits(digits)) return std::nullopt;
  std::uint32_t row = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), row);
  if (error != std::errc() || end != digits.data() + digits.size() || row == 0) return std::nullopt;
  return CellReference{static_cast<std::size_t>(column - 1), row};
}

std::optional<RepeatedPageHeading> repeated_page_heading(const std::vector<SheetRow>& rows, std::size_t at,
                                                         const SheetRow& header_row, std::size_t code_column) {
  // The pattern needs a title row, a page line and a repeat of the header, so it cannot start
  // where fewer than three rows remain.
  if (at + 2 >= rows.size()) return std::nullopt;
  const SheetRow& title = rows[at];
  const SheetRow& page_line = rows[at + 1];
  const SheetRow& repeat = rows[at + 2];
  // Original numbers must run on without a gap, as neighbours in the vector need not be neighbours
  // in the sheet.
  if (page_line.original_row_number != title.original_row_number + 1 ||
      repeat.original_row_number != title.original_row_number + 2) {
    return std::nullopt;
  }
  const auto first = marked_cells(title);
  const auto second = marked_cells(page_line);
  const auto heading = marked_cells(header_row);
  const auto third = marked_cells(repeat);
  // The sizes settled here make cells[0] and cells[1] in split valid.
  if (first.size() != 2 || second.size() != 2 || heading.size() < 3 || third.size() != heading.size()) {
    return std::nullopt;
  }
  if (!plain_text_cells(first) || !plain_text_cells(second) || !plain_text_cells(heading) ||
      !plain_text_cells(third)) {
    return std::nullopt;
  }
  if (!same_cells(third, heading)) return std::nullopt;

  // The code-column cell and the other cell of a two-cell row.
  const auto split = [&](const auto& cells) -> std::optional<std::pair<std::string_view, std::string_view>> {
    if (cells[0].first == code_column) return std::make_pair(trimmed(cells[0].second->text), trimmed(cells[1].second->text));
    if (cells[1].first == code_column) return std::make_pair(trimmed(cells[1].second->text), trimmed(cells[0].second->text));
    return std::nullopt;
  };
  const auto title_cells = split(first);
  const auto page_cells = split(second);
  if (!title_cells || !page_cells) return std::nullopt;
  if (!import::has_letter(title_cells->first)) return std::nullopt;
  // "27/12/2026 10:15:00" has 10 + 1 + 8 = 19 characters; the form without seconds has 16 and is
  // refused.
  if (title_cells->second.size() != 19 || !import::is_print_timestamp(title_cells->second)) return std::nullopt;
  if (page_cells->first != "Trial Balance") return std::nullopt;
  const std::string_view page_text = page_cells->second;
  if (!page_text.starts_with("Page ")) return std::nullopt;
  const auto parts = import::split_at_of(page_text.substr(5));
  if (!parts) return std::nullopt;
  const auto page = page_number(parts->first);
  const auto pages = page_number(parts->second);
  // Page 1 is refused since a repeat can first come on page 2; page 2 of 3 passes, page 4 of 3
  // does not.
  if (!page || !pages || *page < 2 || *page > *pages) return std::nullopt;
  return RepeatedPageHeading{*page, *pages};
}

std::vector<ObservedCell> header_area_cells(const std::vector<SheetRow>& rows, std::uint32_t header_row) {
  std::vector<ObservedCell> out;
  for (const SheetRow& row : rows) {
    if (row.original_row_number > header_row) break;
    for (std::size_t c = 0; c < row.cells.size(); ++c) out.push_back(observe(row, c));
  }
  return out;
}

std::vector<ObservedCell> top_of_sheet_cells(const std::vector<SheetRow>& rows) {
  std::vector<ObservedCell> out;
  for (const SheetRow& row : rows) {
    if (row.original_row_number > 60) break;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
      if (!is_blank_cell(&row.cells[c])) out.push_back(observe(row, c));
    }
  }
  return out;
}

std::set<std::string> engagement_code_set(const std::vector<std::optional<std::string>>& codes) {
  std::set<std::string> out;
  for (const auto& code : codes) {
    // Folding makes " 4000-A " and "4000-a" one entry; a lookup in this set has to fold its code
    // alike.
    if (code) out.insert(ledvik::text::fold_match_text(*code, ledvik::text::MatchFold::Plain));
  }
  return out;
}

}  // namespace ledvik::sample_planning::trialbalance
