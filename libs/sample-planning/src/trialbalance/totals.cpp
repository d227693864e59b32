/*
 * Decides whether a trial balance row that is not an ordinary account is a total borne out by the
 * account rows above it, and recognises an exchange-rate footer. A labelled row is tried as a net
 * result line, then as a column total; an unlabelled one as a balanced grand total, then as a
 * formula total. A row that passes neither test becomes an error text naming the row. These checks
 * keep no state and add up the account rows passed in. The footer is a state machine whose state
 * and used dates live in the caller's FxFooter, so its rows must arrive in sheet order, with
 * finish_fx_footer called after the last.
 */
#include "ledvik/sample_planning/trialbalance/totals.hpp"

#include <algorithm>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/sample_planning/trialbalance/cells_and_labels.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {

namespace t = ledvik::text;
using workbook::SheetRow;

std::string_view trimmed_total(std::string_view text) { return t::trim_white_space(text); }

std::string total_row_text(std::uint32_t row) { return std::to_string(row); }

// The account rows whose numbers lie in [first, last]; they are in row order.
RowList rows_in_range(const RowList& rows, std::uint32_t first, std::uint32_t last) {
  // Both binary searches need rows sorted by original_row_number. For 5 to 9 in rows 5, 6, 8, 9
  // and 10 the result is 5, 6, 8 and 9: the gap at 7 is not reported here, and prove_total_row has
  // to notice it.
  const auto begin = std::lower_bound(rows.begin(), rows.end(), first,
                                      [](const SheetRow* r, std::uint32_t n) { return r->original_row_number < n; });
  const auto end = std::upper_bound(begin, rows.end(), last,
                                    [](std::uint32_t n, const SheetRow* r) { return n < r->original_row_number; });
  return RowList(begin, end);
}

// A row inside a summed range that holds no figure and no identity.
bool is_neutral_row(const TotalsContext& context, const SheetRow& row) {
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    const SheetCell& cell = row.cells[c];
    // A cell of another kind may hold a figure, so it ends the test whatever its column.
    if (cell.kind != SheetCellKind::empty && cell.kind != SheetCellKind::text) return false;
    // This comes before the blank test because a formula or date may sit in a cell whose text is
    // blank.
    if (cell.formula() || cell.native_date || cell.number_text()) return false;
    if (is_blank_cell(&cell)) continue;
    // Text in the code, name or a selected amount column could belong to an account, so it must
    // not be passed over. Text in other columns, such as a note, is allowed unless it reads as
    // money.
    const bool identity_or_amount =
        c == context.code_column || (context.name_column && c == *context.name_column) ||
        std::find(context.selected_columns.begin(), context.selected_columns.end(), c) !=
            context.selected_columns.end();
    if (identity_or_amount) return false;
    if (import::parse_money(trimmed_total(cell.text))) return false;
  }
  return true;
}

// Sheet row numbers on the scale of original_row_number, with both ends included.
struct SumRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
};

// "=SUM($C$5:$C$9)" in column C gives rows 5 to 9; anything else gives none.
std::optional<SumRange> sum_range_of(std::string_view formula, std::size_t column) {
  // Spaces, leading equals signs, dollar anchors and letter case are levelled first, so
  // "=sum($c$5:$c$9)" and "SUM(C5:C9)" are treated alike.
  std::string_view t1 = trimmed_total(formula);
  while (!t1.empty() && t1.front() == '=') t1.remove_prefix(1);
  std::string key;
  for (char c : trimmed_total(t1)) {
    if (c != '$') key.push_back(t::ascii_upper(c));
  }
  const std::string_view k = key;
  if (k.size() < 5 || !k.starts_with("SUM(") || !k.ends_with(")")) return std::nullopt;
  // Drops the four characters of "SUM(" and the closing bracket: the 10 characters of "SUM(C5:C9)"
  // leave 5, "C5:C9". The length test above keeps the subtraction from wrapping round.
  const std::string_view inner = k.substr(4, k.size() - 5);
  const std::size_t colon = inner.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto first = parse_cell_reference(inner.substr(0, colon));
  const auto last = parse_cell_reference(inner.substr(colon + 1));
  // Both ends must lie in the formula's own column; SUM(D5:D9) placed in column C says nothing
  // about the figures of C.
  if (!first || !last || first->column != column || last->column != column) return std::nullopt;
  return SumRange{first->row, last->row};
}

