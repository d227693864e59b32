/*
 * Checks a chosen column mapping and recognises sheets that hold only totals per account. The
 * checks return messages for the user, and an empty list means that nothing was found wrong. The
 * list of needed roles begins with the uniqueness messages and looks at the mapping alone, while
 * the header and width check also needs the sheet. Recognition of a totals sheet is all or
 * nothing: one row that does not fit rejects the whole sheet.
 */
#include "ledvik/ledger_source/mapping/layout_checks.hpp"

#include <set>

#include "ledvik/core/date/date.hpp"
#include "ledvik/import/money/money.hpp"
#include "ledvik/ledger_source/mapping/caption_matching.hpp"
#include "ledvik/ledger_source/mapping/control_formula.hpp"

namespace ledvik::ledger_source {

std::vector<std::string> check_role_uniqueness(const std::vector<ColumnAssignment>& columns) {
  std::vector<std::string> messages;
  std::set<std::uint32_t> seen;
  for (const ColumnAssignment& a : columns) {
    // Insertion fails for a column already seen, whatever its role, so an ignored duplicate is
    // reported too. Each further repeat adds another message.
    if (!seen.insert(a.column).second) {
      // Columns are stored from zero and shown from one, so index 3 is printed as 4. Widening
      // first keeps the largest index from wrapping to 0.
      messages.push_back("Choose one role for physical column " + std::to_string(std::uint64_t{a.column} + 1));
    }
  }
  // Walks the enum by its integer values, so it relies on the roles from accountCode to
  // sideIndicator being declared without gaps. A role declared outside that range is not checked
  // here; repeated dates get their own message in list_still_needed_roles.
  for (auto role = static_cast<int>(AssignmentRole::accountCode); role <= static_cast<int>(AssignmentRole::sideIndicator);
       ++role) {
    const auto r = static_cast<AssignmentRole>(role);
    if (count_role(columns, r) > 1) messages.push_back("Choose one " + std::string(role_printed_name(r)) + " column");
  }
  return messages;
}

std::vector<std::string> check_header_and_width(const SourceSheet& sheet, const LayoutMapping& mapping) {
  std::vector<std::string> messages;
  bool header = false;
  for (std::size_t r = 0; r < sheet.row_count() && !header; ++r) {
    RowView row = sheet.row(r);
    // The mapping stores the physical row number, which can differ from the index r when a sheet
    // does not start at row 1.
    if (row.number() != mapping.header_row) continue;
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (!trimmed(row[c].text).empty()) header = true;
    }
  }
  if (!header) messages.emplace_back("Choose an existing nonempty physical header row");
  for (const ColumnAssignment& a : mapping.columns) {
    // Ignored columns may lie beyond the sheet. One message covers all the others, hence the
    // break.
    if (a.role != AssignmentRole::ignore && a.column >= sheet.width()) {
      messages.emplace_back("Selected role columns must exist in the source sheet's physical width");
      break;
    }
  }
  return messages;
}

std::vector<std::string> list_still_needed_roles(const LayoutMapping& mapping) {
  std::vector<std::string> needed = check_role_uniqueness(mapping.columns);
  const std::size_t dates = count_role(mapping.columns, AssignmentRole::date);
  if (dates == 0) needed.emplace_back("Date");
  if (dates >= 2) needed.emplace_back("Choose one date column; document and posting dates have different meanings");
  // Any one of the four amount roles is enough; a debit column does not also need a credit column.
  if (!has_role(mapping.columns, AssignmentRole::debit) && !has_role(mapping.columns, AssignmentRole::credit) &&
      !has_role(mapping.columns, AssignmentRole::signedAmount) &&
      !has_role(mapping.columns, AssignmentRole::amountMagnitude)) {
    needed.emplace_back("Debit or Credit");
  }
  // Only a flat layout must name the account in a column. A sectioned one passes without it.
  if (!has_role(mapping.columns, AssignmentRole::accountCode) &&
      !has_role(mapping.columns, AssignmentRole::accountName) && mapping.kind == LayoutKind::flat) {
    needed.emplace_back("Account code or Account name");
  }
  // The year end must be a day of the calendar, written YYYY-MM-DD.
  if (!ledvik::parse_iso(trimmed(mapping.year_end))) needed.emplace_back("Year end");
  return needed;
}

