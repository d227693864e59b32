/*
 * Decides whether the reading of a trial balance sheet fits the layout of the sheet itself.
 * check_generic_layout tests heading dates, the use of the amount columns, footer notes and page
 * furniture, then walks the data rows to see that excluded rows holding amounts are explained as
 * totals or manual exclusions, and lastly compares a signed column with a repeated credit column.
 * The walk and the SUM check share DataRows, whose sorted rows and running sums must be built
 * first. Amounts are kept as whole hundredths, and a failed test gives a plain false with no
 * reason attached.
 */
#include "opening_balance/repeated_page_furniture/generic_layout.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>

#include "ledvik/core/text/unicode.hpp"
#include "opening_balance/source/column_recognition.hpp"
#include "opening_balance/source/label_text.hpp"
#include "opening_balance/source/layout_cells.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {

constexpr std::string_view kFooterNote = "REPORT_FOOTER_NOTE";
constexpr std::string_view kPageFurniture = "REPEATED_TB_PAGE_FURNITURE";
constexpr std::string_view kManuallyExcluded = "MANUALLY_EXCLUDED";
constexpr double kLargestExact = 9007199254740991.0;  // 2^53 - 1
// The same bound for integer sums. Within it a double holds every whole number exactly, so a sum
// can be converted for comparison without being rounded.
constexpr AmountUnits kLargestExactUnits = 9007199254740991;

bool has_issue(const std::vector<std::string>& issues, std::string_view issue) {
  return std::find(issues.begin(), issues.end(), issue) != issues.end();
}

// Stricter than has_issue: a second issue, even a repeat of the same one, makes it false.
bool only_issue(const SourceRow& row, std::string_view issue) {
  return row.issues.size() == 1 && row.issues.front() == issue;
}

// Returns true on success. On overflow the builtin still stores the wrapped result in total, so
// the caller must not go on using it as a sum.
bool checked_add(AmountUnits& total, AmountUnits value) { return !__builtin_add_overflow(total, value, &total); }

// The words of ASCII letters and digits, lower-cased.
std::vector<std::string> ascii_words(std::string_view t) {
  // Any other byte separates words, so "Sub-total:" gives "sub" and "total", and text without
  // ASCII letters or digits gives an empty list.
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < t.size()) {
    while (at < t.size() && !text::is_ascii_alphanumeric(t[at])) ++at;
    const std::size_t start = at;
    while (at < t.size() && text::is_ascii_alphanumeric(t[at])) ++at;
    if (at > start) words.push_back(text::ascii_lower(t.substr(start, at - start)));
  }
  return words;
}

bool in_any_column(const SourceRow& row, const std::vector<std::uint32_t>& columns) {
  return std::any_of(row.cells.begin(), row.cells.end(), [&](const SourceCell& cell) {
    return std::find(columns.begin(), columns.end(), cell.column_number) != columns.end() &&
           is_non_empty_cell(cell);
  });
}

// Gives nothing when the cell has no raw value or the value is not a number. Integers beyond 2^53
// may be rounded by the conversion.
std::optional<double> cached_number(const SourceCell& cell) {
  if (!cell.raw) return std::nullopt;
  if (const double* d = cell.raw->as_float()) return *d;
  if (const std::uint64_t* u = cell.raw->as_unsigned()) return static_cast<double>(*u);
  if (const std::int64_t* s = cell.raw->as_signed()) return static_cast<double>(*s);
  return std::nullopt;
}

// A cell read as one amount in hundredths: no cell is zero.
std::optional<AmountUnits> one_amount(const SourceCell* cell, bool dash_as_zero) {
  if (!cell) return AmountUnits{0};
  // A formula without a cached value has no result to read, which is different from an empty cell
  // and so must not count as zero.
  if (cell->cell_type == "e" || (cell->formula && !cell->has_cached_value)) return std::nullopt;
  if (cell->raw && cell->raw->is_number()) {
    const double x = *cached_number(*cell);
    // Takes the number directly only if it is a whole count of hundredths up to 1e-6 of
    // floating-point noise. 12.34 gives 1234; 100.125 scales to 10012.5, which is half a unit from
    // its rounded value, and falls through to read_cell_amount.
    const double scaled = std::round(100.0 * x);
    if (std::isfinite(x) && std::fabs(scaled - 100.0 * x) <= 1e-6 && std::fabs(scaled) <= kLargestExact) {
      return static_cast<AmountUnits>(static_cast<std::int64_t>(scaled));
    }
  }
  const CellAmount read = read_cell_amount(cell, dash_as_zero);
  if (read.kind == CellAmount::Kind::Unreadable) return std::nullopt;
  return read.kind == CellAmount::Kind::Blank ? AmountUnits{0} : read.hundredths;
}

