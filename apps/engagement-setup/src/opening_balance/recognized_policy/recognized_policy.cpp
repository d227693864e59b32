/*
 * Re-derives a stored blank policy from a snapshot and compares the two. check_recognized_policy
 * picks the amount columns, bundles them with references to the snapshot, selection and policy in
 * a Context, and runs a chain of checks that stops at the first failure. selection_conditions_hold
 * has to lead that chain: it establishes that the header row and the measure evidence are present,
 * and later checks dereference the evidence without asking again. The smaller helpers read cells,
 * labels, merge ranges and codes for these checks.
 */
#include "opening_balance/recognized_policy/recognized_policy.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "ledvik/core/amounts/amount_entry.hpp"
#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/trial_balance_lines/summary_labels.hpp"
#include "opening_balance/source/column_recognition.hpp"
#include "opening_balance/source/label_text.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {

bool is_lower_hex_fingerprint(std::string_view t) {
  return t.size() == 64 && std::all_of(t.begin(), t.end(), [](char c) {
           return text::is_ascii_digit(c) || (c >= 'a' && c <= 'f');
         });
}

bool is_letter_b_d_or_e(const SourceCell& cell) {
  return cell.cell_type == "b" || cell.cell_type == "d" || cell.cell_type == "e";
}

// A formula or an "e" cell counts even when it shows nothing, and so does a raw value that is not
// text, such as the number 0. Text made of white space alone does not.
bool is_non_empty(const SourceCell& cell) {
  if (cell.formula || cell.cell_type == "e" || !text::trim_white_space(cell.formatted).empty()) return true;
  if (!cell.raw || cell.raw->is_null()) return false;
  const std::string* t = cell.raw->as_text();
  return !t || !text::trim_white_space(*t).empty();
}

// A formula without a cached value offers no result to read. One containing "[", which Excel
// writes for references to other workbooks and to tables, is refused even when a value is cached.
bool is_unusable_amount(const SourceCell& cell) {
  return is_letter_b_d_or_e(cell) || (cell.formula && !cell.has_cached_value) ||
         (cell.formula && cell.formula->find('[') != std::string::npos);
}

// The standard reading of typed amount text, with no blank or dash as zero:
// an optional sign or brackets, an optional R, digits grouped by commas or
// spaces, at most two decimals.
bool reads_as_typed_amount(std::string_view raw) {
  std::string_view t = text::trim_white_space(raw);
  if (t.empty() || t == "-" || t == "\u2013" || t == "\u2014") return false;
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    t = text::trim_white_space(t.substr(1, t.size() - 2));
  } else if (!t.empty() && (t.front() == '-' || t.front() == '+')) {
    t = text::trim_white_space(t.substr(1));
  }
  // One sign or one pair of brackets is already taken off, so whatever is left refuses the text:
  // "(5)" has become "5" and goes on, while "(-5)" has become "-5" and fails here.
  if (t.find_first_of("()+-") != std::string_view::npos) return false;
  return !normalise_amount_text(t).empty();
}

// The test is wider inside an amount column: there a formula counts, and so does text that merely
// starts with a digit, bracket, sign or R. "2025 budget" is therefore numeric above an amount
// column but not above a description column.
bool is_numeric_heading(const SourceCell& cell, bool in_amount_column) {
  if (cell.cell_type == "e") return true;
  if (!cell.raw) return in_amount_column && cell.formula;
  if (cell.raw->is_number()) return true;
  const std::string* t = cell.raw->as_text();
  if (t && reads_as_typed_amount(*t)) return true;
  if (!in_amount_column) return false;
  if (cell.formula) return true;
  if (!t) return false;
  const std::string_view trimmed = text::trim_white_space(*t);
  return !trimmed.empty() && (text::is_ascii_digit(trimmed.front()) ||
                              std::string_view("(+-Rr").find(trimmed.front()) != std::string_view::npos);
}

