#pragma once
// What an export or a sample hand-off covers of a project, and the evidence
// its workbook and packet are proved against.
//
// The intended selection is the newest finalised snapshot and, when it is one
// side of a pair, every snapshot of that pair in stored order. Each snapshot
// gives one evidence record: the identities that pin the run and, per
// selected unit in run order, one selected item and one underlying line per
// source line of the unit.
//
//   LEDVIK_TRY(auto records, intended_selection_evidence(project));
//   ExportExpectation expected = export_expectation(records);
//
// Reads the project only.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/selection_workbook/selection_workbook_check.hpp"

namespace ledvik::sample_planning::shared_reading_verification {

using project::AuditProject;
using project::FinalisedSelectionSnapshot;

inline constexpr std::string_view selection_evidence_invalid = "AUDIT_EXPORT_SELECTION_EVIDENCE_INVALID";

// One snapshot's evidence. `side.manifest` holds the eight identities the
// workbook's memo states; `side.label` is left empty.
struct SelectionEvidence {
  std::string snapshot_id;
  std::optional<std::string> pair_id;
  bool credits = false;  // the population's sign scope is credits
  std::string source_workbook_name;   // the accepted import's file name
  std::string source_worksheet_name;  // the population's sheet
  std::string source_workbook_hash;   // the population's source workbook fingerprint
  selection_workbook::ExpectedSide side;
  std::vector<std::string> categories;  // per selected item, in order
  // The source position behind each selected item (its first line) and each
  // underlying line, and each item's number of lines, in the same orders.
  std::vector<RowIdentity> item_sources;
  std::vector<std::size_t> item_line_counts;
  std::vector<RowIdentity> line_sources;
};

// The snapshot with that `snapshotId`, or none.
[[nodiscard]] const FinalisedSelectionSnapshot* find_snapshot_by_id(std::span<const FinalisedSelectionSnapshot> snapshots,
                                                                    std::string_view snapshot_id);

// "material", "manual", "targeted" or the run's method name
// ("entire_population", "random", "stratified", "monetary_unit",
// "material_entries_only").
[[nodiscard]] std::string selection_category(const run::SelectedUnit& unit, const plan::SamplingPlan& plan);

// The record of one snapshot, or AUDIT_EXPORT_SELECTION_EVIDENCE_INVALID
// naming the first selected unit that is absent from the frozen population or
// has no source line.
[[nodiscard]] Result<SelectionEvidence, CommandError> selection_evidence_rows(
    std::string_view project_id, const FinalisedSelectionSnapshot& snapshot);

// The records of the intended selection in stored order, or
// AUDIT_EXPORT_REQUIRES_FINALISED_SELECTION for a project without a snapshot.
[[nodiscard]] Result<std::vector<SelectionEvidence>, CommandError> intended_selection_evidence(
    const AuditProject& project);

// The snapshot identities of the intended selection, in stored order.
[[nodiscard]] Result<std::vector<std::string>, CommandError> intended_export_snapshot_ids(
    const AuditProject& project);

// One unprefixed side for a single unpaired record; else one side per record
// under "CR" (credits) or "DR".
[[nodiscard]] selection_workbook::ExportExpectation export_expectation(const std::vector<SelectionEvidence>& records);

}  // namespace ledvik::sample_planning::shared_reading_verification
