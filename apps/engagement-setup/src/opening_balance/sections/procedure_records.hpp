#pragma once
// The stored records of the procedure paper: the paper (`procedure` and each
// entry of `procedureHistory`), a response to one procedure, an
// engagement-specific procedure and the authored conclusion.
//
// Objects only, unknown members refused, no text may be null. `additional`
// missing reads as empty and is always written (`[]` when empty); a
// `confirmationKey` missing or null is no key and is written as null.
// `responses` is a map from procedure identifier to response: which
// identifiers it holds is for the paper checks, not the reader.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::engagement_setup::opening_balance {

struct ProcedureResponse {
  std::string id;
  std::string applicability;
  std::string applicability_reason;
  std::string status;
  std::vector<std::string> evidence_refs;
  std::string note;
  std::string preparer;
  std::string prepared_on;
  std::string reviewer;
  std::string reviewed_on;
  std::string review_extent;
  std::optional<std::string> confirmation_key;
  friend bool operator==(const ProcedureResponse&, const ProcedureResponse&) = default;
};

struct AdditionalProcedure {
  std::string action;
  ProcedureResponse response;
  friend bool operator==(const AdditionalProcedure&, const AdditionalProcedure&) = default;
};

struct ProcedureConclusion {
  std::string status;
  std::string text;
  bool evidence_sufficient = false;
  std::string actor;
  std::string date;
  std::optional<std::string> confirmation_key;
  friend bool operator==(const ProcedureConclusion&, const ProcedureConclusion&) = default;
};

struct ProcedurePaper {
  std::string method_version;
  std::string approval_state;
  std::uint64_t revision = 0;
  std::map<std::string, ProcedureResponse> responses;
  std::vector<AdditionalProcedure> additional;
  ProcedureConclusion conclusion;
  friend bool operator==(const ProcedurePaper&, const ProcedurePaper&) = default;
};

constexpr auto record_schema(records::For<ProcedureResponse>) {
  namespace r = ledvik::records;
  using P = ProcedureResponse;
  return r::schema<P>(
      "struct ProcedureResponse", r::Unknown::Refuse, r::required("id", &P::id, r::text),
      r::required("applicability", &P::applicability, r::text),
      r::required("applicabilityReason", &P::applicability_reason, r::text),
      r::required("status", &P::status, r::text),
      r::required("evidenceRefs", &P::evidence_refs, r::list(r::text)),
      r::required("note", &P::note, r::text), r::required("preparer", &P::preparer, r::text),
      r::required("preparedOn", &P::prepared_on, r::text),
      r::required("reviewer", &P::reviewer, r::text),
      r::required("reviewedOn", &P::reviewed_on, r::text),
      r::required("reviewExtent", &P::review_extent, r::text),
      r::optional("confirmationKey", &P::confirmation_key, r::text, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<AdditionalProcedure>) {
  namespace r = ledvik::records;
  using A = AdditionalProcedure;
  return r::schema<A>("struct AdditionalProcedure", r::Unknown::Refuse,
                      r::required("action", &A::action, r::text),
                      r::required("response", &A::response, r::record<ProcedureResponse>));
}

constexpr auto record_schema(records::For<ProcedureConclusion>) {
  namespace r = ledvik::records;
  using C = ProcedureConclusion;
  return r::schema<C>(
      "struct ProcedureConclusion", r::Unknown::Refuse, r::required("status", &C::status, r::text),
      r::required("text", &C::text, r::text),
      r::required("evidenceSufficient", &C::evidence_sufficient, r::boolean),
      r::required("actor", &C::actor, r::text), r::required("date", &C::date, r::text),
      r::optional("confirmationKey", &C::confirmation_key, r::text, r::Absent::WriteNull));
}

constexpr auto record_schema(records::For<ProcedurePaper>) {
  namespace r = ledvik::records;
  using P = ProcedurePaper;
  return r::schema<P>(
      "struct ProcedurePaper", r::Unknown::Refuse,
      r::required("methodVersion", &P::method_version, r::text),
      r::required("approvalState", &P::approval_state, r::text),
      r::required("revision", &P::revision, r::u64),
      r::required("responses", &P::responses, r::text_map(r::record<ProcedureResponse>)),
      r::defaulted_list("additional", &P::additional, r::record<AdditionalProcedure>,
                        r::Absent::WriteNull),
      r::required("conclusion", &P::conclusion, r::record<ProcedureConclusion>));
}

}  // namespace ledvik::engagement_setup::opening_balance
