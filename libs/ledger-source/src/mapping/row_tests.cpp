/*
 * Decides what the rows of a ledger sheet are, such as account headings, balance captions and
 * labelled totals, from small cell scans combined with a look at neighbouring rows. A row has both
 * an index in the sheet and a row number, and the searches turn a number into an index by
 * bisection, which needs ascending numbers. The heading recognisers start from that index and walk
 * the rows around it. The later functions take classified rows, look back for the heading that
 * opened a section, and gather amounts and cell evidence. No state is kept between calls; false or
 * an empty optional means "not recognised".
 */
#include "ledvik/ledger_source/mapping/row_tests.hpp"

#include <algorithm>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"
#include "ledvik/ledger_source/mapping/control_formula.hpp"
#include "ledvik/ledger_source/mapping/heading_words.hpp"
#include "ledvik/ledger_source/mapping/layout_checks.hpp"
#include "ledvik/ledger_source/mapping/row_classification.hpp"
#include "ledvik/ledger_source/mapping/row_labels.hpp"
#include "ledvik/ledger_source/mapping/source_opening.hpp"

namespace ledvik::ledger_source {
namespace {

// Trims first, so an error value padded with spaces still counts as an error.
bool is_error_text(const CellView& cell) { return is_spreadsheet_error_text(trimmed(cell.text)); }

// Looks at text alone, so a formula cell whose text is empty leaves the row blank here, whereas
// next_filled_row counts such a cell as filled.
bool has_any_nonblank(const RowView& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (!trimmed(row[c].text).empty()) return true;
  }
  return false;
}

// The two lists differ in accountCode. A leading heading may not have text in the code column,
// while an ordinary section heading may carry its code there, so kSectionRoles leaves that role
// out.
constexpr AssignmentRole kLeadingRoles[] = {AssignmentRole::debit, AssignmentRole::credit, AssignmentRole::cumulative,
                                            AssignmentRole::reference, AssignmentRole::accountCode};
constexpr AssignmentRole kSectionRoles[] = {AssignmentRole::debit, AssignmentRole::credit, AssignmentRole::cumulative,
                                            AssignmentRole::reference};

bool has_ascii_letter(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return text::is_ascii_letter(c); });
}

std::optional<RowView> header_of(const SourceSheet& sheet, const LayoutMapping& mapping) {
  return row_by_number(sheet, mapping.header_row);
}

// Judges the row by its first filled cell. The searches for the first dated posting use this to
// step over balance lines, which may stand undated between a heading and its postings.
bool is_balance_caption_row(const RowView& row) {
  auto first = first_filled_cell(row);
  if (!first) return false;
  std::string_view label = row[*first].text;
  return label_equals(label, "opening balance") || label_equals(label, "closing balance") ||
         label_equals(label, "ending balance");
}

}  // namespace

// ---- Cell scans ----

bool has_marked_or_dated_cell(const RowView& row, DateOrder order, std::size_t from) {
  // Starts at the given column, so a caller can leave out leading cells. The date order matters
  // for text such as 03/04/2024, which can be read with either the day or the month first.
  for (std::size_t c = from; c < row.size(); ++c) {
    CellView cell = row[c];
    if (cell.formula || cell.excel_serial || is_error_text(cell) || read_date_text(cell.text, order)) return true;
  }
  return false;
}

// Serial dates are deliberately not counted, unlike in has_marked_or_dated_cell: a posting whose
// date is stored as a serial must still pass this test.
bool has_formula_or_error_cell(const RowView& row, std::size_t from) {
  for (std::size_t c = from; c < row.size(); ++c) {
    if (row[c].formula || is_error_text(row[c])) return true;
  }
  return false;
}

// The named column is excused for plain text only. A formula, serial date or error value counts
// even in that column, so a label produced by a formula also makes this true.
bool has_other_filled_cell(const RowView& row, std::size_t column) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    CellView cell = row[c];
    if (cell.formula || cell.excel_serial || is_error_text(cell)) return true;
    if (c != column && !trimmed(cell.text).empty()) return true;
  }
  return false;
}

