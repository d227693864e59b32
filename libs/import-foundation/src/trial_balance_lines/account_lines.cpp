/*
 * Turns the rows of a trial balance sheet into account lines, following a plan that says which
 * column holds what. Each row goes down one of two paths: combined, where the first text is the
 * account and the amount is searched for, or separate, where the plan's columns are read by
 * position. A row ends as a line, as a number in the skipped list, or passed over without a
 * report, and the difference matters to whoever shows the result. Account keys are settled in a
 * second pass once the rows are read. The remaining functions recognise totals and page furniture,
 * compare rows, and give lines as text.
 */
#include "ledvik/import/trial_balance_lines/account_lines.hpp"

#include <algorithm>
#include <array>

#include "ledvik/core/text/match_text.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"
#include "measures/text_rules.hpp"

namespace ledvik::import {
namespace {

// A row may be shorter than the plan expects, so a position past its end reads as empty, just like
// a column the plan does not have. The result views the cell's own text and must not outlive the
// cells.
std::string_view cell_text(const std::vector<SheetCell>& cells, std::optional<std::size_t> position) {
  if (!position || *position >= cells.size()) return {};
  return text::trim(cells[*position].text);
}

bool has_text(const std::vector<SheetCell>& cells, std::optional<std::size_t> position) {
  return !cell_text(cells, position).empty();
}

// Looks at text alone. A cell with blank text and a stored value does not count here, while
// rows_are_blank and non_empty_cells do count it.
bool row_has_text(const SheetRow& row) {
  return std::any_of(row.cells.begin(), row.cells.end(),
                     [](const SheetCell& c) { return !text::is_blank(c.text); });
}

bool is_one_of(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// None means there is no prior to show and the row goes on. Skip means a prior is there or planned
// but cannot be read, and the whole row is reported.
enum class PriorReading : std::uint8_t { None, Value, Skip };

struct Prior {
  PriorReading state = PriorReading::None;
  Decimal value;
};

// A signed prior column wins over a debit and credit pair when the plan has both.
Prior read_prior(const std::vector<SheetCell>& cells, const ReadingPlan& plan) {
  if (plan.prior_signed) {
    const std::string_view t = cell_text(cells, plan.prior_signed);
    if (t.empty()) return {};
    if (auto amount = parse_money(t)) return {PriorReading::Value, *amount};
    return {PriorReading::Skip, {}};
  }
  // A plan with one side of the prior pair gives Skip without looking at the cells, so each row
  // that gets this far is reported. The current pair is treated differently: a missing side there
  // reads as empty.
  if (plan.prior_debit.has_value() != plan.prior_credit.has_value()) return {PriorReading::Skip, {}};
  if (!plan.prior_debit) return {};
  const AmountPair pair = read_amount_pair(cells, plan.prior_debit, plan.prior_credit);
  switch (pair.state) {
    case AmountPairState::Absent:
      return {};
    case AmountPairState::Unreadable:
      return {PriorReading::Skip, {}};
    case AmountPairState::Present:
      return {PriorReading::Value, pair.balance};
  }
  return {PriorReading::Skip, {}};
}

// One side is enough to make the current amount a pair, and the signed column is then not read for
// the balance.
bool current_is_pair(const ReadingPlan& plan) {
  return plan.current_debit.has_value() || plan.current_credit.has_value();
}

std::vector<std::optional<std::size_t>> current_positions(const ReadingPlan& plan) {
  return {plan.current_debit, plan.current_credit, plan.current_signed};
}

std::vector<std::optional<std::size_t>> all_amount_positions(const ReadingPlan& plan) {
  return {plan.current_debit, plan.current_credit, plan.current_signed,
          plan.prior_debit,   plan.prior_credit,   plan.prior_signed};
}

// Gives nothing both for empty cells and for text that is no amount. read_separate_row has to look
// at the cells again to tell the two apart.
std::optional<Decimal> read_current(const std::vector<SheetCell>& cells, const ReadingPlan& plan) {
  if (current_is_pair(plan)) {
    const AmountPair pair = read_amount_pair(cells, plan.current_debit, plan.current_credit);
    if (pair.state == AmountPairState::Present) return pair.balance;
    return std::nullopt;
  }
  const std::string_view t = cell_text(cells, plan.current_signed);
  if (t.empty()) return std::nullopt;
  return parse_money(t);
}

void read_combined_row(const SheetRow& row, AccountLinesReading& out) {
  // The row length stands for "no label found", since no cell can have that index.
  std::size_t label_at = row.cells.size();
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    if (!text::is_blank(row.cells[i].text)) {
      label_at = i;
      break;
    }
  }
  if (label_at == row.cells.size()) return;  // an empty row is passed over
  const std::string label(text::trim(row.cells[label_at].text));
  // A total row is reported here, whereas read_separate_row passes over a bare total without
  // reporting it.
  if (is_total_word(label)) {
    out.skipped_rows.push_back(row.number);
    return;
  }
  std::vector<Decimal> amounts;
  std::optional<std::string> name;
  for (std::size_t i = label_at + 1; i < row.cells.size(); ++i) {
    const std::string_view t = text::trim(row.cells[i].text);
    if (t.empty()) continue;
    // Cells after the label are sorted by whether they parse as money. The first one that does not
    // becomes the name, and later texts are dropped. So "1000", "Bank", "5000.00" gives code 1000,
    // name Bank and one amount.
    if (auto amount = parse_money(t)) {
      amounts.push_back(*amount);
    } else if (!name) {
      name = std::string(t);
    }
  }
  // With two amounts there is no telling which is the balance, and with none there is nothing to
  // record. "2000", "Debtors", "10", "20" is therefore reported and not guessed at.
  if (amounts.size() != 1) {
    out.skipped_rows.push_back(row.number);
    return;
  }
  out.lines.push_back(AccountLine{label, name, amounts.front(), std::nullopt, false});
}

// The order of the checks decides what gets reported. Rows that do not look like accounts return
// silently first; after that, a row whose amounts cannot be read puts its number in the skipped
// list.
void read_separate_row(const SheetRow& row, const ReadingPlan& plan, AccountLinesReading& out) {
  const auto& cells = row.cells;
  std::string code(cell_text(cells, plan.code_column));
  const std::string_view name_text = cell_text(cells, plan.name_column);
  const auto amount_positions = all_amount_positions(plan);
  const bool any_amount_text =
      std::any_of(amount_positions.begin(), amount_positions.end(),
                  [&](const std::optional<std::size_t>& p) { return has_text(cells, p); });

  // Under the blank-balance policy a row without a code may be identified by its name, provided
  // some amount column has text. Names such as "Total sales" are kept out, or the sum would be
  // counted as one more account.
  if (plan.blank_balance_policy && code.empty() && !name_text.empty() && any_amount_text &&
      !is_total_like_label(name_text)) {
    code = canonical_account_code(name_text);
  }
  if (code.empty()) return;
  // A total word in the code column is passed over only when no name stands beside it. "Total"
  // with the name "Revenue total" stays and is left for drop_total_lines to judge.
  if (is_total_word(code) && (!plan.name_column || name_text.empty())) return;

  std::optional<std::string> split_name;
  if (plan.split_code_cell) {
    auto split = split_code_name_cell(code);
    if (!split) return;
    code = std::move(split->code);
    split_name = std::move(split->name);
  }
  if (plan.blank_balance_policy && !any_amount_text) return;

  // The prior is read before the current balance, so an unreadable prior reports the row even when
  // its current balance is good.
  const Prior prior = read_prior(cells, plan);
  if (prior.state == PriorReading::Skip) {
    out.skipped_rows.push_back(row.number);
    return;
  }

  AccountLine line;
  if (auto current = read_current(cells, plan)) {
    line.balance = *current;
  } else {
    const auto positions = current_positions(plan);
    const bool has_position =
        std::any_of(positions.begin(), positions.end(),
                    [](const std::optional<std::size_t>& p) { return p.has_value(); });
    const bool all_empty =
        std::none_of(positions.begin(), positions.end(),
                     [&](const std::optional<std::size_t>& p) { return has_text(cells, p); });
    // Zero is used only when the policy allows it, the plan has a current column, and the current
    // cells are all empty. Cells with unreadable text, such as "12,34", are reported instead.
    // Because some amount cell must hold text under the policy, a blank line comes from a row with
    // prior text: an empty pair beside a prior of 25 gives balance 0, prior 25 and the blank mark.
    if (!(plan.blank_balance_policy && has_position && all_empty)) {
      out.skipped_rows.push_back(row.number);
      return;
    }
    line.balance = Decimal(0);
    line.blank = true;
  }
  if (prior.state == PriorReading::Value) line.prior = prior.value;

  // A name from the split cell comes first. When the split gave none, as with "A-100", the name
  // column is used, unless its text parses as money.
  if (plan.split_code_cell && split_name) {
    line.name = std::move(split_name);
  } else if (plan.name_column && !name_text.empty() && !parse_money(name_text)) {
    line.name = std::string(name_text);
  }
  line.code = std::move(code);
  out.lines.push_back(std::move(line));
}

}  // namespace

// The header row limit applies to the separate layout only; combined rows are read from the top.
// Lines and skipped numbers keep the order of the rows.
AccountLinesReading read_account_lines(const std::vector<SheetRow>& rows, const ReadingPlan& plan) {
  AccountLinesReading out;
  for (const auto& row : rows) {
    if (plan.identity_layout == IdentityLayout::Combined) {
      read_combined_row(row, out);
    } else if (row.number > plan.header_row && row_has_text(row)) {
      read_separate_row(row, plan, out);
    }
  }
  // Accounts identified by their names get keys that keep names differing
  // only in punctuation apart.
  for (auto& line : out.lines) {
    // The code is replaced only where it equals the canonical form of the line's own name, so
    // ordinary codes such as 1000 beside Bank stay as read.
    if (auto name = name_matching_code(line)) line.code = account_key(*name);
  }
  return out;
}

// A line goes only if its code is a total label and its name is missing or is one as well. "Total"
// with "Grand Total" is removed, "Total" with "Revenue total" is kept.
void drop_total_lines(std::vector<AccountLine>& lines) {
  std::erase_if(lines, [](const AccountLine& line) {
    return is_total_row_label(line.code) && (!line.name || is_total_row_label(*line.name));
  });
}

std::vector<AccountTextLine> account_lines_as_text(const std::vector<AccountLine>& lines,
                                                   const std::vector<std::string>& left_out) {
  std::vector<AccountTextLine> out;
  for (const auto& line : lines) {
    // Only the line's code is folded here, so left_out must already hold folded codes: "4000-a"
    // leaves out " 4000-A ", but "4000-A" would not. The text line keeps the code unfolded.
    const std::string folded = ledvik::text::fold_match_text(line.code, ledvik::text::MatchFold::Plain);
    if (std::find(left_out.begin(), left_out.end(), folded) != left_out.end()) continue;
    AccountTextLine text_line;
    text_line.code = line.code;
    text_line.name = line.name;
    text_line.balance = decimal_text(line.balance);
    if (line.prior) text_line.prior = decimal_text(*line.prior);
    // A missing prior counts as zero here, so a zero balance without a prior is marked equal.
    text_line.balance_equals_prior = line.balance == line.prior.value_or(Decimal(0));
    out.push_back(std::move(text_line));
  }
  return out;
}

// Matches the whole label, unlike is_total_like_label, which needs just the start. "Total sales"
// is no total row label but is total-like.
bool is_total_row_label(std::string_view value) {
  const std::string lowered = text::ascii_lower(text::trim(value));
  return is_one_of(lowered, {"total", "totals", "totaal", "grand total", "grand totals",
                             "report total", "groot totaal", "report totals"});
}

bool is_total_like_label(std::string_view value) {
  static constexpr std::array<std::string_view, 14> kStarts = {
      "total",       "subtotal",   "sub-total",  "sub total",   "grand total",
      "net profit",  "net loss",   "net income", "nett profit", "nett loss",
      "nett income", "profit for", "loss for",   "totaal"};
  const std::string lowered = text::full_lower(text::trim(value));
  return std::any_of(kStarts.begin(), kStarts.end(),
                     [&](std::string_view start) { return text::starts_with(lowered, start); });
}

bool is_total_word(std::string_view value) {
  const std::string lowered = text::ascii_lower(text::trim(value));
  return lowered == "total" || lowered == "totals";
}

std::optional<CodeAndName> split_code_name_cell(std::string_view value) {
  const std::string_view trimmed = text::trim(value);
  std::string_view code = trimmed;
  std::string_view rest;
  // Splits at the first white-space code point. The offset and length are in bytes, so the cut is
  // right for white space of more than one byte.
  for (const auto& cp : text::code_points(trimmed)) {
    if (text::is_white_space(cp.value)) {
      code = trimmed.substr(0, cp.offset);
      rest = trimmed.substr(cp.offset + cp.length);
      break;
    }
  }
  if (!text::has_ascii_digit(code)) return std::nullopt;
  const bool digits_and_stops = std::all_of(code.begin(), code.end(), [](char c) {
    return text::is_ascii_digit(c) || c == '.';
  });
  // A code of digits and stops must be followed by exactly one white-space character and a name.
  // "1000 Bank" splits, while "1000" and "1000  Bank" do not. Codes with other characters, such as
  // "A-100", are free of this rule.
  if (digits_and_stops) {
    if (rest.empty()) return std::nullopt;
    // Four bytes are enough for one UTF-8 code point. A second one may be cut short, but only the
    // first is looked at.
    const auto first = text::code_points(rest.substr(0, 4));
    if (!first.empty() && text::is_white_space(first.front().value)) return std::nullopt;
  }
  CodeAndName out{std::string(code), std::nullopt};
  const std::string_view name = text::trim(rest);
  if (!name.empty()) out.name = std::string(name);
  return out;
}

std::optional<std::string> name_matching_code(const AccountLine& line) {
  if (line.name && canonical_account_code(*line.name) == line.code) return line.name;
  return std::nullopt;
}

// The balance is debit less credit, with an empty side as zero: 100 and 40 give 60, and a lone
// credit of 40 gives -40. One unreadable side spoils the pair even if the other reads well.
AmountPair read_amount_pair(const std::vector<SheetCell>& cells, std::optional<std::size_t> debit,
                            std::optional<std::size_t> credit) {
  const std::string_view debit_text = cell_text(cells, debit);
  const std::string_view credit_text = cell_text(cells, credit);
  if (debit_text.empty() && credit_text.empty()) return {};
  Decimal debit_value;
  Decimal credit_value;
  if (!debit_text.empty()) {
    auto amount = parse_money(debit_text);
    if (!amount) return {AmountPairState::Unreadable, {}};
    debit_value = *amount;
  }
  if (!credit_text.empty()) {
    auto amount = parse_money(credit_text);
    if (!amount) return {AmountPairState::Unreadable, {}};
    credit_value = *amount;
  }
  auto balance = debit_value.checked_sub(credit_value);
  // A difference that cannot be held exactly is no balance.
  if (!balance) return {AmountPairState::Unreadable, {}};
  return {AmountPairState::Present, *balance};
}

std::vector<std::size_t> present_positions(const std::vector<std::optional<std::size_t>>& positions) {
  std::vector<std::size_t> out;
  for (const auto& p : positions)
    if (p) out.push_back(*p);
  return out;
}

// The order is current debit, credit and signed, then the same for prior, whatever the order of
// the columns in the sheet.
std::vector<std::size_t> present_amount_columns(const ReadingPlan& plan) {
  return present_positions(all_amount_positions(plan));
}

std::optional<SheetCellAt> SheetCellCursor::next_sheet_cell() {
  while (row_ < rows_->size()) {
    const SheetRow& row = (*rows_)[row_];
    while (cell_ < row.cells.size()) {
      // The index moves on before the cell is looked at, so the next call resumes after the cell
      // returned here. Columns are given from 1, while the index counts from 0.
      const std::size_t at = cell_++;
      const std::string_view t = text::trim(row.cells[at].text);
      if (!t.empty()) return SheetCellAt{row.number, static_cast<std::uint32_t>(at + 1), std::string(t)};
    }
    ++row_;
    cell_ = 0;
  }
  return std::nullopt;
}

// Keeps each cell's index with it, so that repeated_rows_equal can tell the same texts in other
// columns apart.
std::vector<std::pair<std::size_t, SheetCell>> non_empty_cells(const std::vector<SheetCell>& cells) {
  std::vector<std::pair<std::size_t, SheetCell>> out;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!text::is_blank(cells[i].text) || cells[i].stored_value) out.emplace_back(i, cells[i]);
  }
  return out;
}

