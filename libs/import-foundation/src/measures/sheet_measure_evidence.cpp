/*
 * Builds, from the loose cells of one sheet, a record of its heading row, its code and name
 * columns, and the columns or debit/credit pairs that hold figures. The work runs one way: the
 * heading row is chosen first, then the top of the heading block above it, then the identity
 * columns, and then the remaining headings are read from left to right together with the heading
 * cells stacked above them. Each step uses the row and block found before it, so their order
 * matters. A last pass over the finished measures may add a date found elsewhere on the sheet.
 * Where identity headings are ambiguous, the column is left empty, not guessed.
 */
#include "ledvik/import/measures/sheet_measure_evidence.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "ledvik/import/measures/heading_reading.hpp"
#include "ledvik/import/measures/measure_dates.hpp"
#include "ledvik/import/money/money.hpp"
#include "measures/text_rules.hpp"

namespace ledvik::import {
namespace {

using Rows = std::map<std::uint32_t, std::vector<ObservedCell>>;

// Gives the form used for exact heading comparisons, so literals compared with it must be
// lower-case and trimmed: " Account " becomes "account".
std::string folded(std::string_view value) { return text::full_lower(text::trim(value)); }

// Columns under such a heading never become measures; the main loop skips them before it reads
// their stack.
bool is_identity_heading(const ObservedCell& cell) {
  return is_code_heading(cell.text) || is_name_heading(cell.text) || is_code_name_heading(cell.text);
}

// A row qualifies only with a code or combined heading and at least one heading cell. The score is
// the number of heading cells, capped at 3, plus 6 with a name heading or 4 without. One heading
// cell and a name (1 + 6) therefore equals three heading cells without a name (3 + 4).
std::optional<std::uint32_t> choose_heading_row(const Rows& rows) {
  std::optional<std::uint32_t> best;
  int best_score = -1;
  for (const auto& [number, cells] : rows) {
    const bool identity = std::any_of(cells.begin(), cells.end(), [](const ObservedCell& c) {
      return is_code_heading(c.text) || is_code_name_heading(c.text);
    });
    const auto signals = std::count_if(cells.begin(), cells.end(), [](const ObservedCell& c) { return is_heading_cell(c); });
    if (!identity || signals == 0) continue;
    const bool named = std::any_of(cells.begin(), cells.end(), [](const ObservedCell& c) { return is_name_heading(c.text); });
    const int score = static_cast<int>(std::min<std::ptrdiff_t>(signals, 3)) + (named ? 6 : 4);
    // The comparison is strict and the map runs in ascending row order, so on equal scores the
    // upper row stays chosen.
    if (score > best_score) {
      best_score = score;
      best = number;
    }
  }
  return best;
}

// A cell that holds only a native date counts as content even when its text is blank.
bool row_non_empty(const Rows& rows, std::uint32_t number) {
  const auto found = rows.find(number);
  if (found == rows.end()) return false;
  return std::any_of(found->second.begin(), found->second.end(),
                     [](const ObservedCell& c) { return !text::is_blank(c.text) || c.native_date.has_value(); });
}

// Normally the block reaches three rows above the heading row, stopping at row 1: heading row 6
// gives 3, heading row 2 gives 1. For a working-paper layout it shrinks to the unbroken run of
// filled rows directly above, so that text further up is not read as column headings.
std::uint32_t heading_block_top(const Rows& rows, std::uint32_t heading_row, const std::vector<ObservedCell>& headings) {
  const std::uint32_t top = heading_row > 3 ? heading_row - 3 : 1;
  std::vector<std::string> names;
  for (const auto& c : headings) names.push_back(folded(c.text));
  auto has = [&](std::string_view name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  const bool per = std::any_of(names.begin(), names.end(),
                               [](const std::string& n) { return n == "per" || text::starts_with(n, "per "); });
  // Two of these four headings are enough, but "account" and a "per" heading must stand beside
  // them. The test for top below the heading row also keeps the subtraction in the next step from
  // reaching row 0.
  const int working_columns = static_cast<int>(has("prelim")) + static_cast<int>(has("adj's")) +
                              static_cast<int>(has("reclass")) + static_cast<int>(has("annotation"));
  if (!(has("account") && per && working_columns >= 2 && top < heading_row)) return top;
  if (!row_non_empty(rows, heading_row - 1)) return heading_row;
  // With heading row 6 and top 3, filled rows 5 and 4 above an empty row 3 give 4; an empty row 4
  // gives 5.
  std::uint32_t run_top = heading_row - 1;
  while (run_top > 1 && run_top > top && row_non_empty(rows, run_top - 1)) --run_top;
  return std::max(run_top, top);
}

struct Identity {
  std::optional<std::uint32_t> code_column;
  std::optional<std::uint32_t> name_column;
  std::optional<std::string> layout;
};

// Settles each identity column only when exactly one heading claims it; two rival headings leave
// it empty. The layout is set only for a single combined heading.
Identity identity_columns(const std::vector<ObservedCell>& headings) {
  Identity out;
  // "Account" is a code heading by itself but a name heading beside another code heading. "Code,
  // Account" gives code 1 and name 2, while "Account, Description" also gives code 1 and name 2.
  const bool other_code = std::any_of(headings.begin(), headings.end(), [](const ObservedCell& c) {
    return is_code_heading(c.text) && folded(c.text) != "account";
  });
  std::vector<std::uint32_t> codes;
  std::vector<std::uint32_t> names;
  std::vector<std::uint32_t> combined;
  for (const auto& c : headings) {
    const bool account = folded(c.text) == "account";
    if (is_code_heading(c.text) && !(other_code && account)) codes.push_back(c.column);
    if (is_name_heading(c.text) || (other_code && account)) names.push_back(c.column);
    if (is_code_name_heading(c.text)) combined.push_back(c.column);
  }
  if (codes.size() == 1) out.code_column = codes.front();
  if (names.size() == 1) out.name_column = names.front();
  // A combined heading discards whatever was found above. It is accepted only if it is the sole
  // one and no separate code or name heading stands in the row; otherwise both columns stay empty.
  if (!combined.empty()) {
    out.code_column.reset();
    out.name_column.reset();
    const bool contradicted = std::any_of(headings.begin(), headings.end(), [](const ObservedCell& c) {
      return !is_code_name_heading(c.text) && (is_code_heading(c.text) || is_name_heading(c.text));
    });
    if (!contradicted && combined.size() == 1) {
      out.code_column = combined.front();
      out.layout = "combined";
    }
  }
  return out;
}

// Accepts the candidate column as names when its heading is blank and at least two cells in the
// twelve rows below hold words. With the heading in row 1, rows 2 to 13 are looked at.
bool infer_name_column(const std::vector<ObservedCell>& cells, const std::vector<ObservedCell>& headings,
                       std::uint32_t heading_row, std::uint32_t candidate) {
  for (const auto& h : headings) {
    if (h.column == candidate && !text::is_blank(h.text)) return false;
  }
  int counted = 0;
  for (const auto& c : cells) {
    if (c.column != candidate || c.row <= heading_row || c.row > heading_row + 12) continue;
    // The money test is needed because an amount can contain letters: "R 100" has a letter yet
    // parses as money, so it is no sign of a name.
    if (text::has_letter(c.text) && !parse_money(c.text)) {
      if (++counted == 2) return true;
    }
  }
  return false;
}

// Collects the years of a column's heading block, both ends included. Title lines are passed over,
// since a title speaks for the whole sheet and not for the column it happens to start in.
std::set<std::string> column_years(const std::vector<ObservedCell>& cells, std::uint32_t column, std::uint32_t top,
                                   std::uint32_t heading_row) {
  std::set<std::string> years;
  for (const auto& c : cells) {
    if (c.column != column || c.row < top || c.row > heading_row || is_title_line(c.text)) continue;
    for (auto& y : year_runs(c.text)) years.insert(std::move(y));
    if (c.native_date) {
      for (auto& y : year_runs(*c.native_date)) years.insert(std::move(y));
    }
  }
  return years;
}

std::string joined_texts(const std::vector<ObservedCell>& stack) {
  std::string out;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    if (i > 0) out.push_back(' ');
    out += stack[i].text;
  }
  return out;
}

// Every period mentioned in either stack must share one year, and those that give a month must
// share one month. "Feb 2024" beside "2024" matches; "Feb 2024" beside "Mar 2024" does not. Stacks
// without any mention match.
bool periods_match(const std::vector<ObservedCell>& a, const std::vector<ObservedCell>& b) {
  std::optional<std::int32_t> year;
  std::optional<std::uint32_t> month;
  for (const auto* stack : {&a, &b}) {
    for (const auto& mention : heading_period_mentions(*stack)) {
      if (year && *year != mention.year) return false;
      year = mention.year;
      if (mention.has_month) {
        if (month && *month != mention.month) return false;
        month = mention.month;
      }
    }
  }
  return true;
}

// Decides whether neighbouring debit and credit columns describe the same figure. Dates, periods,
// measure kinds and years are compared in turn. For dates, kinds and years, a side that says
// nothing cannot contradict the other, so a parent heading written above one column does not break
// the pair.
bool forms_pair(const std::vector<ObservedCell>& cells, const std::vector<ObservedCell>& debit,
                const std::vector<ObservedCell>& credit, std::uint32_t debit_column, std::uint32_t credit_column,
                std::uint32_t top, std::uint32_t heading_row) {
  const auto debit_dates = distinct_heading_dates(debit);
  const auto credit_dates = distinct_heading_dates(credit);
  if (!debit_dates.empty() && !credit_dates.empty() && debit_dates != credit_dates) return false;
  if (!periods_match(debit, credit)) return false;
  // Both stacks are joined so that a date given on one side is also tested against the headings of
  // the other.
  std::vector<ObservedCell> both = debit;
  both.insert(both.end(), credit.begin(), credit.end());
  for (const auto* dates : {&debit_dates, &credit_dates}) {
    for (const auto& d : *dates) {
      if (!headings_agree_with_date(both, d)) return false;
    }
  }
  const auto debit_kinds = measure_kinds_of_heading(joined_texts(debit));
  const auto credit_kinds = measure_kinds_of_heading(joined_texts(credit));
  if (!debit_kinds.empty() && !credit_kinds.empty() && debit_kinds != credit_kinds) return false;
  const auto debit_years = column_years(cells, debit_column, top, heading_row);
  const auto credit_years = column_years(cells, credit_column, top, heading_row);
  return debit_years.empty() || credit_years.empty() || debit_years == credit_years;
}

// One row is enough: a debit of "-100" or "(100)" with a credit of "100" in the same row returns
// true. Credit rows are gathered first because the cells may come in any order; positive credits
// at or above the heading row have no effect, as the debit loop skips those rows.
bool signed_debit_and_credit(const std::vector<ObservedCell>& cells, std::uint32_t heading_row,
                             std::uint32_t debit_column, std::uint32_t credit_column) {
  // Rows whose credit cell reads as an amount above zero.
  std::set<std::uint32_t> positive_credit_rows;
  for (const auto& c : cells) {
    if (c.column != credit_column) continue;
    const auto credit = parse_money(c.text);
    if (credit && credit->is_positive()) positive_credit_rows.insert(c.row);
  }
  for (const auto& c : cells) {
    if (c.column != debit_column || c.row <= heading_row) continue;
    const auto debit = parse_money(c.text);
    if (debit && debit->is_negative() && positive_credit_rows.count(c.row) != 0) return true;
  }
  return false;
}

// The identifier depends on sheet name, heading row and column numbers alone, so sheet "TB" with
// heading row 2 and columns 3 and 4 gives "v1:TB:2:3,4".
std::string measure_id(std::string_view sheet, std::uint32_t heading_row, const std::vector<std::uint32_t>& columns) {
  std::string id = "v1:" + std::string(sheet) + ":" + std::to_string(heading_row) + ":";
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) id.push_back(',');
    id += std::to_string(columns[i]);
  }
  return id;
}

}  // namespace

