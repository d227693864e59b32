// The layout phase of the alignment proof (printed header, date order,
// physical amount group, page controls and footers) and the proof as a whole.

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>
#include <unordered_map>

#include "ledvik/core/text/unicode.hpp"
#include "ledvik/import/legacy/alignment_proof.hpp"
#include "ledvik/import/trial_balance_lines/combined_accounts.hpp"
#include "legacy/ledger_sheet.hpp"

namespace ledvik::import {

// Writes a number in plain notation with the fewest digits that read back as the same double, and
// returns an empty text if the conversion fails.
std::string displayed_number_text(double value) {
  // The shortest round-trip digits come from the scientific form ("5e+28",
  // "1.2505e+03"); they are then written out in plain notation. (The fixed
  // form of the standard library would print the float's exact binary value,
  // 49999999999999995716575428608 for 5e28, which is not the shortest.)
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc()) return {};
  const std::string_view form(buffer, static_cast<std::size_t>(end - buffer));
  const std::size_t e = form.find('e');
  std::string_view mantissa = form.substr(0, e);
  std::string out;
  if (!mantissa.empty() && mantissa.front() == '-') {
    out.push_back('-');
    mantissa.remove_prefix(1);
  }
  // The digits without their point; the exponent alone decides where the point goes back in.
  std::string digits;
  for (char ch : mantissa) {
    if (ch != '.') digits.push_back(ch);
  }
  int exponent = 0;
  std::string_view exponent_text = form.substr(e + 1);
  // std::from_chars does not accept a leading plus sign, so "+28" must become "28" first.
  if (!exponent_text.empty() && exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // The decimal point stands `point` digits after the first digit's start.
  const long point = static_cast<long>(exponent) + 1;
  const auto n = static_cast<long>(digits.size());
  // For 0.05 the form is "5e-02": point is -1, so one zero goes between "0." and the 5.
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    // For "5e+28" point is 29 with one digit, so 28 zeros follow.
    out += digits;
    out.append(static_cast<std::size_t>(point - n), '0');
  } else {
    // For "1.2505e+03" the digits are 12505 and point is 4, which gives 1250.5.
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point), std::string::npos);
  }
  return out;
}

namespace legacy_sheet {

// Sorts the cells into rows and columns so that lookups can use binary search. The sheet keeps
// pointers to the caller's cells, so these must outlive it and must not move.
LedgerSheet::LedgerSheet(std::span<const LiteralCell> cells) {
  struct Entry {
    std::uint32_t row;
    std::uint32_t column;
    std::size_t order;
  };
  std::vector<Entry> entries;
  entries.reserve(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    entries.push_back({cells[i].row, cells[i].column, i});
    max_column_ = std::max(max_column_, cells[i].column);
  }
  // std::sort does not keep the order of equal elements, so the input position is compared last.
  // The rule for repeated cells below depends on it.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.row != b.row) return a.row < b.row;
    if (a.column != b.column) return a.column < b.column;
    return a.order < b.order;
  });
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    // Of several cells at one position the last in input order stands.
    if (i + 1 < entries.size() && entries[i + 1].row == e.row &&
        entries[i + 1].column == e.column) {
      continue;
    }
    // The entries are sorted, so a change of row number starts a new row. Rows without cells are
    // not stored.
    if (rows_.empty() || rows_.back().row != e.row) rows_.push_back({e.row, {}});
    rows_.back().cells.push_back({e.column, &cells[e.order]});
  }
}

// Returns null for a row that holds no cells, which callers must tell apart from a row of blank
// cells.
const SheetRow* LedgerSheet::find_row(std::uint32_t row) const noexcept {
  const auto it = std::lower_bound(rows_.begin(), rows_.end(), row,
                                   [](const SheetRow& r, std::uint32_t n) { return r.row < n; });
  return it != rows_.end() && it->row == row ? &*it : nullptr;
}

const LiteralCell* cell_at(const SheetRow& row, std::uint32_t column) noexcept {
  const auto it =
      std::lower_bound(row.cells.begin(), row.cells.end(), column,
                       [](const SheetCell& c, std::uint32_t n) { return c.column < n; });
  return it != row.cells.end() && it->column == column ? it->cell : nullptr;
}

// Accepts the null result of find_row, so the two lookups can be chained.
const LiteralCell* cell_at(const SheetRow* row, std::uint32_t column) noexcept {
  return row == nullptr ? nullptr : cell_at(*row, column);
}

std::string displayed_text(const LiteralCell& cell) {
  if (const std::string* text = cell.text()) return *text;
  return displayed_number_text(cell.number_value());
}