// Tests the shape 00/00/0000 00:00:00 only, where '0' in the expected pattern stands for any
// digit; the ranges of day, month and hour are not looked at.
bool is_time_stamp(std::string_view t) {
  if (t.size() != 19) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char expected = i == 2 || i == 5 ? '/' : i == 10 ? ' ' : i == 13 || i == 16 ? ':' : '0';
    if (expected == '0' ? !text::is_ascii_digit(t[i]) : t[i] != expected) return false;
  }
  return true;
}

std::optional<std::uint32_t> page_number(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  // At most 11 digits keeps the sum below far inside 64 bits, and the 32-bit limit is applied
  // afterwards.
  if (t.empty() || t.size() > 11 || !text::is_all_ascii_digits(t)) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) n = n * 10 + static_cast<std::uint64_t>(c - '0');
  if (n > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

// "Page p of c", written back exactly, 2 <= p <= c.
std::optional<std::pair<std::uint32_t, std::uint32_t>> page_of(std::string_view t) {
  // Splits at each single space, so a doubled space yields an empty part and the count is no
  // longer four. "Page 2 of 5" gives 2 and 5.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = t.find(' ', start);
    parts.push_back(t.substr(start, space == std::string_view::npos ? std::string_view::npos : space - start));
    if (space == std::string_view::npos) break;
    start = space + 1;
  }
  if (parts.size() != 4 || parts[0] != "Page" || parts[2] != "of") return std::nullopt;
  const auto page = page_number(parts[1]);
  const auto count = page_number(parts[3]);
  if (!page || !count || *page < 2 || *page > *count) return std::nullopt;
  // page_number accepts a plus sign and leading zeros; writing the numbers back rules them out
  // here. "Page 02 of 5" reads as 2 and 5 but is written back as "Page 2 of 5", which differs.
  if ("Page " + std::to_string(*page) + " of " + std::to_string(*count) != t) return std::nullopt;
  return std::pair{*page, *count};
}

// The pointers refer into row.cells, so the row must outlive the result and its cells must not be
// changed meanwhile.
std::vector<const SourceCell*> non_empty_cells(const SourceRow& row) {
  std::vector<const SourceCell*> cells;
  for (const SourceCell& cell : row.cells) {
    if (is_non_empty_cell(cell)) cells.push_back(&cell);
  }
  return cells;
}

// The stored text of a text cell.
std::string_view raw_text(const SourceCell& cell) {
  // A cell that does not hold text gives an empty view; otherwise the view points into the cell.
  const std::string* t = cell.raw ? cell.raw->as_text() : nullptr;
  return t ? std::string_view(*t) : std::string_view();
}

// The text of the row's other non-empty cell when one of its two non-empty
// cells is in the combined column.
struct TwoCells {
  std::string_view combined;
  std::string_view other;
};
std::optional<TwoCells> split_two(const std::vector<const SourceCell*>& cells, std::uint32_t combined) {
  if (cells.size() != 2) return std::nullopt;
  for (std::size_t i = 0; i < 2; ++i) {
    if (cells[i]->column_number == combined) {
      // With exactly two cells, index 1 - i is the other one, whichever comes first on the row.
      return TwoCells{raw_text(*cells[i]), raw_text(*cells[1 - i])};
    }
  }
  return std::nullopt;
}

