#pragma once
// The stored records of the movement review: the review (`movement` and each
// entry of `movementHistory`), the current decision on each candidate and the
// events that recorded them.
//
// Objects only, unknown members refused, no text may be null. `treatment`
// alone may be missing or null (no treatment) and is then written as null;
// every other member is required and always written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::engagement_setup::opening_balance {

struct MovementDecision {
  std::string candidate_id;
  std::vector<std::string> group_ids;
  std::string status;
  std::optional<std::string> treatment;
  std::string note;
  std::uint64_t revision = 0;
  friend bool operator==(const MovementDecision&, const MovementDecision&) = default;
};

struct MovementEvent {
  std::uint64_t revision = 0;
  std::string action;
  MovementDecision decision;
  friend bool operator==(const MovementEvent&, const MovementEvent&) = default;
};

struct MovementPaper {
  std::string method_version;
  std::uint64_t revision = 0;
  std::string binding;
  std::vector<MovementDecision> decisions;
  std::vector<MovementEvent> events;
  friend bool operator==(const MovementPaper&, const MovementPaper&) = default;
};

constexpr auto record_schema(records::For<MovementDecision>) {
  namespace r = ledvik::records;
  using D = MovementDecision;
  return r::schema<D>("struct MovementDecision", r::Unknown::Refuse,
                      r::required("candidateId", &D::candidate_id, r::text),
                      r::required("groupIds", &D::group_ids, r::list(r::text)),
                      r::required("status", &D::status, r::text),
                      r::optional("treatment", &D::treatment, r::text, r::Absent::WriteNull),
                      r::required("note", &D::note, r::text),
                      r::required("revision", &D::revision, r::u64));
}

constexpr auto record_schema(records::For<MovementEvent>) {
  namespace r = ledvik::records;
  using E = MovementEvent;
  return r::schema<E>("struct MovementEvent", r::Unknown::Refuse,
                      r::required("revision", &E::revision, r::u64),
                      r::required("action", &E::action, r::text),
                      r::required("decision", &E::decision, r::record<MovementDecision>));
}

constexpr auto record_schema(records::For<MovementPaper>) {
  namespace r = ledvik::records;
  using M = MovementPaper;
  return r::schema<M>("struct MovementPaper", r::Unknown::Refuse,
                      r::required("methodVersion", &M::method_version, r::text),
                      r::required("revision", &M::revision, r::u64),
                      r::required("binding", &M::binding, r::text),
                      r::required("decisions", &M::decisions, r::list(r::record<MovementDecision>)),
                      r::required("events", &M::events, r::list(r::record<MovementEvent>)));
}

}  // namespace ledvik::engagement_setup::opening_balance
