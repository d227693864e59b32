#pragma once
// One imported source row and what it carries.
//
//   ImportedRow        {identity, originalMappedValues, normalized, issues,
//                       userExclusionDecision|null, structuralInclusionOverride|null,
//                       classification}
//   Entry              {field, value}: one element of originalMappedValues
//   SourceValueSnapshot {kind, raw, formula|null}
//   ImportIssue        {code, severity, field|null, message}
//   NormalizedFields   {sourceSignedOccurrence?, sourceAmountBasis?,
//                       sourceAmountEvidence?, sourceRowIdentity?, dates,
//                       journalNumber|null ... accountName|null,
//                       accountSectionRow|null, accountCodeSynthesised,
//                       counterparty|null ... customGroupKey|null, customRisk,
//                       amount|null}
//   NormalizedAmount   {signConvention, signed, absolute, debit, credit}
//   RowDecision        {rowNumber, reason, actor, decidedAt}
//   ImportDecisionLedger {userExclusions, structuralInclusionOverrides}
//
// "?" marks a member left out when absent, "|null" one written as null. The
// row identity is the interchange's row `SourceIdentity`; the source evidence
// inside the normalised fields is the core evidence records. Amounts, dates
// and times are texts kept exactly as read.
//
//   LEDVIK_TRY(ImportedRow row, ledvik::records::read_record<ImportedRow>(value));
//   row_status(row.issues, row.user_exclusion_decision.has_value(),
//              row.structural_inclusion_override.has_value());

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/evidence/source_evidence.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/records/shared_optional.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/records/mapping/mapping.hpp"
#include "ledvik/sample_planning/records/member_kinds.hpp"

