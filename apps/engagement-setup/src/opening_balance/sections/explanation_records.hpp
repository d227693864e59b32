/*
 * Holds the explanation section as value structs with a constexpr schema for each, nested from the
 * paper down: a paper lists decisions and events, an event carries a whole decision, and a
 * decision lists its members and may carry allocation evidence. Current state and history are thus
 * stored side by side, and nothing here checks that they agree. These records use r::schema, not
 * the positional variant, so values are matched by name and the order of entries does not decide
 * how stored data is read.
 */
#pragma once
// The stored records of the explanation section: the section (`explanation`
// and each entry of `explanationHistory`), its current decisions, the events
// that recorded them, the explained lines (members) and the evidence of an
// allocation.
//
// Objects only, unknown members refused, no text may be null. A decision's
// `evidence`, `draftAmounts` and `needsEvidence` and a member's `allocated`
// may be missing or null (absent) and are left out when absent; nothing is
// ever written as null. `draftAmounts` is a map from member key to the typed
// text: an empty map is kept apart from no map.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::engagement_setup::opening_balance {

// The two id lists are vectors, so their order counts in comparisons. `difference` and `allocated`
// are compared as text: "5" and "5.00" are unequal.
struct ExplanationMember {
  std::string key;
  std::vector<std::string> audited_row_ids;
  std::vector<std::string> client_row_ids;
  std::string difference;
  // None means that no allocation was stored, which is not the same as an allocation of "0". Check
  // for a value before reading the text.
  std::optional<std::string> allocated;
  bool income_statement = false;
  friend bool operator==(const ExplanationMember&, const ExplanationMember&) = default;
};

struct AllocationEvidence {
  std::string reference;
  std::string reviewed_by;
  std::string reviewed_on;
  friend bool operator==(const AllocationEvidence&, const AllocationEvidence&) = default;
};

// Its optional members are compared with their presence: a decision with an empty draft map is
// unequal to one with no map.
struct ExplanationDecision {
  std::string id;
  std::string kind;
  std::string origin;
  std::string status;
  std::vector<ExplanationMember> members;
  std::string note;
  std::string reference;
  std::uint64_t revision = 0;
  std::optional<AllocationEvidence> evidence;
  std::optional<std::map<std::string, std::string>> draft_amounts;
  // Has three states: none, false and true. Testing the optional itself asks whether a value is
  // stored, so a stored false passes such a test; compare or dereference the value to get the
  // answer.
  std::optional<bool> needs_evidence;
  friend bool operator==(const ExplanationDecision&, const ExplanationDecision&) = default;
};

// Carries its decision by value, so a later change to the paper's current decision leaves the
// recorded one as it was. The event's own revision is separate from the one inside the decision.
struct ExplanationEvent {
  std::uint64_t revision = 0;
  std::string action;
  ExplanationDecision decision;
  friend bool operator==(const ExplanationEvent&, const ExplanationEvent&) = default;
};

struct ExplanationPaper {
  std::string method_version;
  std::uint64_t revision = 0;
  std::string prior_binding;
  std::string client_binding;
  std::vector<ExplanationDecision> decisions;
  // A vector, so the order of events is kept and counts when two papers are compared.
  std::vector<ExplanationEvent> events;
  friend bool operator==(const ExplanationPaper&, const ExplanationPaper&) = default;
};

constexpr auto record_schema(records::For<ExplanationMember>) {
  namespace r = ledvik::records;
  using M = ExplanationMember;
  return r::schema<M>("struct ExplanationMember", r::Unknown::Refuse,
                      r::required("key", &M::key, r::text),
                      r::required("auditedRowIds", &M::audited_row_ids, r::list(r::text)),
                      r::required("clientRowIds", &M::client_row_ids, r::list(r::text)),
                      r::required("difference", &M::difference, r::text),
                      r::optional("allocated", &M::allocated, r::text, r::Absent::Omit),
                      r::required("incomeStatement", &M::income_statement, r::boolean));
}

constexpr auto record_schema(records::For<AllocationEvidence>) {
  namespace r = ledvik::records;
  using E = AllocationEvidence;
  return r::schema<E>("struct AllocationEvidence", r::Unknown::Refuse,
                      r::required("reference", &E::reference, r::text),
                      r::required("reviewedBy", &E::reviewed_by, r::text),
                      r::required("reviewedOn", &E::reviewed_on, r::text));
}

// The three optional entries accept both a missing member and null, but are left out when absent.
// A record read with "evidence": null is therefore written back without that member, and its text
// changes while its value does not.
constexpr auto record_schema(records::For<ExplanationDecision>) {
  namespace r = ledvik::records;
  using D = ExplanationDecision;
  constexpr auto kOmit = r::Absent::Omit;
  return r::schema<D>(
      "struct ExplanationDecision", r::Unknown::Refuse, r::required("id", &D::id, r::text),
      r::required("kind", &D::kind, r::text), r::required("origin", &D::origin, r::text),
      r::required("status", &D::status, r::text),
      r::required("members", &D::members, r::list(r::record<ExplanationMember>)),
      r::required("note", &D::note, r::text), r::required("reference", &D::reference, r::text),
      r::required("revision", &D::revision, r::u64),
      r::optional("evidence", &D::evidence, r::record<AllocationEvidence>, kOmit),
      r::optional("draftAmounts", &D::draft_amounts, r::text_map(r::text), kOmit),
      r::optional("needsEvidence", &D::needs_evidence, r::boolean, kOmit));
}

constexpr auto record_schema(records::For<ExplanationEvent>) {
  namespace r = ledvik::records;
  using E = ExplanationEvent;
  return r::schema<E>("struct ExplanationEvent", r::Unknown::Refuse,
                      r::required("revision", &E::revision, r::u64),
                      r::required("action", &E::action, r::text),
                      r::required("decision", &E::decision, r::record<ExplanationDecision>));
}

// Both lists are required: a paper without decisions or events still has to store them as empty
// lists, and one that lacks the member is refused.
constexpr auto record_schema(records::For<ExplanationPaper>) {
  namespace r = ledvik::records;
  using P = ExplanationPaper;
  return r::schema<P>(
      "struct ExplanationPaper", r::Unknown::Refuse,
      r::required("methodVersion", &P::method_version, r::text),
      r::required("revision", &P::revision, r::u64),
      r::required("priorBinding", &P::prior_binding, r::text),
      r::required("clientBinding", &P::client_binding, r::text),
      r::required("decisions", &P::decisions, r::list(r::record<ExplanationDecision>)),
      r::required("events", &P::events, r::list(r::record<ExplanationEvent>)));
}

}  // namespace ledvik::engagement_setup::opening_balance