// Returns the headings of one column from top to bottom, with the given cell last. A size above 1
// therefore means that something stands above the heading row, which the pairing step relies on.
std::vector<ObservedCell> column_heading_stack(const std::vector<ObservedCell>& cells, std::uint32_t heading_row,
                                               std::uint32_t top, const ObservedCell& cell) {
  auto stack = heading_cells_of_column(cells, cell, top, heading_row);
  std::stable_sort(stack.begin(), stack.end(), [](const ObservedCell& a, const ObservedCell& b) { return a.row < b.row; });
  stack.push_back(cell);
  return stack;
}

SheetMeasureEvidence build_sheet_measure_evidence(std::string_view sheet_name, const std::vector<ObservedCell>& cells) {
  SheetMeasureEvidence out;
  out.sheet_name = std::string(sheet_name);

  Rows rows;
  for (const auto& c : cells) {
    // Only rows 1 to 60 can supply the heading row. The later steps that take the full cell list
    // still see rows below that.
    if (c.row >= 1 && c.row <= 60 && c.column != 0) rows[c.row].push_back(c);
  }
  const auto heading_row = choose_heading_row(rows);
  if (!heading_row) return out;
  out.header_row = heading_row;

  std::vector<ObservedCell> headings = rows[*heading_row];
  // Column order is required by the search for the right-hand neighbour, which stops at the first
  // larger column.
  std::stable_sort(headings.begin(), headings.end(),
                   [](const ObservedCell& a, const ObservedCell& b) { return a.column < b.column; });
  const std::uint32_t top = heading_block_top(rows, *heading_row, headings);

  const Identity identity = identity_columns(headings);
  out.code_column = identity.code_column;
  out.name_column = identity.name_column;
  out.identity_layout = identity.layout;
  const bool any_combined = std::any_of(headings.begin(), headings.end(),
                                        [](const ObservedCell& c) { return is_code_name_heading(c.text); });
  // The guess is tried only next to a known code column, and never with a combined heading, where
  // the name has no column of its own.
  if (!any_combined && out.code_column && !out.name_column &&
      infer_name_column(cells, headings, *heading_row, *out.code_column + 1)) {
    out.name_column = *out.code_column + 1;
    out.name_column_inferred = true;
  }

  // Holds columns already given to a measure, so the credit half of a pair is not read a second
  // time when the loop reaches it.
  std::set<std::uint32_t> used;
  for (std::size_t i = 0; i < headings.size(); ++i) {
    const ObservedCell& cell = headings[i];
    if (used.count(cell.column) != 0 || is_identity_heading(cell)) continue;
    std::vector<ObservedCell> stack = column_heading_stack(cells, *heading_row, top, cell);
    if (std::none_of(stack.begin(), stack.end(), [](const ObservedCell& c) { return is_heading_cell(c); })) continue;

    std::vector<std::uint32_t> columns = {cell.column};
    bool paired = false;
    bool parent_scope = false;
    if (debit_credit_side(cell.text) == "debit") {
      const ObservedCell* right = nullptr;
      // Blank headings between the sides are skipped: debit in column 2, blank in 3 and credit in
      // 4 still pair as columns 2 and 4. A credit column to the left is not considered.
      for (std::size_t k = 0; k < headings.size(); ++k) {
        if (headings[k].column > cell.column && !text::is_blank(headings[k].text)) {
          right = &headings[k];
          break;
        }
      }
      if (right != nullptr && debit_credit_side(right->text) == "credit") {
        const auto credit_stack = column_heading_stack(cells, *heading_row, top, *right);
        if (forms_pair(cells, stack, credit_stack, cell.column, right->column, top, *heading_row)) {
          paired = true;
          // True when just one side has headings above it. This must be worked out before the
          // credit stack is appended, which would change the size being compared.
          parent_scope = (stack.size() > 1) != (credit_stack.size() > 1);
          stack.insert(stack.end(), credit_stack.begin(), credit_stack.end());
          columns.push_back(right->column);
        }
      }
    }

    const StackReading reading = classify_measure_stack(stack, paired, cell);
    used.insert(columns.begin(), columns.end());
    Measure m;
    m.id = measure_id(sheet_name, *heading_row, columns);
    m.columns = columns;
    m.representation = paired ? "debitCredit" : "signed";
    m.role = reading.role;
    m.as_of = reading.as_of;
    m.interval = reading.interval;
    m.relative_prior = reading.relative_prior;
    m.headings = reading.headings;
    m.inferred_parent_scope = paired && parent_scope;
    m.conflicts = reading.conflicts;
    // The second column exists only for a pair, so the check on paired has to come first.
    const bool signed_pair = paired && signed_debit_and_credit(cells, *heading_row, columns[0], columns[1]);
    // This conflict must be the last one added, because the two copies below remove it with
    // pop_back and keep the others.
    if (signed_pair) m.conflicts.emplace_back(kSignedDebitAndCredit);
    out.measures.push_back(m);
    // The doubtful pair stays in the list, followed by its two possible readings. One keeps both
    // sides as they are; the other takes the debit column alone as signed figures and records the
    // credit column as its echo. The suffixes keep the three identifiers distinct.
    if (signed_pair) {
      Measure original = m;
      original.conflicts.pop_back();
      original.id += ":originalSides";
      original.interpretation = "originalSides";
      Measure signed_debit = m;
      signed_debit.conflicts.pop_back();
      signed_debit.id += ":signedDebit";
      signed_debit.interpretation = "signedDebit";
      signed_debit.columns = {columns[0]};
      signed_debit.echo_column = columns[1];
      signed_debit.representation = "signed";
      out.measures.push_back(std::move(original));
      out.measures.push_back(std::move(signed_debit));
    }
  }

  // A single "as at" date anywhere on the sheet dates undated debit/credit closing pairs.
  std::vector<std::string> as_at;
  for (const auto& c : cells) {
    if (!text::contains(text::full_lower(c.text), "as at")) continue;
    for (const auto& d : read_heading_periods(c.text).dates) {
      // Repeats of one date count once, while two different dates leave the pairs undated.
      if (std::find(as_at.begin(), as_at.end(), d) == as_at.end()) as_at.push_back(d);
    }
  }
  if (as_at.size() == 1) {
    for (auto& m : out.measures) {
      // A pair in conflict is skipped, yet its "originalSides" copy can still be dated when it
      // carries no other conflict.
      if (m.role != "unknown" || m.as_of || m.interval || m.representation != "debitCredit" || !m.conflicts.empty())
        continue;
      for (const auto& h : m.headings) {
        if (!debit_credit_side(h.text)) continue;
        if (headings_agree_with_date(m.headings, as_at.front())) {
          m.role = "closing";
          m.as_of = as_at.front();
        }
        // Agreement is tested against all headings together, so a second side heading would give
        // the same answer.
        break;
      }
    }
  }
  return out;
}

}  // namespace ledvik::import
