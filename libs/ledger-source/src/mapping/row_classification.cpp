/*
 * Decides whether a ledger sheet row is a posting to keep, a row to discard as furniture, heading,
 * balance or total, or a row to block with a reason. The rules run in a fixed order and the first
 * that fits returns, so later rules rely on what earlier ones have taken out. Undated rows face
 * the furniture rules first; rows with a date, an ambiguous date or an error in the date cell
 * bypass most of them. The posting steps then resolve account, amounts and caption-based fields
 * before the blocking checks. The helper classes hold views into the row and last for one call.
 */
#include "ledvik/ledger_source/mapping/row_classification.hpp"

#include <array>
#include <span>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/caption_matching.hpp"
#include "ledvik/ledger_source/mapping/control_formula.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/row_labels.hpp"
#include "ledvik/ledger_source/mapping/row_tests.hpp"

namespace ledvik::ledger_source {
namespace {

// Written in lower case because the prefix tests below compare exact characters; labels must be
// lower-cased before they get here.
constexpr std::string_view kBalancePhrases[] = {"opening balance", "closing balance", "ending balance"};

// The label equals the phrase, or is the phrase followed by " as at " and a
// date written in digits, "-" and "/".
bool is_balance_label_for(std::string_view label, std::string_view phrase) {
  if (label_equals(label, phrase)) return true;
  const std::string prefix = std::string(phrase) + " as at ";
  if (!label.starts_with(prefix)) return false;
  std::string_view rest = label.substr(prefix.size());
  // At least one digit is required, so a tail of only dashes or slashes fails. "opening balance as
  // at 01/07/2024" passes, while "opening balance as at 1 july" fails at the space.
  bool digit = false;
  for (char c : rest) {
    if (text::is_ascii_digit(c)) {
      digit = true;
    } else if (c != '-' && c != '/') {
      return false;
    }
  }
  return digit;
}

bool is_any_balance_label(std::string_view label) {
  for (std::string_view phrase : kBalancePhrases) {
    if (is_balance_label_for(label, phrase)) return true;
  }
  return false;
}

// True for longer wording such as "opening balance adjustment", which may be an account name or a
// labelled figure. The plain label and its dated form are left out, as they are balance lines in
// their own right.
bool is_balance_prefixed(std::string_view label) {
  for (std::string_view phrase : kBalancePhrases) {
    if (label.starts_with(phrase) && !is_balance_label_for(label, phrase)) return true;
  }
  return false;
}

bool all_other_cells_blank(const RowView& row, std::size_t column) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c != column && !trimmed(row[c].text).empty()) return false;
  }
  return true;
}

// Role texts are views into the row's cells; a classified row needs its own copy.
std::optional<std::string> owned(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  return std::string(*text);
}

// The canonical text of an amount side: its exact decimal with its own
// scale, or empty when the side was blank.
std::string canonical_amount(const std::string& text) {
  const std::string_view t = trimmed(text);
  if (t.empty()) return std::string();
  // Text already in plain form is returned without parsing. Other text is parsed and written out
  // again, and text that does not parse comes back unchanged, spaces included.
  if (is_plain_amount_text(t)) return std::string(t);
  auto value = import::parse_money(text);
  return value ? value->to_text() : text;
}

// The trimmed text of each role's one column in the row: none when the
// role has no column or several, or when the cell is missing or blank. Read
// once per row, as a row's role texts are asked for many times.
class RoleTexts {
 public:
  RoleTexts(const RowView& row, const std::vector<ColumnAssignment>& columns) {
    std::array<std::size_t, kRoleCount> count{};
    std::array<std::uint32_t, kRoleCount> column{};
    for (const ColumnAssignment& a : columns) {
      const std::size_t i = index(a.role);
      // Only the first column is remembered, but counting goes on so that a role given to two
      // columns can be told apart and left without a text below.
      if (count[i]++ == 0) column[i] = a.column;
    }
    for (std::size_t i = 0; i < kRoleCount; ++i) {
      if (count[i] != 1) continue;
      const std::string_view t = trimmed(row.text(column[i]));
      if (!t.empty()) texts_[i] = t;
    }
  }
  [[nodiscard]] std::optional<std::string_view> operator()(AssignmentRole role) const { return texts_[index(role)]; }