RowList followed_by(const RowList& a, const RowList& b) {
  RowList out = a;
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// The net-profit line that closes the profit accounts: the one non-zero side
// equals the difference of the debit and credit columns above.
bool is_net_result_row(const TotalsContext& context, const SheetRow& row, std::string_view name,
                       const RowList& account_rows) {
  const AmountRoles& roles = context.roles;
  // Without a debit and a credit column there is no difference to compare, and the two optionals
  // read below would be unset.
  if (!roles.current_is_pair() || !is_net_result_label(name)) return false;
  const auto d = read_cell_amount(row, *roles.current_debit);
  const auto c = read_cell_amount(row, *roles.current_credit);
  // Exactly one side must be non-zero: the last comparison refuses two zeros as well as two
  // figures. A blank side counts as zero.
  if (!d || !c || d->is_negative() || c->is_negative() || d->is_zero() == c->is_zero()) return false;
  const auto debit_sum = sum_column(account_rows, *roles.current_debit);
  const auto credit_sum = sum_column(account_rows, *roles.current_credit);
  if (!debit_sum || !credit_sum) return false;
  // Debits of 700 and credits of 800 give -100, and the row must state 100. Equal columns leave no
  // result to state, so they are refused.
  const auto difference = debit_sum->checked_sub(*credit_sum);
  if (!difference || difference->is_zero()) return false;
  const Decimal stated = d->is_zero() ? *c : *d;
  if (stated != difference->abs()) return false;
  // A prior column may be left blank on this row, but a figure in it must equal the plain sum of
  // that column.
  for (std::size_t column : roles.prior_columns()) {
    if (is_blank_cell(cell_at(row, column))) continue;
    const auto amount = read_cell_amount(row, column);
    const auto sum = sum_column(account_rows, column);
    if (!amount || !sum || *amount != *sum) return false;
  }
  return true;
}

bool is_balanced_grand_total(const TotalsContext& context, const SheetRow& row, const RowList& account_rows,
                             const RowList& net_result_rows) {
  const AmountRoles& roles = context.roles;
  if (!roles.current_is_pair()) return false;
  const auto d = read_cell_amount(row, *roles.current_debit);
  const auto c = read_cell_amount(row, *roles.current_credit);
  // Both sides must show the same positive amount; a row of zeros or blanks proves nothing.
  if (!d || !c || *d != *c || d->is_zero() || d->is_negative()) return false;
  // The net result lines are what make the two sides meet: debits of 700 plus a net profit of 100
  // equal credits of 800.
  const RowList summed = followed_by(account_rows, net_result_rows);
  if (summed.empty()) return false;
  const auto debit_sum = sum_column(summed, *roles.current_debit);
  const auto credit_sum = sum_column(summed, *roles.current_credit);
  if (!debit_sum || !credit_sum || *d != *debit_sum || *c != *credit_sum) return false;
  const std::vector<std::size_t> prior = roles.prior_columns();
  // A figure in a prior column refuses the row, while a blank reads as zero and passes. With no
  // prior columns the test holds by itself.
  return std::all_of(prior.begin(), prior.end(), [&](std::size_t column) {
    const auto amount = read_cell_amount(row, column);
    return amount && amount->is_zero();
  });
}

bool is_formula_total(const TotalsContext& context, const SheetRow& row, const RowList& account_rows) {
  // Debit and credit layouts are left to is_balanced_grand_total. Here a typed figure without a
  // label is not enough: each selected column needs a formula.
  if (context.roles.current_is_pair()) return false;
  const bool all_formulas = std::all_of(context.selected_columns.begin(), context.selected_columns.end(),
                                        [&](std::size_t column) {
                                          const SheetCell* cell = cell_at(row, column);
                                          return cell != nullptr && cell->formula();
                                        });
  // The last argument lets neutral rows fill gaps in the summed range, which labelled totals are
  // not allowed.
  return all_formulas && prove_total_row(context, row, account_rows, true);
}

bool is_all_ascii_digits_or_stops(std::string_view text) {
  // Keeps out signs, exponents and spaces. "1.2.3" gets through here and is refused by
  // Decimal::parse in is_fx_rate_line.
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return t::is_ascii_digit(c) || c == '.'; });
}

bool is_currency_name_character(char32_t c) {
  // ASCII and other letters are tested apart, so the cast to char is made only for values below
  // 0x80 and loses no bits. Digits and signs such as "$" are refused.
  return c == U' ' || (c < 0x80 ? t::is_ascii_letter(static_cast<char>(c)) : t::is_alphabetic(c));
}

}  // namespace

std::vector<std::size_t> AmountRoles::prior_columns() const {
  std::vector<std::size_t> out;
  for (const auto& column : {prior_single, prior_debit, prior_credit}) {
    if (column) out.push_back(*column);
  }
  return out;
}

std::vector<std::size_t> AmountRoles::role_columns() const {
  std::vector<std::size_t> out;
  for (const auto& column : {current_debit, current_credit, current_single, prior_single, prior_debit, prior_credit}) {
    if (column) out.push_back(*column);
  }
  return out;
}