// Both neighbours of a match must be outside the word: "subset" is found in "subset of accounts"
// but not in "subsets". The search resumes one byte further on, so a later whole occurrence still
// counts after a partial one.
bool has_whole_word(std::string_view t, std::string_view word) {
  const auto word_character = [](char c) { return text::is_ascii_alphanumeric(c) || c == '_'; };
  for (std::size_t at = t.find(word); at != std::string_view::npos; at = t.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || !word_character(t[at - 1])) && (end == t.size() || !word_character(t[end]))) return true;
  }
  return false;
}

// Letters "A" to "Z" and a row number on both sides of the first colon.
struct Range {
  // Kept in the order written, not sorted: "D6:B6" has D6 first. Code that needs the lower or
  // upper edge takes the minimum or maximum itself.
  CellPosition first;
  CellPosition second;
  // A view into the merge text given to read_range, so it is valid only as long as that string
  // lives.
  std::string_view top_left;
};
std::optional<Range> read_range(std::string_view merge) {
  const std::size_t colon = merge.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto first = read_cell_address(merge.substr(0, colon));
  const auto second = read_cell_address(merge.substr(colon + 1));
  if (!first || !second) return std::nullopt;
  return Range{*first, *second, merge.substr(0, colon)};
}

// One shared column is enough: a range from C to E covers the amount columns D and F because of D
// alone.
bool covers_column(const Range& r, const std::vector<std::uint32_t>& columns) {
  const std::uint32_t low = std::min(r.first.column, r.second.column);
  const std::uint32_t high = std::max(r.first.column, r.second.column);
  return std::any_of(columns.begin(), columns.end(), [&](std::uint32_t c) { return c >= low && c <= high; });
}

// "/", "-" and White_Space removed, ASCII letters lower-cased.
std::string reduced_code(std::string_view code) {
  // "Cash-On Hand" becomes "cashonhand", so codes that differ only in separators or ASCII case
  // meet in one key. Bytes that don't decode to a code point are kept as they stand.
  std::string out;
  std::size_t at = 0;
  while (at < code.size()) {
    const text::Decoded d = text::decode_utf8_at(code, at);
    const bool dropped = d.code_point && (*d.code_point == U'/' || *d.code_point == U'-' ||
                                          text::is_white_space(*d.code_point));
    if (!dropped) {
      for (std::size_t i = 0; i < d.length; ++i) out.push_back(text::ascii_lower(code[at + i]));
    }
    at += d.length;
  }
  return out;
}

// A code cell's value as a text: its raw text, or the shown form of another raw.
std::optional<std::string> code_cell_value(const SourceCell* cell) {
  // A numeric 1000 and the text "1000" give the same string, so name_rows_hold sees a clash
  // however the sheet stored the code. A missing cell, a null or a raw value of no handled kind
  // gives nothing.
  if (!cell || !cell->raw || cell->raw->is_null()) return std::nullopt;
  const json::Value& raw = *cell->raw;
  if (const std::string* t = raw.as_text()) return *t;
  if (const bool* b = raw.as_bool()) return std::string(*b ? "true" : "false");
  if (const std::uint64_t* u = raw.as_unsigned()) return std::to_string(*u);
  if (const std::int64_t* s = raw.as_signed()) return std::to_string(*s);
  if (const double* d = raw.as_float()) return shortest_number_text(*d);
  return std::nullopt;
}

// The cast to char is reached only below 0x80, where it loses nothing. Beyond ASCII a code point
// must be alphabetic and above 0xA9, so "É" (0xC9) counts, while a name of digits and dashes has
// no letter.
bool policy_has_letter(std::string_view name) {
  std::size_t at = 0;
  while (at < name.size()) {
    const text::Decoded d = text::decode_utf8_at(name, at);
    if (d.code_point && (*d.code_point < 0x80 ? text::is_ascii_letter(static_cast<char>(*d.code_point))
                                               : *d.code_point > 0xA9 && text::is_alphabetic(*d.code_point))) {
      return true;
    }
    at += d.length;
  }
  return false;
}