bool has_any_role_text(const RowView& row, std::span<const AssignmentRole> roles,
                       const std::vector<ColumnAssignment>& columns) {
  for (AssignmentRole role : roles) {
    if (role_text(row, columns, role)) return true;
  }
  return false;
}

// Not symmetric: a formula, serial or error in the first row is a difference even if the texts
// agree, while such marks in the other row are not looked at. Cells past the shorter row are
// ignored, so a caller that needs equal width must compare sizes itself.
bool row_differs_from(const RowView& row, const RowView& other) {
  const std::size_t both = std::min(row.size(), other.size());
  for (std::size_t c = 0; c < both; ++c) {
    CellView cell = row[c];
    if (cell.formula || cell.excel_serial || is_error_text(cell)) return true;
    if (trimmed(cell.text) != trimmed(other[c].text)) return true;
  }
  return false;
}

// ---- Row searches ----

std::optional<std::size_t> next_filled_row(const SourceSheet& sheet, std::size_t from, std::uint32_t number) {
  // The start is an index but the limit is a row number, and a row must lie beyond both. A formula
  // without text still makes a row filled. The result is an index.
  for (std::size_t r = from + 1; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    if (row.number() <= number) continue;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!trimmed(row[c].text).empty() || row[c].formula) return r;
    }
  }
  return std::nullopt;
}

// Lower-bound bisection over ascending row numbers. If the number is absent, the index is where it
// would stand, which is the first row with a larger number or the row count. With rows numbered 4,
// 5 and 6, searching for 8 gives index 3 and found false.
RowSearch find_row_by_number(const SourceSheet& sheet, std::uint32_t number) {
  std::size_t lo = 0;
  std::size_t hi = sheet.row_count();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (sheet.row(mid).number() < number) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // The bounds check has to come first, because lo equals the row count when every number is
  // smaller or the sheet is empty, and there is then no row to read.
  return RowSearch{lo, lo < sheet.row_count() && sheet.row(lo).number() == number};
}

std::optional<RowView> row_by_number(const SourceSheet& sheet, std::uint32_t number) {
  RowSearch search = find_row_by_number(sheet, number);
  if (!search.found) return std::nullopt;
  return sheet.row(search.index);
}

// ---- Section headings ----