namespace ledvik::sample_planning {

using RowIdentity = core::interchange::SourceIdentity;
using SignConvention = PositiveSide;
using DateRole = DateField;

// ---- Source cells ------------------------------------------------------------------

enum class SourceValueKind : std::uint8_t { Empty, Text, Number, NativeDate, Boolean, Error };
inline constexpr auto source_value_kind_codec = records::enumeration<SourceValueKind>(
    "enum SourceValueKind", "empty", "text", "number", "native_date", "boolean", "error");

struct SourceValueSnapshot {
  SourceValueKind kind = SourceValueKind::Empty;
  std::string raw;
  // Rarely present: a pointer when absent.
  records::SharedOptional<std::string> formula;
  friend bool operator==(const SourceValueSnapshot&, const SourceValueSnapshot&) = default;
};

// The stable identifier of a workbook row: SHA-256 over "audit-source-row-v1",
// the workbook fingerprint, the sheet name and the row number in decimal, each
// framed by its byte length (8 bytes, big-endian); 64 lower-case hex digits.
[[nodiscard]] std::string compute_source_row_id(std::string_view workbook_fingerprint,
                                                std::string_view sheet_name,
                                                std::uint32_t row_number);

// ---- Issues ----------------------------------------------------------------------------

enum class ImportIssueCode : std::uint8_t {
  BlankRow,
  RepeatedHeader,
  TotalOrBalanceRow,
  SectionHeaderRow,
  HeaderRemnantRow,
  MissingAccountSection,
  StructuralRuleOverridden,
  UserExcluded,
  MissingAmount,
  InvalidAmount,
  AmbiguousAmountFormat,
  UnconfirmedCurrencyToken,
  ConflictingDebitAndCredit,
  NegativeDebitOrCredit,
  UnknownDebitCreditIndicator,
  MissingDate,
  AmbiguousDate,
  InvalidDate,
  GenericNumericDateNotAllowed,
  DateOutsideExpectedRange,
  OutsideSelectedDateRange,
  MissingSamplingUnitIdentifier,
  FormulaError,
  FormulaResultMissing,
  BlankDescription,
  DuplicateRow,
  DuplicateDocumentReference,
};
inline constexpr auto import_issue_code_codec = records::enumeration<ImportIssueCode>(
    "enum ImportIssueCode", "blank_row", "repeated_header", "total_or_balance_row",
    "section_header_row", "header_remnant_row", "missing_account_section",
    "structural_rule_overridden", "user_excluded", "missing_amount", "invalid_amount",
    "ambiguous_amount_format", "unconfirmed_currency_token", "conflicting_debit_and_credit",
    "negative_debit_or_credit", "unknown_debit_credit_indicator", "missing_date",
    "ambiguous_date", "invalid_date", "generic_numeric_date_not_allowed",
    "date_outside_expected_range", "outside_selected_date_range",
    "missing_sampling_unit_identifier", "formula_error", "formula_result_missing",
    "blank_description", "duplicate_row", "duplicate_document_reference");

enum class ImportIssueSeverity : std::uint8_t { Review, Blocked, Structural, UserDecision };
inline constexpr auto import_issue_severity_codec = records::enumeration<ImportIssueSeverity>(
    "enum ImportIssueSeverity", "review", "blocked", "structural", "user_decision");

struct ImportIssue {
  ImportIssueCode code = ImportIssueCode::BlankRow;
  ImportIssueSeverity severity = ImportIssueSeverity::Review;
  std::optional<MappedField> field;
  std::string message;
  friend bool operator==(const ImportIssue&, const ImportIssue&) = default;
};

// ---- Normalised fields ---------------------------------------------------------------

struct NormalizedAmount {
  SignConvention sign_convention = SignConvention::DebitPositive;
  std::string signed_amount;
  std::string absolute;
  std::string debit;
  std::string credit;
  friend bool operator==(const NormalizedAmount&, const NormalizedAmount&) = default;
};

struct NormalizedFields {
  // Source evidence, present only on rows read from an interchange: held
  // once and shared by copies (a ledger's amount basis is one for all rows).
  records::SharedOptional<core::SignedOccurrence> source_signed_occurrence;
  records::SharedOptional<core::interchange::AmountBasis> source_amount_basis;
  records::SharedOptional<core::AmountEvidence> source_amount_evidence;
  records::SharedOptional<RowIdentity> source_row_identity;
  std::map<DateRole, std::string> dates;
  // The texts most ledgers give each row, held in the row.
  std::optional<std::string> document_number;
  std::optional<std::string> description;
  std::optional<std::string> account_code;
  std::optional<std::string> account_name;
  std::optional<std::string> currency;
  // The texts few ledgers map: a pointer where absent (most rows), shared
  // by copies (a population line built from the row) where present.
  records::SharedOptional<std::string> journal_number;
  records::SharedOptional<std::string> batch_number;
  records::SharedOptional<std::string> counterparty;
  records::SharedOptional<std::string> counterparty_code;
  records::SharedOptional<std::string> preparer;
  records::SharedOptional<std::string> source_type;
  records::SharedOptional<std::string> branch;
  records::SharedOptional<std::string> cost_centre;
  records::SharedOptional<std::string> running_balance;
  records::SharedOptional<std::string> custom_group_key;
  std::optional<std::uint32_t> account_section_row;
  bool account_code_synthesised = false;
  std::map<std::string, std::string> custom_risk;
  std::optional<NormalizedAmount> amount;
  friend bool operator==(const NormalizedFields&, const NormalizedFields&) = default;
};

// A normalised text member's value, held inline or shared: null when absent.
template <class Held>
[[nodiscard]] const std::string* present_text(const Held& held) noexcept {
  return held.has_value() ? &*held : nullptr;
}

// The account a row posts to as the ledger names it: its account code, else
// its account name; null when it has neither.
[[nodiscard]] inline const std::string* row_account(const NormalizedFields& fields) noexcept {
  if (fields.account_code) return &*fields.account_code;
  return present_text(fields.account_name);
}

// ---- Decisions -------------------------------------------------------------------------

struct RowDecision {
  std::uint32_t row_number = 0;
  std::string reason;
  std::string actor;
  std::string decided_at;  // RFC 3339 text as given; not read as a time here
  friend bool operator==(const RowDecision&, const RowDecision&) = default;
};

struct ImportDecisionLedger {
  std::vector<RowDecision> user_exclusions;
  std::vector<RowDecision> structural_inclusion_overrides;
  friend bool operator==(const ImportDecisionLedger&, const ImportDecisionLedger&) = default;
};

// ---- Rows -----------------------------------------------------------------------------

enum class RowClassification : std::uint8_t {
  Ready,
  Review,
  Blocked,
  StructuralExcluded,
  UserExcluded
};
inline constexpr auto row_classification_codec =
    records::enumeration<RowClassification>("enum RowClassification", "ready", "review", "blocked",
                                 "structural_excluded", "user_excluded");

// The mapped cells of a row by field, in field order, with the calls of a
// map. A row maps a dozen fields at most and keeps them for the process, so
// they are held packed in one text: per cell its field's kind, its value's
// kind and which rare parts it has, then each text with its length before
// it (a custom risk column's name, the raw value, the formula). An entry is
// read out of the text when asked for.
// Copies share the text (a section's slice of a ledger copies its rows);
// a change to one holder copies it first, so no other holder sees it.
class OriginalMappedValues {
 public:
  using value_type = std::pair<MappedField, SourceValueSnapshot>;