bool begins_with_report_word(std::string_view name) {
  static constexpr std::array<std::string_view, 19> kWords = {
      "total",        "totals",      "subtotal",  "subtotals",       "sub total",
      "sub totals",   "sub-total",   "sub-totals", "grand total",    "grand totals",
      "report",       "trial balance", "net income", "net profit",   "net loss",
      "page",         "printed",     "balance brought", "balance carried"};
  const std::string folded = normalise_label(name);
  // The word has to end where the match ends: "Total assets" is caught, but "Totaliser" is not,
  // because "i" follows. An underscore continues the word too, whereas a byte that doesn't decode
  // ends it.
  for (std::string_view word : kWords) {
    if (!std::string_view(folded).starts_with(word)) continue;
    if (folded.size() == word.size()) return true;
    const text::Decoded next = text::decode_utf8_at(folded, word.size());
    if (!next.code_point || (*next.code_point != U'_' && !text::is_alphanumeric(*next.code_point))) return true;
  }
  return false;
}

// The state before the first correction is the row as it was recognised. Comparing with that lets
// a user correct an amount or a code later without making the recognition itself look wrong.
RowState recognised_state(const SourceRow& row) {
  return row.corrections.empty() ? current_state(row) : row.corrections.front().before;
}

// Holds references for the snapshot, selection and policy, so a Context must not outlive the
// PolicySnapshot it was built from.
struct Context {
  const PolicySnapshot& snapshot;
  const ImportSelection& s;
  const BlankPolicy& policy;
  std::uint32_t header_row;
  // Either the one signed balance column, or debit followed by credit. The order matters, as
  // accepted_amounts_hold subtracts the second from the first and measure_headings_hold compares
  // the list with the stored one position by position.
  std::vector<std::uint32_t> amount_columns;
  bool precise;
};

bool in_columns(const std::vector<std::uint32_t>& columns, std::uint32_t column) {
  return std::find(columns.begin(), columns.end(), column) != columns.end();
}

bool selection_conditions_hold(const Context& c) {
  const ImportSelection& s = c.s;
  const BlankPolicy& p = c.policy;
  const MeasureSelectionEvidence* m = s.measure_evidence ? &*s.measure_evidence : nullptr;
  // The header row and the evidence are tested first because later terms of this same expression
  // dereference them. The row sum is done in 64 bits so that the largest 32-bit header row can't
  // wrap to 0; a header in row 7 demands data from row 8. Scope is tested by exclusion: two values
  // are refused and any other text passes.
  return s.header_row && m && s.provider == "client" && !s.combined_column && p.version == 1 &&
         p.seal_encoding == "ieee754HexV1" && p.recognition == "sourceHeadings" &&
         is_lower_hex_fingerprint(c.snapshot.byte_fingerprint) && p.source_fingerprint == c.snapshot.byte_fingerprint &&
         s.blank_as_zero && s.confirmed &&
         std::uint64_t{s.first_data_row} == std::uint64_t{*s.header_row} + 1 &&
         c.snapshot.scope != "balanceSheetOnly" && c.snapshot.scope != "subset" &&
         m->source_fingerprint == c.snapshot.byte_fingerprint && m->as_of == s.balance_date &&
         (m->decision == "sourceHeadings" || m->decision == "casewareReported");
}

bool heading_cells_hold(const Context& c) {
  const std::vector<SourceCell>& headings = c.policy.heading_cells;
  for (const SourceCell& cell : headings) {
    if (cell.row_number > c.header_row || cell.formula || cell.cell_type == "e") return false;
  }
  // The policy's heading cells must include each header cell as an equal record, not just the same
  // address. They may hold more, such as title rows above the header.
  for (const SourceCell& cell : c.snapshot.header_cells) {
    if (std::find(headings.begin(), headings.end(), cell) == headings.end()) return false;
  }
  bool titled = false;
  // The two tests differ in reach. A title counts only when the whole label equals it, so "Trial
  // balance 2025" is no title, while a restricting word refuses the policy wherever it stands in
  // any heading cell, even if a title was found.
  for (const SourceCell& cell : headings) {
    const std::string folded = normalise_label(cell.formatted);
    titled = titled || folded == "trial balance" || folded == "final trial balance";
    for (std::string_view word : {"partial", "filtered", "subset", "selected accounts", "balance sheet only"}) {
      if (has_whole_word(folded, word)) return false;
    }
  }
  return titled;
}