// The data rows in ascending row order, with running sums over the accepted
// amounts for the corroboration of SUM ranges.
struct DataRows {
  // Pointers into the caller's rows, valid only while that vector is left alone. Both arrays below
  // have one entry more than this, so a range [from, to) is a single subtraction. Accepted 100.00,
  // one excluded row, then accepted 25.00 gives sums 0, 10000, 10000, 12500 and others 0, 0, 1, 1.
  std::vector<const SourceRow*> rows;
  std::vector<AmountUnits> sums;       // sums[i]: accepted amounts of rows[0..i)
  std::vector<std::size_t> others;     // others[i]: rows of rows[0..i) not accepted
  bool sums_overflowed = false;
};

DataRows data_rows_of(const ImportSelection& selection, const std::vector<SourceRow>& rows) {
  DataRows data;
  for (const SourceRow& row : rows) {
    if (row.source_row_number >= selection.first_data_row) data.rows.push_back(&row);
  }
  // The binary searches in corroborated_sum need ascending row numbers, and the section totals in
  // the walk depend on sheet order. Rows with an equal number keep their input order.
  std::stable_sort(data.rows.begin(), data.rows.end(), [](const SourceRow* a, const SourceRow* b) {
    return a->source_row_number < b->source_row_number;
  });
  data.sums.assign(1, 0);
  data.others.assign(1, 0);
  for (const SourceRow* row : data.rows) {
    AmountUnits total = data.sums.back();
    const bool accepted = row->disposition == "accepted";
    const auto amount = accepted && row->amount ? parse_amount_text(*row->amount, false) : std::nullopt;
    // After an overflow the later sums have wrapped; the flag makes corroborated_sum add its range
    // afresh instead.
    if (amount && !checked_add(total, *amount)) data.sums_overflowed = true;
    data.sums.push_back(total);
    // An accepted row whose amount is absent or does not parse counts as "other" too, so a range
    // free of others has a readable amount in each row.
    data.others.push_back(data.others.back() + (accepted && amount ? 0 : 1));
  }
  return data;
}

// Σ of a corroborated SUM over the signed column, in hundredths.
std::optional<AmountUnits> corroborated_sum(const SourceCell& cell, const SourceRow& examined,
                                            const ImportSelection& selection, const DataRows& data) {
  // The cell must have a formula, since it is dereferenced below without a test; the walk calls
  // this only for signed cells that do. The cached result has to be a finite number.
  const auto x = cached_number(cell);
  if (!x || !cell.has_cached_value || cell.cell_type == "e" || !std::isfinite(*x)) return std::nullopt;
  std::string body = formula_body(*cell.formula);
  // Absolute references read like relative ones: SUM($C$5:$C$9) becomes SUM(C5:C9).
  std::erase(body, '$');
  if (!body.starts_with("SUM(") || !body.ends_with(")")) return std::nullopt;
  // Drops the four characters of "SUM(" and the closing bracket: for SUM(C5:C9), 10 - 5 = 5
  // characters from position 4 give C5:C9.
  const std::string_view inside = std::string_view(body).substr(4, body.size() - 5);
  const std::size_t colon = inside.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto first = read_cell_address(text::trim_white_space(inside.substr(0, colon)));
  const auto last = read_cell_address(text::trim_white_space(inside.substr(colon + 1)));
  const std::uint32_t column = *selection.signed_balance_column;
  // The range must stay in the signed column, start no higher than the first data row and end
  // above the row being examined, so a total can never include itself.
  if (!first || !last || first->column != column || last->column != column || first->row > last->row ||
      first->row < selection.first_data_row || last->row >= examined.source_row_number) {
    return std::nullopt;
  }
  // Turns row numbers into positions [from, to), which allows for gaps in the numbering. last->row
  // + 1 cannot wrap, as last->row is below the examined row's number.
  const auto by_number = [](const SourceRow* row, std::uint32_t n) { return row->source_row_number < n; };
  const auto begin = std::lower_bound(data.rows.begin(), data.rows.end(), first->row, by_number);
  const auto end = std::lower_bound(data.rows.begin(), data.rows.end(), last->row + 1, by_number);
  const auto from = static_cast<std::size_t>(begin - data.rows.begin());
  const auto to = static_cast<std::size_t>(end - data.rows.begin());
  // An empty range proves nothing, and a row that is not accepted inside it, such as an earlier
  // subtotal, would be left out of our sum but not out of the sheet's. Passing this test also
  // makes the amount dereferences below valid.
  if (from == to || data.others[to] != data.others[from]) return std::nullopt;
  AmountUnits sum = 0;
  if (data.sums_overflowed) {
    for (std::size_t i = from; i < to; ++i) {
      if (!checked_add(sum, *parse_amount_text(*data.rows[i]->amount, false))) return std::nullopt;
    }
  } else {
    sum = data.sums[to] - data.sums[from];
  }
  if (sum > kLargestExactUnits || sum < -kLargestExactUnits) return std::nullopt;
  const double d = std::fabs(*x - static_cast<double>(sum) / 100.0);
  // The cached value must lie within half a hundredth of the sum. Written as a negation so that a
  // NaN would fail as well.
  if (!(d < 0.005)) return std::nullopt;
  if (100.0 * d <= 1e-6) return sum;
  // A long column added in floating point can drift further than the tolerance above. The
  // allowance is the usual rounding bound for adding n numbers, scaled by the sum of their
  // absolute values: 1000 rows with absolute amounts adding up to 10,000,000.00 allow about
  // 0.0000022.
  constexpr double kEpsilon = 2.220446049250313e-16;
  const double n = static_cast<double>(to - from);
  double weight = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    const AmountUnits a = *parse_amount_text(*data.rows[i]->amount, false);
    weight += std::fabs(static_cast<double>(a)) / 100.0;
  }
  if (d <= weight * (n * kEpsilon) / (1.0 - n * kEpsilon)) return sum;
  return std::nullopt;
}