std::optional<SectionHeading> recognise_leading_heading(const SourceSheet& sheet, const RowView& row,
                                                        const LayoutMapping& mapping) {
  // Recognises a heading by the block it opens: the label, an opening balance line, a repeat of
  // the column header and a first posting, on four consecutive rows. Cheap tests on the label run
  // before the neighbours are read and the classifier is called.
  if (mapping.kind != LayoutKind::sectionedByAccount || sheet.name() != mapping.sheet_name) return std::nullopt;
  const bool below = row.number() > mapping.header_row;
  // Covers a heading placed above the mapped header itself. With the header on row 5 the candidate
  // is row 3, row 4 is the opening line and row 5 serves as the repeat. The check for at least 2
  // keeps the unsigned subtraction from wrapping.
  const bool pre_header = mapping.header_row >= 2 && row.number() == mapping.header_row - 2;
  if (!below && !(pre_header && is_pre_header_heading(sheet, row, mapping.columns))) return std::nullopt;
  auto label_at = first_filled_cell(row);
  if (!label_at) return std::nullopt;
  const std::string label(trimmed(row[*label_at].text));
  // Besides text in other columns, this turns away a label cell that is itself a formula, serial
  // date or error.
  if (has_other_filled_cell(row, *label_at)) return std::nullopt;
  if (has_any_role_text(row, kLeadingRoles, mapping.columns)) return std::nullopt;
  // Labels that split into a code and a name are refused here because the code below is
  // synthesised from the whole label; recognise_section_heading can return the code such a label
  // really contains.
  if (is_title_like(label) || is_total_heading(label) || split_account_label(label) || split_code_and_name(label) ||
      !is_name_like(label)) {
    return std::nullopt;
  }
  if (!check_role_uniqueness(mapping.columns).empty()) return std::nullopt;
  const RowSearch at = find_row_by_number(sheet, row.number());
  // Three more rows must exist below the heading: at index 1 the sheet needs at least five rows,
  // since 1 + 3 must stay under the count.
  if (!at.found || at.index + 3 >= sheet.row_count()) return std::nullopt;
  RowView opening = sheet.row(at.index + 1);
  RowView repeat = sheet.row(at.index + 2);
  RowView first_posting = sheet.row(at.index + 3);
  // Neighbouring indexes do not prove neighbouring rows, as numbers can have gaps. Comparing the
  // numbers makes sure that nothing lies between the four lines.
  if (opening.number() != row.number() + 1 || repeat.number() != row.number() + 2 ||
      first_posting.number() != row.number() + 3) {
    return std::nullopt;
  }
  auto header = header_of(sheet, mapping);
  if (!header) return std::nullopt;
  // A mapping that points past the header's width does not describe this sheet, so the block is
  // refused. Ignored columns are exempt because no value is read for them.
  for (const ColumnAssignment& a : mapping.columns) {
    if (a.role != AssignmentRole::ignore && a.column >= header->size()) return std::nullopt;
  }
  const std::string_view opening_caption[] = {"opening balance"};
  if (!is_labelled_balance_line(opening, mapping.columns, *label_at, opening_caption)) return std::nullopt;
  // The widths are compared first because row_differs_from only looks at the columns both rows
  // share and would miss an extra cell at the end.
  if (repeat.size() != header->size() || row_differs_from(repeat, *header)) return std::nullopt;
  if (!row_date(first_posting, mapping) || has_formula_or_error_cell(first_posting)) return std::nullopt;

  // The classifier must agree with the reading of the block. The mapped header row is expected to
  // come back as a title, and a later copy of it as a page header; any other fate drops the
  // heading.
  RowClassification repeat_input{.source_key = "", .sheet = sheet, .row = repeat, .mapping = mapping,
                                 .header_row_number = mapping.header_row};
  const RowFate expected = repeat.number() == mapping.header_row ? RowFate::discardTitle : RowFate::discardPageHeader;
  if (classify_source_row(repeat_input).fate != expected) return std::nullopt;

  SectionHeading heading{synthesise_account_code(label), label, true};
  // Classifies the first posting as if the heading were already in force. It has to be kept, not
  // be excluded from the packet, and carry the label as its account name; otherwise the heading
  // would not name the postings beneath it.
  RowClassification posting_input{.source_key = "", .sheet = sheet, .row = first_posting, .mapping = mapping,
                                  .header_row_number = mapping.header_row,
                                  .section = AccountSection{heading.code, heading.name, true}};
  ClassifiedRow posting = classify_source_row(posting_input);
  if (posting.fate != RowFate::keep || is_packet_reader_excluded(posting) || posting.account_name != label) {
    return std::nullopt;
  }
  return heading;
}