const SourceCell* heading_cell_at(const std::vector<SourceCell>& headings, std::string_view address) {
  for (const SourceCell& cell : headings) {
    if (cell.address == address) return &cell;
  }
  return nullptr;
}

bool measure_headings_hold(const Context& c) {
  const MeasureSelectionEvidence& m = *c.s.measure_evidence;
  if (c.amount_columns.empty() || c.amount_columns != m.columns || m.headings.empty()) return false;
  for (const MeasureHeadingEvidence& heading : m.headings) {
    const SourceCell* cell = heading_cell_at(c.policy.heading_cells, heading.address);
    if (!cell || cell->formatted != heading.text) return false;
  }
  // Preamble rows: heading rows above the header row that hold a number.
  std::map<std::uint32_t, std::vector<const SourceCell*>> above;
  for (const SourceCell& cell : c.policy.heading_cells) {
    if (cell.row_number < c.header_row) above[cell.row_number].push_back(&cell);
  }
  // Points at the vectors inside `above`, so that map must not lose entries while `kept` is in
  // use.
  std::map<std::uint32_t, const std::vector<const SourceCell*>*> kept;
  for (const auto& [row, cells] : above) {
    if (std::any_of(cells.begin(), cells.end(), [&](const SourceCell* cell) {
          return is_numeric_heading(*cell, in_columns(c.amount_columns, cell->column_number));
        })) {
      kept.emplace(row, &cells);
    }
  }
  std::set<std::uint32_t> used;
  std::size_t preamble = 0;
  for (const SourceRow& row : c.snapshot.rows) {
    if (row.source_row_number >= c.s.first_data_row) continue;
    ++preamble;
    const auto found = kept.find(row.source_row_number);
    // A snapshot row above the data must match a kept heading row, and each kept row may be used
    // once. Together with the count compared after the loop this makes the two sets equal: with
    // rows 2 and 4 kept and only row 2 in the snapshot, the counts are 1 and 2 and the check
    // fails.
    if (found == kept.end() || !used.insert(row.source_row_number).second) return false;
    const auto& cells = *found->second;
    if (cells.size() != row.cells.size()) return false;
    for (const SourceCell* cell : cells) {
      if (std::find(row.cells.begin(), row.cells.end(), *cell) == row.cells.end()) return false;
    }
  }
  if (preamble != kept.size()) return false;
  // The heading band over the amount columns is the measure's headings.
  for (const SourceCell& cell : c.policy.heading_cells) {
    // Only the header row and the three rows above it are looked at: with the header in row 8, row
    // 5 is checked (5 + 3 is not below 8) and row 4 is skipped. Adding 3 in 64 bits avoids the
    // wrap that subtracting 3 from a header in row 1 or 2 would cause.
    if (!in_columns(c.amount_columns, cell.column_number) || !is_non_empty(cell) ||
        std::uint64_t{cell.row_number} + 3 < c.header_row) {
      continue;
    }
    if (std::none_of(m.headings.begin(), m.headings.end(), [&](const MeasureHeadingEvidence& h) {
          return h.address == cell.address && h.text == cell.formatted;
        })) {
      return false;
    }
  }
  return true;
}

