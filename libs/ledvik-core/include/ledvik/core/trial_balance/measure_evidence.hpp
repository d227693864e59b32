#pragma once
// Measure evidence: which columns of a trial-balance sheet the user confirmed
// as the current and the prior balance, and what that choice rests on.
//
//   SelectedEvidence    {blankBalancePolicy?, version, selection, headerRow,
//                        codeColumn, nameColumn, identityLayout?, current, prior}
//   Selection           {sourceFingerprint, sheetName, currentMeasureId,
//                        currentRole, currentDate, periodStart, priorMeasureId,
//                        priorDate, scopeConfirmed}
//   Measure             {id, columns, representation, role, asOf, interval,
//                        relativePrior, headings, inferredParentScope, conflicts,
//                        interpretation?, echoColumn?, asOfBasis?}
//   ObservedCell        {row, column, text, nativeDate}
//   BlankBalancePolicy  {version, sourceFingerprint}
//
// Keys in written order. An optional member reads as absent when missing or
// null; those marked "?" are left out when absent, the others are written as
// null. Each record is also read from an array of its values in table order;
// only the members marked "?" may be left off the end of such an array. Selection and BlankBalancePolicy refuse unknown members; the other
// three drop them. Sheet rows and columns count from 1 (u32), versions are u8,
// `interval` holds exactly two texts. The fingerprints are 64 hex digits of
// SHA-256 (`Sha256Fingerprint`), carried as read; the trial-balance loader
// checks them and the other invariants.
//
// Writers append compact JSON (no white space) to a buffer; writing fails only
// for a text that is not well-formed UTF-8, and then the buffer is unchanged.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::core {

// ---- Records ----------------------------------------------------------------

struct ObservedCell {
  std::uint32_t row = 0;
  std::uint32_t column = 0;
  std::string text;
  std::optional<std::string> native_date;
  friend bool operator==(const ObservedCell&, const ObservedCell&) = default;
};

struct Measure {
  std::string id;
  std::vector<std::uint32_t> columns;
  std::string representation;  // "signed" or "debitCredit"
  std::string role;
  std::optional<std::string> as_of;
  std::optional<std::array<std::string, 2>> interval;  // first and last day
  bool relative_prior = false;
  std::vector<ObservedCell> headings;
  bool inferred_parent_scope = false;
  std::vector<std::string> conflicts;
  std::optional<std::string> interpretation;  // "signedDebit" or "originalSides"
  std::optional<std::uint32_t> echo_column;
  std::optional<std::string> as_of_basis;
  friend bool operator==(const Measure&, const Measure&) = default;
};

struct Selection {
  Sha256Fingerprint source_fingerprint;
  std::string sheet_name;
  std::string current_measure_id;
  std::string current_role;  // "closing", "movement" or "movementFromBalances"
  std::string current_date;
  std::optional<std::string> period_start;
  std::optional<std::string> prior_measure_id;
  std::optional<std::string> prior_date;
  bool scope_confirmed = false;
  friend bool operator==(const Selection&, const Selection&) = default;
};

struct BlankBalancePolicy {
  std::uint8_t version = 1;
  Sha256Fingerprint source_fingerprint;
  friend bool operator==(const BlankBalancePolicy&, const BlankBalancePolicy&) = default;
};

struct SelectedEvidence {
  std::optional<BlankBalancePolicy> blank_balance_policy;
  std::uint8_t version = 1;
  Selection selection;
  std::uint32_t header_row = 0;
  std::uint32_t code_column = 0;
  std::optional<std::uint32_t> name_column;
  std::optional<std::string> identity_layout;  // "combined"
  Measure current;
  std::optional<Measure> prior;
  friend bool operator==(const SelectedEvidence&, const SelectedEvidence&) = default;
};

// ---- Schemas ------------------------------------------------------------------

constexpr auto record_schema(records::For<ObservedCell>) {
  using C = ObservedCell;
  return records::positional_schema<C>(
      "struct ObservedCell", records::Unknown::Ignore,
      records::required("row", &C::row, records::u32),
      records::required("column", &C::column, records::u32),
      records::required("text", &C::text, records::text),
      records::optional("nativeDate", &C::native_date, records::text, records::Absent::WriteNull));
}

constexpr auto record_schema(records::For<Measure>) {
  using M = Measure;
  using records::Absent;
  return records::positional_schema<M>(
      "struct Measure", records::Unknown::Ignore, records::required("id", &M::id, records::text),
      records::required("columns", &M::columns, records::list(records::u32)),
      records::required("representation", &M::representation, records::text),
      records::required("role", &M::role, records::text),
      records::optional("asOf", &M::as_of, records::text, Absent::WriteNull),
      records::optional("interval", &M::interval,
                        records::fixed_list<2>(records::text).refusing_surplus_as_elements(),
                        Absent::WriteNull),
      records::required("relativePrior", &M::relative_prior, records::boolean),
      records::required("headings", &M::headings, records::list(records::record<ObservedCell>)),
      records::required("inferredParentScope", &M::inferred_parent_scope, records::boolean),
      records::required("conflicts", &M::conflicts, records::list(records::text)),
      records::optional("interpretation", &M::interpretation, records::text, Absent::Omit),
      records::optional("echoColumn", &M::echo_column, records::u32, Absent::Omit),
      records::optional("asOfBasis", &M::as_of_basis, records::text, Absent::Omit));
}