// The first dated row below the given number settles the answer and later rows are not consulted.
// Blank rows and balance captions are stepped over, but another undated row ends the search, since
// the postings then do not directly follow the heading.
std::optional<std::string> first_dated_account_code(const SourceSheet& sheet, std::uint32_t number,
                                                    const LayoutMapping& mapping) {
  auto code_column = first_column_with(mapping.columns, AssignmentRole::accountCode);
  if (!code_column) return std::nullopt;
  const RowSearch start = find_row_by_number(sheet, number);
  // When the number itself is found, the walk starts one row later. When it is not, the index
  // already points at the first row with a larger number, and adding one would skip it.
  for (std::size_t r = start.found ? start.index + 1 : start.index; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    if (row.number() <= number || !has_any_nonblank(row)) continue;
    if (!row_date(row, mapping)) {
      if (is_balance_caption_row(row)) continue;
      return std::nullopt;
    }
    auto cell = row.at(*code_column);
    // A row too short to reach the code column gives an empty code, which ends in no result
    // instead of a read past the row.
    const std::string code(cell ? trimmed(cell->text) : std::string_view());
    auto header = header_of(sheet, mapping);
    const bool headed = header && header->at(*code_column) && !trimmed((*header)[*code_column].text).empty();
    // A column with a caption in the header row earns a looser test for codes that lack the usual
    // form: 1 to 16 characters without spaces, made of ASCII letters, digits, hyphens or slashes,
    // with at least one digit and one letter. AB/12 counts as length 5 with 2 digits and 2
    // letters, so it would fit.
    if (headed && !has_account_code_form(code)) {
      std::size_t length = 0, digits = 0, letters = 0;
      bool allowed = true;
      std::size_t pos = 0;
      while (pos < code.size()) {
        text::Decoded d = text::decode_utf8_at(code, pos);
        // White space is left out of the length but stays in the returned code. Decoding by code
        // point lets wider Unicode spaces be skipped as well.
        if (d.code_point && text::is_white_space(*d.code_point)) {
          pos += d.length;
          continue;
        }
        const char c = code[pos];
        // A character of more than one byte that is not white space rules the code out. The walk
        // still moves on by its full length so that the next decode starts on a character
        // boundary.
        if (d.length != 1 || !(text::is_ascii_alphanumeric(c) || c == '-' || c == '/')) allowed = false;
        if (text::is_ascii_digit(c)) ++digits;
        if (text::is_ascii_letter(c)) ++letters;
        ++length;
        pos += d.length;
      }
      if (allowed && length >= 1 && length <= 16 && digits >= 1 && letters >= 1) return code;
      return std::nullopt;
    }
    if (has_account_code_form(code)) return code;
    return std::nullopt;
  }
  return std::nullopt;
}

// Accepts either a full leading-heading block or a label that looks like a code yet contains a
// letter and a space, such as "4000 Sales". The second kind is ambiguous on its own, so the first
// dated row below must carry a code of its own.
bool is_compact_account_heading(const SourceSheet& sheet, const RowView& row, const LayoutMapping& mapping) {
  if (recognise_leading_heading(sheet, row, mapping)) return true;
  if (mapping.kind != LayoutKind::sectionedByAccount) return false;
  auto first = first_filled_cell(row);
  if (!first) return false;
  std::string_view t = trimmed(row[*first].text);
  if (is_title_like(t) || !has_account_code_form(t) || !has_ascii_letter(t) || !contains_white_space(t)) return false;
  return first_dated_account_code(sheet, row.number(), mapping).has_value();
}

// Counterpart of is_compact_account_heading for postings that bring no code. The walk is the same,
// but here the first dated row must have an empty code cell, be too short to have one, or belong
// to a mapping without a code column.
bool heads_uncoded_postings(const SourceSheet& sheet, const RowView& row, const LayoutMapping& mapping) {
  if (mapping.kind != LayoutKind::sectionedByAccount) return false;
  auto first = first_filled_cell(row);
  if (!first) return false;
  std::string_view t = trimmed(row[*first].text);
  if (is_title_like(t) || !has_ascii_letter(t) || !contains_white_space(t) || !has_account_code_form(t)) return false;
  const RowSearch start = find_row_by_number(sheet, row.number());
  auto code_column = first_column_with(mapping.columns, AssignmentRole::accountCode);
  for (std::size_t r = start.found ? start.index + 1 : start.index; r < sheet.row_count(); ++r) {
    RowView next = sheet.row(r);
    if (next.number() <= row.number() || !has_any_nonblank(next)) continue;
    if (!row_date(next, mapping)) {
      if (is_balance_caption_row(next)) continue;
      return false;
    }
    if (!code_column) return true;
    auto cell = next.at(*code_column);
    return !cell || trimmed(cell->text).empty();
  }
  return false;
}