bool is_manual_exclusion(const SourceRow& row) {
  // A row counts only if it validates and its latest correction left it excluded with the manual
  // issue; an earlier correction to that effect, since replaced by another, does not.
  if (!validate_source_row(row, false, false) || row.corrections.empty()) return false;
  const RowState& after = row.corrections.back().after;
  return after.disposition == "excluded" && has_issue(after.issues, kManuallyExcluded);
}

// Goes down the sheet with two sums, one over all accepted rows and one since the last matched
// total. Accepted 100.00 and 50.00 make a total of 150.00 match the first; after a further 30.00,
// a total of 30.00 matches the section and one of 180.00 the whole. An excluded row with something
// in an amount column must match one of the sums, be let off under working headings, or be a
// manual exclusion.
bool report_totals_walk(const ImportSelection& s, const std::vector<SourceCell>& header_cells,
                        const std::vector<std::uint32_t>& amount_columns, const DataRows& data,
                        const std::set<std::uint32_t>& furniture) {
  AmountUnits running = 0;
  AmountUnits section = 0;
  std::size_t section_count = 0;
  bool after_total = false;
  const bool working_headings = has_working_trial_balance_headings(header_cells);
  // A combined column takes the place of a code column, and 0 stands for having neither.
  const std::uint32_t code_column = s.combined_column ? *s.combined_column : s.code_column.value_or(0);
  const bool signed_layout = s.signed_balance_column.has_value();
  for (const SourceRow* row : data.rows) {
    if (row->disposition == "accepted") {
      const auto amount = row->amount ? parse_amount_text(*row->amount, false) : std::nullopt;
      // An accepted row without a readable amount, or a sum that overflows, fails the walk, as no
      // later total could be compared.
      if (!amount || !checked_add(running, *amount) || !checked_add(section, *amount)) return false;
      ++section_count;
      continue;
    }
    if (row->disposition != "excluded") continue;
    if (!in_any_column(*row, amount_columns)) continue;
    // Both are needed: the position found by find_page_furniture and the mark on the row. A
    // furniture row marked otherwise goes through the total checks like any other.
    if (furniture.contains(row->source_row_number) && only_issue(*row, kPageFurniture)) continue;

    const std::string code = code_column ? cell_label_text(*row, code_column) : std::string();
    const std::string description =
        s.description_column ? cell_label_text(*row, *s.description_column) : std::string();
    const std::string& label = description.empty() ? code : description;
    const SourceCell* signed_cell = signed_layout ? cell_in_column(*row, *s.signed_balance_column) : nullptr;
    const bool signed_formula = signed_cell && signed_cell->formula;
    // Code and label must both read as a total, though an empty code is allowed. Code 1000 with
    // "Total bank charges" is therefore not a total row.
    const bool total_worded =
        (code.empty() || is_total_wording(code, signed_formula)) && is_total_wording(label, signed_formula);
    const auto in_label_column = [&](const SourceCell& cell) {
      return (cell.column_number == s.code_column || cell.column_number == s.description_column ||
              cell.column_number == s.combined_column) &&
             is_non_empty_cell(cell);
    };
    // No label text is not enough: a label cell that holds anything at all rules this out. A bare
    // SUM in an amount column then stands for a total without a name.
    const bool unlabelled_sum =
        code.empty() && description.empty() &&
        std::none_of(row->cells.begin(), row->cells.end(), in_label_column) &&
        std::any_of(row->cells.begin(), row->cells.end(), [&](const SourceCell& cell) {
          return std::find(amount_columns.begin(), amount_columns.end(), cell.column_number) !=
                     amount_columns.end() &&
                 cell.formula && formula_body(*cell.formula).starts_with("SUM(");
        });

    // Stays empty if no total can be established, and an empty value matches neither sum.
    std::optional<AmountUnits> value;
    if (total_worded || unlabelled_sum) {
      if (signed_layout) {
        if (signed_formula) {
          // The cached result alone does not count: the formula's range has to add up to it over
          // accepted rows.
          value = corroborated_sum(*signed_cell, *row, s, data);
        } else if (total_worded) {
          value = one_amount(signed_cell, s.dash_as_zero);
        }
      } else if (total_worded && s.debit_column && s.credit_column) {
        const auto debit = one_amount(cell_in_column(*row, *s.debit_column), s.dash_as_zero);
        const auto credit = one_amount(cell_in_column(*row, *s.credit_column), s.dash_as_zero);
        AmountUnits difference = 0;
        if (debit && credit && !__builtin_sub_overflow(*debit, *credit, &difference)) value = difference;
      }
    }
    // The whole is tried before the section, because the first total on a sheet usually equals
    // both and must set after_total. The running sum is not cleared, so a later grand total can
    // still match.
    if (value && *value == running) {
      after_total = true;
      section = 0;
      // Needs at least one accepted row since the last match; otherwise a total of zero would
      // match an empty section.
      section_count = 0;
    } else if (value && *value == section && section_count >= 1) {
      section = 0;
      section_count = 0;
    } else if (total_worded || unlabelled_sum || !working_headings || after_total) {
      if (!is_manual_exclusion(*row)) return false;
    }
  }
  return true;
}

