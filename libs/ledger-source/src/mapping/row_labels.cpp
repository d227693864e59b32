/*
 * Decides what the wording and cells of a ledger row amount to: a title, a total, an account name,
 * a balance line or a posting. The label tests build on one another, with label_equals behind both
 * the total test and the balance line test, and the total test in turn limiting what passes as a
 * name. The row helpers find cells through the column roles and give no answer when a role is not
 * held by exactly one column. Nothing is stored between calls.
 */
#include "ledvik/ledger_source/mapping/row_labels.hpp"

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"

namespace ledvik::ledger_source {

bool has_letter(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    text::Decoded d = text::decode_utf8_at(text, pos);
    if (d.code_point) {
      const char32_t c = *d.code_point;
      // No character from U+0080 to U+00A9 is a letter, so the Unicode lookup is needed only above
      // that range.
      if (c < 0x80 ? text::is_ascii_letter(static_cast<char>(c)) : (c > 0xA9 && text::is_alphabetic(c))) {
        return true;
      }
    }
    // Bytes that do not decode are stepped over too, so a damaged character does not hide a letter
    // after it.
    pos += d.length;
  }
  return false;
}

// One trailing colon is ignored, so "Net movement:" equals "net movement", but "Total::" does not
// equal "total". Case is ignored for ASCII letters only.
bool label_equals(std::string_view label, std::string_view phrase) {
  std::string_view t = trimmed(label);
  if (!t.empty() && t.back() == ':') t = trimmed(t.substr(0, t.size() - 1));
  return text::equals_ignore_ascii_case(t, phrase);
}

bool is_title_like(std::string_view text) {
  const std::string lower = text::lower_case(trimmed(text));
  std::string_view l = lower;
  if (l == "account transactions" || l == "general ledger detail" || l.starts_with("for the period") ||
      l.find(" as at ") != std::string_view::npos) {
    return true;
  }
  // Either order will do: 13/04/2024 reads only day first and 04/13/2024 only month first, and
  // both count as titles.
  return read_date_text(text, DateOrder::dayMonthYear).has_value() ||
         read_date_text(text, DateOrder::monthDayYear).has_value();
}

bool is_total_like(std::string_view text) {
  return is_total_heading(text) || label_equals(text, "totals") || label_equals(text, "report totals") ||
         label_equals(text, "net movement");
}

// There are two ways to be a name: an account code form with a letter and white space that is
// neither a preamble nor a total, or a balance phrase followed by further words.
bool is_name_like(std::string_view text) {
  const std::string lower = text::lower_case(text);
  std::string first_word;
  {
    std::string joined = join_words(lower);
    first_word = joined.substr(0, joined.find(' '));
  }
  const bool preamble = first_word == "period" || first_word == "report" || first_word == "year" ||
                        first_word == "page";
  bool has_ascii_letter = false;
  for (char c : text) has_ascii_letter = has_ascii_letter || text::is_ascii_letter(c);
  if (has_account_code_form(text) && has_ascii_letter && contains_white_space(text) && !preamble) {
    if (!is_total_like(text)) return true;
  }
  static constexpr std::string_view kPhrases[] = {"opening balance", "closing balance", "ending balance",
                                                  "balance brought forward", "balance carried forward"};
  for (std::string_view phrase : kPhrases) {
    std::string_view l = lower;
    if (!l.starts_with(phrase) || l.size() <= phrase.size() || l[phrase.size()] != ' ') continue;
    // "Opening balance adjustments" leaves "adjustments" and is a name; "Opening balance 2024"
    // leaves only digits, so this loop does not accept it.
    if (has_letter(l.substr(phrase.size() + 1))) return true;
  }
  return false;
}

std::optional<std::string> row_date(const RowView& row, const LayoutMapping& mapping) {
  if (count_role(mapping.columns, AssignmentRole::date) != 1) return std::nullopt;
  const std::uint32_t column = *first_column_with(mapping.columns, AssignmentRole::date);
  auto cell = row.at(column);
  if (!cell) return std::nullopt;
  // Only day numbers above 20000 are converted directly, such as 45351 to 2024-02-29; a smaller
  // one falls through to the cell's text.
  if (cell->excel_serial && *cell->excel_serial > 20000) {
    return date_of_day_number(static_cast<double>(*cell->excel_serial), false);
  }
  return read_date_text(cell->text, mapping.date_order);
}

// The result is a view into the cell's text, so it must not be kept longer than that text. A blank
// cell gives nullopt, never an empty view.
std::optional<std::string_view> role_text(const RowView& row, const std::vector<ColumnAssignment>& columns,
                                          AssignmentRole role) {
  if (count_role(columns, role) != 1) return std::nullopt;
  auto cell = row.at(*first_column_with(columns, role));
  if (!cell) return std::nullopt;
  std::string_view t = trimmed(cell->text);
  if (t.empty()) return std::nullopt;
  return t;
}