// Tells an account heading above the column header from report preamble. The label has to survive
// the word lists, stand alone in its row, be new to the sheet, and follow a report title with one
// row between them.
bool is_pre_header_heading(const SourceSheet& sheet, const RowView& row, const std::vector<ColumnAssignment>& columns) {
  auto first = first_filled_cell(row);
  if (!first) return false;
  const std::string t(trimmed(row[*first].text));
  if (!has_letter(t)) return false;
  const std::string words = text::lower_case(join_words(t));
  // Trailing colons are removed so that "Period:" compares equal to "period".
  std::string first_word = words.substr(0, words.find(' '));
  while (!first_word.empty() && first_word.back() == ':') first_word.pop_back();
  static constexpr std::string_view kPreamble[] = {"company", "period", "report", "entity", "year", "page"};
  for (std::string_view w : kPreamble) {
    if (first_word == w) return false;
  }
  // With no space in the label the whole text is the last word. Punctuation is then stripped from
  // both ends, so "(Ltd.)" is compared as "ltd".
  std::string last_word = words.substr(words.rfind(' ') == std::string::npos ? 0 : words.rfind(' ') + 1);
  // Bytes with the high bit set count as letters. Otherwise stripping could remove part of a UTF-8
  // character at the edge of a word.
  auto alnum = [](char c) { return text::is_ascii_alphanumeric(c) || (static_cast<unsigned char>(c) & 0x80) != 0; };
  while (!last_word.empty() && !alnum(last_word.back())) last_word.pop_back();
  while (!last_word.empty() && !alnum(last_word.front())) last_word.erase(last_word.begin());
  static constexpr std::string_view kCompanyWords[] = {"corporation", "limited", "ltd", "inc", "llc", "plc"};
  for (std::string_view w : kCompanyWords) {
    if (last_word == w) return false;
  }
  if (is_report_title_text(t) || is_title_like(t) || is_total_like(t) || import::is_balance_label(t)) return false;
  if (has_other_filled_cell(row, *first) || has_any_role_text(row, kLeadingRoles, columns)) return false;
  // Row 1 has no row above it, and for a number of 0 the subtraction on the next line would wrap.
  if (row.number() < 2) return false;
  const RowSearch above = find_row_by_number(sheet, row.number() - 1);
  if (!above.found) return false;
  RowView directly_above = sheet.row(above.index);
  for (std::size_t c = 0; c < directly_above.size(); ++c) {
    if (is_marked_cell(directly_above[c])) return false;
  }
  // A label that already occurs higher up is taken for a repeated caption. The words were
  // lower-cased and joined beforehand because the comparison works on normalised text.
  for (std::size_t r = 0; r < above.index; ++r) {
    RowView earlier = sheet.row(r);
    for (std::size_t c = 0; c < earlier.size(); ++c) {
      if (matches_normalised_caption(earlier[c].text, words)) return false;
    }
  }
  // The decrement in the condition makes the walk begin one row above the row directly above. The
  // nearest filled row decides: it must be a report title with nothing after it. Reaching the top
  // without a filled row means no.
  for (std::size_t r = above.index; r-- > 0;) {
    RowView earlier = sheet.row(r);
    auto filled = first_filled_cell(earlier);
    if (!filled) continue;
    if (!is_report_title_text(earlier[*filled].text)) return false;
    for (std::size_t c = *filled + 1; c < earlier.size(); ++c) {
      if (!trimmed(earlier[c].text).empty()) return false;
    }
    return true;
  }
  return false;
}

