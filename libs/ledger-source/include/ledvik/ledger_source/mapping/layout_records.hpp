#pragma once
// The record tables of the layout mapping and the per-row decisions, beside
// the records, where lookup finds them: every program that reads or writes a
// LayoutMapping, ColumnAssignment, IncludedSheet or FateOverride (command
// arguments, replies, stored sessions) uses these tables.
//
// Unknown keys are skipped; `amountBasis` is left out when absent and reads
// null as absent; missing `includedSheets` reads as empty and is left out when
// empty; missing `leadingIsAccount` reads as false and is always written.

#include <string_view>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"

namespace ledvik::ledger_source {

namespace record_members {

// A member that reads as the record's default value when missing, refuses
// null, and is always written: the toolkit's required member, not required.
template <class T, class M, class C>
struct Fallback : records::RequiredMember<T, M, C> {
  static constexpr bool is_required = false;
};
template <class T, class M, class C>
constexpr Fallback<T, M, C> fallback(std::string_view key, M T::*member, C codec) {
  return {{key, member, codec}};
}

inline constexpr auto role_codec = records::text_enum<AssignmentRole>(
    "enum AssignmentRole", "date", "accountCode", "accountName", "description", "reference", "debit",
    "credit", "cumulative", "signedAmount", "amountMagnitude", "sideIndicator", "source", "ignore");
inline constexpr auto kind_codec = records::text_enum<LayoutKind>(
    "enum LayoutKind", "sectionedByAccount", "flat", "sectionedByJournal");
inline constexpr auto date_order_codec = records::text_enum<DateOrder>(
    "enum DateOrder", "source", "dayMonthYear", "monthDayYear", "iso");
inline constexpr auto amount_basis_codec =
    records::text_enum<AmountBasisChoice>("enum AmountBasisChoice", "zarAsShown", "lcyAsShown");
inline constexpr auto fate_codec = records::text_enum<RowFate>(
    "enum RowFate", "keep", "discardOpeningBalance", "discardClosingBalance", "discardSectionHeading",
    "discardAuditTrailTotal", "discardPageHeader", "discardTitle", "blocked");

}  // namespace record_members

// ---- Tables ------------------------------------------------------------------

constexpr auto record_schema(records::For<ColumnAssignment>) {
  using A = ColumnAssignment;
  namespace r = records;
  return r::schema<A>("struct ColumnAssignment", r::Unknown::Ignore,
                      r::required("column", &A::column, r::u32),
                      r::required("role", &A::role, record_members::role_codec));
}

constexpr auto record_schema(records::For<IncludedSheet>) {
  using S = IncludedSheet;
  namespace r = records;
  return r::schema<S>(
      "struct IncludedSheet", r::Unknown::Ignore, r::required("sheetName", &S::sheet_name, r::text),
      r::required("columnShift", &S::column_shift, r::u32),
      record_members::fallback("leadingIsAccount", &S::leading_is_account, r::boolean));
}

constexpr auto record_schema(records::For<FateOverride>) {
  using F = FateOverride;
  namespace r = records;
  return r::schema<F>("struct FateOverride", r::Unknown::Ignore,
                      r::required("originalRowNumber", &F::original_row_number, r::u32),
                      r::required("fate", &F::fate, record_members::fate_codec));
}

constexpr auto record_schema(records::For<LayoutMapping>) {
  using L = LayoutMapping;
  namespace r = records;
  return r::schema<L>(
      "struct LayoutMapping", r::Unknown::Ignore, r::required("sheetName", &L::sheet_name, r::text),
      r::required("headerRow", &L::header_row, r::u32),
      r::required("kind", &L::kind, record_members::kind_codec),
      r::required("columns", &L::columns, r::list(r::record<ColumnAssignment>)),
      r::required("dateOrder", &L::date_order, record_members::date_order_codec),
      r::required("wraps", &L::wraps, r::boolean), r::required("yearEnd", &L::year_end, r::text),
      r::required("clientName", &L::client_name, r::text),
      r::optional("amountBasis", &L::amount_basis, record_members::amount_basis_codec,
                  r::Absent::Omit),
      // Missing reads as empty; null is refused; left out when empty.
      r::defaulted("includedSheets", &L::included_sheets, r::list(r::record<IncludedSheet>),
                   std::vector<IncludedSheet>{}));
}

}  // namespace ledvik::ledger_source