  // One entry as it lies in the text, read without copying any of it.
  struct View {
    MappedFieldKind kind = MappedFieldKind::TransactionDate;
    std::string_view custom_risk_name;
    SourceValueKind value_kind = SourceValueKind::Empty;
    std::string_view raw;
    std::optional<std::string_view> formula;
    [[nodiscard]] value_type entry() const;
  };

  // Walks the entries in field order; each read out as a value.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = OriginalMappedValues::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = value_type;
    struct pointer {
      value_type held;
      const value_type* operator->() const noexcept { return &held; }
    };

    const_iterator() = default;
    [[nodiscard]] View view() const;
    value_type operator*() const { return view().entry(); }
    pointer operator->() const { return pointer{view().entry()}; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    // The same place in the same text: entries two holders share compare equal.
    friend bool operator==(const const_iterator& a, const const_iterator& b) noexcept { return a.at_ == b.at_; }

   private:
    friend class OriginalMappedValues;
    explicit const_iterator(const char* at) noexcept : at_(at) {}
    const char* at_ = nullptr;
  };
  using iterator = const_iterator;

  OriginalMappedValues() = default;
  OriginalMappedValues(std::initializer_list<value_type> entries) {
    for (const value_type& e : entries) emplace(e.first, e.second);
  }

  [[nodiscard]] const_iterator begin() const noexcept { return const_iterator(text_ ? text_->data() : nullptr); }
  [[nodiscard]] const_iterator end() const noexcept {
    return const_iterator(text_ ? text_->data() + text_->size() : nullptr);
  }
  [[nodiscard]] std::size_t size() const noexcept;
  [[nodiscard]] bool empty() const noexcept { return !text_ || text_->empty(); }
  [[nodiscard]] const_iterator find(const MappedField& field) const;
  [[nodiscard]] bool contains(const MappedField& field) const { return find(field) != end(); }
  [[nodiscard]] std::size_t count(const MappedField& field) const { return contains(field) ? 1 : 0; }
  [[nodiscard]] SourceValueSnapshot at(const MappedField& field) const {
    const auto found = find(field);
    if (found == end()) throw std::out_of_range("OriginalMappedValues::at");
    return (*found).second;
  }
  // Adds the field unless it is there; the entry and whether it was added.
  std::pair<const_iterator, bool> emplace(const MappedField& field, const SourceValueSnapshot& value);
  std::pair<const_iterator, bool> insert_or_assign(const MappedField& field, const SourceValueSnapshot& value);
  std::size_t erase(const MappedField& field);
  // Room for about `n` more entries of short texts.
  void reserve(std::size_t n);
  // Gives back the room the entries do not use (once they are all read).
  void shrink_to_fit() {
    if (text_ && text_->capacity() != text_->size()) owned().shrink_to_fit();
  }
  void clear() noexcept { text_.reset(); }
  // Whether both hold the very same entries (a copy not changed since).
  [[nodiscard]] bool shares_with(const OriginalMappedValues& other) const noexcept {
    return text_ != nullptr && text_ == other.text_;
  }
  // The same entries give the same text.
  friend bool operator==(const OriginalMappedValues& a, const OriginalMappedValues& b) noexcept {
    return a.text_ == b.text_ || a.packed() == b.packed();
  }