// Tries the readings from most to least explicit: code and name in their own columns, a separator
// in the label, a label that splits into code and name, a code cell beside a name, and last the
// bare label with a synthesised code. The order matters, since a later reading would otherwise
// replace a real code with a synthesised one.
std::optional<SectionHeading> recognise_section_heading(const RowView& row, const LayoutMapping& mapping,
                                                        const SourceSheet& sheet) {
  auto first = first_filled_cell(row);
  if (!first) return std::nullopt;
  const std::string s(trimmed(row[*first].text));
  if (has_any_role_text(row, kSectionRoles, mapping.columns)) return std::nullopt;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (row[c].formula || row[c].excel_serial || is_error_text(row[c])) return std::nullopt;
  }
  if (is_total_like(s)) return std::nullopt;
  auto column_has_role = [&](std::size_t c, AssignmentRole role) {
    for (const ColumnAssignment& a : mapping.columns) {
      if (a.column == c && a.role == role) return true;
    }
    return false;
  };
  // Further text is tolerated only under the account code or account name column; a filled cell
  // elsewhere suggests a posting or a note.
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c == *first || trimmed(row[c].text).empty()) continue;
    if (!column_has_role(c, AssignmentRole::accountCode) && !column_has_role(c, AssignmentRole::accountName)) {
      return std::nullopt;
    }
  }
  auto code_text = role_text(row, mapping.columns, AssignmentRole::accountCode);
  auto name_text = role_text(row, mapping.columns, AssignmentRole::accountName);
  if (code_text && name_text && has_account_code_form(*code_text)) {
    return SectionHeading{std::string(*code_text), std::string(*name_text), false};
  }
  // Only the first occurrence of each separator is tried, with the colon ahead of the spaced
  // hyphen. "1000 - Bank" has no colon, so it is cut at position 4 into "1000" and "Bank". The
  // hyphen needs its spaces so that a code such as 4000-001 is not cut.
  for (std::string_view separator : {std::string_view(":"), std::string_view(" - ")}) {
    const std::size_t at = s.find(separator);
    if (at == std::string::npos) continue;
    std::string_view left = trimmed(std::string_view(s).substr(0, at));
    std::string_view right = trimmed(std::string_view(s).substr(at + separator.size()));
    if (is_account_code_token(left) && !right.empty()) {
      return SectionHeading{std::string(left), std::string(right), false};
    }
  }
  // From here on the label alone supplies the name, so text in an account name column no longer
  // passes; just the label and the code cell may be filled.
  auto code_column = first_column_with(mapping.columns, AssignmentRole::accountCode);
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c == *first || (code_column && c == *code_column)) continue;
    if (!trimmed(row[c].text).empty()) return std::nullopt;
  }
  if (auto split = split_code_and_name(s)) return SectionHeading{split->code, split->name, false};
  // Both orders are tried because this test does not use the mapping's date order. Without it, a
  // lone date could end up as an account name.
  if (read_date_text(s, DateOrder::dayMonthYear) || read_date_text(s, DateOrder::monthDayYear)) return std::nullopt;
  const bool s_has_form = has_account_code_form(s);
  // The label must not look like a code itself, or it would be unclear which of the two cells
  // holds the code.
  if (code_column && *code_column != *first) {
    auto cell = row.at(*code_column);
    if (cell && !trimmed(cell->text).empty() && has_account_code_form(trimmed(cell->text)) && !s_has_form) {
      return SectionHeading{std::string(trimmed(cell->text)), s, false};
    }
  }
  // In a layout where descriptions wrap, a lone text in the description column may continue the
  // posting above, so it must not open a new section.
  if (mapping.wraps && column_has_role(*first, AssignmentRole::description)) return std::nullopt;
  // A label with the form of a code is ambiguous, so the rows below must confirm it, either with
  // postings that carry codes or with postings that have none. The code is then synthesised from
  // the whole label.
  if (s_has_form) {
    if (is_compact_account_heading(sheet, row, mapping) || heads_uncoded_postings(sheet, row, mapping)) {
      return SectionHeading{synthesise_account_code(s), s, true};
    }
    return std::nullopt;
  }
  if (is_title_like(s)) return std::nullopt;
  return SectionHeading{synthesise_account_code(s), s, true};
}

// ---- Totals and controls ----

