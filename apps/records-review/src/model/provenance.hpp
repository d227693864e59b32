#pragma once
// Where an imported journal line was read in the client's journal report:
// its row numbers, its values as the report gave them, and the line's
// identity in one of three report layouts. The paper carries these records
// as they came; nothing here checks or recomputes them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::records_review {

// Amounts in cents as the report gave them: signed 64-bit integers.
inline constexpr records::IntegerCodec<std::int64_t> cents{"i64"};

// A text member with three states that all survive a round trip: left out
// (the report has no such column), null (the column is empty on this line),
// and the text. Written as it was read.
template <class T>
struct ThreeStateTextMember {
  using Held = std::optional<std::optional<std::string>>;
  std::string_view key;
  Held T::*member;
  static constexpr bool is_required = false;
  bool may_end_array = true;
  [[nodiscard]] Result<void> read(const json::Value& v, T& into) const {
    if (v.is_null()) {
      (into.*member).emplace(std::nullopt);
      return ok();
    }
    auto t = records::text.read(v);
    if (!t) return fail(std::move(t).error());
    (into.*member).emplace(std::move(t).value());
    return ok();
  }
  void settle_missing(T& into) const { (into.*member).reset(); }
  template <class Out>
  void write(Out& out, const T& from) const {
    const Held& m = from.*member;
    if (!m) return;
    out.key(key);
    if (*m) out.text(**m);
    else out.null();
  }
  void to_value(json::Object& out, const T& from) const {
    const Held& m = from.*member;
    if (!m) return;
    out.insert_or_assign(std::string(key), *m ? json::Value(**m) : json::Value(nullptr));
  }
};
template <class T>
constexpr ThreeStateTextMember<T> three_state_text(std::string_view key,
                                                   std::optional<std::optional<std::string>> T::*member) {
  return {key, member};
}

// A posting row followed by a companion row with the batch, user and contra account.
struct PairedLineEvidence {
  std::uint32_t source_row = 0;
  std::string batch_id;
  std::optional<std::string> user_id;
  std::string contra_account;
  // Left out: the report has no user column on posting rows; null: that
  // column is empty on this line.
  std::optional<std::optional<std::string>> posting_user_id;
  friend bool operator==(const PairedLineEvidence&, const PairedLineEvidence&) = default;
};
constexpr auto record_schema(records::For<PairedLineEvidence>) {
  namespace r = records;
  using E = PairedLineEvidence;
  return r::positional_schema<E>("struct PairedLineEvidence", r::Unknown::Ignore,
                                 r::required("sourceRow", &E::source_row, r::u32),
                                 r::required("batchId", &E::batch_id, r::text),
                                 r::optional("userId", &E::user_id, r::text, r::Absent::WriteNull),
                                 r::required("contraAccount", &E::contra_account, r::text),
                                 three_state_text("postingUserId", &E::posting_user_id));
}

// One column that scopes a flat register's document number.
struct FlatNamespaceValue {
  std::string field;
  std::string value;
  friend bool operator==(const FlatNamespaceValue&, const FlatNamespaceValue&) = default;
};
constexpr auto record_schema(records::For<FlatNamespaceValue>) {
  namespace r = records;
  using V = FlatNamespaceValue;
  return r::positional_schema<V>("struct FlatNamespaceValue", r::Unknown::Ignore,
                                 r::required("field", &V::field, r::text), r::required("value", &V::value, r::text));
}

// A flat general-ledger register row.
struct FlatRegisterLineEvidence {
  std::string document_no;
  std::string entry_no;
  std::optional<std::string> source_code;
  std::optional<std::string> document_type;
  std::optional<std::int64_t> signed_amount_cents;
  std::optional<std::int64_t> reported_debit_cents;
  std::optional<std::int64_t> reported_credit_cents;
  std::optional<std::string> user_id;
  std::vector<FlatNamespaceValue> namespace_values;
  friend bool operator==(const FlatRegisterLineEvidence&, const FlatRegisterLineEvidence&) = default;
};
constexpr auto record_schema(records::For<FlatRegisterLineEvidence>) {
  namespace r = records;
  using E = FlatRegisterLineEvidence;
  constexpr auto null = r::Absent::WriteNull;
  return r::positional_schema<E>(
      "struct FlatRegisterLineEvidence", r::Unknown::Ignore, r::required("documentNo", &E::document_no, r::text),
      r::required("entryNo", &E::entry_no, r::text), r::optional("sourceCode", &E::source_code, r::text, null),
      r::optional("documentType", &E::document_type, r::text, null),
      r::optional("signedAmountCents", &E::signed_amount_cents, cents, null),
      r::optional("reportedDebitCents", &E::reported_debit_cents, cents, null),
      r::optional("reportedCreditCents", &E::reported_credit_cents, cents, null),
      r::optional("userId", &E::user_id, r::text, null),
      r::required("namespaceValues", &E::namespace_values, r::list(r::record<FlatNamespaceValue>)));
}

// A batch listing grouped into batches and entries.
struct HierarchicalLineEvidence {
  std::string batch_number;
  std::string entry_number;
  std::string posting_date;
  std::optional<std::string> document_date;
  friend bool operator==(const HierarchicalLineEvidence&, const HierarchicalLineEvidence&) = default;
};
constexpr auto record_schema(records::For<HierarchicalLineEvidence>) {
  namespace r = records;
  using E = HierarchicalLineEvidence;
  return r::positional_schema<E>(
      "struct HierarchicalLineEvidence", r::Unknown::Ignore, r::required("batchNumber", &E::batch_number, r::text),
      r::required("entryNumber", &E::entry_number, r::text), r::required("postingDate", &E::posting_date, r::text),
      r::optional("documentDate", &E::document_date, r::text, r::Absent::WriteNull));
}

// Where one journal line came from; every member may be left out, and more
// than one evidence record may be present.
struct JournalLineSourceProvenance {
  std::optional<std::uint32_t> source_row;
  std::vector<std::uint32_t> continuation_rows;
  std::optional<std::string> original_date;
  std::optional<std::string> original_account_name;
  std::optional<std::string> original_description;
  std::optional<std::string> original_reference;
  std::optional<PairedLineEvidence> companion_evidence;
  std::optional<FlatRegisterLineEvidence> flat_register_evidence;
  std::optional<HierarchicalLineEvidence> hierarchical_evidence;
  friend bool operator==(const JournalLineSourceProvenance&, const JournalLineSourceProvenance&) = default;
};
constexpr auto record_schema(records::For<JournalLineSourceProvenance>) {
  namespace r = records;
  using P = JournalLineSourceProvenance;
  constexpr auto omit = r::Absent::Omit;
  return r::positional_schema<P>(
      "struct JournalLineSourceProvenance", r::Unknown::Ignore, r::optional("sourceRow", &P::source_row, r::u32, omit),
      r::defaulted_list("continuationRows", &P::continuation_rows, r::u32, omit),
      r::optional("originalDate", &P::original_date, r::text, omit),
      r::optional("originalAccountName", &P::original_account_name, r::text, omit),
      r::optional("originalDescription", &P::original_description, r::text, omit),
      r::optional("originalReference", &P::original_reference, r::text, omit),
      r::optional("companionEvidence", &P::companion_evidence, r::record<PairedLineEvidence>, omit),
      r::optional("flatRegisterEvidence", &P::flat_register_evidence, r::record<FlatRegisterLineEvidence>, omit),
      r::optional("hierarchicalEvidence", &P::hierarchical_evidence, r::record<HierarchicalLineEvidence>, omit));
}

}  // namespace ledvik::records_review