// An absent cell and an empty text both count as blank. White space does not.
bool is_blank(const LiteralCell* cell) noexcept {
  // A number always displays at least one digit.
  if (cell == nullptr) return true;
  const std::string* text = cell->text();
  return text != nullptr && text->empty();
}

bool is_text(const LiteralCell* cell, std::string_view text) noexcept {
  if (cell == nullptr) return false;
  const std::string* own = cell->text();
  return own != nullptr && *own == text;
}

// Keeps a missing cell apart from one that cannot be read as an amount. A text cell is unreadable
// even when it is empty or spells a number, so an empty text in an amount column rules that column
// out in find_amount_group.
AmountReading classify_amount_cell(const LiteralCell* cell) {
  if (cell == nullptr) return {AmountKind::Absent, {}};
  const double* number = cell->number();
  if (number == nullptr) return {AmountKind::Unreadable, {}};
  // The displayed text is the exact shortest form; a value it cannot hold
  // within 96 bits and 28 places is not held in exponent form either, and is
  // never rounded into range.
  auto value = Decimal::parse(displayed_number_text(*number));
  if (!value) return {AmountKind::Unreadable, {}};
  return {AmountKind::Readable, *value};
}

// Only text cells can hold such a date; a number gives no result.
std::optional<Date> slash_date(const LiteralCell* cell, bool day_first) {
  if (cell == nullptr || !cell->is_text()) return std::nullopt;
  return parse_slash_date(cell->text_value(), day_first);
}