bool is_labelled_total_row(const RowView& row, const LayoutMapping& mapping,
                           std::span<const std::string_view> captions) {
  // A labelled total has one accepted caption, at least one amount, and nothing else. Debit and
  // credit must be two different columns, as each cell is judged by the column it stands in.
  auto debit_column = first_column_with(mapping.columns, AssignmentRole::debit);
  auto credit_column = first_column_with(mapping.columns, AssignmentRole::credit);
  if (!debit_column || !credit_column || *debit_column == *credit_column) return false;
  if (row_date(row, mapping) || has_formula_or_error_cell(row)) return false;
  bool label_found = false;
  bool amount_found = false;
  for (std::size_t c = 0; c < row.size(); ++c) {
    CellView cell = row[c];
    if (c == *debit_column || c == *credit_column) {
      // Blank amount cells pass this limit check, so a total with one side filled is accepted;
      // amount_found makes sure that both are not blank.
      if (!is_amount_within_limit(cell.text)) return false;
      if (!trimmed(cell.text).empty()) amount_found = true;
      continue;
    }
    if (cell.excel_serial) return false;
    if (trimmed(cell.text).empty()) continue;
    if (label_found) return false;
    bool matched = false;
    for (std::string_view caption : captions) matched = matched || label_equals(cell.text, caption);
    if (!matched) return false;
    // The caption may stand under a date, description, ignored or unassigned column. Under another
    // role, such as reference or account code, it would be that column's data.
    for (const ColumnAssignment& a : mapping.columns) {
      if (a.column == c && a.role != AssignmentRole::date && a.role != AssignmentRole::description &&
          a.role != AssignmentRole::ignore) {
        return false;
      }
    }
    label_found = true;
  }
  return label_found && amount_found;
}

// Walks back from the nearest earlier row and gives up at the first row of another sheet, code or
// name, so the heading returned belongs to the same unbroken run. An earlier closing balance or
// total also ends the search, because the section was already closed.
std::optional<FoundHeading> find_section_heading(std::span<const ClassifiedRow> before, const ClassifiedRow& row) {
  if (row.account_code.empty() || row.account_name.empty()) return std::nullopt;
  bool posting = false;
  for (std::size_t i = before.size(); i-- > 0;) {
    const ClassifiedRow& earlier = before[i];
    if (earlier.identity.sheet_name != row.identity.sheet_name || earlier.account_code != row.account_code ||
        earlier.account_name != row.account_name) {
      return std::nullopt;
    }
    switch (earlier.fate) {
      case RowFate::keep: posting = true; break;
      case RowFate::discardClosingBalance:
      case RowFate::discardAuditTrailTotal: return std::nullopt;
      case RowFate::discardSectionHeading: return FoundHeading{i, posting};
      // This break leaves the switch, not the loop, so rows with other fates are passed over.
      default: break;
    }
  }
  return std::nullopt;
}

// Requires a kept posting between heading and row, and returns the heading's row number in the
// sheet, not its index in the span.
std::optional<std::uint32_t> section_heading_row(std::span<const ClassifiedRow> before, const ClassifiedRow& row) {
  auto found = find_section_heading(before, row);
  if (!found || !found->posting_between) return std::nullopt;
  return before[found->index].identity.original_row_number;
}

// Fills in a copy of the classified row and returns it. Whether any cell of the row has a formula
// decides how both amounts are read.
ClassifiedRow read_control_row_amounts(const RowView& row, const std::vector<ColumnAssignment>& columns,
                                       ClassifiedRow classified) {
  std::string debit(role_text(row, columns, AssignmentRole::debit).value_or(""));
  std::string credit(role_text(row, columns, AssignmentRole::credit).value_or(""));
  auto description = role_text(row, columns, AssignmentRole::description);
  classified.description = description ? std::optional<std::string>(std::string(*description)) : std::nullopt;
  std::string formulas;
  // Gathers formulas from the whole row, not just the amount columns, so a formula elsewhere also
  // selects the stricter reading below.
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (!row[c].formula) continue;
    if (!formulas.empty()) formulas += kControlSeparator;
    formulas += *row[c].formula;
  }
  bool unreadable = false;
  if (!formulas.empty()) {
    classified.control_formula = formulas;
    classified.control_note = std::string(kFormulaCacheNote);
    // With a formula present the texts are taken as cached results and normalised: 1,250.0004
    // becomes 1250, while 1.2345 is unreadable. Without one, the text is only checked and kept as
    // written, so (1,000.00) stays unchanged.
    auto d = normalise_money_text(debit);
    auto c = normalise_money_text(credit);
    unreadable = !d || !c;
    if (!unreadable) {
      debit = *d;
      credit = *c;
    }
  } else {
    unreadable = !is_amount_within_limit(debit) || !is_amount_within_limit(credit);
  }
  // One unreadable side marks both, so "n/a" beside 5 does not leave a lone 5 that looks like a
  // complete pair. The formula and its note stay in place.
  if (unreadable) {
    classified.debit = std::string(kUnreadableAmount);
    classified.credit = std::string(kUnreadableAmount);
  } else {
    classified.debit = debit;
    classified.credit = credit;
  }
  return classified;
}

