/*
 * Judges whether the dispositions recorded on imported trial balance rows agree with the sheet's
 * own layout and figures, answering a single true or false. A Check first screens versions,
 * headings and row order, then derives the bold group lines, their nested sections and the per-row
 * amounts. Next it may reassign detail rows between groups, and only then compares each row with
 * its disposition. That order matters, because group verdicts are cached and read the membership
 * settled by the earlier steps. Group lines are tested mainly by whether their detail rows add up
 * to the amount they show.
 */
#include "opening_balance/caseware_source/caseware_source.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "ledvik/core/text/unicode.hpp"
#include "opening_balance/source/column_recognition.hpp"
#include "opening_balance/source/label_text.hpp"
#include "opening_balance/source/layout_cells.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {

// Stands for "none" both as a row index and as a group position. No real index equals it, so a
// comparison such as k == profit_ is simply false when there is no such row.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool is_dash(std::string_view t) { return t == "-" || t == "\u2013" || t == "\u2014"; }

// One to six digits, then any number of "." and digits; the depth is the
// number of parts.
std::optional<std::uint32_t> group_code_depth(std::string_view token) {
  std::size_t lead = 0;
  while (lead < token.size() && text::is_ascii_digit(token[lead])) ++lead;
  // Seven or more leading digits are refused, as is a token that starts with anything but a digit.
  // "12.3.45" passes with depth 3.
  if (lead < 1 || lead > 6) return std::nullopt;
  std::uint32_t depth = 1;
  std::size_t at = lead;
  while (at < token.size()) {
    if (token[at] != '.') return std::nullopt;
    std::size_t digits = at + 1;
    while (digits < token.size() && text::is_ascii_digit(token[digits])) ++digits;
    // A dot must be followed by a digit, so "12." and "1..2" are not group codes.
    if (digits == at + 1) return std::nullopt;
    ++depth;
    at = digits;
  }
  return depth;
}

// The parts are views into the given code and must not outlive it. A code with n dots yields n + 1
// parts, and an empty code yields one empty part.
std::vector<std::string_view> split_parts(std::string_view code) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = code.find('.', start);
    parts.push_back(code.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

// True for a descendant at any level, not just a direct child. Testing the dot after the parent
// keeps "1.20" from passing as a child of "1.2", while "1.2.3" passes.
bool begins_with_child_of(std::string_view code, std::string_view parent) {
  return code.size() > parent.size() + 1 && code.substr(0, parent.size()) == parent && code[parent.size()] == '.';
}

std::string_view first_token(std::string_view t) {
  const auto words = white_space_words(t);
  return words.empty() ? std::string_view{} : words.front();
}

// Rejoining with single spaces evens out runs of white space, so a recorded description is
// compared with the label in that form.
std::string join_from(const std::vector<std::string_view>& words, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < words.size(); ++i) {
    if (i > from) out.push_back(' ');
    out.append(words[i]);
  }
  return out;
}

// Errors and formulas count as numeric content even when no amount can be read from them, so a row
// holding one cannot pass as plain text.
bool has_numeric_content(const SourceCell& cell) {
  if (cell.raw && (cell.raw->as_bool() || cell.raw->is_number())) return true;
  return read_precise_cell_amount(&cell).has_value() || cell.cell_type == "e" || cell.formula.has_value();
}