// Guards a signed column headed with a side word. Headed credit, it is refused; headed debit, it
// needs a credit column next to it whose amounts it repeats with the sign reversed, so a credit of
// 25.00 must appear as -25.00. Layouts with their own debit or credit column, and signed columns
// with a neutral heading, pass untouched.
bool repeated_credit_holds(const ImportSelection& s, const std::vector<SourceCell>& header_cells,
                           const DataRows& data) {
  if (!s.signed_balance_column || s.debit_column || s.credit_column) return true;
  const std::uint32_t signed_column = *s.signed_balance_column;
  const auto header = std::find_if(header_cells.begin(), header_cells.end(),
                                   [&](const SourceCell& c) { return c.column_number == signed_column; });
  if (header == header_cells.end()) return true;
  const auto side = side_word(header->formatted);
  if (!side) return true;
  if (*side == Side::Credit) return false;
  // The next non-blank header cell to the right decides; blank headings between the two do not
  // matter.
  const SourceCell* right = next_nonblank_cell(header_cells, signed_column, UINT32_MAX, nullptr);
  if (!right || side_word(right->formatted) != Side::Credit) return false;
  const std::uint32_t credit_column = right->column_number;
  bool matched = false;
  for (const SourceRow* row : data.rows) {
    const auto labelled = [&](std::optional<std::uint32_t> column) {
      const SourceCell* cell = column ? cell_in_column(*row, *column) : nullptr;
      return cell && !text::is_blank(cell->formatted);
    };
    // Rows with no code or combined label are left out, and with them any unlabelled totals.
    if (!labelled(s.code_column) && !labelled(s.combined_column)) continue;
    const CellAmount credit = read_cell_amount(cell_in_column(*row, credit_column), s.dash_as_zero);
    if (credit.kind == CellAmount::Kind::Unreadable) return false;
    if (credit.kind == CellAmount::Kind::Blank || credit.hundredths == 0) continue;
    if (credit.hundredths < 0) return false;
    const CellAmount balance = read_cell_amount(cell_in_column(*row, signed_column), s.dash_as_zero);
    if (balance.kind != CellAmount::Kind::Value || balance.hundredths != -credit.hundredths) return false;
    matched = true;
  }
  // At least one non-zero credit must have been mirrored. Without one, nothing shows that the
  // column headed debit really holds signed balances.
  return matched;
}

}  // namespace