constexpr auto record_schema(records::For<Selection>) {
  using S = Selection;
  using records::Absent;
  return records::positional_schema<S>(
      "struct Selection", records::Unknown::Refuse,
      records::required("sourceFingerprint", &S::source_fingerprint,
                        records::hex_text<Sha256Fingerprint>),
      records::required("sheetName", &S::sheet_name, records::text),
      records::required("currentMeasureId", &S::current_measure_id, records::text),
      records::required("currentRole", &S::current_role, records::text),
      records::required("currentDate", &S::current_date, records::text),
      records::optional("periodStart", &S::period_start, records::text, Absent::WriteNull),
      records::optional("priorMeasureId", &S::prior_measure_id, records::text, Absent::WriteNull),
      records::optional("priorDate", &S::prior_date, records::text, Absent::WriteNull),
      records::required("scopeConfirmed", &S::scope_confirmed, records::boolean));
}

constexpr auto record_schema(records::For<BlankBalancePolicy>) {
  using P = BlankBalancePolicy;
  return records::positional_schema<P>("struct BlankBalancePolicy", records::Unknown::Refuse,
                            records::required("version", &P::version, records::u8),
                            records::required("sourceFingerprint", &P::source_fingerprint,
                                              records::hex_text<Sha256Fingerprint>));
}

constexpr auto record_schema(records::For<SelectedEvidence>) {
  using E = SelectedEvidence;
  using records::Absent;
  return records::positional_schema<E>(
      "struct SelectedEvidence", records::Unknown::Ignore,
      records::optional("blankBalancePolicy", &E::blank_balance_policy,
                        records::record<BlankBalancePolicy>, Absent::Omit),
      records::required("version", &E::version, records::u8),
      records::required("selection", &E::selection, records::record<Selection>),
      records::required("headerRow", &E::header_row, records::u32),
      records::required("codeColumn", &E::code_column, records::u32),
      records::optional("nameColumn", &E::name_column, records::u32, Absent::WriteNull),
      records::optional("identityLayout", &E::identity_layout, records::text, Absent::Omit),
      records::required("current", &E::current, records::record<Measure>),
      records::optional("prior", &E::prior, records::record<Measure>, Absent::WriteNull));
}

// ---- Reading ------------------------------------------------------------------

// Each reads one JSON text holding the value, straight from its tokens: a
// repeated member is "duplicate field `x`", every message has its position.
[[nodiscard]] Result<SelectedEvidence> read_selected_evidence_from_text(std::string_view text);
[[nodiscard]] Result<Selection> read_selection_from_text(std::string_view text);
[[nodiscard]] Result<Measure> read_measure_from_text(std::string_view text);
[[nodiscard]] Result<std::optional<Measure>> read_optional_measure_from_text(std::string_view text);
[[nodiscard]] Result<std::vector<ObservedCell>> read_observed_cells_from_text(
    std::string_view text);
[[nodiscard]] Result<std::optional<BlankBalancePolicy>>
read_optional_blank_balance_policy_from_text(std::string_view text);

// The same from values already read.
[[nodiscard]] Result<SelectedEvidence> selected_evidence_from_value(const json::Value& value);
[[nodiscard]] Result<Selection> selection_from_value(const json::Value& value);
[[nodiscard]] Result<Measure> measure_from_value(const json::Value& value);

// From a parsed value or a command's arguments (the argument's value), null
// refused.
[[nodiscard]] Result<SelectedEvidence> read_selected_evidence_from_value(const json::Value& value);
[[nodiscard]] Result<SelectedEvidence> read_selected_evidence_from_ipc(const json::Value& argument);
[[nodiscard]] Result<Selection> read_selection_from_value(const json::Value& value);
[[nodiscard]] Result<Selection> read_selection_from_ipc(const json::Value& argument);
[[nodiscard]] Result<Measure> read_measure_from_value(const json::Value& value);
[[nodiscard]] Result<Measure> read_measure_from_ipc(const json::Value& argument);
[[nodiscard]] Result<std::vector<ObservedCell>> read_observed_cells_from_value(
    const json::Value& value);
[[nodiscard]] Result<std::vector<ObservedCell>> read_observed_cells_from_ipc(
    const json::Value& argument);

// All nine members equal, texts byte for byte.
[[nodiscard]] bool selection_equals(const Selection& a, const Selection& b) noexcept;

// A key's position in the written order; nothing for an unknown key that the
// record drops (SelectedEvidence, ObservedCell), or the unknown-field refusal
// (Selection).
[[nodiscard]] Result<std::optional<std::size_t>> match_selected_evidence_key(std::string_view key);
[[nodiscard]] Result<std::optional<std::size_t>> match_selection_key(std::string_view key);
[[nodiscard]] Result<std::optional<std::size_t>> match_observed_cell_key(std::string_view key);

// ---- Writing ------------------------------------------------------------------

[[nodiscard]] Result<void> write_selected_evidence_json(const SelectedEvidence& evidence,
                                                        std::string& buffer);
[[nodiscard]] Result<void> write_selection_json(const Selection& selection, std::string& buffer);
[[nodiscard]] Result<void> write_measure_json(const Measure& measure, std::string& buffer);

// Appends the record's compact form to `buffer`; the buffer is unchanged on failure.
template <class T>
[[nodiscard]] Result<void> append_compact_json(const T& record, std::string& buffer) {
  auto written = records::to_compact_text(record);
  if (!written) return fail(std::move(written).error());
  buffer += *written;
  return ok();
}

}  // namespace ledvik::core
