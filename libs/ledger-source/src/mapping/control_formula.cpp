/*
 * Recognises rows whose debit and credit cells hold totals formulas instead of postings, and
 * provides helpers for reading cells and adding up classified rows. A formula is first normalised,
 * then classified cell by cell, and the two cells of a row are combined into one control with a
 * scope. A row that fails this may still count as a difference row when it subtracts the totals
 * directly above it. The summing helpers take positions into a span of rows and return nothing if
 * a checked step fails.
 */
#include "ledvik/ledger_source/mapping/control_formula.hpp"

#include <charconv>
#include <limits>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/caption_matching.hpp"
#include "ledvik/ledger_source/mapping/row_labels.hpp"

namespace ledvik::ledger_source {

std::string column_letters(std::uint32_t index) {
  std::string letters;
  // Counts in base 26 without a zero digit, hence the n - 1. Index 25 gives "Z"; index 27 makes n
  // 28, which gives "B", then n 1, which gives "A", so "AB". The 64-bit type keeps the + 1 from
  // wrapping at the highest index.
  std::uint64_t n = std::uint64_t{index} + 1;
  while (n > 0) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return letters;
}

std::string normalise_formula(std::string_view formula) {
  std::string_view t = trimmed(formula);
  while (!t.empty() && t.front() == '=') t.remove_prefix(1);
  std::string out;
  std::size_t pos = 0;
  while (pos < t.size()) {
    text::Decoded d = text::decode_utf8_at(t, pos);
    // Dropping "$" lets absolute and relative references compare as equal: "= sum($D$2:D9)"
    // becomes "SUM(D2:D9)". Bytes that do not decode to a character are kept.
    if (!(d.code_point && text::is_white_space(*d.code_point)) && t[pos] != '$') {
      for (std::size_t i = 0; i < d.length; ++i) out.push_back(text::ascii_upper(t[pos + i]));
    }
    pos += d.length;
  }
  return out;
}

// Letters are returned as given, so callers that compare them with column_letters must pass
// upper-case text, as normalise_formula makes it.
std::optional<CellReference> parse_cell_reference(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text::is_ascii_letter(text[i])) ++i;
  if (i == 0) return std::nullopt;
  std::string_view number = text.substr(i);
  // std::from_chars does not accept a plus sign, so one is taken off first; "D+5" reads as column
  // D, row 5.
  if (!number.empty() && number[0] == '+') number.remove_prefix(1);
  if (number.empty() || !text::is_all_ascii_digits(number)) return std::nullopt;
  std::uint32_t row = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), row);
  // A row number too large for 32 bits ends here as no reference.
  if (ec != std::errc() || ptr != number.data() + number.size()) return std::nullopt;
  return CellReference{std::string(text.substr(0, i)), row};
}

bool is_column_range(std::string_view range, std::uint32_t column) {
  const std::size_t colon = range.find(':');
  if (colon == std::string_view::npos) return false;
  auto left = parse_cell_reference(range.substr(0, colon));
  auto right = parse_cell_reference(range.substr(colon + 1));
  const std::string letters = column_letters(column);
  // Both ends must lie in the given column, while the row numbers are not compared. For column 3,
  // "D2:D9" passes, "D2:E9" does not, and "D:D" fails because it has no row numbers.
  return left && right && left->letters == letters && right->letters == letters;
}

// A missing cell and text that is not money both return the default result; only readable money
// without a formula becomes an amount.
AmountCellClass classify_amount_cell(const RowView& row, std::uint32_t column) {
  AmountCellClass result;
  auto cell = row.at(column);
  if (!cell) return result;
  if (!cell->formula || cell->formula->empty()) {
    std::string_view t = trimmed(cell->text);
    if (!t.empty() && import::parse_money(t)) result.kind = AmountCellKind::amount;
    return result;
  }
  // The formula is stored as written, because it is what a control reports; the normalised form
  // serves only the tests below.
  result.formula = std::string(*cell->formula);
  result.kind = AmountCellKind::otherFormula;
  const std::string key = normalise_formula(*cell->formula);
  // In spreadsheet formulas "!" marks another sheet and "[" another workbook or a table, so such a
  // total does not cover just this column.
  if (key.find('!') != std::string::npos || key.find('[') != std::string::npos || key.size() <= 3) return result;
  std::string_view k = key;
  if (k.starts_with("SUM(") && k.ends_with(")") && k.size() > 5) {
    // For "SUM(D2:D9)", 10 characters long, this cuts 5 characters from position 4, which is
    // "D2:D9".
    if (is_column_range(k.substr(4, k.size() - 5), column)) {
      result.kind = AmountCellKind::controlFormula;
      result.scope = std::string(kScopeFullPopulation);
    }
    return result;
  }
  if (k.starts_with("SUBTOTAL(") && k.ends_with(")")) {
    std::string_view inside = k.substr(9, k.size() - 10);
    // Only the first comma splits the code from the range. In "9,D2:D5,D7:D9" the rest holds a
    // second comma, fails as a range, and the cell stays an other formula.
    const std::size_t comma = inside.find(',');
    if (comma == std::string_view::npos) return result;
    std::string_view code = inside.substr(0, comma);
    if (!is_column_range(inside.substr(comma + 1), column)) return result;
    // Function 9 includes rows hidden by hand and 109 leaves them out, so the two need different
    // scopes.
    if (code == "9") {
      result.kind = AmountCellKind::controlFormula;
      result.scope = std::string(kScopeSubtotal);
    } else if (code == "109") {
      result.kind = AmountCellKind::controlFormula;
      result.scope = std::string(kScopeVisibleOnly);
    }
  }
  return result;
}