std::optional<std::size_t> first_filled_cell(const RowView& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (!trimmed(row[c].text).empty()) return c;
  }
  return std::nullopt;
}

bool is_blank_cell_text(const CellView& cell) { return trimmed(cell.text).empty(); }

// A formula or serial counts even when the cell shows no text, which is_blank_cell_text would call
// blank.
bool is_marked_cell(const CellView& cell) {
  return cell.formula.has_value() || cell.excel_serial.has_value() || !trimmed(cell.text).empty();
}

bool has_formula_serial_or_error_cell(const RowView& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    CellView cell = row[c];
    if (cell.formula || cell.excel_serial || is_spreadsheet_error_text(trimmed(cell.text))) return true;
  }
  return false;
}

bool has_account_code_token_cell(const RowView& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (is_account_code_token(row[c].text)) return true;
  }
  return false;
}

namespace {
bool contains_ignore_ascii_case(std::string_view text, std::string_view part) {
  // Adding to the position, not subtracting the lengths, keeps the unsigned sizes from wrapping
  // when part is longer than text.
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (text::starts_with_ignore_ascii_case(text.substr(at), part)) return true;
  }
  return false;
}

// A signedAmount column is not included, so a filled one makes is_labelled_balance_line fail.
bool is_amount_column(const std::vector<ColumnAssignment>& columns, std::size_t column) {
  for (const ColumnAssignment& a : columns) {
    if (a.column == column &&
        (a.role == AssignmentRole::debit || a.role == AssignmentRole::credit || a.role == AssignmentRole::cumulative)) {
      return true;
    }
  }
  return false;
}
}  // namespace

// Accepts only a caption plus amounts. "Opening balance" with 500.00 in debit passes; adding a
// reference, or leaving out the amount, makes it fail.
bool is_labelled_balance_line(const RowView& row, const std::vector<ColumnAssignment>& columns,
                              std::size_t label_column, std::span<const std::string_view> captions) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    CellView cell = row[c];
    if (cell.formula || is_spreadsheet_error_text(trimmed(cell.text))) return false;
    // A serial is tolerated in an amount column, but anywhere else it rules the row out.
    if (cell.excel_serial && !is_amount_column(columns, c)) return false;
  }
  auto label = row.at(label_column);
  if (!label || trimmed(label->text).empty()) return false;
  bool matched = false;
  for (std::string_view caption : captions) matched = matched || label_equals(label->text, caption);
  if (!matched) return false;
  bool amount = false;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c == label_column || trimmed(row[c].text).empty()) continue;
    if (!is_amount_column(columns, c) || !is_amount_within_limit(row[c].text)) return false;
    amount = true;
  }
  return amount;
}

bool is_packet_reader_excluded(const ClassifiedRow& row) {
  const std::string_view description = row.description ? std::string_view(*row.description) : std::string_view();
  const std::string_view reference = row.reference ? std::string_view(*row.reference) : std::string_view();
  // A total in the description excludes the row outright, before the posting test at the end can
  // rescue it.
  if (is_total_heading(description)) return true;
  // Each of these words holds "total" or "report", and a reference whose
  // normalised form is one of them holds it too, in some case.
  if (contains_ignore_ascii_case(reference, "total") || contains_ignore_ascii_case(reference, "report")) {
    const std::string ref_norm = normalise_heading(reference);
    if (ref_norm == "total" || ref_norm == "subtotal" || ref_norm == "grandtotal" || ref_norm == "endofreport" ||
        ref_norm == "reportfooter") {
      return true;
    }
  }
  if (import::is_balance_label(row.account_code) || import::is_balance_label(row.account_name)) return true;
  // From here the reference is a total heading outside the exact words above. Such a row survives
  // only if it otherwise looks like a posting: one non-zero side, a date, a description and a
  // source type that is not itself a total.
  if (!is_total_heading(reference)) return false;
  // Comparing the two answers with != is true for 50 against 0, and false when both sides or
  // neither are non-zero.
  const bool one_side = is_nonzero_amount(row.debit) != is_nonzero_amount(row.credit);
  const std::string_view source_type = row.source_type ? std::string_view(*row.source_type) : std::string_view();
  const std::string_view date = row.date ? std::string_view(*row.date) : std::string_view();
  const bool kept = one_side && !trimmed(date).empty() && !trimmed(source_type).empty() &&
                    !is_total_heading(source_type) && !trimmed(description).empty();
  return !kept;
}

// Text that cannot be read as money gives false, the same answer as zero. Plain amounts are parsed
// directly, and other forms go through parse_money.
bool is_nonzero_amount(std::string_view text) {
  if (text == "0") return false;  // the other side of most postings
  if (is_plain_amount_text(text)) {
    if (auto plain = Decimal::parse(text)) return !plain->is_zero();
  }
  auto value = import::parse_money(text);
  return value && !value->is_zero();
}

}  // namespace ledvik::ledger_source
