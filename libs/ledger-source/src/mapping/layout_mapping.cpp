/*
 * Turns the mapping enumerations into fixed words and answers small questions about which columns
 * carry a role. The word functions are pure lookups: a value outside the listed enumerators still
 * gets a word, so callers have no error to handle. The views they return point at string literals
 * and so outlive the caller. The column questions scan the assignment list from front to back
 * without sorting or checking it, so duplicate roles are visible to a count but hidden from a
 * first match. Nothing here keeps state, and the calls can be made in any order.
 */
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"

#include <algorithm>

namespace ledvik::ledger_source {

std::string_view role_word(AssignmentRole role) noexcept {
  switch (role) {
    case AssignmentRole::date: return "date";
    case AssignmentRole::accountCode: return "accountCode";
    case AssignmentRole::accountName: return "accountName";
    case AssignmentRole::description: return "description";
    case AssignmentRole::reference: return "reference";
    case AssignmentRole::debit: return "debit";
    case AssignmentRole::credit: return "credit";
    case AssignmentRole::cumulative: return "cumulative";
    case AssignmentRole::signedAmount: return "signedAmount";
    case AssignmentRole::amountMagnitude: return "amountMagnitude";
    case AssignmentRole::sideIndicator: return "sideIndicator";
    case AssignmentRole::source: return "source";
    case AssignmentRole::ignore: return "ignore";
  }
  // Reached only by a value that matches no case, such as an integer cast to the enumeration; an
  // unrecognised role then reads as a column to leave out.
  return "ignore";
}

std::string_view kind_word(LayoutKind kind) noexcept {
  switch (kind) {
    case LayoutKind::sectionedByAccount: return "sectionedByAccount";
    case LayoutKind::flat: return "flat";
    case LayoutKind::sectionedByJournal: return "sectionedByJournal";
  }
  return "flat";
}

std::string_view date_order_word(DateOrder order) noexcept {
  switch (order) {
    case DateOrder::source: return "source";
    case DateOrder::dayMonthYear: return "dayMonthYear";
    case DateOrder::monthDayYear: return "monthDayYear";
    case DateOrder::iso: return "iso";
  }
  return "source";
}

// A plain two-way test: a value other than zarAsShown, even one outside the enumeration, is worded
// as lcyAsShown.
std::string_view amount_basis_word(AmountBasisChoice basis) noexcept {
  return basis == AmountBasisChoice::zarAsShown ? "zarAsShown" : "lcyAsShown";
}

std::string_view fate_word(RowFate fate) noexcept {
  switch (fate) {
    case RowFate::keep: return "keep";
    case RowFate::discardOpeningBalance: return "discardOpeningBalance";
    case RowFate::discardClosingBalance: return "discardClosingBalance";
    case RowFate::discardSectionHeading: return "discardSectionHeading";
    case RowFate::discardAuditTrailTotal: return "discardAuditTrailTotal";
    case RowFate::discardPageHeader: return "discardPageHeader";
    case RowFate::discardTitle: return "discardTitle";
    case RowFate::blocked: return "blocked";
  }
  // An unrecognised fate is worded as blocked and not as keep, so it cannot pass for a posting
  // that was accepted.
  return "blocked";
}

// Differs from role_word in the capital first letter alone, for example "AccountCode" against
// "accountCode". The two are not interchangeable where text is compared exactly.
std::string_view role_printed_name(AssignmentRole role) noexcept {
  switch (role) {
    case AssignmentRole::date: return "Date";
    case AssignmentRole::accountCode: return "AccountCode";
    case AssignmentRole::accountName: return "AccountName";
    case AssignmentRole::description: return "Description";
    case AssignmentRole::reference: return "Reference";
    case AssignmentRole::debit: return "Debit";
    case AssignmentRole::credit: return "Credit";
    case AssignmentRole::cumulative: return "Cumulative";
    case AssignmentRole::signedAmount: return "SignedAmount";
    case AssignmentRole::amountMagnitude: return "AmountMagnitude";
    case AssignmentRole::sideIndicator: return "SideIndicator";
    case AssignmentRole::source: return "Source";
    case AssignmentRole::ignore: return "Ignore";
  }
  return "Ignore";
}

std::string_view fate_caption(RowFate fate) noexcept {
  switch (fate) {
    case RowFate::keep: return "Keep";
    case RowFate::discardOpeningBalance: return "Opening balance";
    case RowFate::discardClosingBalance: return "Closing balance";
    case RowFate::discardSectionHeading: return "Section heading";
    case RowFate::discardAuditTrailTotal: return "Audit trail total";
    case RowFate::discardPageHeader: return "Page header";
    case RowFate::discardTitle: return "Title";
    case RowFate::blocked: return "Blocked";
  }
  return "Blocked";
}

// First means first in the list, not the lowest column: for {5, debit} followed by {2, debit} the
// answer is 5. An absent role or an empty list gives nullopt, which keeps column 0 distinct from
// no column.
std::optional<std::uint32_t> first_column_with(const std::vector<ColumnAssignment>& columns,
                                               AssignmentRole role) noexcept {
  for (const ColumnAssignment& a : columns) {
    if (a.role == role) return a.column;
  }
  return std::nullopt;
}

// Counts duplicates, which first_column_with cannot show. Callers use a result of exactly 1 to
// know that a role is unambiguous.
std::size_t count_role(const std::vector<ColumnAssignment>& columns, AssignmentRole role) noexcept {
  return static_cast<std::size_t>(
      std::count_if(columns.begin(), columns.end(), [role](const ColumnAssignment& a) { return a.role == role; }));
}

bool has_role(const std::vector<ColumnAssignment>& columns, AssignmentRole role) noexcept {
  return first_column_with(columns, role).has_value();
}

}  // namespace ledvik::ledger_source