// Cells that parse as money are skipped, so the label is found even when amounts come before it.
// The returned text is trimmed.
std::optional<std::string> first_text_label(const RowView& row) {
  for (std::size_t c = 0; c < row.size(); ++c) {
    std::string_view t = trimmed(row[c].text);
    if (!t.empty() && !import::parse_money(t)) return std::string(t);
  }
  return std::nullopt;
}

std::optional<ControlCellEvidence> build_control_cell_evidence(const OpenedSource& source,
                                                               const LayoutMapping& mapping,
                                                               const ClassifiedRow& row) {
  const SourceSheet* sheet = source.find_sheet(row.identity.sheet_name);
  if (sheet == nullptr || sheet->empty()) return std::nullopt;
  const RowSearch at = find_row_by_number(*sheet, row.identity.original_row_number);
  if (!at.found) return std::nullopt;
  RowView source_row = sheet->row(at.index);
  // Mapped columns are positions on the mapping's own sheet. A continuation sheet may hold the
  // same columns further right, by the shift recorded for it; a sheet that is not listed keeps a
  // shift of 0.
  std::uint32_t shift = 0;
  if (sheet->name() != mapping.sheet_name) {
    for (const IncludedSheet& included : mapping.included_sheets) {
      if (included.sheet_name == sheet->name()) {
        shift = included.column_shift;
        break;
      }
    }
  }
  const std::string number = std::to_string(source_row.number());
  auto reference_of = [&](AssignmentRole role) -> std::optional<std::uint64_t> {
    auto column = first_column_with(mapping.columns, role);
    if (!column) return std::nullopt;
    // Debit column 5 with a shift of 2 gives 7, which is column H, and on row 7 the reference
    // reads H7.
    return std::uint64_t{*column} + shift;
  };
  auto debit = reference_of(AssignmentRole::debit);
  auto credit = reference_of(AssignmentRole::credit);
  ControlCellEvidence evidence;
  evidence.identity = row.identity;
  if (debit) evidence.selected_debit_cell = column_letters(static_cast<std::uint32_t>(*debit)) + number;
  if (credit) evidence.selected_credit_cell = column_letters(static_cast<std::uint32_t>(*credit)) + number;
  evidence.scope = row.control_scope.value_or(std::string(kCaptionOnlyScope));
  for (std::size_t c = 0; c < source_row.size(); ++c) {
    CellView cell = source_row[c];
    // The debit and credit cells are recorded even when blank, to show that the place was looked
    // at. Other cells need text, a formula or a serial; the text is not trimmed, so a cell holding
    // just spaces is kept.
    const bool selected = (debit && *debit == c) || (credit && *credit == c);
    if (!selected && cell.text.empty() && !cell.formula && !cell.excel_serial) continue;
    ControlCell out;
    out.reference = column_letters(static_cast<std::uint32_t>(c)) + number;
    out.text = std::string(cell.text);
    out.excel_serial = cell.excel_serial;
    if (cell.formula) out.formula = std::string(*cell.formula);
    evidence.cells.push_back(std::move(out));
  }
  return evidence;
}

// A code counts as split from two names upwards. Sorting by name makes the entry independent of
// the order in which distinct names were gathered.
std::optional<SplitCodeEntry> split_code_entry(std::string code, std::vector<NamedPostings> names) {
  if (names.size() < 2) return std::nullopt;
  std::sort(names.begin(), names.end(), [](const NamedPostings& a, const NamedPostings& b) { return a.name < b.name; });
  return SplitCodeEntry{std::move(code), std::move(names)};
}

}  // namespace ledvik::ledger_source