// A plain amount or an unrecognised formula on either side gives no control. Two control formulas
// combine only when their scopes agree, as the result carries a single scope.
std::optional<RecognisedControl> combine_control_cells(const AmountCellClass& debit, const AmountCellClass& credit) {
  using K = AmountCellKind;
  if (debit.kind == K::blank && credit.kind == K::controlFormula) return RecognisedControl{credit.formula, credit.scope};
  if (debit.kind == K::controlFormula && credit.kind == K::blank) return RecognisedControl{debit.formula, debit.scope};
  if (debit.kind == K::controlFormula && credit.kind == K::controlFormula && debit.scope == credit.scope) {
    return RecognisedControl{debit.formula + std::string(kControlSeparator) + credit.formula, debit.scope};
  }
  return std::nullopt;
}

namespace {
// Row numbers may have gaps, so a number has to be turned into an index. The binary search relies
// on rows standing in ascending order of number.
std::optional<std::size_t> find_row_index(const SourceSheet& sheet, std::uint32_t number) {
  std::size_t lo = 0;
  std::size_t hi = sheet.row_count();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (sheet.row(mid).number() < number) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo < sheet.row_count() && sheet.row(lo).number() == number) return lo;
  return std::nullopt;
}
}  // namespace

std::optional<RecognisedControl> recognise_control_row(const SourceSheet& sheet, const RowView& row,
                                                       const LayoutMapping& mapping) {
  auto debit_column = first_column_with(mapping.columns, AssignmentRole::debit);
  auto credit_column = first_column_with(mapping.columns, AssignmentRole::credit);
  if (!debit_column || !credit_column) return std::nullopt;
  // A date, account or reference makes the row a posting, whatever formulas its amount cells hold.
  if (row_date(row, mapping) || role_text(row, mapping.columns, AssignmentRole::accountCode) ||
      role_text(row, mapping.columns, AssignmentRole::accountName) ||
      role_text(row, mapping.columns, AssignmentRole::reference)) {
    return std::nullopt;
  }
  const AmountCellClass debit = classify_amount_cell(row, *debit_column);
  const AmountCellClass credit = classify_amount_cell(row, *credit_column);
  if (auto control = combine_control_cells(debit, credit)) return control;
  // The first row has nothing above it, and this also keeps the subtraction below from reaching
  // row 0.
  if (row.number() <= 1) return std::nullopt;
  auto above_index = find_row_index(sheet, row.number() - 1);
  if (!above_index) return std::nullopt;
  RowView above = sheet.row(*above_index);
  // The row above is judged by its cells alone and not by calling this function again. A
  // difference row therefore cannot support another one beneath it.
  if (!combine_control_cells(classify_amount_cell(above, *debit_column), classify_amount_cell(above, *credit_column))) {
    return std::nullopt;
  }
  // With debit in column 3, credit in column 4 and totals in row 20, these are "D20" and "E20", so
  // "D20-E20" and "E20-D20" are both accepted below.
  const std::string d = column_letters(*debit_column) + std::to_string(above.number());
  const std::string c = column_letters(*credit_column) + std::to_string(above.number());
  std::vector<std::string> matches;
  for (const AmountCellClass* side : {&debit, &credit}) {
    switch (side->kind) {
      // The difference may stand on one side only, so a blank cell is passed over. Two blanks
      // leave matches empty, and the row is refused after the loop.
      case AmountCellKind::blank: break;
      case AmountCellKind::amount:
      case AmountCellKind::controlFormula: return std::nullopt;
      case AmountCellKind::otherFormula: {
        const std::string key = normalise_formula(side->formula);
        if (key.find('!') != std::string::npos || key.find('[') != std::string::npos) return std::nullopt;
        if (key != d + "-" + c && key != c + "-" + d) return std::nullopt;
        matches.push_back(side->formula);
        break;
      }
    }
  }
  if (matches.empty()) return std::nullopt;
  std::string joined = matches[0];
  for (std::size_t i = 1; i < matches.size(); ++i) joined += std::string(kControlSeparator) + matches[i];
  return RecognisedControl{joined, std::string(kScopeDifference)};
}

