#pragma once
// The stored records of the account mapping: the mapping paper (`mapping`
// and each entry of `mappingHistory`), its groups and the events that added
// or removed them.
//
// Every member is required and none may be null; nothing is ever left out on
// writing. The records are read from objects only (no positional form), and
// unknown members are refused. Replies keep declaration order; the file's
// value orders members by their names.
//
//   auto mapping = records::read_record<MappingPaper>(value);  // Result<MappingPaper>
//
// The setup paper reads and writes it under `mapping` and `mappingHistory`
// through the section forms (opening_balance/sections/section_forms.hpp),
// whose tests read and write it with the other section records.

#include <cstdint>
#include <string>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::engagement_setup::opening_balance {

struct MappingGroup {
  std::string id;
  std::vector<std::string> prior_row_ids;
  std::vector<std::string> client_row_ids;
  std::string origin;
  std::string note;
  friend bool operator==(const MappingGroup&, const MappingGroup&) = default;
};

struct MappingEvent {
  std::uint64_t revision = 0;
  std::string action;
  MappingGroup group;
  friend bool operator==(const MappingEvent&, const MappingEvent&) = default;
};

struct MappingPaper {
  std::uint64_t revision = 0;
  std::string prior_binding;
  std::string client_binding;
  std::vector<MappingGroup> groups;
  std::vector<MappingEvent> events;
  friend bool operator==(const MappingPaper&, const MappingPaper&) = default;
};

constexpr auto record_schema(records::For<MappingGroup>) {
  namespace r = ledvik::records;
  using G = MappingGroup;
  return r::schema<G>("struct MappingGroup", r::Unknown::Refuse,
                      r::required("id", &G::id, r::text),
                      r::required("priorRowIds", &G::prior_row_ids, r::list(r::text)),
                      r::required("clientRowIds", &G::client_row_ids, r::list(r::text)),
                      r::required("origin", &G::origin, r::text),
                      r::required("note", &G::note, r::text));
}

constexpr auto record_schema(records::For<MappingEvent>) {
  namespace r = ledvik::records;
  using E = MappingEvent;
  return r::schema<E>("struct MappingEvent", r::Unknown::Refuse,
                      r::required("revision", &E::revision, r::u64),
                      r::required("action", &E::action, r::text),
                      r::required("group", &E::group, r::record<MappingGroup>));
}

constexpr auto record_schema(records::For<MappingPaper>) {
  namespace r = ledvik::records;
  using M = MappingPaper;
  return r::schema<M>("struct MappingPaper", r::Unknown::Refuse,
                      r::required("revision", &M::revision, r::u64),
                      r::required("priorBinding", &M::prior_binding, r::text),
                      r::required("clientBinding", &M::client_binding, r::text),
                      r::required("groups", &M::groups, r::list(r::record<MappingGroup>)),
                      r::required("events", &M::events, r::list(r::record<MappingEvent>)));
}

}  // namespace ledvik::engagement_setup::opening_balance
