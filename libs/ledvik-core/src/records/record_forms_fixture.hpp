/*
 * Declares sample structs, enums and variants together with the constexpr tables that tie them to
 * JSON names. Each record has a record_schema overload, picked by its r::For tag, that pairs a key
 * with a member pointer and a codec. The smaller pieces come first because Everything, the
 * outermost record, combines them. Defaulted equality throughout lets whole records be compared
 * directly.
 */
#pragma once
// A record table that uses every form of the toolkit, shared by its tests and
// its fuzz target.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ledvik/core/records/record.hpp"

namespace ledvik::records::forms_fixture {

namespace r = ledvik::records;
using ledvik::Decimal;

enum class Behaviour : std::uint8_t { FlagOnly, RiskTargeted };
enum class Role : std::uint8_t { Transaction, Posting, Document };

// Words are given without their enumerators, so they must stay in declaration order: "flag_only"
// belongs to FlagOnly. Reordering either list alone would change the meaning.
constexpr auto kBehaviour = r::enumeration<Behaviour>("enum Behaviour", "flag_only", "risk_targeted");
constexpr auto kRole = r::enumeration<Role>("enum Role", "transaction", "posting", "document");

struct Addition {
  std::string unit;
  std::string actor;
  std::optional<std::string> note;
  std::vector<std::string> tags;
  friend bool operator==(const Addition&, const Addition&) = default;
};
// `note` and `tags` may both be absent, but differ in type: `note` can be empty as an optional,
// while `tags` falls back to a list.
constexpr auto record_schema(r::For<Addition>) {
  return r::positional_schema<Addition>(
      "struct Addition", r::Unknown::Ignore, r::required("unit", &Addition::unit, r::text),
      r::required("actor", &Addition::actor, r::text),
      r::optional("note", &Addition::note, r::text, r::Absent::Omit),
      r::defaulted_list("tags", &Addition::tags, r::text, r::Absent::Omit));
}

struct Custom {
  std::string column;
  friend bool operator==(const Custom&, const Custom&) = default;
};
// Has no members, so any two are equal; it stands for a variant without content.
struct Description {
  friend bool operator==(const Description&, const Description&) = default;
};
// Lists no fields and is the one schema here that asks for unknown keys to be refused.
constexpr auto record_schema(r::For<Description>) {
  return r::schema<Description>("struct variant Field::Description", r::Unknown::Refuse);
}
using Field = std::variant<Description, std::string>;
// Shows both kinds of alternative: a bare word, and a word with a text value. Description comes
// first in the variant, so a default Field holds it.
constexpr auto kField = r::externally_tagged<Field>(
    "enum Field", r::unit_variant<Description>("description"),
    r::value_variant<std::string>("custom_risk", r::text));

struct Manual {
  std::string actor;
  std::string reason;
  // Kept as plain text, so it is not checked as a timestamp, unlike Everything::at.
  std::string added_at;
  friend bool operator==(const Manual&, const Manual&) = default;
};
constexpr auto record_schema(r::For<Manual>) {
  return r::schema<Manual>("struct variant Reason::Manual", r::Unknown::Ignore,
                           r::required("actor", &Manual::actor, r::text),
                           r::required("reason", &Manual::reason, r::text),
                           r::required("addedAt", &Manual::added_at, r::text));
}
struct Risk {
  std::uint32_t points = 0;
  friend bool operator==(const Risk&, const Risk&) = default;
};
constexpr auto record_schema(r::For<Risk>) {
  return r::schema<Risk>("struct variant Reason::Risk", r::Unknown::Ignore,
                         r::required("points", &Risk::points, r::u32));
}
using Reason = std::variant<Manual, Risk>;
// The tag sits in the same object as the variant's own fields, so "reason_type" must differ from
// every key in Manual and Risk. Manual's "reason" is a separate key.
constexpr auto kReason = r::internally_tagged<Reason>("internally tagged enum Reason", "reason_type",
                                                      r::struct_variant<Manual>("manual_addition"),
                                                      r::struct_variant<Risk>("risk"));

// A record using every form.
struct Everything {
  // Initialisers on the scalar members give a default-constructed record definite values, which
  // equality needs.
  Behaviour behaviour = Behaviour::FlagOnly;
  std::set<std::string> codes;
  std::set<Role> roles;
  std::map<std::string, std::uint64_t> counts;
  // Role serves as a map key here and a set element above, both ordered by enumerator value:
  // Transaction, Posting, Document.
  std::map<Role, std::string> dates;
  char32_t separator = U'.';
  r::UtcInstant at;
  Decimal amount;
  bool synthesised = false;
  Field field;
  Reason reason;
  std::vector<Addition> additions;
  friend bool operator==(const Everything&, const Everything&) = default;
};
// Fields are listed in the order the struct declares them. Only "synthesised" has a default,
// false; the other fields are required, so a smallest valid input still exercises nearly every
// codec.
constexpr auto record_schema(r::For<Everything>) {
  using E = Everything;
  return r::positional_schema<E>(
      "struct Everything", r::Unknown::Ignore, r::required("behaviour", &E::behaviour, kBehaviour),
      r::required("codes", &E::codes, r::set(r::text)), r::required("roles", &E::roles, r::set(kRole)),
      r::required("counts", &E::counts, r::text_map(r::u64)),
      r::required("dates", &E::dates, r::word_map(kRole, r::text)),
      r::required("separator", &E::separator, r::character),
      r::required("at", &E::at, r::instant), r::required("amount", &E::amount, r::decimal),
      r::defaulted_written("synthesised", &E::synthesised, r::boolean, false),
      r::required("field", &E::field, kField), r::required("reason", &E::reason, kReason),
      r::required("additions", &E::additions, r::list(r::record<Addition>)));
}

}  // namespace ledvik::records::forms_fixture