 private:
  [[nodiscard]] std::string_view packed() const noexcept {
    return text_ ? std::string_view(*text_) : std::string_view();
  }
  // The text to change: this holder's alone, copied first when shared.
  std::string& owned();
  // Where `field`'s entry is or would go (an offset into the text), and
  // the length of the entry there when it is the field's.
  [[nodiscard]] std::pair<std::size_t, std::size_t> place_of(const MappedField& field) const;
  [[nodiscard]] const_iterator at_offset(std::size_t offset) const noexcept {
    return const_iterator(text_->data() + offset);
  }
  // Null while there are none. Never changed while another holder shares it.
  std::shared_ptr<std::string> text_;
};

struct Entry {
  MappedField field;
  SourceValueSnapshot value;
  friend bool operator==(const Entry&, const Entry&) = default;
};

struct ImportedRow {
  RowIdentity identity;
  OriginalMappedValues original_mapped_values;
  NormalizedFields normalized;
  std::vector<ImportIssue> issues;
  // Rarely present: held once and shared by copies, a pointer when absent.
  records::SharedOptional<RowDecision> user_exclusion_decision;
  records::SharedOptional<RowDecision> structural_inclusion_override;
  RowClassification classification = RowClassification::Ready;
  friend bool operator==(const ImportedRow&, const ImportedRow&) = default;
};

// The classification that a row's issues and decisions give: a user exclusion
// first, then structural issues (unless overridden), blocked, review (with
// overridden structural issues), otherwise ready.
[[nodiscard]] RowClassification row_status(const std::vector<ImportIssue>& issues,
                                           bool has_user_exclusion,
                                           bool has_structural_inclusion_override);

// ---- Schemas ------------------------------------------------------------------------------

constexpr auto record_schema(records::For<SourceValueSnapshot>) {
  using S = SourceValueSnapshot;
  namespace r = records;
  return r::positional_schema<S>("struct SourceValueSnapshot", r::Unknown::Ignore,
                      r::required("kind", &S::kind, source_value_kind_codec),
                      r::required("raw", &S::raw, r::text),
                      r::optional("formula", &S::formula, r::text, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<ImportIssue>) {
  using I = ImportIssue;
  namespace r = records;
  return r::positional_schema<I>("struct ImportIssue", r::Unknown::Ignore,
                      r::required("code", &I::code, import_issue_code_codec),
                      r::required("severity", &I::severity, import_issue_severity_codec),
                      r::optional("field", &I::field, mapped_field, r::Absent::WriteNull),
                      r::required("message", &I::message, r::text));
}

constexpr auto record_schema(records::For<NormalizedAmount>) {
  using A = NormalizedAmount;
  namespace r = records;
  return r::positional_schema<A>("struct NormalizedAmount", r::Unknown::Ignore,
                      r::required("signConvention", &A::sign_convention, positive_side_codec),
                      r::required("signed", &A::signed_amount, r::text),
                      r::required("absolute", &A::absolute, r::text),
                      r::required("debit", &A::debit, r::text),
                      r::required("credit", &A::credit, r::text));
}

inline constexpr auto dates_codec = declared_order_map(date_field_codec, records::text);
inline constexpr auto custom_risk_values_codec = records::text_map(records::text);

constexpr auto record_schema(records::For<NormalizedFields>) {
  using N = NormalizedFields;
  namespace r = records;
  // Each text member, held inline or shared, is written as null when absent.
  constexpr auto text = [](std::string_view key, auto N::*member) {
    return r::optional(key, member, r::text, r::Absent::WriteNull);
  };
  return r::positional_schema<N>(
      "struct NormalizedFields", r::Unknown::Ignore,
      r::optional("sourceSignedOccurrence", &N::source_signed_occurrence,
                  r::record<core::SignedOccurrence>, r::Absent::Omit),
      r::optional("sourceAmountBasis", &N::source_amount_basis,
                  r::record<core::interchange::AmountBasis>, r::Absent::Omit),
      r::optional("sourceAmountEvidence", &N::source_amount_evidence,
                  r::record<core::AmountEvidence>, r::Absent::Omit),
      r::optional("sourceRowIdentity", &N::source_row_identity, r::record<RowIdentity>,
                  r::Absent::Omit),
      r::required("dates", &N::dates, dates_codec), text("journalNumber", &N::journal_number),
      text("documentNumber", &N::document_number), text("batchNumber", &N::batch_number),
      text("description", &N::description), text("accountCode", &N::account_code),
      text("accountName", &N::account_name),
      r::optional("accountSectionRow", &N::account_section_row, r::u32, r::Absent::WriteNull),
      r::defaulted_written("accountCodeSynthesised", &N::account_code_synthesised, r::boolean,
                           false),
      text("counterparty", &N::counterparty), text("counterpartyCode", &N::counterparty_code),
      text("preparer", &N::preparer), text("sourceType", &N::source_type),
      text("branch", &N::branch), text("costCentre", &N::cost_centre),
      text("currency", &N::currency), text("runningBalance", &N::running_balance),
      text("customGroupKey", &N::custom_group_key),
      r::required("customRisk", &N::custom_risk, custom_risk_values_codec),
      r::optional("amount", &N::amount, r::record<NormalizedAmount>, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<RowDecision>) {
  using D = RowDecision;
  namespace r = records;
  return r::positional_schema<D>("struct RowDecision", r::Unknown::Ignore,
                      r::required("rowNumber", &D::row_number, r::u32),
                      r::required("reason", &D::reason, r::text),
                      r::required("actor", &D::actor, r::text),
                      r::required("decidedAt", &D::decided_at, r::text));
}

constexpr auto record_schema(records::For<ImportDecisionLedger>) {
  using L = ImportDecisionLedger;
  namespace r = records;
  return r::positional_schema<L>(
      "struct ImportDecisionLedger", r::Unknown::Ignore,
      r::required("userExclusions", &L::user_exclusions, r::list(r::record<RowDecision>)),
      r::required("structuralInclusionOverrides", &L::structural_inclusion_overrides,
                  r::list(r::record<RowDecision>)));
}

constexpr auto record_schema(records::For<Entry>) {
  using E = Entry;
  namespace r = records;
  return r::positional_schema<E>("struct Entry", r::Unknown::Ignore,
                      r::required("field", &E::field, mapped_field),
                      r::required("value", &E::value, r::record<SourceValueSnapshot>));
}

// originalMappedValues: an array of entries held as a map; a field given twice
// is refused with "originalMappedValues contains a duplicate mapped field".
struct OriginalMappedValuesCodec {
  using type = OriginalMappedValues;
  [[nodiscard]] constexpr std::string_view expected() const { return "a sequence"; }
  [[nodiscard]] Result<type> read(const json::Value& v) const;
  // Read straight from text, entry by entry, refused as `read` refuses it.
  bool read_text(records::TextSource& in, type& out) const;
  template <class Out>
  void write(Out& out, const type& values) const;
  [[nodiscard]] json::Value to_value(const type& values) const;
};
inline constexpr OriginalMappedValuesCodec original_mapped_values_codec{};

constexpr auto record_schema(records::For<ImportedRow>) {
  using R = ImportedRow;
  namespace r = records;
  return r::positional_schema<R>(
      "struct ImportedRow", r::Unknown::Ignore,
      r::required("identity", &R::identity, r::record<RowIdentity>),
      r::required("originalMappedValues", &R::original_mapped_values,
                  original_mapped_values_codec),
      r::required("normalized", &R::normalized, r::record<NormalizedFields>),
      r::required("issues", &R::issues, r::list(r::record<ImportIssue>)),
      r::optional("userExclusionDecision", &R::user_exclusion_decision, r::record<RowDecision>,
                  r::Absent::WriteNull),
      r::optional("structuralInclusionOverride", &R::structural_inclusion_override,
                  r::record<RowDecision>, r::Absent::WriteNull),
      r::required("classification", &R::classification, row_classification_codec));
}

template <class Out>
void OriginalMappedValuesCodec::write(Out& out, const type& values) const {
  // Each entry as the Entry record writes it, without copying it into one.
  out.begin_array();
  for (const auto& [field, value] : values) {
    out.begin_object();
    out.key("field");
    mapped_field.write(out, field);
    out.key("value");
    records::write_record(out, value);
    out.end_object();
  }
  out.end_array();
}

}  // namespace ledvik::sample_planning