 private:
  // Both the array sizes and the indexing depend on ignore having the highest value of the roles.
  // A role added after it would index past the end.
  static constexpr std::size_t kRoleCount = static_cast<std::size_t>(AssignmentRole::ignore) + 1;
  static constexpr std::size_t index(AssignmentRole role) noexcept { return static_cast<std::size_t>(role); }
  std::array<std::optional<std::string_view>, kRoleCount> texts_{};
};

// The lower-cased readings of a row that the furniture rules compare with
// their phrases, each worked out when first asked for: most rows are dated
// postings that never need the joined row text.
class RowWords {
 public:
  RowWords(const RowView& row, std::optional<std::string_view> description)
      : row_(row), description_(description) {
    // Stays empty for a blank row. The view and row_ both refer to the caller's row, which must
    // outlive this object.
    if (auto first = first_filled_cell(row)) first_cell_raw_ = trimmed(row[*first].text);
  }

  // The non-empty cell texts joined by spaces, lower-cased; empty when the
  // row is blank.
  const std::string& row_text() {
    if (!row_text_) {
      std::string joined;
      for (std::size_t c = 0; c < row_.size(); ++c) {
        std::string_view t = row_[c].text;
        if (t.empty()) continue;
        if (!joined.empty()) joined.push_back(' ');
        joined += t;
      }
      // Cells holding only spaces do get joined, so the result is trimmed once more to make such a
      // row count as blank.
      row_text_ = trimmed(joined).empty() ? std::string() : lower_case_text(joined);
    }
    return *row_text_;
  }
  // The first filled cell, trimmed, as written and lower-cased.
  std::string_view first_cell_raw() const { return first_cell_raw_; }
  const std::string& first_cell() {
    if (!first_cell_) first_cell_ = lower_case_text(first_cell_raw_);
    return *first_cell_;
  }
  // The description, or else the first filled cell; lower-cased.
  const std::string& label() {
    if (!label_) label_ = description_ ? lower_case_text(*description_) : first_cell();
    return *label_;
  }
  // The ASCII letters and digits of the label begin with one of the words
  // (none longer than 32 characters).
  bool compact_label_starts_with(std::span<const std::string_view> words) {
    const std::string_view source = description_ ? *description_ : first_cell_raw_;
    // An ASCII source is folded letter by letter in the loop, which avoids building the
    // lower-cased label. Other text is lower-cased as a whole first, and its non-ASCII characters
    // are then skipped.
    const std::string_view lower = is_ascii_text(source) ? source : std::string_view(label());
    std::array<char, 32> compact{};
    std::size_t length = 0;
    for (char c : lower) {
      if (!text::is_ascii_alphanumeric(c)) continue;
      // Guards the write into the buffer. With words of at most 32 characters, a match or a dead
      // end is reached before this can happen.
      if (length == compact.size()) return false;
      compact[length++] = text::ascii_lower(c);
      // Stop as soon as a word is matched or none can still be.
      const std::string_view prefix(compact.data(), length);
      // "Opening  Balance: July" matches as soon as "openingbalance" has been collected. "Office
      // rent" stays open at "o" but is given up at "of", since no word begins that way.
      bool open = false;
      for (std::string_view word : words) {
        if (prefix.starts_with(word)) return true;
        open = open || word.starts_with(prefix);
      }
      if (!open) return false;
    }
    return false;
  }

 private:
  const RowView& row_;
  std::optional<std::string_view> description_;
  std::string_view first_cell_raw_;
  std::optional<std::string> row_text_;
  std::optional<std::string> first_cell_;
  std::optional<std::string> label_;
};

// The letters and digits of a label that begin with these words make it a
// balance line, however it is cased, spaced or punctuated.
constexpr std::string_view kBalanceWords[] = {"openingbalance",        "closingbalance",
                                              "endingbalance",         "balancebroughtforward",
                                              "balancecarriedforward", "broughtforward",
                                              "carriedforward"};

