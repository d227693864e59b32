/*
 * Describes an import's column layout and reading rules as plain values, and ties each one to its
 * JSON form. The structs hold data only; the codecs and the `record_schema` overloads below them
 * list the JSON keys, the order they are written in and the words for each enumeration. Choices of
 * layout are variants told apart by a "mode" word, and the schemas nest, so reading or writing a
 * `ColumnMapping` runs through the amount, row join and account codecs. Mapped fields have
 * hand-written codecs, because a field is a bare word or a one-key object. Declaration order
 * matters throughout: enumerators index their spellings, and sets of fields sort by it.
 */
#pragma once
// The mapping records of an import: which column holds which field, how the
// amount is laid out, how cells are read and what the sample needs.
//
//   ColumnMapping       {accountAssignment, rowJoin, amount, transactionDate,
//                        ... 18 role columns ..., customRiskColumns}
//   AmountMapping       {"mode": "debit_credit" | "signed" | "amount_and_indicator", ...}
//   RowJoin             {"mode": "one_row_per_transaction" | "continuation_rows", ...}
//   AccountAssignment   {"mode": "columns" | "section_headers"}
//   ImportConventions   {decimal {decimalSeparator, thousandsSeparator|null},
//                        acceptedCurrencyTokens, dates {convention,
//                        requiredField|null, expectedFrom|null, expectedTo|null,
//                        outsideRangeAction}}
//   ImportRequirements  {samplingUnit, requireDescriptionOrReference}
//   MappedField         "description" ... or {"custom_risk": "Approver"}
//
// Every member is written, in the order above (an unmapped column as null).
// The readers skip keys they do not know and judge nothing: equal columns,
// separators and date texts are the import engine's checks.
//
//   LEDVIK_TRY(ColumnMapping m, read_column_mapping(value));
//   LEDVIK_TRY(std::string text, ledvik::records::to_compact_text(m));

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/member_kinds.hpp"