bool is_control_row(const SourceSheet& sheet, const RowView& row, const LayoutMapping& mapping) {
  return recognise_control_row(sheet, row, mapping).has_value();
}

// Wants exactly five filled cells without formulas, each caption found in just one of them. An
// extra note in the row is enough to refuse it, while the order of the columns is free.
std::optional<SummaryTotalsHeader> find_summary_totals_header(const RowView& row) {
  std::size_t filled = 0;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (row[c].formula) return std::nullopt;
    if (!trimmed(row[c].text).empty()) ++filled;
  }
  if (filled != 5) return std::nullopt;
  auto one = [&](std::string_view caption) {
    const std::string_view list[] = {caption};
    return unique_column(row, list);
  };
  auto code = one("Account Code");
  auto name = one("Account Name");
  auto period = one("Reporting Period");
  auto debit = one("Debit Total");
  auto credit = one("Credit Total");
  if (!code || !name || !period || !debit || !credit) return std::nullopt;
  return SummaryTotalsHeader{row.number(), *code, *name, *period, *debit, *credit};
}

// Stops at the first cell with visible text, so a sheet with no rows, or with only blank text,
// gives false.
bool row_has_text(const SourceSheet& sheet) {
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!trimmed(row[c].text).empty()) return true;
    }
  }
  return false;
}

std::optional<std::string_view> cell_text(const RowView& row, std::size_t column) {
  auto cell = row.at(column);
  if (!cell) return std::nullopt;
  std::string_view t = trimmed(cell->text);
  if (t.empty()) return std::nullopt;
  return t;
}

// Shows at least two decimals without cutting any: 1.5 becomes "1.50", while 1.234 keeps its
// three. If widening fails, the shorter form is returned.
std::string money_text(const Decimal& value) {
  Decimal n = value.normalized();
  if (n.scale() < 2) {
    auto widened = n.with_scale(2);
    if (widened) return widened->to_text();
  }
  return n.to_text();
}

namespace {
// An empty or unreadable amount counts as zero, so it does not make a sum fail and callers get no
// sign of it.
Decimal money_or_zero(const std::string& text) { return import::parse_money(text).value_or(Decimal()); }

// A sign of 0 leaves that side out. For credits the sign chooses between adding and subtracting,
// whereas debits are added for any other value. Positions are used without a range check, so each
// must be a valid index into rows.
std::optional<Decimal> sum_rows(std::span<const ClassifiedRow> rows, std::span<const std::size_t> positions,
                                int debit_sign, int credit_sign) {
  Decimal total;
  for (std::size_t p : positions) {
    const ClassifiedRow& row = rows[p];
    if (debit_sign != 0) {
      auto next = total.checked_add(money_or_zero(row.debit));
      if (!next) return std::nullopt;
      total = *next;
    }
    if (credit_sign != 0) {
      auto next = credit_sign > 0 ? total.checked_add(money_or_zero(row.credit))
                                  : total.checked_sub(money_or_zero(row.credit));
      if (!next) return std::nullopt;
      total = *next;
    }
  }
  return total;
}
}  // namespace

std::optional<Decimal> net_of_rows(std::span<const ClassifiedRow> rows, std::span<const std::size_t> positions) {
  // Debits minus credits: debits of 100 and credits of 30 give 70, and a surplus of credits gives
  // a negative net.
  return sum_rows(rows, positions, 1, -1);
}

std::optional<Decimal> sum_of_debits(std::span<const ClassifiedRow> rows, std::span<const std::size_t> positions) {
  return sum_rows(rows, positions, 1, 0);
}

std::optional<Decimal> sum_of_credits(std::span<const ClassifiedRow> rows, std::span<const std::size_t> positions) {
  return sum_rows(rows, positions, 0, 1);
}

// Returns ascending indices into the same span, in the form the summing functions above take as
// positions.
std::vector<std::size_t> kept_rows(std::span<const ClassifiedRow> rows) {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].fate == RowFate::keep) out.push_back(i);
  }
  return out;
}

std::optional<std::size_t> FateIterator::next() {
  while (at_ < positions_.size()) {
    // The position moves on before the fate is tested, so the next call resumes after the returned
    // row, and once the list is used up further calls keep returning nothing.
    const std::size_t p = positions_[at_++];
    if (rows_[p].fate == fate_) return p;
  }
  return std::nullopt;
}

}  // namespace ledvik::ledger_source
