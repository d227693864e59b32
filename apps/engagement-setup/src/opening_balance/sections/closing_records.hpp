/*
 * Holds the closing paper as plain value structs, each paired with a constexpr record_schema
 * overload that binds its members to stored names, value readers and absence rules. The overload
 * is picked by the records::For tag type, and schemas nest through r::record: a ClosingPaper
 * contains two BasisReview records, which in turn contain portions, ownership entries and the
 * report-only evidence. Schema entries follow the order of the struct members, and that order is
 * the array layout of the positional form, so moving an entry changes how stored arrays are read.
 * Amounts, dates and periods stay text here and are not parsed.
 */
#pragma once
// The stored records of the closing-basis review: the closing paper
// (`closing` and each entry of `closingHistory`), the basis review of each
// source, the report-only profit evidence, the AFS inputs, the manual profit,
// a profit ownership entry and a profit portion.
//
// Unknown members are refused and every record is also read from the
// positional form (an array of its values in declaration order), where every
// member needs its element except the last of an `AfsInput`
// (`versionConfirmed`, then false). Absence:
//   - `manualProfit`, `confirmationKey`, `reportOnly`: missing or null is
//     none, always written (null when none);
//   - `profitPortions`, `profitOwnership`, `accountClasses`: missing is
//     empty, null refused, left out when empty;
//   - `versionConfirmed`: missing is false, null refused, always written;
//   - everything else required, null refused, always written
//     (`equityEvidence` as `{}` when empty).
// The three row-id maps are compared as sets of pairs.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::engagement_setup::opening_balance {

// The amount is compared as text, so "0" and "0.00" make two portions unequal although their value
// is the same.
struct ProfitPortion {
  std::string amount;
  std::string evidence;
  friend bool operator==(const ProfitPortion&, const ProfitPortion&) = default;
};

// Ties one summary row to its detail rows. The detail ids sit in a vector, so equality depends on
// their order and a repeated id is kept.
struct ProfitOwnership {
  std::string summary_row_id;
  std::vector<std::string> detail_row_ids;
  std::string evidence;
  friend bool operator==(const ProfitOwnership&, const ProfitOwnership&) = default;
};

struct ReportOnly {
  std::string amount;
  std::string period;
  std::string reference;
  std::string rationale;
  std::string assurance_status;
  bool approved = false;
  friend bool operator==(const ReportOnly&, const ReportOnly&) = default;
};

// Used for both the prior and the client source, so a change here alters both halves of a
// ClosingPaper. The defaulted equality covers each member, the reviewer and date included: two
// reviews with the same figures but another `reviewed_on` are unequal.
struct BasisReview {
  // This map, the ownership list and the account classes are left out when empty, so a reader
  // cannot tell an empty one from one that was never stored. Code that needs that difference has
  // to record it elsewhere.
  std::map<std::string, ProfitPortion> profit_portions;
  std::vector<ProfitOwnership> profit_ownership;
  std::map<std::string, std::string> account_classes;
  std::string source_binding;
  std::string period;
  std::string scope;
  std::string representation;
  std::string basis;
  // The three row-id lists are vectors: the same ids in another order compare unequal, unlike the
  // maps in this record.
  std::vector<std::string> retained_row_ids;
  std::vector<std::string> profit_row_ids;
  std::vector<std::string> equity_row_ids;
  std::map<std::string, std::string> equity_evidence;
  bool coverage_confirmed = false;
  std::string evidence;
  std::string actor;
  std::string reviewed_on;
  bool confirmed = false;
  // None means that no report-only evidence was given. That differs from a present record whose
  // `approved` is false.
  std::optional<ReportOnly> report_only;
  friend bool operator==(const BasisReview&, const BasisReview&) = default;
};

// Magnitude and polarity are separate texts, and nothing here checks that they, the units and the
// precision fit together.
struct AfsInput {
  std::string magnitude;
  std::string polarity;
  std::string units;
  std::string precision;
  std::string currency;
  std::string period;
  std::string version;
  std::string reference;
  // The one member of this record that storage may lack. In the positional form an array of eight
  // values reads with false here, and a ninth value sets it.
  bool version_confirmed = false;
  friend bool operator==(const AfsInput&, const AfsInput&) = default;
};

struct ManualProfit {
  std::string amount;
  std::string period;
  std::string reference;
  friend bool operator==(const ManualProfit&, const ManualProfit&) = default;
};

// Holds its two reviews and the AFS input by value, so a copy of the paper, such as a history
// entry, is independent of the one it was copied from.
struct ClosingPaper {
  std::string method_version;
  std::uint64_t revision = 0;
  BasisReview prior_review;
  BasisReview client_review;
  AfsInput afs;
  std::optional<ManualProfit> manual_profit;
  std::string note;
  // None and an empty text are different states: none is written as null, an empty text as a text.
  std::optional<std::string> confirmation_key;
  std::string confirmed_by;
  std::string confirmed_on;
  friend bool operator==(const ClosingPaper&, const ClosingPaper&) = default;
};

// Schemas for the inner records come before those that nest them, because a function with a
// deduced return type cannot be used ahead of its definition.
constexpr auto record_schema(records::For<ProfitPortion>) {
  namespace r = ledvik::records;
  using P = ProfitPortion;
  return r::positional_schema<P>("struct ProfitPortion", r::Unknown::Refuse,
                                 r::required("amount", &P::amount, r::text),
                                 r::required("evidence", &P::evidence, r::text));
}