// Works in both directions: the first loop asks that each merge named by the evidence exists and
// has the right shape, the second that no other merge reaches into the amount headings unnamed.
bool merges_hold(const Context& c) {
  const MeasureSelectionEvidence& m = *c.s.measure_evidence;
  const std::vector<std::string>& merges = c.policy.merges;
  for (const MeasureHeadingEvidence& heading : m.headings) {
    if (!heading.merge_range) continue;
    const std::string& text = *heading.merge_range;
    if (std::find(merges.begin(), merges.end(), text) == merges.end()) return false;
    const auto range = read_range(text);
    if (!range || range->top_left != heading.address || range->first.row != range->second.row) return false;
    const std::uint32_t row = range->first.row;
    // The merge must lie in one of the three rows above the header and span at least two columns.
    // With the header in row 8 and amounts in D, "C6:D6" passes; "C8:D8" fails for its row and
    // "D6:D6" for its width.
    if (row >= c.header_row || std::uint64_t{row} + 3 < c.header_row ||
        range->first.column == range->second.column || !covers_column(*range, c.amount_columns)) {
      return false;
    }
  }
  for (const std::string& merge : merges) {
    const auto range = read_range(merge);
    // An unreadable range refuses the policy wherever it lies, since there is no way to tell
    // whether it touches the amount columns.
    if (!range) return false;
    const std::uint32_t top = std::min(range->first.row, range->second.row);
    const std::uint32_t bottom = std::max(range->first.row, range->second.row);
    // The header row itself is not skipped here. A merge in it over an amount column therefore has
    // to be named, yet the first loop refuses a named merge in that row, so such a merge fails
    // either way.
    if (top > c.header_row || std::uint64_t{bottom} + 3 < c.header_row || !covers_column(*range, c.amount_columns)) {
      continue;
    }
    if (top != bottom) return false;
    const bool named = std::any_of(m.headings.begin(), m.headings.end(), [&](const MeasureHeadingEvidence& h) {
      return h.address == range->top_left && h.merge_range == merge;
    });
    if (!named) return false;
  }
  return true;
}