namespace ledvik::sample_planning {

// ---- Amount layout ----------------------------------------------------------------

enum class PositiveSide : std::uint8_t { DebitPositive, CreditPositive };
// The words pair with the enumerators by position, so a new enumerator needs its word at the same
// place in this list. The same holds for the other enumeration codecs below.
inline constexpr auto positive_side_codec =
    records::enumeration<PositiveSide>("enum PositiveSide", "debit_positive", "credit_positive");

// The layout with separate debit and credit columns. Its column numbers are plain integers, not
// `ColumnNumber`, so this layout cannot express a missing column.
struct DebitCreditAmounts {
  // The default 0 is itself a usable column number, not a mark for "unset"; code that builds this
  // struct by hand has to set both columns.
  std::uint64_t debit_column = 0;
  std::uint64_t credit_column = 0;
  PositiveSide sign = PositiveSide::DebitPositive;
  friend bool operator==(const DebitCreditAmounts&, const DebitCreditAmounts&) = default;
};
// One column holds the amount with its own sign, and `positive_is` says which side a positive
// figure stands for.
struct SignedAmounts {
  std::uint64_t amount_column = 0;
  PositiveSide positive_is = PositiveSide::DebitPositive;
  friend bool operator==(const SignedAmounts&, const SignedAmounts&) = default;
};
// One column holds the amount and a second one holds a token that tells the side.
struct AmountAndIndicatorAmounts {
  std::uint64_t amount_column = 0;
  std::uint64_t indicator_column = 0;
  // Tokens are compared as exact bytes, so "D" and "d" are two entries. The debit and credit sets
  // are independent: the type itself does not stop a token from standing in both.
  std::set<std::string> debit_indicators;
  std::set<std::string> credit_indicators;
  PositiveSide sign = PositiveSide::DebitPositive;
  friend bool operator==(const AmountAndIndicatorAmounts&,
                         const AmountAndIndicatorAmounts&) = default;
};
using AmountMapping = std::variant<DebitCreditAmounts, SignedAmounts, AmountAndIndicatorAmounts>;

// Carries no data; its presence in the variant is the whole message. The defaulted comparison is
// still needed, since a variant can be compared only when every alternative can.
struct OneRowPerTransaction {
  friend bool operator==(const OneRowPerTransaction&, const OneRowPerTransaction&) = default;
};
struct ContinuationRows {
  // This column has no counterpart in `MappedFieldKind`, so it cannot be expressed as a mapped
  // field.
  std::uint64_t continuation_column = 0;
  friend bool operator==(const ContinuationRows&, const ContinuationRows&) = default;
};
using RowJoin = std::variant<OneRowPerTransaction, ContinuationRows>;

// First in `AccountAssignment`, and therefore what a default-constructed assignment holds. The
// schema of `ColumnMapping` relies on this for its default, so reordering the variant would change
// how a mapping without that key is read.
struct AccountColumns {
  friend bool operator==(const AccountColumns&, const AccountColumns&) = default;
};
struct AccountSectionHeaders {
  friend bool operator==(const AccountSectionHeaders&, const AccountSectionHeaders&) = default;
};
using AccountAssignment = std::variant<AccountColumns, AccountSectionHeaders>;

// ---- Column mapping ----------------------------------------------------------------

using ColumnNumber = std::optional<std::uint64_t>;  // zero-based; none when unmapped

// Equality is member by member, so two mappings that differ only in one unmapped column or one
// custom risk name are different.
struct ColumnMapping {
  AccountAssignment account_assignment;
  RowJoin row_join;
  // A default-constructed mapping holds `DebitCreditAmounts` with both columns at 0, which looks
  // like a real layout. Reading never falls back to it, because the schema requires the key.
  AmountMapping amount;
  ColumnNumber transaction_date;
  ColumnNumber posting_date;
  ColumnNumber document_date;
  ColumnNumber journal_number;
  ColumnNumber document_number;
  ColumnNumber batch_number;
  ColumnNumber description;
  ColumnNumber account_code;
  ColumnNumber account_name;
  ColumnNumber counterparty;
  ColumnNumber counterparty_code;
  ColumnNumber preparer;
  ColumnNumber source_type;
  ColumnNumber branch;
  ColumnNumber cost_centre;
  ColumnNumber currency;
  ColumnNumber running_balance;
  ColumnNumber custom_group_key;
  // Keyed by the name of the risk column, so a name occurs once, while several names may point to
  // the same column number. Iteration and writing go by the bytes of the names.
  std::map<std::string, std::uint64_t> custom_risk_columns;
  friend bool operator==(const ColumnMapping&, const ColumnMapping&) = default;
};

// ---- Mapped fields -------------------------------------------------------------------

// The field a mapped column plays; declaration order is the sort order.
enum class MappedFieldKind : std::uint8_t {
  TransactionDate,
  PostingDate,
  DocumentDate,
  JournalNumber,
  DocumentNumber,
  BatchNumber,
  Description,
  AccountCode,
  AccountName,
  Counterparty,
  CounterpartyCode,
  Preparer,
  SourceType,
  Branch,
  CostCentre,
  Currency,
  RunningBalance,
  // The five kinds from here to `DebitCreditIndicator` belong to the amount layouts and have no
  // member of their own in `ColumnMapping`, which keeps those columns inside `amount`.
  DebitAmount,
  CreditAmount,
  SignedAmount,
  Amount,
  DebitCreditIndicator,
  CustomGroupKey,
  // Being last, custom risk columns sort after every fixed field. An enumerator placed after it
  // would change the written order of existing field sets.
  CustomRisk,
};
// Kept by hand and equal to the number of enumerators above. Raising it without adding a spelling
// still compiles and leaves an empty word at the end of the table.
inline constexpr std::size_t mapped_field_count = 24;
// Indexed by the enumerator's value: `Description` is 6 and finds "description", `CustomRisk` is
// 23 and finds "custom_risk". A new kind needs its spelling at the matching place, otherwise every
// later field is written under its neighbour's word.
inline constexpr std::array<std::string_view, mapped_field_count> mapped_field_spellings = {
    "transaction_date", "posting_date",      "document_date",   "journal_number",
    "document_number",  "batch_number",      "description",     "account_code",
    "account_name",     "counterparty",      "counterparty_code", "preparer",
    "source_type",      "branch",            "cost_centre",     "currency",
    "running_balance",  "debit_amount",      "credit_amount",   "signed_amount",
    "amount",           "debit_credit_indicator", "custom_group_key", "custom_risk"};

// A field; a custom risk column carries the name it is listed under. Ordered
// by kind, custom risk columns by the bytes of their names.
struct MappedField {
  MappedFieldKind kind = MappedFieldKind::TransactionDate;
  // Leave it empty for the fixed kinds. Comparison includes it while writing drops it, so two
  // `Description` fields with different names here would both stay in a set and then be written as
  // the same word.
  std::string custom_risk_name;  // only for CustomRisk
  friend bool operator==(const MappedField&, const MappedField&) = default;
  // Compares members in declaration order, `kind` before the name; swapping the two members would
  // change the order of every field set.
  friend auto operator<=>(const MappedField&, const MappedField&) = default;
};
[[nodiscard]] MappedField custom_risk(std::string name);

// "TransactionDate" ..., a custom risk column as CustomRisk("name") with the
// name's quote, backslash and control characters escaped.
[[nodiscard]] std::string mapped_field_message_name(const MappedField& field);

// A fixed field is its spelling; a custom risk column {"custom_risk": name}.
// Reads the spelling, {"spelling": null} and {"custom_risk": "name"}.
struct MappedFieldCodec {
  using type = MappedField;
  [[nodiscard]] constexpr std::string_view expected() const { return "enum MappedField"; }
  [[nodiscard]] Result<MappedField> read(const json::Value& v) const;
  template <class Out>
  void write(Out& out, const MappedField& f) const {
    // Only this kind needs an object, since the name has to travel with it: `Description` becomes
    // "description", while a risk column named Approver becomes {"custom_risk": "Approver"}.
    if (f.kind == MappedFieldKind::CustomRisk) {
      out.begin_object();
      out.key(mapped_field_spellings[static_cast<std::size_t>(MappedFieldKind::CustomRisk)]);
      out.text(f.custom_risk_name);
      out.end_object();
    } else {
      out.text(mapped_field_spellings[static_cast<std::size_t>(f.kind)]);
    }
  }
  // Builds the same shape as `write`, as a value instead of text; a change to one has to be made
  // in the other.
  [[nodiscard]] json::Value to_value(const MappedField& f) const;
};
inline constexpr MappedFieldCodec mapped_field{};

using MappedFieldSet = std::set<MappedField>;
// An array of fields held as a set: repeats collapse, written in field order.
struct MappedFieldSetCodec {
  using type = MappedFieldSet;
  [[nodiscard]] constexpr std::string_view expected() const { return "a sequence"; }
  [[nodiscard]] Result<MappedFieldSet> read(const json::Value& v) const;
  template <class Out>
  void write(Out& out, const MappedFieldSet& set) const {
    out.begin_array();
    // The set's own order is the written order. Risk columns B and A added before `Description`
    // come out as ["description", {"custom_risk": "A"}, {"custom_risk": "B"}], so the text does
    // not depend on the order of insertion.
    for (const MappedField& f : set) mapped_field.write(out, f);
    out.end_array();
  }
  [[nodiscard]] json::Value to_value(const MappedFieldSet& set) const;
};
inline constexpr MappedFieldSetCodec mapped_field_set{};

// The fields a mapping assigns: the amount layout's, every mapped role column
// and one custom risk field per custom risk column.
[[nodiscard]] MappedFieldSet mapped_fields_of(const ColumnMapping& mapping);

// ---- Conventions ----------------------------------------------------------------------

struct DecimalConvention {
  // A separator is one Unicode code point, not a string, which leaves room for characters outside
  // ASCII such as a no-break space.
  char32_t decimal_separator = U'.';
  // None means that no grouping character is set; it is written as null.
  std::optional<char32_t> thousands_separator;
  friend bool operator==(const DecimalConvention&, const DecimalConvention&) = default;
};

enum class DateConvention : std::uint8_t { AutoSafe, DayMonthYear, MonthDayYear, IsoOnly };
inline constexpr auto date_convention_codec = records::enumeration<DateConvention>(
    "enum DateConvention", "auto_safe", "day_month_year", "month_day_year", "iso_only");

// The three date roles of a row (also the keys of a row's dates).
enum class DateField : std::uint8_t { Transaction, Posting, Document };
// These words are matched by enumerator value, which is also the key order of a map over
// `DateField`; reordering the roles would reorder such maps when they are written.
inline constexpr auto date_field_codec =
    records::enumeration<DateField>("enum DateField", "transaction", "posting", "document");

enum class OutsideRangeAction : std::uint8_t { Review, StructuralExclude };
inline constexpr auto outside_range_action_codec =
    records::enumeration<OutsideRangeAction>("enum OutsideRangeAction", "review", "structural_exclude");

struct DatePolicy {
  DateConvention convention = DateConvention::AutoSafe;
  std::optional<DateField> required_field;
  // Held as text and not parsed here, so a value that is no calendar date survives reading and
  // writing unchanged. Either bound may be absent without the other.
  std::optional<std::string> expected_from;  // "YYYY-MM-DD" as given
  std::optional<std::string> expected_to;
  OutsideRangeAction outside_range_action = OutsideRangeAction::Review;
  friend bool operator==(const DatePolicy&, const DatePolicy&) = default;
};

struct ImportConventions {
  DecimalConvention decimal;
  // A set, so repeated tokens in a document collapse and the rest are written back in byte order,
  // not in the order given.
  std::set<std::string> accepted_currency_tokens;
  DatePolicy dates;
  friend bool operator==(const ImportConventions&, const ImportConventions&) = default;
};

// ---- Requirements ------------------------------------------------------------------------

enum class SamplingUnitKind : std::uint8_t { Line, Journal, Document, Custom };
inline constexpr auto sampling_unit_codec =
    records::enumeration<SamplingUnitKind>("enum SamplingUnitKind", "line", "journal", "document", "custom");

struct ImportRequirements {
  SamplingUnitKind sampling_unit = SamplingUnitKind::Line;
  // The initialisers serve values built in code. The schema requires both keys, so a document that
  // omits one is not filled in from here.
  bool require_description_or_reference = true;
  friend bool operator==(const ImportRequirements&, const ImportRequirements&) = default;
};

// ---- Schemas -------------------------------------------------------------------------------

constexpr auto record_schema(records::For<DebitCreditAmounts>) {
  using A = DebitCreditAmounts;
  namespace r = records;
  return r::positional_schema<A>("struct DebitCredit", r::Unknown::Ignore,
                      r::required("debitColumn", &A::debit_column, r::u64),
                      r::required("creditColumn", &A::credit_column, r::u64),
                      r::required("sign", &A::sign, positive_side_codec));
}
constexpr auto record_schema(records::For<SignedAmounts>) {
  using A = SignedAmounts;
  namespace r = records;
  return r::positional_schema<A>("struct Signed", r::Unknown::Ignore,
                      r::required("amountColumn", &A::amount_column, r::u64),
                      r::required("positiveIs", &A::positive_is, positive_side_codec));
}
constexpr auto record_schema(records::For<AmountAndIndicatorAmounts>) {
  using A = AmountAndIndicatorAmounts;
  namespace r = records;
  return r::positional_schema<A>("struct AmountAndIndicator", r::Unknown::Ignore,
                      r::required("amountColumn", &A::amount_column, r::u64),
                      r::required("indicatorColumn", &A::indicator_column, r::u64),
                      r::required("debitIndicators", &A::debit_indicators, records::set(records::text)),
                      r::required("creditIndicators", &A::credit_indicators, records::set(records::text)),
                      r::required("sign", &A::sign, positive_side_codec));
}
// There are no members to list, so the written object holds just the tag of its variant: {"mode":
// "one_row_per_transaction"}.
constexpr auto record_schema(records::For<OneRowPerTransaction>) {
  return records::positional_schema<OneRowPerTransaction>("struct OneRowPerTransaction",
                                               records::Unknown::Ignore);
}
constexpr auto record_schema(records::For<ContinuationRows>) {
  namespace r = records;
  return r::positional_schema<ContinuationRows>(
      "struct ContinuationRows", r::Unknown::Ignore,
      r::required("continuationColumn", &ContinuationRows::continuation_column, r::u64));
}
constexpr auto record_schema(records::For<AccountColumns>) {
  return records::positional_schema<AccountColumns>("struct Columns", records::Unknown::Ignore);
}
constexpr auto record_schema(records::For<AccountSectionHeaders>) {
  return records::positional_schema<AccountSectionHeaders>("struct SectionHeaders", records::Unknown::Ignore);
}

// The tag stands beside the members of the chosen layout, not around them: a signed layout on
// column 4 reads {"mode": "signed", "amountColumn": 4, "positiveIs": "debit_positive"}. Tag words
// use underscores while member keys use camel case.
inline constexpr auto amount_mapping_codec = records::internally_tagged<AmountMapping>(
    "internally tagged enum AmountMapping", "mode",
    records::struct_variant<DebitCreditAmounts>("debit_credit"),
    records::struct_variant<SignedAmounts>("signed"),
    records::struct_variant<AmountAndIndicatorAmounts>("amount_and_indicator"));
inline constexpr auto row_join_codec = records::internally_tagged<RowJoin>(
    "internally tagged enum RowJoin", "mode",
    records::struct_variant<OneRowPerTransaction>("one_row_per_transaction"),
    records::struct_variant<ContinuationRows>("continuation_rows"));
inline constexpr auto account_assignment_codec = records::internally_tagged<AccountAssignment>(
    "internally tagged enum AccountAssignment", "mode",
    records::struct_variant<AccountColumns>("columns"),
    records::struct_variant<AccountSectionHeaders>("section_headers"));

inline constexpr auto custom_risk_columns_codec = records::text_map(records::u64);

// Uses the three variant codecs and the risk column codec by name, so they have to be declared
// above it.
constexpr auto record_schema(records::For<ColumnMapping>) {
  using M = ColumnMapping;
  namespace r = records;
  // Gives all the role columns the same treatment through a pointer to member: an unmapped column
  // is written as null rather than left out, so the set of keys is the same for every mapping.
  constexpr auto column = [](std::string_view key, ColumnNumber M::*member) {
    return r::optional(key, member, r::u64, r::Absent::WriteNull);
  };
  // The order of these entries is the order of the written members, so moving one changes the text
  // of every mapping. The first two have defaults and are written even when they equal them;
  // `amount` and `customRiskColumns` have none, so a mapping without risk columns still needs an
  // empty object.
  return r::positional_schema<M>(
      "struct ColumnMapping", r::Unknown::Ignore,
      r::defaulted_written("accountAssignment", &M::account_assignment, account_assignment_codec,
                           AccountAssignment{}),
      r::defaulted_written("rowJoin", &M::row_join, row_join_codec, RowJoin{}),
      r::required("amount", &M::amount, amount_mapping_codec),
      column("transactionDate", &M::transaction_date), column("postingDate", &M::posting_date),
      column("documentDate", &M::document_date), column("journalNumber", &M::journal_number),
      column("documentNumber", &M::document_number), column("batchNumber", &M::batch_number),
      column("description", &M::description), column("accountCode", &M::account_code),
      column("accountName", &M::account_name), column("counterparty", &M::counterparty),
      column("counterpartyCode", &M::counterparty_code), column("preparer", &M::preparer),
      column("sourceType", &M::source_type), column("branch", &M::branch),
      column("costCentre", &M::cost_centre), column("currency", &M::currency),
      column("runningBalance", &M::running_balance),
      column("customGroupKey", &M::custom_group_key),
      r::required("customRiskColumns", &M::custom_risk_columns, custom_risk_columns_codec));
}

constexpr auto record_schema(records::For<DecimalConvention>) {
  using D = DecimalConvention;
  namespace r = records;
  return r::positional_schema<D>(
      "struct DecimalConvention", r::Unknown::Ignore,
      r::required("decimalSeparator", &D::decimal_separator, records::character),
      r::optional("thousandsSeparator", &D::thousands_separator, records::character, r::Absent::WriteNull));
}
// The two enumerations are required, while the role and both bounds are optional and written as
// null when empty.
constexpr auto record_schema(records::For<DatePolicy>) {
  using D = DatePolicy;
  namespace r = records;
  return r::positional_schema<D>(
      "struct DatePolicy", r::Unknown::Ignore,
      r::required("convention", &D::convention, date_convention_codec),
      r::optional("requiredField", &D::required_field, date_field_codec, r::Absent::WriteNull),
      r::optional("expectedFrom", &D::expected_from, r::text, r::Absent::WriteNull),
      r::optional("expectedTo", &D::expected_to, r::text, r::Absent::WriteNull),
      r::required("outsideRangeAction", &D::outside_range_action, outside_range_action_codec));
}
// Nests the two schemas above, so a change to the decimal or date members also changes the text of
// the conventions.
constexpr auto record_schema(records::For<ImportConventions>) {
  using C = ImportConventions;
  namespace r = records;
  return r::positional_schema<C>("struct ImportConventions", r::Unknown::Ignore,
                      r::required("decimal", &C::decimal, r::record<DecimalConvention>),
                      r::required("acceptedCurrencyTokens", &C::accepted_currency_tokens, records::set(records::text)),
                      r::required("dates", &C::dates, r::record<DatePolicy>));
}
constexpr auto record_schema(records::For<ImportRequirements>) {
  using Q = ImportRequirements;
  namespace r = records;
  return r::positional_schema<Q>("struct ImportRequirements", r::Unknown::Ignore,
                      r::required("samplingUnit", &Q::sampling_unit, sampling_unit_codec),
                      r::required("requireDescriptionOrReference",
                                  &Q::require_description_or_reference, r::boolean));
}

}  // namespace ledvik::sample_planning
