#pragma once
// The stored records of the journal reviews: a review of one proposed journal
// (the values of `journalReviews`, keyed by the explanation decision it
// reviews), its adjustment with one portion per member, the processed
// entries of a portion, the split of a shared prior journal and a line's
// destination.
//
// Unknown members are refused and every record is also read from the
// positional form (an array of its values in declaration order, every member
// needing its element). Absence:
//   - `precisionVersion`, `priorBinding`, `explanationKey`, `split`: missing
//     or null is none, left out when none;
//   - `retainedDestination`, `adjustment`: missing or null is none, always
//     written (null when none);
//   - `destinations`: missing is empty, null refused, left out when empty;
//   - everything else required, null refused, always written.
// The four text-keyed maps are compared as sets of pairs.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::engagement_setup::opening_balance {

struct Destination {
  std::string source_binding;
  std::string row_id;
  std::string evidence;
  std::string reviewed_by;
  std::string reviewed_on;
  friend bool operator==(const Destination&, const Destination&) = default;
};

struct Processed {
  std::string id;
  std::string amount;
  std::string evidence;
  friend bool operator==(const Processed&, const Processed&) = default;
};

struct Portion {
  std::string supported;
  std::vector<Processed> processed;
  std::string remaining;
  friend bool operator==(const Portion&, const Portion&) = default;
};

struct Split {
  std::string id;
  std::string part_id;
  std::string evidence;
  std::map<std::string, std::string> supported_totals;
  friend bool operator==(const Split&, const Split&) = default;
};

struct Adjustment {
  std::optional<Split> split;
  std::string prior_journal_id;
  std::string evidence;
  std::string reviewed_by;
  std::string reviewed_on;
  std::map<std::string, Portion> portions;
  friend bool operator==(const Adjustment&, const Adjustment&) = default;
};

struct JournalReview {
  std::optional<std::uint32_t> precision_version;
  std::optional<std::string> prior_binding;
  std::optional<std::string> explanation_key;
  std::optional<Destination> retained_destination;
  std::map<std::string, Destination> destinations;
  std::optional<Adjustment> adjustment;
  std::string currency;
  std::string units;
  std::string basis_evidence;
  friend bool operator==(const JournalReview&, const JournalReview&) = default;
};

// The value of `journalReviews`: explanation decision id to its review.
using JournalReviews = std::map<std::string, JournalReview>;

constexpr auto record_schema(records::For<Destination>) {
  namespace r = ledvik::records;
  using D = Destination;
  return r::positional_schema<D>("struct Destination", r::Unknown::Refuse,
                                 r::required("sourceBinding", &D::source_binding, r::text),
                                 r::required("rowId", &D::row_id, r::text),
                                 r::required("evidence", &D::evidence, r::text),
                                 r::required("reviewedBy", &D::reviewed_by, r::text),
                                 r::required("reviewedOn", &D::reviewed_on, r::text));
}

constexpr auto record_schema(records::For<Processed>) {
  namespace r = ledvik::records;
  using P = Processed;
  return r::positional_schema<P>("struct Processed", r::Unknown::Refuse,
                                 r::required("id", &P::id, r::text),
                                 r::required("amount", &P::amount, r::text),
                                 r::required("evidence", &P::evidence, r::text));
}

constexpr auto record_schema(records::For<Portion>) {
  namespace r = ledvik::records;
  using P = Portion;
  return r::positional_schema<P>("struct Portion", r::Unknown::Refuse,
                                 r::required("supported", &P::supported, r::text),
                                 r::required("processed", &P::processed,
                                             r::list(r::record<Processed>)),
                                 r::required("remaining", &P::remaining, r::text));
}

constexpr auto record_schema(records::For<Split>) {
  namespace r = ledvik::records;
  using S = Split;
  return r::positional_schema<S>(
      "struct Split", r::Unknown::Refuse, r::required("id", &S::id, r::text),
      r::required("partId", &S::part_id, r::text), r::required("evidence", &S::evidence, r::text),
      r::required("supportedTotals", &S::supported_totals, r::text_map(r::text)));
}

constexpr auto record_schema(records::For<Adjustment>) {
  namespace r = ledvik::records;
  using A = Adjustment;
  return r::positional_schema<A>(
      "struct Adjustment", r::Unknown::Refuse,
      r::optional("split", &A::split, r::record<Split>, r::Absent::Omit).may_be_left_off(false),
      r::required("priorJournalId", &A::prior_journal_id, r::text),
      r::required("evidence", &A::evidence, r::text),
      r::required("reviewedBy", &A::reviewed_by, r::text),
      r::required("reviewedOn", &A::reviewed_on, r::text),
      r::required("portions", &A::portions, r::text_map(r::record<Portion>)));
}

constexpr auto record_schema(records::For<JournalReview>) {
  namespace r = ledvik::records;
  using J = JournalReview;
  constexpr auto kOmit = r::Absent::Omit;
  constexpr auto kNull = r::Absent::WriteNull;
  return r::positional_schema<J>(
      "struct JournalReview", r::Unknown::Refuse,
      r::optional("precisionVersion", &J::precision_version, r::u32, kOmit).may_be_left_off(false),
      r::optional("priorBinding", &J::prior_binding, r::text, kOmit).may_be_left_off(false),
      r::optional("explanationKey", &J::explanation_key, r::text, kOmit).may_be_left_off(false),
      r::optional("retainedDestination", &J::retained_destination, r::record<Destination>, kNull),
      r::empty_when_missing("destinations", &J::destinations, r::text_map(r::record<Destination>),
                            r::WriteDefault::Omit)
          .may_be_left_off(false),
      r::optional("adjustment", &J::adjustment, r::record<Adjustment>, kNull),
      r::required("currency", &J::currency, r::text), r::required("units", &J::units, r::text),
      r::required("basisEvidence", &J::basis_evidence, r::text));
}

}  // namespace ledvik::engagement_setup::opening_balance