// Empty text passes too; the caller here hands over a word that is not empty.
bool is_upper_letters(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool has_digit(std::string_view t) {
  return std::any_of(t.begin(), t.end(), [](char c) { return text::is_ascii_digit(c); });
}

bool has_letter(std::string_view t) {
  return std::any_of(t.begin(), t.end(), [](char c) { return text::is_ascii_letter(c); });
}

// The two or three capitals that begin a token when a digit follows them.
std::optional<std::string_view> code_letter_prefix(std::string_view token) {
  std::size_t n = 0;
  while (n < token.size() && token[n] >= 'A' && token[n] <= 'Z') ++n;
  // The run of capitals is counted in full first, so "ABC12" gives "ABC" but "ABCD1" gives nothing
  // rather than "ABC". A token that ends with its capitals has no digit after them and fails as
  // well.
  if (n < 2 || n > 3 || n >= token.size() || !text::is_ascii_digit(token[n])) return std::nullopt;
  return token.substr(0, n);
}

// Words of capitals that must not be taken for an account code when a label begins with them. The
// list is consulted only for tokens longer than three letters.
constexpr std::array<std::string_view, 19> kReportWords = {
    "TOTAL", "TOTALS", "SUBTOTAL", "GRAND",  "REPORT",      "BALANCE", "PROFIT",
    "INCOME", "EXPENSE", "EXPENSES", "ASSET", "ASSETS",     "LIABILITIES", "EQUITY",
    "PAGE",  "PRINTED", "ANNOTATION", "DRAFT", "FINAL"};

// On overflow the builtin still stores the wrapped result in total, so total must not be used
// after a false return.
bool add_checked(AmountUnits& total, AmountUnits amount) { return !__builtin_add_overflow(total, amount, &total); }

// The value a signed cell shows, in hundredths: optional brackets and minus,
// comma groups of three, exactly two decimals.
std::optional<AmountUnits> displayed_hundredths(std::string_view formatted) {
  std::string_view t = text::trim_white_space(formatted);
  // Closing brackets are dropped from this copy only to find the last two decimals; t keeps them
  // for the sign test below.
  std::string_view unbracketed = t;
  while (!unbracketed.empty() && unbracketed.back() == ')') unbracketed.remove_suffix(1);
  const std::size_t last_dot = unbracketed.rfind('.');
  if (last_dot == std::string_view::npos || unbracketed.size() - last_dot - 1 != 2 ||
      !text::is_ascii_digit(unbracketed[last_dot + 1]) || !text::is_ascii_digit(unbracketed[last_dot + 2])) {
    return std::nullopt;
  }
  bool negative = false;
  // Brackets and a minus each set the flag instead of flipping it, so "(-5.00)" is -500, the same
  // as "-5.00".
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') {
    t = t.substr(1, t.size() - 2);
    negative = true;
  }
  if (!t.empty() && t.front() == '-') {
    t.remove_prefix(1);
    negative = true;
  }
  const std::size_t dot = t.find('.');
  const std::string_view whole = t.substr(0, dot);
  if (whole.find(',') != std::string_view::npos) {
    std::size_t start = 0;
    bool first = true;
    while (true) {
      const std::size_t comma = whole.find(',', start);
      const std::size_t length = (comma == std::string_view::npos ? whole.size() : comma) - start;
      // The first comma group has one to three characters and the later ones exactly three.
      // "1,234.50" passes and becomes 123450, while "12,34.00" fails on its second group.
      if (first ? (length < 1 || length > 3) : length != 3) return std::nullopt;
      first = false;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  std::string plain;
  for (char c : t) {
    if (c != ',') plain.push_back(c);
  }
  auto value = parse_amount_text(plain, false);
  if (!value) return std::nullopt;
  return negative ? -*value : *value;
}

// A bold caption line together with the section below it, rows row + 1 up to but not including
// end. The fields marked as group positions index groups_, not the rows.
struct Group {
  std::size_t row = 0;                 // row index
  std::optional<std::string> code;     // group code, when the caption begins with one
  std::optional<std::uint32_t> depth;  // its number of parts
  std::size_t end = 0;                 // u(E): row index where its section ends
  std::size_t parent = kNone;          // the innermost enclosing group (group position)
  std::size_t preceding = kNone;       // closed by this line with the same depth (group position)
};

// What a group's members add up to. p(E) is the accepted members whose amount can be read, and sum
// means something only while sum_ok holds.
struct MemberFacts {
  bool any_accepted = false;  // p(E) not empty
  bool any_pending = false;
  bool sum_ok = true;         // no overflow
  AmountUnits sum = 0;        // over p(E)
  double magnitude = 0.0;     // sum of |amount| / 10^12 over p(E)
};

// Holds references to the caller's data, plus pointers and text views into its cells, so the
// inputs must outlive the object and stay unchanged. Meant for a single run(), since derive()
// appends to the groups and counters.
class Check {
 public:
  Check(const CasewarePrecisionContext& context, const ImportSelection& selection,
        const std::vector<SourceCell>& header_cells, const std::vector<SourceRow>& rows)
      : ctx_(context), sel_(selection), header_(header_cells), rows_(rows) {}

  bool run() {
    if (ctx_.display_subtotal_version != 1 || ctx_.nested_display_subtotal_version != 1) return false;
    // The steps below dereference both column choices without testing them again, so this check
    // has to come before derive().
    if (!sel_.combined_column || !sel_.signed_balance_column) return false;
    if (!has_working_trial_balance_headings(header_) ||
        !recognise_selected_columns(sel_, header_, sel_.balance_date)) {
      return false;
    }
    // Sections are ranges of row positions, which only match the sheet when the rows are in sheet
    // order. A repeated row number fails as well.
    for (std::size_t i = 1; i < rows_.size(); ++i) {
      if (rows_[i].source_row_number <= rows_[i - 1].source_row_number) return false;
    }
    derive();
    display_moves();
    // Columns supplied by the context must match those read from the headings, in the same order.
    // An empty list is let through, and empty_hierarchy() then declines because it needs at least
    // two.
    if (!ctx_.reporting_columns.empty() && ctx_.reporting_columns != reporting_) return false;
    // One row that disagrees fails the whole source; with no rows at all the loop passes.
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      if (!row_agrees(k)) return false;
    }
    return true;
  }

 private:
  // ---- Derivation ---------------------------------------------------------------

  void derive() {
    const std::size_t n = rows_.size();
    combined_.resize(n, nullptr);
    signed_.resize(n, nullptr);
    text_.resize(n);
    amount_.resize(n);
    group_of_row_.assign(n, kNone);
    std::size_t profit_matches = 0;
    for (std::size_t i = 0; i < n; ++i) {
      combined_[i] = cell_in_column(rows_[i], *sel_.combined_column);
      signed_[i] = cell_in_column(rows_[i], *sel_.signed_balance_column);
      text_[i] = combined_[i] ? text::trim_white_space(combined_[i]->formatted) : std::string_view{};
      // This is the amount recorded on the row, not the one in the cell. Keeping them apart lets
      // the later checks compare the two.
      if (rows_[i].amount) amount_[i] = parse_amount_text(*rows_[i].amount, true);
      if (text::equals_ignore_ascii_case(text_[i], "Net Income (Loss)")) {
        ++profit_matches;
        profit_ = i;
      }
    }
    // The line counts only when exactly one row carries that caption. With two or more, profit_
    // would point at the last of them, so it is cleared.
    if (profit_matches != 1) profit_ = kNone;
    // Group lines are sought only above the net income line, so no section reaches it or the rows
    // after it.
    end_ = profit_ == kNone ? n : profit_;

    for (std::size_t i = 0; i < end_; ++i) {
      const SourceRow& row = rows_[i];
      // Rows above the data area and rows entered by hand do not start a section, even when bold.
      if (row.source_row_number < sel_.first_data_row || row.confidence == "manual") continue;
      if (!combined_[i] || combined_[i]->bold != true || text_[i].empty()) continue;
      Group g;
      g.row = i;
      const std::string_view token = first_token(text_[i]);
      // A bold caption without a leading code still becomes a group, with code and depth left
      // empty.
      if (auto depth = group_code_depth(token)) {
        g.code = std::string(token);
        g.depth = depth;
        ++code_count_[*g.code];
        // try_emplace keeps the position of the first line with this code, while with_code_
        // collects every one.
        first_with_code_.try_emplace(*g.code, groups_.size());
        with_code_[*g.code].push_back(groups_.size());
      }
      group_of_row_[i] = groups_.size();
      groups_.push_back(std::move(g));
    }
    // Sections: a line closes every open line of its depth or deeper, and a
    // line without a code closes all of them; what stays open encloses it.
    std::vector<std::size_t> open;
    for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
      Group& g = groups_[gi];
      while (!open.empty()) {
        Group& top = groups_[open.back()];
        // A line without a code is also closed by whichever group line comes next, so it never
        // encloses another group.
        const bool closes = !g.depth || !top.depth || *g.depth <= *top.depth;
        if (!closes) break;
        top.end = g.row;
        if (same_depth(top, g) && (g.preceding == kNone || groups_[g.preceding].row < top.row)) {
          g.preceding = open.back();
        }
        open.pop_back();
      }
      g.parent = open.empty() ? kNone : open.back();
      open.push_back(gi);
    }
    // Lines still open after the last caption run to the net income line, or to the last row when
    // there is none.
    for (std::size_t gi : open) groups_[gi].end = end_;

    for (const SourceCell& cell : header_) {
      const std::string heading = text::ascii_lower(text::trim_white_space(cell.formatted));
      // The blank after "rep" is required, so a heading such as "Report" is not a reporting
      // column.
      if (heading == "rep" || heading.starts_with("rep ")) reporting_.push_back(cell.column_number);
    }
    reporting_set_.insert(reporting_.begin(), reporting_.end());

    // Figures over all rows that the accepted-row rules compare with.
    const SourceCell* last_bold = nullptr;
    nearest_bold_.assign(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
      // Stored before last_bold is updated, so a bold row sees the bold cell above it and not
      // itself.
      nearest_bold_[i] = last_bold;
      if (combined_[i] && combined_[i]->bold == true) last_bold = combined_[i];
      // Label splits are counted over all rows, whatever their disposition, because
      // accepted_agrees() judges one label by how the whole sheet is written.
      const int split = classify_code_label(text_[i]);
      if (split == 2) ++two_way_splits_;
      if (split == 1) one_way_splits_ = true;
      const SourceRow& row = rows_[i];
      if (row.disposition != "accepted") continue;
      if (row.account_code) {
        const std::size_t dot = row.account_code->find('.');
        // A code "12.345" records "12"; a code without a dot records nothing.
        if (dot != std::string::npos) accepted_code_heads_.insert(row.account_code->substr(0, dot));
      }
      if (amount_[i] && combined_[i] && combined_[i]->bold != true) {
        // Only accepted rows that are not bold and have a readable amount supply prefixes, so a
        // caption cannot vouch for a letter code.
        if (auto letters = code_letter_prefix(first_token(text_[i]))) code_letters_.insert(std::string(*letters));
      }
    }
  }

  // Two lines without a code count as the same depth, since both depths are empty.
  static bool same_depth(const Group& a, const Group& b) { return a.depth == b.depth; }

  bool is_group_row(std::size_t k) const { return group_of_row_[k] != kNone; }

  // One such member keeps its group from reconciling, because the sum is not settled while it is
  // open.
  bool is_pending(std::size_t k) const {
    return rows_[k].disposition == "unresolved" || rows_[k].disposition == "retainedZero";
  }

  std::size_t code_count(const std::optional<std::string>& code) const {
    if (!code) return 0;
    const auto found = code_count_.find(*code);
    return found == code_count_.end() ? 0 : found->second;
  }

  bool unique_code(const Group& g) const { return g.code && code_count(g.code) == 1; }

  // ---- Membership ---------------------------------------------------------------

  template <class F>
  void for_each_detail(const Group& g, F&& visit) const {
    // Details of nested sections are included but group lines are skipped. If 1.1 holds a detail
    // of 30 and 1.2 one of 70, group 1 sums to 100, with no subtotal counted twice.
    for (std::size_t k = g.row + 1; k < g.end; ++k) {
      if (!is_group_row(k)) visit(k);
    }
  }

  template <class F>
  void for_each_member(std::size_t gi, F&& visit) const {
    // Groups changed by display_moves() use the stored list; the others use their own section.
    if (const auto found = override_.find(gi); found != override_.end()) {
      for (std::size_t k : found->second) visit(k);
      return;
    }
    for_each_detail(groups_[gi], visit);
  }

  MemberFacts member_facts(std::size_t gi) {
    // The cached figures depend on override_, so they must be cleared whenever it changes, as
    // display_moves() does.
    if (const auto found = facts_.find(gi); found != facts_.end()) return found->second;
    MemberFacts f;
    for_each_member(gi, [&](std::size_t k) {
      if (is_pending(k)) f.any_pending = true;
      // An accepted member without a readable amount adds nothing and does not set any_accepted.
      if (rows_[k].disposition != "accepted" || !amount_[k]) return;
      f.any_accepted = true;
      // After the first overflow adding stops and sum_ok stays false, so a wrapped sum is never
      // compared.
      if (f.sum_ok && !add_checked(f.sum, *amount_[k])) f.sum_ok = false;
      const AmountUnits a = *amount_[k];
      f.magnitude += static_cast<double>(a < 0 ? -a : a) / 1e12;
    });
    facts_.emplace(gi, f);
    return f;
  }

  // f(E): the line's own amount, or else the subtotal it displays, is the sum
  // of its accepted members.
  bool reconciles(std::size_t gi) {
    if (const auto found = reconciles_.find(gi); found != reconciles_.end()) return found->second;
    const bool result = compute_reconciles(gi);
    reconciles_.emplace(gi, result);
    return result;
  }

  bool compute_reconciles(std::size_t gi) {
    const MemberFacts f = member_facts(gi);
    // A group with no accepted member does not reconcile even when it shows zero;
    // compute_verdict() looks for other evidence in that case.
    if (!f.any_accepted || f.any_pending) return false;
    const std::size_t row = groups_[gi].row;
    if (amount_[row] && f.sum_ok && f.sum == *amount_[row]) return true;
    return display_subtotal_holds(row, f);
  }

  // The subtotal must hold twice: the member sum rounded to hundredths equals the displayed text,
  // and the stored number lies within floating-point tolerance of the unrounded sum.
  bool display_subtotal_holds(std::size_t row, const MemberFacts& f) const {
    const SourceCell* combined = combined_[row];
    if (!combined || combined->bold != true || !group_code_depth(first_token(combined->formatted))) return false;
    const SourceCell* cell = signed_[row];
    if (!cell || cell->cell_type == "e") return false;
    // A formula needs a cached value to compare. In spreadsheet formulas a square bracket marks a
    // reference to another workbook or a table, and such formulas are refused.
    if (cell->formula && (!cell->has_cached_value || cell->formula->find('[') != std::string::npos)) return false;
    if (!cell->raw || !cell->raw->is_number()) return false;
    double raw = 0.0;
    if (const double* d = cell->raw->as_float()) raw = *d;
    else if (const std::uint64_t* u = cell->raw->as_unsigned()) raw = static_cast<double>(*u);
    else if (const std::int64_t* s = cell->raw->as_signed()) raw = static_cast<double>(*s);
    if (!std::isfinite(raw)) return false;
    const auto shown = displayed_hundredths(cell->formatted);
    if (!shown || !f.sum_ok) return false;
    AmountUnits magnitude = 0;
    if (__builtin_sub_overflow(AmountUnits{0}, f.sum, &magnitude)) return false;  // no magnitude
    // A positive sum is its own magnitude; the negation above serves the negative ones and fails
    // only for the lowest value of the type.
    if (f.sum > 0) magnitude = f.sum;
    AmountUnits rounded = 0;
    // Adds half a hundredth, at 10^12 units to the whole, so halves round away from zero. A sum of
    // -1.005 has magnitude 1,005,000,000,000, becomes 1,010,000,000,000 and then 101 hundredths,
    // and gets its minus back as -101.
    if (__builtin_add_overflow(magnitude, AmountUnits{5'000'000'000}, &rounded)) return false;
    rounded /= kPreciseUnitsPerHundredth;
    if (f.sum < 0) rounded = -rounded;
    if (rounded != *shown) return false;
    const double sum = static_cast<double>(f.sum) / 1e12;
    // Tolerance grows with the total of absolute amounts, so large amounts that cancel out still
    // get room for floating-point error. A magnitude of 1,000,000 allows about 3.6e-9, and from
    // roughly 28 million on the cap of 1e-7 applies.
    const double tolerance = std::min(0.0000001, std::ldexp(1.0, -48) * std::max(1.0, f.magnitude));
    return std::fabs(raw - sum) <= tolerance;
  }

  // ---- Display moves ------------------------------------------------------------

  std::size_t depth_one_ancestor(std::size_t gi) const {
    // The search starts at the parent, so a depth-one line has no ancestor here and gives kNone.
    for (std::size_t p = groups_[gi].parent; p != kNone; p = groups_[p].parent) {
      if (groups_[p].depth == 1u) return p;
    }
    return kNone;
  }

  std::optional<std::size_t> first_group_with_code(std::string_view code) const {
    const auto found = first_with_code_.find(std::string(code));
    if (found == first_with_code_.end()) return std::nullopt;
    return found->second;
  }

  // Tells whether line k, lying inside the section of e, stops the details of e from being moved.
  // A uniquely coded descendant of e does not. A line from another branch is tolerated only when
  // it records the same amount as e and has no detail rows other than excluded ones.
  bool blocks_move(const Group& e, const Group& k) const {
    if (!k.code || code_count(k.code) != 1) return true;
    if (begins_with_child_of(*k.code, *e.code)) return false;
    if (rows_[k.row].amount != rows_[e.row].amount) return true;
    bool other = false;
    for_each_detail(k, [&](std::size_t r) { other = other || rows_[r].disposition != "excluded"; });
    return other;
  }

  // Handles a depth-two line shown under the wrong depth-one line, such as 3.1 placed below 5
  // while a 3 stands further up. Its details then count for 3 instead of 5. The moves are applied
  // together or not at all.
  void display_moves() {
    std::map<std::size_t, std::set<std::size_t>> moved;
    const auto touch = [&](std::size_t gi) -> std::set<std::size_t>& {
      const auto inserted = moved.try_emplace(gi);
      std::set<std::size_t>& members = inserted.first->second;
      // A group's set starts with its own details on first use, and later moves build on the same
      // set.
      if (inserted.second) for_each_detail(groups_[gi], [&](std::size_t k) { members.insert(k); });
      return members;
    };
    for (std::size_t ei = 0; ei < groups_.size(); ++ei) {
      const Group& e = groups_[ei];
      if (e.depth != 2u || !unique_code(e)) continue;
      const std::string_view head = std::string_view(*e.code).substr(0, e.code->find('.'));
      const auto owner = first_group_with_code(head);
      const std::size_t parent = depth_one_ancestor(ei);
      // Nothing is to be moved when the line already stands under its own depth-one line, or when
      // that line comes later in the sheet.
      if (!owner || parent == kNone || *owner == parent || groups_[*owner].row >= e.row) continue;
      if (!unique_code(groups_[*owner]) || !unique_code(groups_[parent])) continue;
      // override_ is still empty here, so this tests the line against its own section as laid out.
      if (!reconciles(ei)) continue;
      bool blocked = false;
      for (std::size_t ki = ei + 1; ki < groups_.size() && groups_[ki].row < e.end && !blocked; ++ki) {
        blocked = blocks_move(e, groups_[ki]);
      }
      if (blocked) continue;
      // Both references stay valid together because inserting into a std::map does not move its
      // existing elements.
      std::set<std::size_t>& to = touch(*owner);
      std::set<std::size_t>& from = touch(parent);
      for_each_detail(e, [&](std::size_t k) {
        from.erase(k);
        to.insert(k);
      });
    }
    if (moved.empty()) return;
    for (const auto& [gi, members] : moved) {
      const std::size_t row = groups_[gi].row;
      // Each group that gained or lost rows must now equal its own recorded amount exactly. A
      // missing amount, pending member, overflow or different sum drops every move.
      if (!amount_[row]) return;
      AmountUnits sum = 0;
      for (std::size_t k : members) {
        if (is_pending(k)) return;
        if (rows_[k].disposition == "accepted" && amount_[k] && !add_checked(sum, *amount_[k])) return;
      }
      if (sum != *amount_[row]) return;
    }
    for (auto& [gi, members] : moved) override_.emplace(gi, std::vector<std::size_t>(members.begin(), members.end()));
    // These results were worked out with the old membership. verdict_ needs no clearing, as
    // verdicts are first asked for after this step.
    facts_.clear();
    reconciles_.clear();
  }

  // ---- Group control verdict ----------------------------------------------------

  bool same_amount(std::size_t a, std::size_t b) const { return amount_[a] && amount_[b] && *amount_[a] == *amount_[b]; }

  // Binary search works because groups_ is filled in row order. Both ends are exclusive, and the
  // result is a half-open range that is never reversed.
  std::pair<std::size_t, std::size_t> groups_between(std::size_t from_row, std::size_t to_row) const {
    // Group positions whose rows lie in (from_row, to_row).
    const auto lower = std::upper_bound(groups_.begin(), groups_.end(), from_row,
                                        [](std::size_t r, const Group& g) { return r < g.row; });
    const auto upper = std::lower_bound(groups_.begin(), groups_.end(), to_row,
                                        [](const Group& g, std::size_t r) { return g.row < r; });
    const auto a = static_cast<std::size_t>(lower - groups_.begin());
    const auto b = static_cast<std::size_t>(upper - groups_.begin());
    return {a, std::max(a, b)};
  }

  bool zero_in_reporting_columns(const Group& k) const {
    for (std::uint32_t column : ctx_.reporting_columns) {
      const SourceCell* cell = cell_in_column(rows_[k.row], column);
      // A missing cell, a formula or an error does not count as zero, even if the formula yields
      // 0.
      if (!cell || cell->formula || cell->cell_type == "e") return false;
      const auto value = read_precise_cell_amount(cell);
      if (!value || *value != 0) return false;
    }
    return true;
  }

  // Explains a coded line without members by its surroundings: its depth-one line reconciles, no
  // accepted account code starts with the same first part, every level of its code has at least
  // two reconciling siblings, and its section shows only zeros. The caller has already made sure
  // that the code exists and contains a dot.
  bool empty_hierarchy(std::size_t ei) {
    const Group& e = groups_[ei];
    if (code_count(e.code) != 1 || ctx_.reporting_columns.size() < 2) return false;
    const std::vector<std::string_view> parts = split_parts(*e.code);
    const std::size_t root = depth_one_ancestor(ei);
    if (root == kNone || groups_[root].code != std::string(parts[0]) || !unique_code(groups_[root]) ||
        !reconciles(root)) {
      return false;
    }
    if (accepted_code_heads_.contains(std::string(parts[0]))) return false;
    const Group& r = groups_[root];
    const auto [section_from, section_to] = groups_between(r.row, r.end);
    std::string prefix(parts[0]);
    for (std::size_t t = 2; t <= parts.size(); ++t) {
      prefix += ".";
      prefix += parts[t - 1];
      const auto c = first_group_with_code(prefix);
      if (!c || code_count(prefix) != 1) return false;
      const Group& cg = groups_[*c];
      // Each level must be a line at or above this one whose section still covers it, so a
      // matching code elsewhere in the sheet does not serve.
      if (cg.row > e.row || (*c != ei && cg.end <= e.row)) return false;
      std::size_t siblings = 0;
      for (std::size_t ji = section_from; ji < section_to && siblings < 2; ++ji) {
        const Group& j = groups_[ji];
        if (ji == *c || j.depth != t || !j.code || !begins_with_child_of(*j.code, parts[0]) || !unique_code(j)) continue;
        const std::vector<std::string_view> jp = split_parts(*j.code);
        bool lengths = true;
        // Siblings must have parts of equal length, position by position: 3.10 matches 3.25 but
        // not 3.1. The depth test above keeps p within parts.
        for (std::size_t p = 0; p < jp.size() && lengths; ++p) lengths = jp[p].size() == parts[p].size();
        if (lengths && reconciles(ji)) ++siblings;
      }
      if (siblings < 2) return false;
    }
    const MemberFacts f = member_facts(ei);
    if (f.any_accepted || f.any_pending) return false;
    // Starts with the line itself, so it and every group line in its section must have a unique
    // code within its branch and zeros in the reporting columns.
    for (std::size_t ki = ei; ki < groups_.size() && groups_[ki].row < e.end; ++ki) {
      const Group& k = groups_[ki];
      if (!k.code || (*k.code != *e.code && !begins_with_child_of(*k.code, *e.code)) || !unique_code(k)) return false;
      if (!zero_in_reporting_columns(k)) return false;
    }
    return true;
  }

  // Looks for the same line in the next section. If 1.2.5 lies under a memberless 1.2 and the
  // following line is a reconciling 1.3, then a reconciling 1.3.5 in that section with an equal
  // amount confirms it.
  bool parallel_section(std::size_t ei) {
    const Group& e = groups_[ei];
    if (!e.code) return false;
    for (std::size_t ki = e.parent; ki != kNone; ki = groups_[ki].parent) {
      const Group& k = groups_[ki];
      if (!k.code || !begins_with_child_of(*e.code, *k.code)) continue;
      const MemberFacts kf = member_facts(ki);
      if (kf.any_accepted || kf.any_pending) continue;
      // The section may end at the last row or at the net income line, neither of which is a group
      // line. The bound is tested first because is_group_row() indexes by it.
      if (k.end >= rows_.size() || !is_group_row(k.end)) continue;
      const std::size_t qi = group_of_row_[k.end];
      const Group& q = groups_[qi];
      if (q.depth != k.depth || !q.code || !reconciles(qi)) continue;
      // The remainder keeps its leading dot, so "1.3" and ".5" join to "1.3.5".
      const std::string h_code = *q.code + e.code->substr(k.code->size());
      const auto found = with_code_.find(h_code);
      if (found == with_code_.end()) continue;
      for (std::size_t hi : found->second) {
        const Group& h = groups_[hi];
        if (h.row >= q.row && h.row < q.end && reconciles(hi) && same_amount(h.row, e.row)) return true;
      }
    }
    return false;
  }

  bool control_verdict(std::size_t ei) {
    if (const auto found = verdict_.find(ei); found != verdict_.end()) return found->second;
    const bool result = compute_verdict(ei);
    verdict_.emplace(ei, result);
    return result;
  }

  // Decides whether a group line is explained as a control figure. Its own sum comes first;
  // without an amount nothing else can help. The remaining rules look for support from
  // neighbouring lines and apply only when the line has no accepted or pending members.
  bool compute_verdict(std::size_t ei) {
    const Group& e = groups_[ei];
    if (reconciles(ei)) return true;
    if (!amount_[e.row]) return false;
    if (e.code && e.code->find('.') != std::string::npos && empty_hierarchy(ei)) return true;
    const MemberFacts f = member_facts(ei);
    if (f.any_accepted || f.any_pending) return false;
    // Only the nearest enclosing group with accepted members is tested, and it must reconcile. If
    // no enclosing group has any, the search for support goes on.
    for (std::size_t ki = e.parent; ki != kNone; ki = groups_[ki].parent) {
      if (member_facts(ki).any_accepted) {
        if (!reconciles(ki)) return false;
        break;
      }
    }
    // A line may repeat the amount of the line of equal depth just closed, or of the one that ends
    // its section, provided that neighbour reconciles.
    if (e.preceding != kNone && reconciles(e.preceding) && same_amount(groups_[e.preceding].row, e.row)) return true;
    if (e.end < rows_.size() && is_group_row(e.end)) {
      const std::size_t fi = group_of_row_[e.end];
      const Group& following = groups_[fi];
      if (following.depth == e.depth && following.code && reconciles(fi) && same_amount(following.row, e.row)) {
        return true;
      }
    }
    return parallel_section(ei);
  }

  // ---- Row agreement ------------------------------------------------------------

  std::optional<AmountUnits> signed_value(std::size_t k) const {
    const SourceCell* cell = signed_[k];
    if (auto value = read_precise_cell_amount(cell)) return value;
    // A formula or error that yields no amount stays unreadable; the blank and dash options below
    // must not turn it into zero.
    const bool plain = !cell || (!cell->formula && cell->cell_type != "e");
    if (!plain) return std::nullopt;
    const std::string* raw_text = cell && cell->raw ? cell->raw->as_text() : nullptr;
    const bool blank = !cell || !cell->raw || cell->raw->is_null() ||
                       (raw_text && text::trim_white_space(*raw_text).empty());
    if (sel_.blank_as_zero && blank) return AmountUnits{0};
    // The dash is looked for in the stored text, not the displayed text, so a number merely
    // formatted as a dash does not take this path.
    if (sel_.dash_as_zero && raw_text && is_dash(text::trim_white_space(*raw_text))) return AmountUnits{0};
    return std::nullopt;
  }

  bool amount_is_signed_value(std::size_t k) const {
    const auto value = signed_value(k);
    return amount_[k] && value && *amount_[k] == *value;
  }

  // Splits the label again and requires the recorded code and description to match that split,
  // then compares the amount with the signed cell. Group lines and bold rows cannot be accepted
  // accounts.
  bool accepted_agrees(std::size_t k) const {
    const SourceRow& row = rows_[k];
    if (is_group_row(k) || !combined_[k] || combined_[k]->bold == true) return false;
    const std::vector<std::string_view> words = white_space_words(text_[k]);
    if (words.size() < 2 || !is_code_word(words[0])) return false;
    const int split = classify_code_label(text_[k]);
    bool named = false;
    // A label "AUD 100 Cash" must be recorded with code "AUD 100" and description "Cash". Other
    // two-word codes count only when at least three rows split that way and no row splits after
    // one word.
    if (words.size() >= 3 && split == 2 && row.account_code == join_from({words[0], words[1]}, 0) &&
        row.description == join_from(words, 2)) {
      named = (words[0] == "AUD" && text::is_all_ascii_digits(words[1])) ||
              (two_way_splits_ >= 3 && !one_way_splits_);
    }
    // A label classified as a two-word code is not retried with a one-word code when the rule
    // above turns it down.
    if (!named && split != 2 && row.account_code == std::string(words[0]) && row.description == join_from(words, 1)) {
      named = one_token_code_qualifies(k, words);
    }
    return named && amount_is_signed_value(k);
  }

  // A first word with a digit is enough. Up to three capitals need a letter in the rest of the
  // label. Four to twelve capitals need a dotted group code in the nearest bold cell above and a
  // known prefix, so BANKFEES passes when an accepted row starts with BA12.
  bool one_token_code_qualifies(std::size_t k, const std::vector<std::string_view>& words) const {
    const std::string_view t1 = words[0];
    if (has_digit(t1)) return true;
    if (!is_upper_letters(t1)) return false;
    if (t1.size() <= 3) {
      return std::any_of(words.begin() + 1, words.end(), [](std::string_view w) { return has_letter(w); });
    }
    if (t1.size() > 12 || std::find(kReportWords.begin(), kReportWords.end(), t1) != kReportWords.end()) return false;
    const SourceCell* bold = nearest_bold_[k];
    if (!bold) return false;
    const std::string_view bold_token = first_token(bold->formatted);
    if (!group_code_depth(bold_token) || bold_token.find('.') == std::string_view::npos) return false;
    // Holds a value here, because the caller has just found it equal to the first word.
    const std::string& code = *rows_[k].account_code;
    for (std::size_t n : {std::size_t{2}, std::size_t{3}}) {
      if (code.size() >= n && code_letters_.contains(code.substr(0, n))) return true;
    }
    return false;
  }

  bool any_numeric_cell(std::size_t k) const {
    return std::any_of(rows_[k].cells.begin(), rows_[k].cells.end(), has_numeric_content);
  }

  bool reporting_cell_non_blank(std::size_t k) const {
    return std::any_of(rows_[k].cells.begin(), rows_[k].cells.end(), [&](const SourceCell& c) {
      return reporting_set_.contains(c.column_number) && is_non_empty_cell(c);
    });
  }

  // Recognises a heading row repeated further down: both selected columns show the heading text
  // again and no cell is numeric.
  bool repeats_header(std::size_t k) const {
    if (any_numeric_cell(k)) return false;
    for (std::uint32_t column : {*sel_.combined_column, *sel_.signed_balance_column}) {
      const SourceCell* mine = cell_in_column(rows_[k], column);
      const SourceCell* heading = nullptr;
      for (const SourceCell& c : header_) {
        // The loop does not stop at a match, so the last heading cell for the column is the one
        // compared.
        if (c.column_number == column) heading = &c;
      }
      if (!mine || !heading ||
          text::trim_white_space(mine->formatted) != text::trim_white_space(heading->formatted)) {
        return false;
      }
    }
    return true;
  }

  // The rules run from the most specific to the most general, and several return at once, so their
  // order decides which one judges a row.
  bool excluded_agrees(std::size_t k) {
    const SourceRow& row = rows_[k];
    if (row.source_row_number < sel_.first_data_row) return true;
    if (is_group_row(k)) {
      const auto value = signed_value(k);
      // A group line must have an amount both on the row and in the signed cell, and equal, or in
      // neither place.
      const bool amounts = (!amount_[k] && !value) || (amount_[k] && value && *amount_[k] == *value);
      return amounts && control_verdict(group_of_row_[k]);
    }
    if (k == profit_) return amount_is_signed_value(k);
    // An unlabelled row directly above the net income line may be excluded when it carries at
    // least two readable reporting figures, as long as its amount matches the signed cell.
    if (profit_ != kNone && k + 1 == profit_ && text_[k].empty() && amount_[k]) {
      std::size_t reported = 0;
      for (const SourceCell& c : row.cells) {
        if (reporting_set_.contains(c.column_number) && read_precise_cell_amount(&c)) ++reported;
      }
      if (reported >= 2) return amount_is_signed_value(k);
    }
    // From here on, a row that still records an amount has no ground for exclusion.
    if (row.amount) return false;
    if (profit_ != kNone && k > profit_ && !any_numeric_cell(k) && !reporting_cell_non_blank(k)) return true;
    const std::string lower = text::ascii_lower(text_[k]);
    // The blank after "page" keeps longer words that merely begin with it from matching, so "Page
    // 3" passes and "Pages" does not.
    if ((lower.starts_with("annotation") || lower.starts_with("printed") || lower.starts_with("page ")) &&
        !signed_value(k) && !any_numeric_cell(k) && !reporting_cell_non_blank(k)) {
      return true;
    }
    return repeats_header(k);
  }

  bool row_agrees(std::size_t k) {
    const SourceRow& row = rows_[k];
    // An unresolved row claims nothing that could disagree; its effect is felt through the groups
    // that contain it.
    if (row.disposition == "unresolved") return true;
    if (row.disposition == "retainedZero") {
      // A retained zero is right only on a group line that the control rules cannot explain, so a
      // favourable verdict counts against it here.
      return ctx_.retained_zero_version == 1u && is_group_row(k) && !control_verdict(group_of_row_[k]);
    }
    if (!row.corrections.empty()) {
      const RowCorrection& last = row.corrections.back();
      // A correction with a stated reason stands in for the layout rules, but only if it is the
      // latest one and its outcome is the current disposition.
      if (!text::trim_white_space(last.reason).empty() && last.after.disposition == row.disposition) return true;
    }
    if (row.disposition == "accepted") return accepted_agrees(k);
    if (row.disposition == "excluded") return excluded_agrees(k);
    return false;
  }

  const CasewarePrecisionContext& ctx_;
  const ImportSelection& sel_;
  const std::vector<SourceCell>& header_;
  const std::vector<SourceRow>& rows_;

  std::vector<const SourceCell*> combined_;
  std::vector<const SourceCell*> signed_;
  std::vector<std::string_view> text_;
  std::vector<std::optional<AmountUnits>> amount_;
  // Bold cell closest above each row, null when there is none.
  std::vector<const SourceCell*> nearest_bold_;
  std::size_t profit_ = kNone;
  std::size_t end_ = 0;
  std::vector<Group> groups_;
  std::vector<std::size_t> group_of_row_;
  std::unordered_map<std::string, std::size_t> code_count_;
  std::unordered_map<std::string, std::size_t> first_with_code_;
  std::unordered_map<std::string, std::vector<std::size_t>> with_code_;
  // Kept in heading order for the comparison in run(); the set below holds the same columns for
  // quick lookup.
  std::vector<std::uint32_t> reporting_;
  std::unordered_set<std::uint32_t> reporting_set_;
  std::size_t two_way_splits_ = 0;
  bool one_way_splits_ = false;
  std::unordered_set<std::string> accepted_code_heads_;
  std::unordered_set<std::string> code_letters_;
  // Member rows by group position, present only for groups that gained or lost rows.
  std::unordered_map<std::size_t, std::vector<std::size_t>> override_;
  // The three maps from here on cache results by group position, so each group is worked out once
  // for a given membership.
  std::unordered_map<std::size_t, MemberFacts> facts_;
  std::unordered_map<std::size_t, bool> reconciles_;
  std::unordered_map<std::size_t, bool> verdict_;
};

}  // namespace

bool verify_caseware_source(const CasewarePrecisionContext& context, const ImportSelection& selection,
                            const std::vector<SourceCell>& header_cells, const std::vector<SourceRow>& rows) {
  // Each call gets a new Check, so no cached figure or pointer into the rows carries over to the
  // next source.
  return Check(context, selection, header_cells, rows).run();
}

}  // namespace ledvik::engagement_setup::opening_balance
