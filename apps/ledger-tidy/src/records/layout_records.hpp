#pragma once
// The cleaning session and the layout records in JSON.
//
// The same five records (LayoutMapping, ColumnAssignment, IncludedSheet,
// FateOverride, CleaningSession) travel as command arguments, inside command
// replies and in `session.json`. One table per record, below, drives all
// three:
//
//   LEDVIK_TRY(CleaningSession s, read_session_text(bytes));      // session.json
//   LEDVIK_TRY(LayoutMapping m, read_layout_mapping(args["mapping"]));
//   records::write_record(out, m);             // a reply: declaration order
//   json::Value stored = session_value(s);     // session.json: keys in byte order
//
// Reading skips unknown keys with their values, refuses a key given twice in
// text, a wrong type, a number outside its width, a word outside its
// enumeration (letter case counts) and null wherever null is not allowed.
// `null` reads as none for `sourceFingerprint`, `sourceDigest` and
// `amountBasis`. Missing `coordinateVersion` reads 0, missing
// `includedSheets` as empty and missing `leadingIsAccount` as false.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/ledger_source/mapping/layout_mapping.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;

// The saved state of one cleaning.
struct CleaningSession {
  std::uint8_t coordinate_version = 0;
  std::optional<std::string> source_fingerprint;
  std::optional<std::string> source_digest;
  std::string source_path;
  LayoutMapping mapping;
  std::vector<FateOverride> fate_overrides;
  bool population_confirmed = false;
  friend bool operator==(const CleaningSession&, const CleaningSession&) = default;
};

}  // namespace ledvik::ledger_tidy

// The tables of the mapping records live beside them, where lookup finds them.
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

namespace ledvik::ledger_tidy {

constexpr auto record_schema(records::For<CleaningSession>) {
  using S = CleaningSession;
  namespace r = records;
  return r::schema<S>(
      "struct CleaningSession", r::Unknown::Ignore,
      record_members::fallback("coordinateVersion", &S::coordinate_version, r::u8),
      r::optional("sourceFingerprint", &S::source_fingerprint, r::text, r::Absent::Omit),
      r::optional("sourceDigest", &S::source_digest, r::text, r::Absent::Omit),
      r::required("sourcePath", &S::source_path, r::text),
      r::required("mapping", &S::mapping, r::record<LayoutMapping>),
      r::required("fateOverrides", &S::fate_overrides, r::list(r::record<FateOverride>)),
      r::required("populationConfirmed", &S::population_confirmed, r::boolean));
}

// ---- Reading -------------------------------------------------------------------

// The bytes of `session.json`: exactly one JSON value, white space around it.
[[nodiscard]] Result<CleaningSession> read_session_text(std::string_view text);

// From an already parsed argument value.
[[nodiscard]] Result<CleaningSession> read_cleaning_session(const json::Value& value);
[[nodiscard]] Result<LayoutMapping> read_layout_mapping(const json::Value& value);
[[nodiscard]] Result<std::vector<FateOverride>> read_fate_overrides(const json::Value& value);

// ---- Writing -------------------------------------------------------------------

// The session as a generic value: every object's keys in ascending byte
// order, as `session.json` holds it.
[[nodiscard]] json::Value session_value(const CleaningSession& session);

// Declaration order, compact, as command replies carry them.
[[nodiscard]] std::string session_reply_json(const CleaningSession& session);
[[nodiscard]] std::string layout_mapping_json(const LayoutMapping& mapping);

}  // namespace ledvik::ledger_tidy
