#pragma once
// What one audit project samples: the ledger source, the account or cycle,
// the audit objective, the population completeness is tested on and the
// working-paper section the sample is for.
//
//   {"glSourceDescription":"GL 2025","accountOrCycle":"Revenue","auditObjective":"Occurrence",
//    "completenessPopulationDescription":null,"purpose":"revenue"}
//
// `completenessPopulationDescription` is always written (null when absent),
// `purpose` only when present. Read from an object in any key order (unknown
// keys dropped) or from an array of the first four values with `purpose`
// optionally fifth. The readers test form only: blank texts are the
// project validation's to refuse.

#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/compact_sink.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"

namespace ledvik::sample_planning::project {

struct AuditProjectDetails {
  std::string gl_source_description;
  std::string account_or_cycle;
  std::string audit_objective;
  std::optional<std::string> completeness_population_description;
  std::optional<std::string> purpose;
  friend bool operator==(const AuditProjectDetails&, const AuditProjectDetails&) = default;
};

constexpr auto record_schema(records::For<AuditProjectDetails>) {
  namespace r = records;
  using D = AuditProjectDetails;
  return r::positional_schema<D>(
      "struct AuditProjectDetails", r::Unknown::Ignore,
      r::required("glSourceDescription", &D::gl_source_description, r::text),
      r::required("accountOrCycle", &D::account_or_cycle, r::text),
      r::required("auditObjective", &D::audit_objective, r::text),
      r::optional("completenessPopulationDescription", &D::completeness_population_description, r::text,
                  r::Absent::WriteNull),
      r::optional("purpose", &D::purpose, r::text, r::Absent::Omit));
}

// The four members the project state fingerprint covers: the details with
// their `purpose` left out.
[[nodiscard]] AuditProjectDetails details_without_purpose(const AuditProjectDetails& details);

// The fingerprint form, compact, into any sink.
template <class Sink>
[[nodiscard]] Result<void> serialize_audit_project_details(Sink& sink, const AuditProjectDetails& details) {
  return records::write_compact(sink, details_without_purpose(details));
}

// Indented text (two spaces a level).
[[nodiscard]] Result<std::string> write_audit_project_details_json(const AuditProjectDetails& details);

[[nodiscard]] Result<AuditProjectDetails> read_audit_project_details_from_text(std::string_view text);
[[nodiscard]] Result<AuditProjectDetails> read_audit_project_details_from_value(const json::Value& value);
[[nodiscard]] Result<AuditProjectDetails> read_audit_project_details_from_ipc(const json::Value& value);

}  // namespace ledvik::sample_planning::project

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::project::AuditProjectDetails);