namespace {

// The order gives the index of each heading in HeaderColumns::at, so it must not change on its
// own.
constexpr std::array<std::string_view, 6> kHeadings = {"Date",  "Reference", "Description",
                                                       "Debit", "Credit",    "Balance"};

// Callers pass row 0 when the refusal concerns the whole sheet and not a single row.
ProofRefusal refuse(const char* reason, std::uint32_t row) { return {reason, row}; }

// Step 2: the ordered header rows and their columns.
Result<void, ProofRefusal> find_header(const LedgerSheet& sheet, Layout& layout) {
  for (const SheetRow& row : sheet.rows()) {
    std::vector<const SheetCell*> texts;
    bool has_number = false;
    bool has_date = false;
    bool has_reference = false;
    for (const SheetCell& c : row.cells) {
      const std::string* text = c.cell->text();
      if (text == nullptr) {
        has_number = true;
        continue;
      }
      if (text->empty()) continue;
      texts.push_back(&c);
      has_date = has_date || *text == "Date";
      has_reference = has_reference || *text == "Reference";
    }
    // A row with both words is taken to be a header. From here on a deviation refuses the whole
    // sheet and does not just skip the row.
    if (!has_date || !has_reference) continue;
    // The count must be proved before texts is indexed by heading below.
    if (has_number || texts.size() != kHeadings.size()) {
      return fail(refuse("conflicting ordered header", row.row));
    }
    HeaderColumns columns;
    for (std::size_t i = 0; i < kHeadings.size(); ++i) {
      if (texts[i]->cell->text_value() != kHeadings[i]) {
        return fail(refuse("conflicting ordered header", row.row));
      }
      columns.at[i] = texts[i]->column;
    }
    const auto& d = columns.at;
    // Columns come in ascending order, so d[k] + 1 cannot overflow here.
    const bool contiguous =
        d[1] == d[0] + 1 && d[2] == d[1] + 1 && d[3] > d[2] && d[4] == d[3] + 1 && d[5] == d[4] + 1;
    if (!contiguous) return fail(refuse("noncontiguous header group", row.row));
    // A header printed again on a later page must stand in the same columns as the first.
    if (!layout.header_rows.empty() && columns.at != layout.header.at) {
      return fail(refuse("repeated headers disagree", row.row));
    }
    if (layout.header_rows.empty()) layout.header = columns;
    // Rows are visited in ascending order, so the list stays sorted, as the binary search in
    // is_header_row needs.
    layout.header_rows.push_back(row.row);
  }
  if (layout.header_rows.empty()) return fail(refuse("no ordered header", 0));
  return ok();
}

// Step 3: day-first or month-first; returns the dated rows.
Result<std::vector<const SheetRow*>, ProofRefusal> decide_date_order(const LedgerSheet& sheet,
                                                                     Layout& layout) {
  // These point into the sheet's rows and stay valid only as long as the sheet does.
  std::vector<const SheetRow*> dated;
  bool all_day_first = true;
  bool all_month_first = true;
  bool readings_agree = true;
  for (const SheetRow& row : sheet.rows()) {
    const LiteralCell* cell = cell_at(row, layout.header.date());
    const std::optional<Date> day_first = slash_date(cell, true);
    const std::optional<Date> month_first = slash_date(cell, false);
    // A row whose Date cell reads as a date in neither order is not a dated row and has no say in
    // the decision.
    if (!day_first && !month_first) continue;
    dated.push_back(&row);
    all_day_first = all_day_first && day_first.has_value();
    all_month_first = all_month_first && month_first.has_value();
    readings_agree = readings_agree && day_first == month_first;
  }
  if (dated.empty()) return fail(refuse("no dated details", 0));
  // With both orders possible, the sheet passes only if each date means the same day either way,
  // as 05/05/2024 does. 03/04/2024 could be 3 April or 4 March, so it is refused unless another
  // date settles the order.
  if (all_day_first && all_month_first) {
    if (!readings_agree) return fail(refuse("ambiguous date order", 0));
    layout.day_first = true;
  } else if (all_day_first || all_month_first) {
    // One date such as 25/03/2024 rules out month-first for the whole sheet. If another date can
    // only be month-first, neither order holds and the sheet is refused.
    layout.day_first = all_day_first;
  } else {
    return fail(refuse("ambiguous date order", 0));
  }
  return dated;
}

// Step 4: the one column triple where the debit, credit and running balance stand.
Result<void, ProofRefusal> find_amount_group(const LedgerSheet& sheet,
                                             const std::vector<const SheetRow*>& dated,
                                             Layout& layout) {
  // Counted in 64 bits so that c + 2 cannot wrap. With 8 columns the last possible start is 6,
  // covering 6 to 8.
  const std::uint64_t max_column = sheet.max_column();
  const std::uint64_t last = max_column < 2 ? 0 : max_column - 2;
  // The group must lie to the right of Description. Since first is at least 1, the value 0 for a
  // sheet that is too narrow always leads to the refusal below.
  const std::uint64_t first = std::uint64_t{layout.header.description()} + 1;
  if (first > last) return fail(refuse("no unique structural amount group", 0));

  // Per dated row: the span of its cells outside Date, Reference and
  // Description that are not empty texts, which must fit inside the group.
  struct Span {
    // These starting values leave low above high, which marks a row where no such cell was found.
    std::uint64_t low = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t high = 0;
  };
  std::vector<Span> spans(dated.size());
  for (std::size_t i = 0; i < dated.size(); ++i) {
    for (const SheetCell& c : dated[i]->cells) {
      if (c.column == layout.header.date() || c.column == layout.header.reference() ||
          c.column == layout.header.description()) {
        continue;
      }
      if (const std::string* text = c.cell->text(); text != nullptr && text->empty()) continue;
      spans[i].low = std::min<std::uint64_t>(spans[i].low, c.column);
      spans[i].high = std::max<std::uint64_t>(spans[i].high, c.column);
    }
  }
  std::unordered_map<const LiteralCell*, AmountKind> kinds;  // each cell classified once
  const auto kind_of = [&kinds](const LiteralCell* cell) {
    // An absent cell has no address to serve as a key, so it is answered before the map is used.
    if (cell == nullptr) return AmountKind::Absent;
    // Neighbouring candidates share columns, so the same cell can be asked for up to three times.
    auto [it, inserted] = kinds.try_emplace(cell, AmountKind::Absent);
    if (inserted) it->second = classify_amount_cell(cell).kind;
    return it->second;
  };

  std::size_t passing = 0;
  std::uint32_t found = 0;
  // Tries each possible start column against the dated rows and leaves a candidate at the first
  // row that breaks it.
  for (std::uint64_t c = first; c <= last; ++c) {
    bool passes = true;
    bool debit_seen = false;
    bool credit_seen = false;
    for (std::size_t i = 0; i < dated.size() && passes; ++i) {
      const SheetRow& row = *dated[i];
      const AmountKind debit = kind_of(cell_at(row, static_cast<std::uint32_t>(c)));
      const AmountKind credit = kind_of(cell_at(row, static_cast<std::uint32_t>(c + 1)));
      const AmountKind running = kind_of(cell_at(row, static_cast<std::uint32_t>(c + 2)));
      const bool inside =
          spans[i].low > spans[i].high || (spans[i].low >= c && spans[i].high <= c + 2);
      // Each dated row needs a readable balance. Debit and credit may be absent but not
      // unreadable, and nothing may stand outside the three columns.
      passes = running == AmountKind::Readable && debit != AmountKind::Unreadable &&
               credit != AmountKind::Unreadable && inside;
      debit_seen = debit_seen || debit == AmountKind::Readable;
      credit_seen = credit_seen || credit == AmountKind::Readable;
    }
    // Both sides must hold a number on at least one dated row, so a triple with an always absent
    // debit or credit does not count.
    if (passes && debit_seen && credit_seen) {
      ++passing;
      found = static_cast<std::uint32_t>(c);
    }
  }
  // Two passing candidates are refused like none, because nothing here could choose between them.
  // The value in found is used only when exactly one passed.
  if (passing != 1) return fail(refuse("no unique structural amount group", 0));
  layout.group_start = found;
  return ok();
}

// An unsigned 32-bit decimal with an optional leading "+".
std::optional<std::uint32_t> page_number(std::string_view text) {
  // std::from_chars takes no plus sign. Only one is removed, so "++1" still fails.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up; "3x" is no page number, and a value beyond 32 bits is an
  // error.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One proved page line, with 1 <= number <= count.
struct PageControl {
  std::uint32_t row;
  std::uint32_t number;
  std::uint32_t count;
};

bool is_header_row(const Layout& layout, std::uint32_t row) {
  return std::binary_search(layout.header_rows.begin(), layout.header_rows.end(), row);
}

// Step 5: every "Page N of M" line in the Balance column.
Result<std::vector<PageControl>, ProofRefusal> find_page_controls(const LedgerSheet& sheet,
                                                                  Layout& layout) {
  std::vector<PageControl> pages;
  for (const SheetRow& row : sheet.rows()) {
    const LiteralCell* cell = cell_at(row, layout.header.balance());
    if (cell == nullptr || !cell->is_text()) continue;
    const std::string_view t = cell->text_value();
    // A text that does not have the full form, or has N outside 1 to M, is treated as ordinary
    // content and skipped. Once the form is right, the row must be proved or the sheet is refused.
    if (t.size() < 5 || !t.starts_with("Page ")) continue;
    const std::string_view rest = t.substr(5);
    const std::size_t of = rest.find(" of ");
    if (of == std::string_view::npos) continue;
    const std::optional<std::uint32_t> n = page_number(rest.substr(0, of));
    const std::optional<std::uint32_t> m = page_number(rest.substr(of + 4));
    if (!n || !m || *n < 1 || *n > *m) continue;

    // The row must be titled and stand directly above a header row. The test for the largest row
    // number keeps row.row + 1 from wrapping to 0.
    bool proved = is_text(cell_at(row, layout.header.date()), "Ledger Accounts") &&
                  row.row != std::numeric_limits<std::uint32_t>::max() &&
                  is_header_row(layout, row.row + 1);
    // A number anywhere in the row disproves it, and outside the Date and Balance columns only
    // empty texts are allowed.
    for (const SheetCell& c : row.cells) {
      if (!c.cell->is_text()) proved = false;
      if (c.column != layout.header.date() && c.column != layout.header.balance() &&
          !is_blank(c.cell)) {
        proved = false;
      }
    }
    if (!proved) return fail(refuse("unproved page control", row.row));
    pages.push_back({row.row, *n, *m});
    // Marks the row as part of the printed page and not of the ledger's content.
    layout.furniture.insert(row.row);
  }
  return pages;
}

// Accepts a day-first date with a time, such as "31/01/2024 09:30", whatever order was decided for
// the ledger's own dates.
bool is_footer_stamp(std::string_view text) {
  return parse_date_time(text, "%d/%m/%Y %H:%M").has_value();
}

// The non-blank cells of a row, when there are exactly two and both are text.
std::optional<std::array<const SheetCell*, 2>> two_text_cells(const SheetRow& row) {
  std::array<const SheetCell*, 2> found{};
  std::size_t count = 0;
  for (const SheetCell& c : row.cells) {
    if (is_blank(c.cell)) continue;
    // Stops at a third non-blank cell, which also keeps the index below within the array of two.
    if (count == 2 || !c.cell->is_text()) return std::nullopt;
    found[count++] = &c;
  }
  if (count != 2) return std::nullopt;
  return found;
}

// Steps 6 to 8: the page sequence, the footers above pages 2 onward and the closing footer.
Result<void, ProofRefusal> prove_footers(const LedgerSheet& sheet,
                                         const std::vector<PageControl>& pages, Layout& layout) {
  // A sheet without page lines is accepted; the footer checks below then have nothing to do.
  if (!pages.empty()) {
    // The first page line sets the expected count. With "Page 1 of 3" there must be exactly three
    // lines, numbered 1, 2, 3 from top to bottom.
    bool complete = pages.size() == pages.front().count;
    for (std::size_t k = 0; k < pages.size() && complete; ++k) {
      complete = pages[k].number == k + 1 && pages[k].count == pages.front().count;
    }
    if (!complete) return fail(refuse("incomplete page sequence", 0));
  }

  std::optional<std::string> label;
  for (const PageControl& page : pages) {
    // A footer closes the page before it, so nothing is expected above page 1.
    if (page.number == 1) continue;
    // The footer must be on the row directly above the page line. Row 0 has none, and subtracting
    // from it would wrap.
    const SheetRow* footer = page.row == 0 ? nullptr : sheet.find_row(page.row - 1);
    if (footer == nullptr) return fail(refuse("missing page footer", page.row));
    const auto cells = two_text_cells(*footer);
    if (!cells) return fail(refuse("unproved page footer", footer->row));
    const LiteralCell* label_cell = cell_at(*footer, layout.header.date());
    if (label_cell == nullptr || !label_cell->is_text()) {
      return fail(refuse("unproved footer label", footer->row));
    }
    const std::string& own_label = label_cell->text_value();
    // Takes whichever of the two cells differs from the label, so the stamp may stand in any
    // column.
    std::string_view stamp;
    for (const SheetCell* c : *cells) {
      if (c->cell->text_value() != own_label) {
        stamp = c->cell->text_value();
        break;
      }
    }
    if (!is_footer_stamp(stamp)) return fail(refuse("conflicting footer", footer->row));
    // The first footer sets the label, and the later ones must repeat it exactly.
    if (!label) label = own_label;
    if (*label != own_label) return fail(refuse("conflicting footer", footer->row));
    layout.furniture.insert(footer->row);
  }

  // The footer of the last page has no page line below it, so it is sought in the last row. It is
  // optional: a last row that does not match is left as content and causes no refusal. Without a
  // second page there is no label to look for.
  if (label && !sheet.rows().empty()) {
    const SheetRow& last = sheet.rows().back();
    const auto cells = two_text_cells(last);
    bool closing = cells.has_value() && is_text(cell_at(last, layout.header.date()), *label);
    for (std::size_t i = 0; closing && i < 2; ++i) {
      const std::string& text = (*cells)[i]->cell->text_value();
      closing = text == *label || is_footer_stamp(text);
    }
    if (closing) layout.furniture.insert(last.row);
  }
  return ok();
}

}  // namespace

// The steps must run in this order: the header gives the columns the others read, the dated rows
// are needed to find the amount group, page lines are proved against the complete list of header
// rows, and footers are found from the page lines. The first refusal ends the proof.
Result<Layout, ProofRefusal> prove_layout(const LedgerSheet& sheet) {
  Layout layout;
  LEDVIK_TRY_VOID(find_header(sheet, layout));
  LEDVIK_TRY(const std::vector<const SheetRow*> dated, decide_date_order(sheet, layout));
  LEDVIK_TRY_VOID(find_amount_group(sheet, dated, layout));
  LEDVIK_TRY(const std::vector<PageControl> pages, find_page_controls(sheet, layout));
  LEDVIK_TRY_VOID(prove_footers(sheet, pages, layout));
  // Added last, so that the furniture holds header rows, page lines and footers together.
  layout.furniture.insert(layout.header_rows.begin(), layout.header_rows.end());
  return layout;
}

}  // namespace legacy_sheet