// The first word usually decides, so "Total assets" is a total and "Bank total" is not.
// "Sub-total" and "Grand total" pass by their first two words. "Report total" counts only if it is
// the entire label and the signed cell holds a formula.
bool is_total_wording(std::string_view label, bool signed_cell_has_formula) {
  const std::vector<std::string> words = ascii_words(label);
  if (words.empty()) return false;
  const std::string& first = words[0];
  if (first == "total" || first == "totals" || first == "totaal" || first == "subtotal" ||
      first == "subtotals" || first == "subtotaal") {
    return true;
  }
  const bool second_total = words.size() >= 2 && (words[1] == "total" || words[1] == "totals");
  if ((first == "sub" || first == "grand") && second_total) return true;
  return signed_cell_has_formula && words.size() == 2 && first == "report" && second_total;
}

// Finds page headers repeated inside the data, as blocks of three consecutive rows: a title with a
// time stamp, "Trial Balance" with a page line such as "Page 2 of 5", and a copy of the header
// row. Returns the numbers of all those rows, or an empty set when a precondition fails or the
// blocks disagree with one another.
std::set<std::uint32_t> find_page_furniture(const ImportSelection& s,
                                            const std::vector<SourceCell>& header_cells,
                                            const std::vector<SourceRow>& rows) {
  if (s.provider != "client" || !s.combined_column) return {};
  std::vector<const SourceCell*> heading;
  for (const SourceCell& cell : header_cells) {
    if (is_non_empty_cell(cell)) heading.push_back(&cell);
  }
  // At least three headings, all text, give the repeated row enough to be recognised by.
  if (heading.size() < 3 ||
      !std::all_of(heading.begin(), heading.end(), [](const SourceCell* c) { return is_text_cell(*c); })) {
    return {};
  }
  const std::uint32_t combined = *s.combined_column;
  const auto account = std::find_if(heading.begin(), heading.end(),
                                    [&](const SourceCell* c) { return c->column_number == combined; });
  if (account == heading.end() || text::trim_white_space((*account)->formatted) != "Account") return {};
  for (std::uint32_t column : selected_amount_columns(s)) {
    if (std::none_of(heading.begin(), heading.end(),
                     [&](const SourceCell* c) { return c->column_number == column; })) {
      return {};
    }
  }
  std::map<std::uint32_t, const SourceRow*> by_number;
  // If two rows share a number, emplace keeps the first one.
  for (const SourceRow& row : rows) by_number.emplace(row.source_row_number, &row);
  struct Block {
    std::string_view title;
    std::uint32_t row;
    std::uint32_t page;
    std::uint32_t count;
  };
  std::vector<Block> blocks;
  const auto all_text = [](const std::vector<const SourceCell*>& cells) {
    return std::all_of(cells.begin(), cells.end(), [](const SourceCell* c) { return is_text_cell(*c); });
  };
  for (const auto& [n, row] : by_number) {
    // Keeps n + 1 and n + 2 from wrapping to small row numbers. The map runs in ascending order,
    // so all later rows would be refused too.
    if (n > UINT32_MAX - 2) break;
    const auto second = by_number.find(n + 1);
    const auto third = by_number.find(n + 2);
    if (second == by_number.end() || third == by_number.end()) continue;
    const auto top = non_empty_cells(*row);
    const auto middle = non_empty_cells(*second->second);
    const auto repeat = non_empty_cells(*third->second);
    // The same number of non-empty cells as the heading, together with the match by column below,
    // means that the third row holds the heading and nothing more.
    if (top.size() != 2 || middle.size() != 2 || repeat.size() != heading.size() || !all_text(top) ||
        !all_text(middle) || !all_text(repeat)) {
      continue;
    }
    const bool repeats_header = std::all_of(heading.begin(), heading.end(), [&](const SourceCell* h) {
      const SourceCell* cell = cell_in_column(*third->second, h->column_number);
      // Compares stored values and not formatted text, so a heading that merely looks alike does
      // not match.
      return cell && cell->raw == h->raw;
    });
    if (!repeats_header) continue;
    const auto title = split_two(top, combined);
    const auto page_line = split_two(middle, combined);
    if (!title || !page_line || std::none_of(title->combined.begin(), title->combined.end(), text::is_ascii_letter) ||
        !is_time_stamp(title->other) || page_line->combined != "Trial Balance") {
      continue;
    }
    const auto page = page_of(page_line->other);
    if (!page) continue;
    blocks.push_back({title->combined, n, page->first, page->second});
  }
  // One block alone is no repetition, so its rows are not treated as furniture.
  if (blocks.size() < 2) return {};
  std::set<std::uint32_t> pages;
  std::set<std::uint32_t> furniture;
  for (const Block& block : blocks) {
    // One differing title, a differing page count or a page number seen twice discards every block
    // and not just the odd one.
    if (block.title != blocks.front().title || block.count != blocks.front().count ||
        !pages.insert(block.page).second) {
      return {};
    }
    furniture.insert({block.row, block.row + 1, block.row + 2});
  }
  return furniture;
}