bool row_numbers_hold(const Context& c) {
  const std::vector<std::uint32_t>& numbers = c.policy.row_numbers;
  if (numbers.empty()) return false;
  // The stored list must be strictly rising, which also rules out duplicates; only then can it
  // equal the sorted, deduplicated list built below. Snapshot rows 9, 8, 9 give 8, 9.
  for (std::size_t i = 1; i < numbers.size(); ++i) {
    if (numbers[i] <= numbers[i - 1]) return false;
  }
  std::vector<std::uint32_t> rows;
  rows.reserve(c.snapshot.rows.size());
  for (const SourceRow& row : c.snapshot.rows) {
    if (row.source_row_number >= c.s.first_data_row) rows.push_back(row.source_row_number);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows == numbers;
}

// The precision version goes into the input along with the selection, so changing either one
// breaks the match. A fingerprint that can't be made counts as a mismatch.
bool fingerprint_holds(const Context& c) {
  auto print = record_fingerprint(selection_fingerprint_input(c.s, c.snapshot.precision_version));
  return print && *print == c.snapshot.selection_fingerprint;
}

// A cell read as an amount of the snapshot's mode, in its unit; blank is zero.
std::optional<AmountUnits> derived_cell_amount(const SourceCell* cell, const Context& c) {
  // Tested before blankness, so that a formula without a cached value is refused and not taken for
  // zero.
  if (cell && is_unusable_amount(*cell)) return std::nullopt;
  if (c.precise) {
    if (is_blank_cell(cell)) return AmountUnits{0};
    return read_precise_cell_amount(cell);
  }
  // The selection's dash setting has a say only in this mode; the precise branch above returns
  // without consulting it.
  const CellAmount read = read_cell_amount(cell, c.s.dash_as_zero);
  if (read.kind == CellAmount::Kind::Unreadable) return std::nullopt;
  return read.kind == CellAmount::Kind::Blank ? AmountUnits{0} : read.hundredths;
}

bool accepted_amounts_hold(const Context& c) {
  for (const SourceRow& row : c.snapshot.rows) {
    const RowState state = recognised_state(row);
    if (state.disposition != "accepted") continue;
    for (const SourceCell& cell : row.cells) {
      // The label columns are optional, and an empty optional equals no column number, so an unset
      // column excludes no cell.
      const bool label = cell.column_number == c.s.code_column || cell.column_number == c.s.description_column;
      if (label && (cell.formula || is_letter_b_d_or_e(cell))) return false;
    }
    std::vector<AmountUnits> sides;
    for (std::uint32_t column : c.amount_columns) {
      const auto amount = derived_cell_amount(cell_in_column(row, column), c);
      if (!amount) return false;
      sides.push_back(*amount);
    }
    if (sides.empty()) return false;
    AmountUnits derived = sides.front();
    // Debit and credit must each be zero or more, and the account's amount is debit less credit:
    // 500 and 200 give 300, 0 and 200 give -200. A difference that overflows refuses the policy.
    if (sides.size() == 2) {
      if (sides[0] < 0 || sides[1] < 0 || __builtin_sub_overflow(sides[0], sides[1], &derived)) return false;
    }
    // An accepted row without a stored amount, or with one that doesn't parse in the snapshot's
    // mode, fails like a wrong amount.
    const auto stored = state.amount ? parse_amount_text(*state.amount, c.precise) : std::nullopt;
    if (!stored || *stored != derived) return false;
  }
  return true;
}

bool name_rows_hold(const Context& c) {
  const NameIdentity& identity = *c.s.name_only_identity;
  const std::string_view print = c.snapshot.byte_fingerprint;
  if (identity.version != 1 || identity.origin != "sourceNameOnly" || identity.rule != "stableNameOnlyV1" ||
      identity.source_fingerprint != print || c.s.measure_evidence->decision != "sourceHeadings" ||
      !c.s.code_column || !c.s.description_column) {
    return false;
  }
  if (identity.rows.empty()) return true;
  const std::uint32_t code_column = *c.s.code_column;
  const std::uint32_t description_column = *c.s.description_column;
  // These indexes cover all snapshot rows, not just the accepted ones, so a name or code in an
  // excluded row can still rule out a listed name. If two rows share a source number, the first is
  // the one looked up.
  std::unordered_map<std::uint32_t, const SourceRow*> first_row;
  std::unordered_map<std::string, std::size_t> descriptions;
  std::unordered_set<std::string> codes;
  for (const SourceRow& row : c.snapshot.rows) {
    first_row.emplace(row.source_row_number, &row);
    const SourceCell* description = cell_in_column(row, description_column);
    if (description && description->raw && description->raw->as_text()) {
      ++descriptions[std::string(text::trim_white_space(*description->raw->as_text()))];
    }
    if (auto value = code_cell_value(cell_in_column(row, code_column))) codes.insert(reduced_code(*value));
  }
  // Counted in reduced form up front, so that two listed names whose codes differ only in
  // separators or case are both refused, whichever comes first.
  std::unordered_map<std::string, std::size_t> generated;
  for (const NameRow& name : identity.rows) ++generated[reduced_code(name.generated_code)];

  std::unordered_set<std::uint32_t> seen;
  for (const NameRow& name : identity.rows) {
    if (!seen.insert(name.source_row_number).second) return false;
    const auto found = first_row.find(name.source_row_number);
    if (found == first_row.end()) return false;
    const SourceRow& row = *found->second;
    if (!is_blank_cell(cell_in_column(row, code_column))) return false;
    const SourceCell* description = cell_in_column(row, description_column);
    const std::string* raw = description && description->raw ? description->raw->as_text() : nullptr;
    if (!raw || description->formula || description->cell_type != "s" || description->bold == true ||
        text::trim_white_space(*raw) != name.raw_name) {
      return false;
    }
    if (!policy_has_letter(name.raw_name) || begins_with_report_word(name.raw_name)) return false;
    if (name.generated_code != stable_name_code(name.raw_name)) return false;
    // The name must occur once in the whole description column; a second row with the same trimmed
    // text would make it useless as an identity.
    if (descriptions[name.raw_name] != 1) return false;
    const std::string reduced = reduced_code(name.generated_code);
    // "CASH-ON-HAND" reduces to "cashonhand", so a row that carries the code "Cash on hand"
    // collides with it and the name is refused.
    if (codes.contains(reduced) || generated[reduced] != 1) return false;
    bool filled = false;
    for (std::uint32_t column : c.amount_columns) {
      const SourceCell* cell = cell_in_column(row, column);
      if (cell && is_unusable_amount(*cell)) return false;
      // A single amount column must be filled. With debit and credit one side may be blank, but
      // `filled` refuses the row when both are.
      if (is_blank_cell(cell)) {
        if (c.amount_columns.size() == 1) return false;
        continue;
      }
      filled = true;
      // Read with the dash setting off, whatever the selection says, because a named row needs a
      // value of its own and not a dash standing for zero. Precise mode also accepts what its own
      // reader can take.
      const bool standard = read_cell_amount(cell, false).kind == CellAmount::Kind::Value;
      if (!standard && !(c.precise && read_precise_cell_amount(cell))) return false;
    }
    if (!filled) return false;
    const RowState state = recognised_state(row);
    if (state.account_code != name.generated_code || state.description != name.raw_name) return false;
  }
  return true;
}

bool blank_codes_listed(const Context& c) {
  if (!c.s.code_column) return true;
  std::unordered_map<std::uint32_t, const std::string*> listed;
  if (c.s.name_only_identity) {
    for (const NameRow& name : c.s.name_only_identity->rows) listed.emplace(name.source_row_number, &name.generated_code);
  }
  for (const SourceRow& row : c.snapshot.rows) {
    // Looks at the row's present fields and passes over corrected rows, unlike the checks that go
    // back to the recognised state. Without a name-only identity `listed` stays empty, so an
    // accepted, uncorrected row with a blank code fails.
    if (row.disposition != "accepted" || !row.corrections.empty() ||
        !is_blank_cell(cell_in_column(row, *c.s.code_column))) {
      continue;
    }
    const auto name = listed.find(row.source_row_number);
    if (name == listed.end() || row.account_code != *name->second) return false;
  }
  return true;
}

}  // namespace