// Proves the layout first and then the sections that rest on it; a refusal from either is passed
// on unchanged. The result is filled only when both have succeeded.
Result<AlignmentProof, ProofRefusal> prove_legacy_alignment(std::span<const LiteralCell> cells) {
  using namespace legacy_sheet;
  const LedgerSheet sheet(cells);
  LEDVIK_TRY(Layout layout, prove_layout(sheet));
  LEDVIK_TRY(std::vector<BlockProof> blocks, prove_sections(sheet, layout));

  AlignmentProof proof;
  proof.version = 1;
  proof.day_first = layout.day_first;
  proof.header_rows = layout.header_rows;
  proof.date_column = layout.header.at[0];
  proof.reference_column = layout.header.at[1];
  proof.description_column = layout.header.at[2];
  // The columns under the printed headings and those where the amounts really stand are recorded
  // separately, since they can differ. If the headings are in 6 to 8 and the group starts at 5,
  // the physical columns are 5, 6 and 7.
  proof.printed_amount_columns = {layout.header.at[3], layout.header.at[4], layout.header.at[5]};
  proof.physical_amount_columns = {layout.group_start, layout.group_start + 1,
                                   layout.group_start + 2};
  proof.blocks = std::move(blocks);
  proof.furniture_rows.assign(layout.furniture.begin(), layout.furniture.end());
  return proof;
}

}  // namespace ledvik::import