// True only if every test passes. The cheap tests on headings and marks come first; the walk needs
// the furniture set, so that has to be found before it.
bool check_generic_layout(const ImportSelection& s, const std::vector<SourceCell>& header_cells,
                          const std::vector<SourceRow>& rows) {
  if (s.measure_evidence) {
    for (const MeasureHeadingEvidence& heading : s.measure_evidence->headings) {
      // A heading without a readable date is ignored; one that gives a date other than the
      // evidence's as_of fails the layout.
      const auto date = read_year_end_date(heading.text, true);
      if (date && *date != s.measure_evidence->as_of) return false;
    }
  }
  const std::vector<std::uint32_t> amount_columns = selected_amount_columns(s);
  const DataRows data = data_rows_of(s, rows);
  for (std::uint32_t column : amount_columns) {
    const auto filled = [&](const SourceCell& c) { return c.column_number == column && is_non_empty_cell(c); };
    // A selected amount column must have a non-empty cell in the header or in a data row. Content
    // found only in rows above the first data row does not count.
    const bool in_use = std::any_of(header_cells.begin(), header_cells.end(), filled) ||
                        std::any_of(data.rows.begin(), data.rows.end(), [&](const SourceRow* row) {
                          return std::any_of(row->cells.begin(), row->cells.end(), filled);
                        });
    if (!in_use) return false;
  }
  for (const SourceRow& row : rows) {
    // A row marked as a footer note may not hold anything in an amount column, or a figure would
    // be passed off as a note. All rows are looked at, those above the data included.
    if (has_issue(row.issues, kFooterNote) && in_any_column(row, amount_columns)) return false;
  }
  const std::set<std::uint32_t> furniture = find_page_furniture(s, header_cells, rows);
  for (const SourceRow& row : rows) {
    if (!has_issue(row.issues, kPageFurniture)) continue;
    // The mark is believed only where the block was found independently, and the row must be
    // excluded for that reason alone, with neither a code nor an amount. The reverse is not
    // required: a found row without the mark is left to the walk.
    if (!furniture.contains(row.source_row_number) || row.disposition != "excluded" ||
        !only_issue(row, kPageFurniture) || row.account_code || row.amount) {
      return false;
    }
  }
  return report_totals_walk(s, header_cells, amount_columns, data, furniture) &&
         repeated_credit_holds(s, header_cells, data);
}

}  // namespace ledvik::engagement_setup::opening_balance