std::string fx_footer_sentence() {
  // advance_fx_footer compares a row with this sentence as a whole, so a change of one character
  // stops existing footers from being recognised.
  return "[FX] Exchange rates used to convert foreign currency into ZAR are shown below. Rates are provided by " +
         std::string(kFxRateProviderSiteName) + " unless otherwise stated.";
}

Result<TotalRowOutcome> labelled_total_row(const TotalsContext& context, const SheetRow& row, std::string_view code,
                                           std::string_view name, const RowList& account_rows) {
  // The order matters where both tests hold. With column sums of 0 and 100, a net result label and
  // a row showing a blank and 100 satisfy either test, and the row counts as NetResult.
  if (is_net_result_row(context, row, name, account_rows)) return TotalRowOutcome::NetResult;
  if (prove_total_row(context, row, account_rows, false)) return TotalRowOutcome::Proved;
  return fail(describe_unproved_total(context, row, code, name, account_rows));
}

Result<void> unlabelled_amount_row(const TotalsContext& context, const SheetRow& row, std::size_t evidence_column,
                                   const RowList& account_rows, const RowList& net_result_rows) {
  if (is_balanced_grand_total(context, row, account_rows, net_result_rows)) return ok();
  if (is_formula_total(context, row, account_rows)) return ok();
  // evidence_column counts from zero and the message from one, so index 2 is reported as column 3.
  return fail("Row " + total_row_text(row.original_row_number) + ", column " + std::to_string(evidence_column + 1) +
              " has selected amount evidence but no account code or name. Resolve the source row; no partial "
              "trial balance was accepted.");
}

bool prove_total_row(const TotalsContext& context, const SheetRow& row, const RowList& account_rows,
                     bool with_sheet_context) {
  if (account_rows.empty()) return false;
  std::optional<SumRange> range;
  // Formulas found in the selected columns must agree on one range. A column with a plain figure
  // is passed over here, but is still compared with the sum of the same rows below.
  for (std::size_t column : context.selected_columns) {
    const SheetCell* cell = cell_at(row, column);
    if (cell == nullptr || !cell->formula()) continue;
    const auto found = sum_range_of(*cell->formula(), column);
    // The range must end above the total: a total in row 10 may sum C5:C9 but not C5:C10, which
    // takes in the total itself. A formula that is not a plain SUM range fails the whole row.
    if (!found || found->first > found->last || found->last >= row.original_row_number) return false;
    if (range && (range->first != found->first || range->last != found->last)) return false;
    range = found;
  }
  RowList included = account_rows;
  if (range) {
    included = rows_in_range(account_rows, range->first, range->last);
    if (included.empty()) return false;
    // covered holds distinct row numbers and count the rows met, so a row number that occurs twice
    // makes them differ.
    std::set<std::uint32_t> covered;
    std::size_t count = 0;
    for (const SheetRow* r : included) {
      covered.insert(r->original_row_number);
      ++count;
    }
    if (with_sheet_context && context.rows != nullptr) {
      for (const SheetRow& r : *context.rows) {
        if (r.original_row_number < range->first) continue;
        // Stopping here relies on the sheet rows being in ascending order.
        if (r.original_row_number > range->last) break;
        if (is_neutral_row(context, r)) {
          covered.insert(r.original_row_number);
          ++count;
        }
      }
    }
    // Each row of the range must be accounted for. Accounts in rows 5, 6, 8 and 9 cover 4 of the 5
    // rows in C5:C9, so the total fails unless row 7 was added as neutral. The 64-bit type keeps
    // the + 1 from overflowing for a range over all 32-bit numbers.
    const std::uint64_t span = std::uint64_t{range->last} - range->first + 1;
    if (covered.size() != count || covered.size() != span) return false;
  }
  // A fitting formula is not proof by itself; the figure shown must also equal the sum, in each
  // selected column.
  for (std::size_t column : context.selected_columns) {
    const auto sum = sum_column(included, column);
    const auto stated = read_cell_amount(row, column);
    if (!sum || !stated || *sum != *stated) return false;
  }
  return true;
}