// An undated row that names a balance in its label or its first cell.
bool names_balance_line(RowWords& d) {
  // The label is the description when there is one, so the first cell has to be tested separately
  // to catch a balance caption printed in another column.
  if (d.compact_label_starts_with(kBalanceWords)) return true;
  const std::string first = compact_heading(d.first_cell_raw());
  for (std::string_view word : kBalanceWords) {
    if (first.starts_with(word)) return true;
  }
  return false;
}

// "Total", "Subtotal", "Total ..." or "Total: ..." as a first cell.
bool is_total_caption(std::string_view first) {
  return label_equals(first, "total") || label_equals(first, "subtotal") || first.starts_with("total ") ||
         first.starts_with("total:");
}

bool is_blank_row(const RowView& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (!trimmed(row[c].text).empty()) return false;
  }
  return true;
}

// The header cell of a column, trimmed.
std::string_view header_text(const std::optional<RowView>& header, std::size_t column) {
  // A missing header, a column beyond its end and a blank caption all give empty text. Callers
  // take that to mean the column has no caption.
  if (!header) return {};
  auto cell = header->at(column);
  return cell ? trimmed(cell->text) : std::string_view();
}

std::optional<std::string> trimmed_cell(const RowView& row, std::optional<std::size_t> column) {
  if (!column) return std::nullopt;
  auto cell = row.at(*column);
  if (!cell || trimmed(cell->text).empty()) return std::nullopt;
  return std::string(trimmed(cell->text));
}