// name_rows_hold compares stored codes with this result, so a change in how account_key forms keys
// would make existing snapshots fail the check.
std::string stable_name_code(std::string_view name) { return import::account_key(name); }

json::Value selection_fingerprint_input(const ImportSelection& selection,
                                        std::optional<std::uint32_t> precision_version) {
  json::Value written = records::record_to_value(selection);
  // An absent version differs from 1 as well and gives the bare selection. Wrapping it for version
  // 1 keeps the fingerprints of the two modes apart for the same selection.
  if (precision_version != 1u) return written;
  json::Object input;
  input.emplace("precisionVersion", json::Value(std::uint64_t{1}));
  input.emplace("selection", std::move(written));
  return json::Value(std::move(input));
}

bool check_recognized_policy(const PolicySnapshot& snapshot) {
  const ImportSelection& s = snapshot.selection;
  if (!s.recognized_blank_policy) return !s.name_only_identity;
  // A signed balance column wins over debit and credit. With only one of those two set the list
  // stays empty, which measure_headings_hold refuses; a missing header row becomes 0 here and is
  // refused by selection_conditions_hold.
  const Context c{snapshot,
                  s,
                  *s.recognized_blank_policy,
                  s.header_row.value_or(0),
                  s.signed_balance_column                    ? std::vector<std::uint32_t>{*s.signed_balance_column}
                  : (s.debit_column && s.credit_column) ? std::vector<std::uint32_t>{*s.debit_column, *s.credit_column}
                                                        : std::vector<std::uint32_t>{},
                  snapshot.precision_version == 1u};
  // Needed because `precise` is merely false for an unknown version, which would otherwise be
  // checked as if no version were set.
  if (snapshot.precision_version && *snapshot.precision_version != 1) return false;
  // name_rows_hold dereferences the identity, so it runs only when there is one.
  return selection_conditions_hold(c) && heading_cells_hold(c) && measure_headings_hold(c) && merges_hold(c) &&
         row_numbers_hold(c) && fingerprint_holds(c) && (!s.name_only_identity || name_rows_hold(c)) &&
         accepted_amounts_hold(c) && blank_codes_listed(c);
}

}  // namespace ledvik::engagement_setup::opening_balance