std::optional<SummaryTotalsLayout> recognise_summary_totals(const SourceSheet& sheet) {
  std::optional<SummaryTotalsHeader> header;
  std::size_t header_index = 0;
  for (std::size_t r = 0; r < sheet.row_count() && r < 40; ++r) {
    auto candidate = find_summary_totals_header(sheet.row(r));
    if (!candidate) continue;
    // A second header within the first 40 rows makes the layout ambiguous, so the search runs on
    // after the first match instead of stopping there.
    if (header) return std::nullopt;
    header = candidate;
    header_index = r;
  }
  if (!header) return std::nullopt;
  static constexpr std::string_view kDateCaptions[] = {"Date", "Posting Date", "Transaction Date", "Document Date"};
  // A date caption anywhere in the sheet, even below the header or past row 40, rules out a totals
  // sheet.
  for (std::size_t r = 0; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (caption_matches(row[c].text, kDateCaptions)) return std::nullopt;
    }
  }
  // The values are given by position and must follow the field order of SummaryTotalsLayout. The
  // last one starts the list of summary rows empty.
  SummaryTotalsLayout layout{header->row_number,      header->account_code, header->account_name,
                             header->reporting_period, header->debit_total,  header->credit_total, {}};
  const std::size_t five[] = {layout.account_code, layout.account_name, layout.reporting_period, layout.debit_total,
                              layout.credit_total};
  // The bounds test comes first, so a row shorter than the header counts as blank there and is not
  // read past its end.
  auto blank = [](const RowView& row, std::size_t c) { return !row.at(c) || trimmed(row[c].text).empty(); };
  for (std::size_t r = header_index + 1; r < sheet.row_count(); ++r) {
    RowView row = sheet.row(r);
    bool any = false;
    for (std::size_t c = 0; c < row.size(); ++c) any = any || !trimmed(row[c].text).empty();
    if (!any) continue;
    // Either the code or the name may be missing, but not both, and the period is required.
    if ((blank(row, layout.account_code) && blank(row, layout.account_name)) || blank(row, layout.reporting_period)) {
      return std::nullopt;
    }
    for (std::size_t c = 0; c < row.size(); ++c) {
      bool inside = false;
      for (std::size_t f : five) inside = inside || f == c;
      if (!inside && !trimmed(row[c].text).empty()) return std::nullopt;
    }
    for (std::size_t c : {layout.debit_total, layout.credit_total}) {
      auto cell = row.at(c);
      // Totals must be typed amounts: a formula is refused even when its value reads as money.
      if (!cell || cell->formula || !import::parse_money(cell->text)) return std::nullopt;
    }
    // Stores the physical row number, so skipped blank rows leave gaps in the list.
    layout.summary_rows.push_back(row.number());
  }
  if (layout.summary_rows.empty()) return std::nullopt;
  return layout;
}

// Picks the cells at the given columns, each moved right by shift, in the order of the list.
// Columns past the end of the row are dropped without a placeholder, so a position in the result
// need not match the same position in columns.
std::vector<CellView> select_mapped_cells(const RowView& row, const std::vector<std::uint32_t>& columns,
                                          std::uint32_t shift) {
  std::vector<CellView> out;
  for (std::uint32_t c : columns) {
    // The sum is made in 64 bits, since a 32-bit one could wrap round to a valid column.
    const std::uint64_t at = std::uint64_t{c} + shift;
    if (at < row.size()) out.push_back(row[static_cast<std::size_t>(at)]);
  }
  return out;
}

}  // namespace ledvik::ledger_source