// The non-blank cell texts of a row, trimmed, in column order.
std::vector<std::string_view> filled_texts(const RowView& row) {
  std::vector<std::string_view> out;
  for (std::size_t c = 0; c < row.size(); ++c) {
    std::string_view t = trimmed(row[c].text);
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

// The row repeats one of the page-top rows printed above the header: the
// same non-blank texts in the same order, wherever the columns fall.
bool repeats_title_row(const RowView& row, const std::vector<RowView>* title_rows) {
  if (title_rows == nullptr || title_rows->empty()) return false;
  std::optional<std::vector<std::string_view>> mine;
  for (const RowView& title : *title_rows) {
    auto first = first_filled_cell(title);
    auto own_first = first_filled_cell(row);
    // Comparing the first filled cells settles most rows cheaply; the full list of texts is built
    // only after they agree, and once for all title rows. A blank title row never matches.
    if (!first || !own_first || trimmed(title[*first].text) != trimmed(row[*own_first].text)) continue;
    if (!mine) mine = filled_texts(row);
    if (filled_texts(title) == *mine) return true;
  }
  return false;
}

bool reads_as_month_number(std::string_view text) {
  std::string_view t = trimmed(text);
  // "7", "07" and "+7" are accepted; "0", "13" and "7.0" are not. The limit of two digits keeps
  // the arithmetic below simple.
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  if (t.empty() || t.size() > 2 || !text::is_all_ascii_digits(t)) return false;
  const int value = t.size() == 1 ? t[0] - '0' : (t[0] - '0') * 10 + (t[1] - '0');
  return value >= 1 && value <= 12;
}

}  // namespace

// Looks up by caption what the mapping does not say: the kind of date, the source type and three
// side columns. The result depends only on the header and the mapping, so it can be worked out
// once and passed in for every row of the sheet.
HeaderColumns read_header_columns(const RowView& header, const LayoutMapping& mapping) {
  HeaderColumns out;
  if (auto date_column = first_column_with(mapping.columns, AssignmentRole::date);
      date_column && count_role(mapping.columns, AssignmentRole::date) == 1) {
    const std::string caption = lower_case_text(header_text(header, *date_column));
    if (caption == "doc.date" || caption == "doc. date" || caption == "document date") {
      out.date_role = DateRole::document;
    } else if (caption == "posting date") {
      out.date_role = DateRole::posting;
    }
  }
  for (std::size_t c = 0; c < header.size(); ++c) {
    const std::string caption = lower_case_text(trimmed(header[c].text));
    if (caption == "source" || caption == "source type" || caption == "entry type" || caption == "journal type" ||
        caption == "transaction type") {
      out.source_type = c;
      break;
    }
  }
  auto side_column = [&](std::span<const std::string_view> captions) -> std::optional<std::size_t> {
    for (std::size_t c = 0; c < header.size(); ++c) {
      if (!caption_matches(header[c].text, captions)) continue;
      for (const ColumnAssignment& a : mapping.columns) {
        // A column already mapped to a real role is not read a second time as a side field. The
        // search ends there with no result, even if a later column has a matching caption; a
        // column mapped to ignore counts as free.
        if (a.column == c && a.role != AssignmentRole::ignore) return std::nullopt;
      }
      return c;
    }
    return std::nullopt;
  };
  static constexpr std::string_view kContra[] = {"contra acc", "contra account", "contra"};
  static constexpr std::string_view kTransaction[] = {"transaction no", "transaction number", "trans",
                                                      "journal number", "journal no"};
  static constexpr std::string_view kEnteredBy[] = {"user id", "user", "posted by", "user name", "entered by"};
  out.contra_account = side_column(kContra);
  out.transaction_number = side_column(kTransaction);
  out.entered_by = side_column(kEnteredBy);
  return out;
}

// Applies the numbered rules in order and returns at the first that fits. Discarded rows take the
// account of the current section unless a rule finds one on the row itself. Rows that reach step
// 11 are filled in as postings and start as keep; a failed check there blocks the row instead of
// dropping it, so what was read stays available.
ClassifiedRow classify_source_row(const RowClassification& in) {
  const RowView& row = in.row;
  const LayoutMapping& mapping = in.mapping;
  const std::vector<ColumnAssignment>& columns = mapping.columns;
  // Looked up by sheet row number, and may be absent. The rules below must cope with having no
  // header.
  const std::optional<RowView> header = in.header_row ? in.header_row : row_by_number(in.sheet, mapping.header_row);
  SourceIdentity identity = make_source_identity(in.source_key, in.sheet.name(), row.number());
  auto discard = [&](RowFate fate) {
    return new_classified_row(identity, fate, in.section.code, in.section.name, in.section.synthesised);
  };
  // For balance and total lines, whose figures are still wanted after the row is discarded.
  auto with_amounts = [&](RowFate fate) { return read_control_row_amounts(row, columns, discard(fate)); };
  const RoleTexts role(row, columns);

  // Dating.
  const std::optional<std::string> date_value = row_date(row, mapping);
  bool ambiguous = false;
  const bool one_date_column = count_role(columns, AssignmentRole::date) == 1;
  std::optional<std::string_view> date_role_text = role(AssignmentRole::date);
  if (!date_value && one_date_column) {
    if (auto cell = row.at(*first_column_with(columns, AssignmentRole::date))) {
      DateAlternatives alt = read_date_alternatives(trimmed(cell->text));
      // 03/04/2024 is ambiguous because both orders give a date and the dates differ. 05/05/2024
      // gives the same day twice and 25/04/2024 fits only one order, so neither is.
      ambiguous = alt.day_first && alt.month_first && *alt.day_first != *alt.month_first;
    }
  }
  const bool date_error = date_role_text && is_spreadsheet_error_text(*date_role_text);
  // An ambiguous date or a spreadsheet error still counts as dated, which keeps the row away from
  // the undated furniture rules. Having no usable date value, it is never kept as a posting.
  const bool dated = date_value || ambiguous || date_error;

  // 1 and 2: titles and blank rows.
  if (row.number() <= in.header_row_number) return discard(RowFate::discardTitle);
  if (is_blank_row(row)) return discard(RowFate::discardTitle);
  RowWords d(row, role(AssignmentRole::description));

  // 3: a repeated header, dated or not.
  {
    std::size_t mapped = 0;
    bool repeats = header.has_value();
    for (const ColumnAssignment& a : columns) {
      if (a.role == AssignmentRole::ignore) continue;
      ++mapped;
      if (!repeats) continue;
      auto cell = row.at(a.column);
      std::string_view mine = cell ? trimmed(cell->text) : std::string_view();
      // A blank cell breaks the match, so an empty row under a header with blank captions cannot
      // pass for a repeat.
      if (mine.empty() || mine != header_text(header, a.column)) repeats = false;
    }
    // A single mapped column is too little evidence, since one cell could equal its caption by
    // chance.
    if (mapped >= 2 && repeats) return discard(RowFate::discardPageHeader);
  }
  // A page-top title line repeated at a page break is furniture of the
  // page, never an account of its own.
  if (repeats_title_row(row, in.title_rows)) return discard(RowFate::discardPageHeader);

  bool to_postings = dated;
  const bool sectioned = mapping.kind == LayoutKind::sectionedByAccount;
  bool section_total = false;
  if (!dated) {
    // 4: page lines and audit-trail markers.
    if (d.row_text().find("page ") != std::string::npos && d.row_text().find(" of ") != std::string::npos) {
      return discard(RowFate::discardPageHeader);
    }
    // Must come before the next test: "Totals for Audit Trail Number 7" contains both phrases and
    // would otherwise be taken for a section heading.
    if (d.row_text().find("totals for audit trail") != std::string::npos) {
      return discard(RowFate::discardAuditTrailTotal);
    }
    if (d.row_text().find("audit trail number") != std::string::npos) return discard(RowFate::discardSectionHeading);
    // 5: balance lines.
    if (is_balance_label_for(d.label(), "opening balance")) return with_amounts(RowFate::discardOpeningBalance);
    if (is_balance_label_for(d.label(), "closing balance") || is_balance_label_for(d.label(), "ending balance")) {
      return with_amounts(RowFate::discardClosingBalance);
    }
    // 6: the reference marker of an account-sectioned report.
    if (sectioned) {
      std::string_view marker = role(AssignmentRole::reference).value_or("");
      if (label_equals(marker, "opening balance")) {
        auto code = role(AssignmentRole::accountCode);
        auto description = role(AssignmentRole::description);
        // The row names its own account, so its code and description are used in place of the
        // current section's. Without both, the section's account stands.
        if (code && has_account_code_form(*code) && description) {
          ClassifiedRow opening = new_classified_row(identity, RowFate::discardOpeningBalance, std::string(*code),
                                                     std::string(*description), false);
          return read_control_row_amounts(row, columns, std::move(opening));
        }
        return with_amounts(RowFate::discardOpeningBalance);
      }
      if (label_equals(marker, "closing balance") || label_equals(marker, "ending balance")) {
        return with_amounts(RowFate::discardClosingBalance);
      }
      const std::size_t colon = marker.find(':');
      // "Totals: July" fits, while "Totals:" with nothing after the colon does not.
      if (colon != std::string_view::npos && text::equals_ignore_ascii_case(marker.substr(0, colon), "totals") &&
          !trimmed(marker.substr(colon + 1)).empty()) {
        return with_amounts(RowFate::discardAuditTrailTotal);
      }
    }
    // 7: totals on the first cell.
    std::string_view first = d.first_cell();
    if (label_equals(first, "net movement") || first.starts_with("totals") || first.starts_with("report totals") ||
        first.starts_with("grand total")) {
      return with_amounts(RowFate::discardAuditTrailTotal);
    }
    // 8: total lines with an amount.
    if (label_equals(first, "total") || label_equals(first, "subtotal") ||
        (first.size() > 5 && (first.starts_with("total ") || first.starts_with("total:")))) {
      // Credit is tried only when there is no debit text. Without an amount in range the line is
      // not settled here and goes on to the later rules.
      auto amount = role(AssignmentRole::debit);
      if (!amount) amount = role(AssignmentRole::credit);
      if (amount && is_amount_within_limit(*amount)) return with_amounts(RowFate::discardAuditTrailTotal);
    }
    // 9: carried totals.
    if (label_equals(d.label(), "brought forward") || label_equals(d.label(), "carried forward")) {
      return with_amounts(RowFate::discardAuditTrailTotal);
    }
    // 10: titles and headings of an account-sectioned report.
    if (sectioned) {
      auto code_column = first_column_with(columns, AssignmentRole::accountCode);
      const bool has_debit_or_credit = role(AssignmentRole::debit) || role(AssignmentRole::credit);
      // 10.1: a year caption above monthly rows.
      if (!in.section.code.empty() && !in.section.name.empty() && code_column &&
          header_text(header, *code_column).empty()) {
        auto cell = row.at(*code_column);
        std::string_view year = cell ? trimmed(cell->text) : std::string_view();
        // Comparing as text works because both sides have exactly four digits, where text order
        // and number order agree.
        if (year.size() == 4 && text::is_all_ascii_digits(year) && year >= "1900" && year <= "2100" &&
            all_other_cells_blank(row, *code_column)) {
          auto next = row_by_number(in.sheet, row.number() + 1);
          if (next && row_date(*next, mapping) &&
              (role_text(*next, columns, AssignmentRole::debit) || role_text(*next, columns, AssignmentRole::credit))) {
            auto month = next->at(*code_column);
            if (month && reads_as_month_number(month->text)) return discard(RowFate::discardTitle);
          }
        }
      }
      // 10.2: the section's code repeated alone.
      if (code_column && !in.section.name.empty() && all_other_cells_blank(row, *code_column)) {
        auto cell = row.at(*code_column);
        if (cell && trimmed(cell->text) == in.section.code) return discard(RowFate::discardTitle);
      }
      // 10.3: section totals and labelled balances go on to the posting steps.
      section_total = !in.section.name.empty() && label_equals(d.first_cell_raw(), "Total " + in.section.name);
      // Balance wording counts as a labelled figure only with an amount, a running balance or a
      // reference beside it. Standing alone it may be a heading, which 10.5 decides.
      const bool labelled_balance =
          is_balance_prefixed(d.label()) &&
          (has_debit_or_credit || role(AssignmentRole::cumulative) || role(AssignmentRole::reference));
      if (section_total || labelled_balance) {
        to_postings = true;
      } else {
        // 10.4: a leading heading.
        if (auto heading = recognise_leading_heading(in.sheet, row, mapping)) {
          return new_classified_row(identity, RowFate::discardSectionHeading, heading->code, heading->name,
                                    heading->synthesised);
        }
        // 10.5: a balance-worded heading.
        std::size_t non_empty = 0;
        for (std::size_t c = 0; c < row.size(); ++c) if (!trimmed(row[c].text).empty()) ++non_empty;
        // Covers an account whose name begins like a balance, such as "Opening Balance Equity".
        // The name must stand alone in its row and must not itself be a plain balance label.
        if (non_empty == 1 && !has_debit_or_credit && !role(AssignmentRole::cumulative) &&
            !role(AssignmentRole::reference) && !is_title_like(d.first_cell_raw()) &&
            !is_any_balance_label(d.first_cell())) {
          bool begins = false;
          for (std::string_view phrase : kBalancePhrases) begins = begins || d.first_cell().starts_with(phrase);
          if (begins) {
            const RowSearch at = find_row_by_number(in.sheet, row.number());
            if (auto below = next_filled_row(in.sheet, at.index, row.number())) {
              RowView next = in.sheet.row(*below);
              // The row below has to confirm the heading: it needs a debit or credit, and either a
              // date or a plain balance label in its first filled cell. With no filled row below,
              // the later rules decide.
              const bool next_amount =
                  role_text(next, columns, AssignmentRole::debit) || role_text(next, columns, AssignmentRole::credit);
              bool next_ok = false;
              if (row_date(next, mapping)) {
                next_ok = true;
              } else if (auto f = first_filled_cell(next)) {
                next_ok = is_any_balance_label(lower_case_text(trimmed(next[*f].text)));
              }
              if (next_amount && next_ok) {
                return new_classified_row(identity, RowFate::discardSectionHeading,
                                          synthesise_account_code(d.first_cell_raw()),
                                          std::string(d.first_cell_raw()), true);
              }
            }
          }
        }
        // 10.6: titles.
        if (is_title_like(d.first_cell_raw()) && !has_debit_or_credit) return discard(RowFate::discardTitle);
        // 10.7: a section heading.
        if (auto heading = recognise_section_heading(row, mapping, in.sheet)) {
          return new_classified_row(identity, RowFate::discardSectionHeading, heading->code, heading->name,
                                    heading->synthesised);
        }
      }
    }
    to_postings = true;
  }
  (void)to_postings;

  // 11: the posting steps.
  ClassifiedRow out = new_classified_row(std::move(identity), RowFate::keep, "", "", false);
  // From here the row's identity lives in `out`: a row discarded now takes it from there.
  auto discard_posting = [&](RowFate fate) {
    return new_classified_row(std::move(out.identity), fate, in.section.code, in.section.name,
                              in.section.synthesised);
  };

  // Account resolution.
  std::optional<std::string> code = owned(role(AssignmentRole::accountCode));
  std::optional<std::string> name = owned(role(AssignmentRole::accountName));
  bool synthesised = false;
  // Under a blank caption the code column of a dated row may hold something else, such as the
  // month numbers of 10.1. Such a value is dropped so that the section's code is used, unless the
  // cell divides into a code and a name.
  if (sectioned && code && (date_value || ambiguous) && !in.section.code.empty() && !split_account_label(*code)) {
    auto code_column = first_column_with(columns, AssignmentRole::accountCode);
    if (header && header_text(header, *code_column).empty()) code.reset();
  }
  if (code) {
    // One cell may hold code and name together. A name from its own column takes precedence over
    // the one split off here.
    if (auto split = split_account_label(*code)) {
      code = split->code;
      if (!name) name = split->name;
    }
  }
  bool from_leading = false;
  // Used only when the row gives neither code nor name. Text that divides supplies both; other
  // text becomes the name with a code made from it, unless it looks like a bare code or reads as a
  // date.
  if (!code && in.leading_account_text && !name) {
    std::string_view leading = *in.leading_account_text;
    if (auto split = split_account_label(leading)) {
      code = split->code;
      name = split->name;
      from_leading = true;
    } else if (!has_account_code_form(leading) && !read_date_text(leading, mapping.date_order)) {
      name = std::string(trimmed(leading));
      code = synthesise_account_code(*name);
      from_leading = true;
    }
  }
  // The section fills gaps and never replaces what the row says. Its name is lent to a row with
  // its own code only if the codes agree, or if the section's code was made up and so could not be
  // expected to agree.
  if (sectioned) {
    if (!code) {
      if (!in.section.code.empty()) {
        code = in.section.code;
        if (!name && !in.section.name.empty()) name = in.section.name;
        synthesised = in.section.synthesised;
      }
    } else if (!name && !in.section.name.empty() && (*code == in.section.code || in.section.synthesised)) {
      name = in.section.name;
    }
  }
  if (from_leading) synthesised = sectioned && name && *code == synthesise_account_code(*name);
  // Still only a name at this point, so a code is made from it and marked as such.
  if (name && !code) {
    code = synthesise_account_code(*name);
    synthesised = true;
  }
  out.account_code = code.value_or("");
  out.account_name = name.value_or("");
  out.account_code_synthesised = synthesised;

  // Amounts: signed evidence first.
  bool signed_evidence = false;
  std::string debit(role(AssignmentRole::debit).value_or(""));
  std::string credit(role(AssignmentRole::credit).value_or(""));
  std::optional<std::string> review_message;
  // Recorded occurrences replace both sides, even where the debit and credit columns had text.
  // They are read first and so take precedence over a projection in the review map.
  if (in.signed_occurrences != nullptr) {
    if (auto found = in.signed_occurrences->find(row.number()); found != in.signed_occurrences->end()) {
      debit = found->second.projected.debit;
      credit = found->second.projected.credit;
      signed_evidence = true;
    }
  }
  if (in.review_map != nullptr) {
    if (auto found = in.review_map->find(row.number()); found != in.review_map->end()) {
      if (const auto* projection = std::get_if<core::SignedProjection>(&found->second)) {
        if (!signed_evidence) {
          debit = projection->debit;
          credit = projection->credit;
          signed_evidence = true;
        }
      } else {
        // Kept whether or not signed evidence was found; it blocks the row later on.
        review_message = std::get<std::string>(found->second);
      }
    }
  }

  out.date = date_value;
  out.reference = owned(role(AssignmentRole::reference));
  out.description = owned(role(AssignmentRole::description));
  out.source_type = owned(role(AssignmentRole::source));
  if (header) {
    // Declared outside the choice below because fields may refer to it. It stays empty when the
    // caller passes columns already worked out.
    std::optional<HeaderColumns> computed;
    if (in.header_columns == nullptr) computed = read_header_columns(*header, mapping);
    const HeaderColumns& fields = in.header_columns != nullptr ? *in.header_columns : *computed;
    out.date_role = fields.date_role;
    // A source column in the mapping wins; the caption search only fills the gap.
    if (!out.source_type) out.source_type = trimmed_cell(row, fields.source_type);
    out.contra_account = trimmed_cell(row, fields.contra_account);
    out.transaction_number = trimmed_cell(row, fields.transaction_number);
    out.entered_by = trimmed_cell(row, fields.entered_by);
  }

  // 11.2: caption-only rows.
  if (!date_value && debit.empty() && credit.empty() && !role(AssignmentRole::description) &&
      !role(AssignmentRole::accountCode) && !role(AssignmentRole::accountName) && !date_error &&
      !is_total_like(d.first_cell_raw()) && !section_total && !is_balance_prefixed(d.label())) {
    return discard_posting(RowFate::discardTitle);
  }
  // 11.3: control rows (never dated, so a dated row is not read again).
  if (auto control = date_value ? std::nullopt : recognise_control_row(in.sheet, row, mapping)) {
    ClassifiedRow total = discard_posting(RowFate::discardAuditTrailTotal);
    // The row is discarded as a total but keeps its formula and scope, so the control figure can
    // still be traced.
    total.control_formula = control->formula;
    total.control_scope = control->scope;
    total.control_note = std::string(kFormulaCacheNote);
    return total;
  }

  // 11.4: keep rules.
  out.debit = debit;
  out.credit = credit;
  // Comes first, so a review message outranks a missing date or account as the stated reason.
  if (review_message) {
    block_row(out, *review_message);
    return out;
  }
  // Ordered from the most specific reason to the general one. An undated "Total Rent" gets the
  // total-line reason, and the plain missing-date reason is left for rows with no telling words.
  if (!date_value) {
    if (ambiguous) {
      block_row(out, std::string(kAmbiguousDateReason));
    } else if (is_balance_prefixed(d.label()) || names_balance_line(d)) {
      block_row(out, std::string(kBalancePrefixedReason));
    } else if (section_total || is_total_like(d.first_cell_raw()) || is_total_like(d.label()) ||
               is_total_caption(d.first_cell())) {
      block_row(out, std::string(kTotalLineReason));
    } else {
      block_row(out, std::string(kNoDateReason));
    }
    return out;
  }
  if (out.account_code.empty() && out.account_name.empty()) {
    block_row(out, std::string(kNoAccountReason));
    return out;
  }
  // In these layouts the side of an amount comes from the signed evidence. Without it, the text in
  // debit and credit cannot be relied on to be the row's amounts.
  if ((has_role(columns, AssignmentRole::signedAmount) || has_role(columns, AssignmentRole::amountMagnitude) ||
       has_role(columns, AssignmentRole::sideIndicator)) &&
      !signed_evidence) {
    block_row(out, std::string(kSignedEvidenceReason));
    return out;
  }
  if (!is_amount_within_limit(debit) || !is_amount_within_limit(credit)) {
    block_row(out, std::string(kUnreadableAmountReason));
    return out;
  }
  // Looks for missing text, not for a zero value: a debit of "0.00" passes this test.
  if (trimmed(debit).empty() && trimmed(credit).empty()) {
    block_row(out, std::string(kNoAmountReason));
    return out;
  }
  out.debit = canonical_amount(debit);
  out.credit = canonical_amount(credit);
  // Comes last, so the row is blocked with its date, account and canonical amounts complete. Only
  // the label is tested here, whereas an undated row is also judged by its first cell.
  if (d.compact_label_starts_with(kBalanceWords)) block_row(out, std::string(kDatedBalanceReason));
  return out;
}

}  // namespace ledvik::ledger_source