constexpr auto record_schema(records::For<ProfitOwnership>) {
  namespace r = ledvik::records;
  using O = ProfitOwnership;
  return r::positional_schema<O>("struct ProfitOwnership", r::Unknown::Refuse,
                                 r::required("summaryRowId", &O::summary_row_id, r::text),
                                 r::required("detailRowIds", &O::detail_row_ids, r::list(r::text)),
                                 r::required("evidence", &O::evidence, r::text));
}

constexpr auto record_schema(records::For<ReportOnly>) {
  namespace r = ledvik::records;
  using R = ReportOnly;
  return r::positional_schema<R>(
      "struct ReportOnly", r::Unknown::Refuse, r::required("amount", &R::amount, r::text),
      r::required("period", &R::period, r::text), r::required("reference", &R::reference, r::text),
      r::required("rationale", &R::rationale, r::text),
      r::required("assuranceStatus", &R::assurance_status, r::text),
      r::required("approved", &R::approved, r::boolean));
}

// The first three entries may be missing from an object but not from an array. With
// may_be_left_off(false) each keeps its place, so sourceBinding is at index 3 even when all three
// are empty.
constexpr auto record_schema(records::For<BasisReview>) {
  namespace r = ledvik::records;
  using B = BasisReview;
  constexpr auto kOmitEmpty = r::WriteDefault::Omit;
  return r::positional_schema<B>(
      "struct BasisReview", r::Unknown::Refuse,
      r::empty_when_missing("profitPortions", &B::profit_portions,
                            r::text_map(r::record<ProfitPortion>), kOmitEmpty)
          .may_be_left_off(false),
      r::defaulted_list("profitOwnership", &B::profit_ownership, r::record<ProfitOwnership>,
                        r::Absent::Omit)
          .may_be_left_off(false),
      r::empty_when_missing("accountClasses", &B::account_classes, r::text_map(r::text),
                            kOmitEmpty)
          .may_be_left_off(false),
      r::required("sourceBinding", &B::source_binding, r::text),
      r::required("period", &B::period, r::text), r::required("scope", &B::scope, r::text),
      r::required("representation", &B::representation, r::text),
      r::required("basis", &B::basis, r::text),
      r::required("retainedRowIds", &B::retained_row_ids, r::list(r::text)),
      r::required("profitRowIds", &B::profit_row_ids, r::list(r::text)),
      r::required("equityRowIds", &B::equity_row_ids, r::list(r::text)),
      r::required("equityEvidence", &B::equity_evidence, r::text_map(r::text)),
      r::required("coverageConfirmed", &B::coverage_confirmed, r::boolean),
      r::required("evidence", &B::evidence, r::text), r::required("actor", &B::actor, r::text),
      r::required("reviewedOn", &B::reviewed_on, r::text),
      r::required("confirmed", &B::confirmed, r::boolean),
      r::optional("reportOnly", &B::report_only, r::record<ReportOnly>, r::Absent::WriteNull));
}

// versionConfirmed has to stay last. It is the only entry that an array may lack, and with another
// entry after it the values could no longer be matched by position.
constexpr auto record_schema(records::For<AfsInput>) {
  namespace r = ledvik::records;
  using A = AfsInput;
  return r::positional_schema<A>(
      "struct AfsInput", r::Unknown::Refuse, r::required("magnitude", &A::magnitude, r::text),
      r::required("polarity", &A::polarity, r::text), r::required("units", &A::units, r::text),
      r::required("precision", &A::precision, r::text),
      r::required("currency", &A::currency, r::text), r::required("period", &A::period, r::text),
      r::required("version", &A::version, r::text),
      r::required("reference", &A::reference, r::text),
      r::defaulted_written("versionConfirmed", &A::version_confirmed, r::boolean, false));
}

constexpr auto record_schema(records::For<ManualProfit>) {
  namespace r = ledvik::records;
  using M = ManualProfit;
  return r::positional_schema<M>("struct ManualProfit", r::Unknown::Refuse,
                                 r::required("amount", &M::amount, r::text),
                                 r::required("period", &M::period, r::text),
                                 r::required("reference", &M::reference, r::text));
}

// In the positional form manualProfit is at index 5 and confirmationKey at index 7, with required
// members after them. A null fills the place when there is no value, so `note` stays at 6 and
// `confirmedBy` at 8.
constexpr auto record_schema(records::For<ClosingPaper>) {
  namespace r = ledvik::records;
  using C = ClosingPaper;
  constexpr auto kNull = r::Absent::WriteNull;
  return r::positional_schema<C>(
      "struct ClosingPaper", r::Unknown::Refuse,
      r::required("methodVersion", &C::method_version, r::text),
      r::required("revision", &C::revision, r::u64),
      r::required("priorReview", &C::prior_review, r::record<BasisReview>),
      r::required("clientReview", &C::client_review, r::record<BasisReview>),
      r::required("afs", &C::afs, r::record<AfsInput>),
      r::optional("manualProfit", &C::manual_profit, r::record<ManualProfit>, kNull),
      r::required("note", &C::note, r::text),
      r::optional("confirmationKey", &C::confirmation_key, r::text, kNull),
      r::required("confirmedBy", &C::confirmed_by, r::text),
      r::required("confirmedOn", &C::confirmed_on, r::text));
}

}  // namespace ledvik::engagement_setup::opening_balance