std::string describe_unproved_total(const TotalsContext& context, const SheetRow& row, std::string_view code,
                                    std::string_view name, const RowList& account_rows) {
  std::string label = !code.empty() ? std::string(code) : !t::is_blank(name) ? std::string(name) : "Total";
  std::vector<std::string> details;
  // Sums here run over the account rows passed in, not over a formula's range. Columns that agree
  // add no detail, so a total refused only for its range ends with the general sentence instead of
  // figures.
  for (std::size_t column : context.selected_columns) {
    const auto sum = sum_column(account_rows, column);
    if (!sum) continue;
    const SheetCell* cell = cell_at(row, column);
    std::string shown;
    if (!is_blank_cell(cell)) {
      const std::string_view text = trimmed_total(cell->text);
      const auto amount = import::parse_money(text);
      if (amount && *amount == *sum) continue;
      shown = std::string(text);
    } else {
      // A blank is taken as zero, and is a mismatch only if the accounts add up to something else.
      if (sum->is_zero()) continue;
      shown = "a blank";
    }
    details.push_back("it shows " + shown + ", and the accounts above add up to " + decimal_text(*sum));
  }
  const std::string number = total_row_text(row.original_row_number);
  const std::string head = "Row " + number + " is labelled \"" + label + "\". ";
  const std::string tail = " Fix row " + number + ", or remove that total row and import the accounts only.";
  if (details.empty()) {
    return head + "That row is not a proved total of the accounts above, so nothing was imported." + tail;
  }
  std::string joined;
  for (const auto& detail : details) {
    if (!joined.empty()) joined += ". ";
    joined += detail;
  }
  // details is not empty here and its texts are not empty either, so joined has a first character.
  joined[0] = t::ascii_upper(joined[0]);
  return head + joined + ". The totals do not match, so nothing was imported." + tail;
}

std::string fx_footer_interrupted(std::uint32_t row_number) {
  return "Row " + total_row_text(row_number) + " interrupts the evidenced FX footer; review its account or footer identity.";
}

std::optional<Date> parse_footer_date(std::string_view text) {
  // Takes the short month first and then the full name, as in "28 Feb 2025" and "28 February
  // 2025".
  if (auto date = parse_date(text, "%d %b %Y")) return date;
  return parse_date(text, "%d %B %Y");
}

bool is_fx_rate_line(std::string_view text) {
  const std::size_t first_space = text.find(' ');
  if (first_space == std::string_view::npos) return false;
  const std::string_view rate = text.substr(0, first_space);
  if (!is_all_ascii_digits_or_stops(rate)) return false;
  const auto value = Decimal::parse(rate);
  if (!value || !value->is_positive()) return false;
  // The search starts right after the first space, so two spaces in a row give an empty currency,
  // which the length test below refuses.
  const std::size_t second_space = text.find(' ', first_space + 1);
  if (second_space == std::string_view::npos) return false;
  const std::string_view currency = text.substr(first_space + 1, second_space - first_space - 1);
  if (currency.size() != 3 ||
      !std::all_of(currency.begin(), currency.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return false;
  }
  const std::string_view rest = text.substr(second_space + 1);
  // Three characters are the least that leave something between the brackets; "()" is refused.
  if (rest.size() < 3 || rest.front() != '(' || rest.back() != ')') return false;
  // Decoding comes first so that a letter of several bytes is judged as one character. Text that
  // does not decode is refused.
  const auto inner = t::decode_utf8(rest.substr(1, rest.size() - 2));
  if (!inner) return false;
  return std::all_of(inner->begin(), inner->end(), is_currency_name_character);
}

Result<bool> advance_fx_footer(FxFooter& footer, std::string_view code, std::uint32_t row_number,
                               const std::set<Date>& measure_dates) {
  // Accepts a date only if it is a measure date not yet used in this footer. It changes nothing;
  // the states below record the date.
  const auto footer_date = [&]() -> std::optional<Date> {
    auto date = parse_footer_date(code);
    if (!date || !measure_dates.contains(*date) || footer.dates_used.contains(*date)) return std::nullopt;
    return date;
  };
  switch (footer.state) {
    case FxFooterState::None:
      // False means the row is no footer row and the caller should read it in another way. Once
      // the sentence has been seen, a row that does not fit is an error instead.
      if (code != fx_footer_sentence()) return false;
      footer.state = FxFooterState::Sentence;
      return true;
    case FxFooterState::Sentence:
      if (auto date = footer_date()) {
        footer.dates_used.insert(*date);
        footer.state = FxFooterState::Date;
        return true;
      }
      break;
    case FxFooterState::Date:
      if (is_fx_rate_line(code)) {
        footer.state = FxFooterState::Rate;
        return true;
      }
      break;
    // After a rate the footer may go on with another rate or open a block for a new date; after a
    // date, only a rate will do.
    case FxFooterState::Rate:
      if (auto date = footer_date()) {
        footer.dates_used.insert(*date);
        footer.state = FxFooterState::Date;
        return true;
      }
      if (is_fx_rate_line(code)) return true;
      break;
  }
  return fail(fx_footer_interrupted(row_number));
}

Result<void> finish_fx_footer(const FxFooter& footer) {
  // None means there was no footer and Rate that it is complete. The other two states stop before
  // a rate was given.
  if (footer.state == FxFooterState::Sentence || footer.state == FxFooterState::Date) {
    return fail("The FX footer needs its source date and at least one explicit currency rate.");
  }
  return ok();
}

}  // namespace ledvik::sample_planning::trialbalance