// An empty list of rows, or rows without cells, counts as blank.
bool rows_are_blank(const std::vector<SheetRow>& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const SheetRow& row) {
    return std::all_of(row.cells.begin(), row.cells.end(), [](const SheetCell& c) {
      return text::is_blank(c.text) && !c.stored_value;
    });
  });
}

// Both lists are expected from non_empty_cells. Texts are compared trimmed, and the stored-value
// marks are not compared.
bool repeated_rows_equal(const std::vector<std::pair<std::size_t, SheetCell>>& a,
                         const std::vector<std::pair<std::size_t, SheetCell>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].first != b[i].first) return false;
    if (text::trim(a[i].second.text) != text::trim(b[i].second.text)) return false;
  }
  return true;
}

bool is_print_timestamp(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    switch (i) {
      case 2:
      case 5:
        if (c != '/') return false;
        break;
      case 10:
        if (c != ' ') return false;
        break;
      case 13:
      case 16:
        if (c != ':') return false;
        break;
      default:
        if (!text::is_ascii_digit(c)) return false;
    }
  }
  return true;
}

bool has_letter(std::string_view value) { return text::has_letter(value); }

std::optional<std::pair<std::string, std::string>> split_at_of(std::string_view value) {
  const std::size_t at = value.find(" of ");
  if (at == std::string_view::npos) return std::nullopt;
  return std::make_pair(std::string(value.substr(0, at)), std::string(value.substr(at + 4)));
}

bool is_page_number(std::string_view value) {
  // The digit check comes first because front() needs text that is not empty. A leading zero is
  // refused, so "0" and "01" are no page numbers.
  return text::all_ascii_digits(value) && value.front() != '0';
}

bool is_page_footer(std::string_view value) {
  if (!text::starts_with(value, "Page ")) return false;
  // Five is the length of "Page ". For "Page 2 of 10" the rest, "2 of 10", splits into 2 and 10,
  // and both must be page numbers.
  const auto parts = split_at_of(value.substr(5));
  return parts && is_page_number(parts->first) && is_page_number(parts->second);
}

}  // namespace ledvik::import
