#pragma once
// How the representative part of a section's sample is drawn: the sampling
// method with its strata, amount bands, named unit sets and the policy for
// residual units in no stratum. The method is the `method` of a sampling plan
// (plan/sampling_plan.hpp) and travels only inside it.
//
//   {"method":"stratified",
//    "strata":[{"stratumId":"large","name":"Large items",
//               "membership":{"membership":"amount_band","minimumInclusive":"10000",
//                             "maximumExclusive":null},
//               "requestedSize":10}],
//    "unassigned":{"policy":"exclude_with_issue"}}
//
// Each union is one object whose first member is its tag (`method`,
// `membership`, `policy`), or an array of the tag and the members. The tag is
// found wherever it stands, the other members are set aside and the variant
// read from them; a variant without members passes over them. The method's
// tag is a spelling only; the tags of the nested unions may also be a variant
// index (0 or 1). Bounds are held as the text given, never parsed here, and
// unit ids as a set written in byte order. Content (blank ids, bound texts,
// overlapping strata) is the engine's to check.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/mus/judgement.hpp"

namespace ledvik::sample_planning::plan {

// ---- Stratum membership ---------------------------------------------------------

// Units whose absolute exposure is at least the minimum (none: zero) and
// below the maximum (none: no upper limit).
struct AmountBand {
  std::optional<std::string> minimum_inclusive;
  std::optional<std::string> maximum_exclusive;
  friend bool operator==(const AmountBand&, const AmountBand&) = default;
};
constexpr auto record_schema(ledvik::records::For<AmountBand>) {
  namespace r = ledvik::records;
  using B = AmountBand;
  return r::schema<B>(
      "struct variant StratumMembership::AmountBand", r::Unknown::Ignore,
      r::optional("minimumInclusive", &B::minimum_inclusive, r::text, r::Absent::WriteNull),
      r::optional("maximumExclusive", &B::maximum_exclusive, r::text, r::Absent::WriteNull));
}

struct NamedUnitSet {
  std::set<std::string> unit_ids;
  friend bool operator==(const NamedUnitSet&, const NamedUnitSet&) = default;
};
constexpr auto record_schema(ledvik::records::For<NamedUnitSet>) {
  namespace r = ledvik::records;
  return r::schema<NamedUnitSet>("struct variant StratumMembership::NamedUnitSet",
                                 r::Unknown::Ignore,
                                 r::required("unitIds", &NamedUnitSet::unit_ids, r::set(r::text)));
}

using StratumMembership = std::variant<AmountBand, NamedUnitSet>;
inline constexpr auto kStratumMembership =
    ledvik::records::internally_tagged<StratumMembership>(
        "internally tagged enum StratumMembership", "membership",
        ledvik::records::struct_variant<AmountBand>("amount_band"),
        ledvik::records::struct_variant<NamedUnitSet>("named_unit_set"))
        .accepting_index();

// ---- Strata -------------------------------------------------------------------

struct StratumDefinition {
  std::string stratum_id;
  std::string name;
  StratumMembership membership;
  std::uint64_t requested_size = 0;
  friend bool operator==(const StratumDefinition&, const StratumDefinition&) = default;
};
constexpr auto record_schema(ledvik::records::For<StratumDefinition>) {
  namespace r = ledvik::records;
  using S = StratumDefinition;
  return r::positional_schema<S>("struct StratumDefinition", r::Unknown::Ignore,
                                 r::required("stratumId", &S::stratum_id, r::text),
                                 r::required("name", &S::name, r::text),
                                 r::required("membership", &S::membership, kStratumMembership),
                                 r::required("requestedSize", &S::requested_size, r::u64));
}

// ---- Residual units in no stratum --------------------------------------------------

// Not sampled; reported as unassigned residual units, with an issue.
struct ExcludeWithIssue {
  friend bool operator==(const ExcludeWithIssue&, const ExcludeWithIssue&) = default;
};
constexpr auto record_schema(ledvik::records::For<ExcludeWithIssue>) {
  namespace r = ledvik::records;
  return r::schema<ExcludeWithIssue>("struct variant UnassignedStratumPolicy::ExcludeWithIssue",
                                     r::Unknown::Ignore);
}

// Drawn as one more stratum of their own.
struct SampleAsStratum {
  std::string stratum_id;
  std::string name;
  std::uint64_t requested_size = 0;
  friend bool operator==(const SampleAsStratum&, const SampleAsStratum&) = default;
};
constexpr auto record_schema(ledvik::records::For<SampleAsStratum>) {
  namespace r = ledvik::records;
  using S = SampleAsStratum;
  return r::schema<S>("struct variant UnassignedStratumPolicy::SampleAsStratum",
                      r::Unknown::Ignore, r::required("stratumId", &S::stratum_id, r::text),
                      r::required("name", &S::name, r::text),
                      r::required("requestedSize", &S::requested_size, r::u64));
}

using UnassignedStratumPolicy = std::variant<ExcludeWithIssue, SampleAsStratum>;
inline constexpr auto kUnassignedStratumPolicy =
    ledvik::records::internally_tagged<UnassignedStratumPolicy>(
        "internally tagged enum UnassignedStratumPolicy", "policy",
        ledvik::records::struct_variant<ExcludeWithIssue>("exclude_with_issue"),
        ledvik::records::struct_variant<SampleAsStratum>("sample_as_stratum"))
        .accepting_index();

// ---- The method -------------------------------------------------------------------

// Every unit of the residual eligible population.
struct EntirePopulation {
  friend bool operator==(const EntirePopulation&, const EntirePopulation&) = default;
};
constexpr auto record_schema(ledvik::records::For<EntirePopulation>) {
  namespace r = ledvik::records;
  return r::schema<EntirePopulation>("struct variant SamplingMethod::EntirePopulation",
                                     r::Unknown::Ignore);
}

// A seeded draw of `requested_size` units from the residual population.
struct Random {
  std::uint64_t requested_size = 0;
  friend bool operator==(const Random&, const Random&) = default;
};
constexpr auto record_schema(ledvik::records::For<Random>) {
  namespace r = ledvik::records;
  return r::schema<Random>("struct variant SamplingMethod::Random", r::Unknown::Ignore,
                           r::required("requestedSize", &Random::requested_size, r::u64));
}

// Each stratum draws its own count; `unassigned` settles the rest.
struct Stratified {
  std::vector<StratumDefinition> strata;  // in the user's order, repeats kept
  UnassignedStratumPolicy unassigned;
  friend bool operator==(const Stratified&, const Stratified&) = default;
};
constexpr auto record_schema(ledvik::records::For<Stratified>) {
  namespace r = ledvik::records;
  return r::schema<Stratified>(
      "struct variant SamplingMethod::Stratified", r::Unknown::Ignore,
      r::required("strata", &Stratified::strata, r::list(r::record<StratumDefinition>)),
      r::required("unassigned", &Stratified::unassigned, kUnassignedStratumPolicy));
}

// The judgement only; the plan figures are worked out at selection time.
struct MonetaryUnitSampling {
  mus::MusJudgement judgement;
  friend bool operator==(const MonetaryUnitSampling&, const MonetaryUnitSampling&) = default;
};
constexpr auto record_schema(ledvik::records::For<MonetaryUnitSampling>) {
  namespace r = ledvik::records;
  return r::schema<MonetaryUnitSampling>(
      "struct variant SamplingMethod::MonetaryUnitSampling", r::Unknown::Ignore,
      r::required("judgement", &MonetaryUnitSampling::judgement, r::record<mus::MusJudgement>));
}

// Cash and bank: the material entries in full, nothing else sampled.
struct MaterialEntriesOnly {
  friend bool operator==(const MaterialEntriesOnly&, const MaterialEntriesOnly&) = default;
};
constexpr auto record_schema(ledvik::records::For<MaterialEntriesOnly>) {
  namespace r = ledvik::records;
  return r::schema<MaterialEntriesOnly>("struct variant SamplingMethod::MaterialEntriesOnly",
                                        r::Unknown::Ignore);
}

using SamplingMethod =
    std::variant<EntirePopulation, Random, Stratified, MonetaryUnitSampling, MaterialEntriesOnly>;
inline constexpr auto kSamplingMethod = ledvik::records::internally_tagged<SamplingMethod>(
    "internally tagged enum SamplingMethod", "method",
    ledvik::records::struct_variant<EntirePopulation>("entire_population"),
    ledvik::records::struct_variant<Random>("random"),
    ledvik::records::struct_variant<Stratified>("stratified"),
    ledvik::records::struct_variant<MonetaryUnitSampling>("monetary_unit_sampling"),
    ledvik::records::struct_variant<MaterialEntriesOnly>("material_entries_only"));

}  // namespace ledvik::sample_planning::plan
