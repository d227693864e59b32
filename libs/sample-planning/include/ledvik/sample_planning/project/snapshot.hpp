#pragma once
// A finalised selection snapshot: the frozen record of one finalised sample
// selection, holding as they stood at finalisation the project's details, its
// engagement facts, the accepted import, the section scope, the population
// definition and result, the risk configuration, the sampling plan, the
// selection preview, the trial-balance reconciliation and the sample run, all
// sealed by `snapshotFingerprint`.
//
// `sectionScope` and `trialBalanceReconciliation` are left out when absent,
// `pairId` is written as null. Read from an object (unknown keys dropped) or
// an array of the 18 values in order; the readers test form only. A project's
// whole `finalisedSnapshots` list is read at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/plan/sampling_plan.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/project/details.hpp"
#include "ledvik/sample_planning/project/project_members.hpp"
#include "ledvik/sample_planning/records/results/results.hpp"
#include "ledvik/sample_planning/risk/risk_records.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"

namespace ledvik::sample_planning::project {

inline constexpr std::string_view snapshot_version = "audit-finalised-snapshot-v1";
inline constexpr std::string_view snapshot_id_prefix = "audit-snapshot:";

struct FinalisedSelectionSnapshot {
  std::string snapshot_version;
  std::string snapshot_id;
  std::uint32_t project_revision = 0;
  records::UtcInstant finalised_at;
  std::string finalised_by;
  AuditProjectDetails project_details;
  ResolvedEngagementFacts engagement;
  AcceptedImport accepted_import;
  std::optional<SectionAccountScope> section_scope;
  PopulationDefinition population_definition;
  PopulationResult population;
  RiskConfig risk_config;
  plan::SamplingPlan sampling_plan;
  // Shared, read-only, with the preview it was finalised from.
  records::SharedValue<run::SelectionPreview> selection_preview;
  run::SampleRun sample_run;
  std::optional<StoredTrialBalanceRecon> trial_balance_reconciliation;
  std::optional<std::string> pair_id;
  std::string snapshot_fingerprint;
  friend bool operator==(const FinalisedSelectionSnapshot&, const FinalisedSelectionSnapshot&) = default;
};

// The members in table order, once for the record's table and its fingerprint.
constexpr auto snapshot_members() {
  namespace r = records;
  using S = FinalisedSelectionSnapshot;
  return std::make_tuple(
      r::required("snapshotVersion", &S::snapshot_version, r::text),
      r::required("snapshotId", &S::snapshot_id, r::text),
      r::required("projectRevision", &S::project_revision, r::u32),
      r::required("finalisedAt", &S::finalised_at, r::instant),
      r::required("finalisedBy", &S::finalised_by, r::text),
      r::required("projectDetails", &S::project_details, r::record<AuditProjectDetails>),
      r::required("engagement", &S::engagement, r::record<ResolvedEngagementFacts>),
      r::required("acceptedImport", &S::accepted_import, r::record<AcceptedImport>),
      r::optional("sectionScope", &S::section_scope, r::record<SectionAccountScope>, r::Absent::Omit),
      r::required("populationDefinition", &S::population_definition, r::record<PopulationDefinition>),
      r::required("population", &S::population, r::record<PopulationResult>),
      r::required("riskConfig", &S::risk_config, r::record<RiskConfig>),
      r::required("samplingPlan", &S::sampling_plan, r::record<plan::SamplingPlan>),
      r::required("selectionPreview", &S::selection_preview, r::shared_value(r::record<run::SelectionPreview>)),
      r::required("sampleRun", &S::sample_run, r::record<run::SampleRun>),
      r::optional("trialBalanceReconciliation", &S::trial_balance_reconciliation,
                  r::record<StoredTrialBalanceRecon>, r::Absent::Omit),
      r::optional("pairId", &S::pair_id, r::text, r::Absent::WriteNull),
      r::required("snapshotFingerprint", &S::snapshot_fingerprint, r::text));
}

constexpr auto record_schema(records::For<FinalisedSelectionSnapshot>) {
  return std::apply(
      [](auto... members) {
        return records::positional_schema<FinalisedSelectionSnapshot>("struct FinalisedSelectionSnapshot",
                                                                      records::Unknown::Ignore, members...);
      },
      snapshot_members());
}

inline constexpr auto snapshots_codec = records::list(records::record<FinalisedSelectionSnapshot>);

// The `finalisedSnapshots` member, key and list, into an object the caller
// opened on an indenting writer.
void write_finalised_selection_snapshot_json(json::TextWriter& out,
                                             const std::vector<FinalisedSelectionSnapshot>& snapshots);

[[nodiscard]] Result<std::vector<FinalisedSelectionSnapshot>> read_finalised_selection_snapshot_from_text(
    std::string_view text);
[[nodiscard]] Result<std::vector<FinalisedSelectionSnapshot>> read_finalised_selection_snapshot_from_value(
    const json::Value& value);
[[nodiscard]] Result<std::vector<FinalisedSelectionSnapshot>> read_finalised_selection_snapshot_from_ipc(
    const json::Value& value);

}  // namespace ledvik::sample_planning::project

LEDVIK_RECORD_COMPILED_APART(ledvik::sample_planning::project::FinalisedSelectionSnapshot);
