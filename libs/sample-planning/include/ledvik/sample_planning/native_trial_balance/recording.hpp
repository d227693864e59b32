#pragma once
// Recording a previewed trial-balance comparison as a section project's
// reconciliation.
//
//   LEDVIK_TRY(project::AuditProject saved, record_reconciliation(project, result, actor, now, validate));
//
// Only a comparison previewed in this run and still exactly what the
// project, the source workbook and the accepted ledger give now is recorded:
// the preview binding is checked, the workbook reopened and reread with its
// confirmed measures, the comparison made again, and the first difference
// refuses. Then the reconciliation is stored in a copy of the project (which
// the caller saves), the section's hand-off reading is made when its purpose
// is a working-paper destination, and that reading is registered as the
// section's fresh native acceptance. A refusal changes nothing.

#include <optional>
#include <string>
#include <string_view>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"

namespace ledvik::sample_planning::native_trial_balance {

// The nine section purposes that name a working paper, in table order.
inline constexpr std::string_view kDestinations[] = {
    "revenue",     "other-income",  "operating-gains",    "investment-income", "finance-cost",
    "cost-of-sales", "operating-expenses", "ppe", "cash-and-bank"};

// The purpose when it is exactly one of the nine destinations.
[[nodiscard]] std::optional<std::string> destination_of(const std::optional<std::string>& purpose);

// The time on this machine's clock, RFC 3339 with its numeric offset (never
// "Z"), the fraction left out when zero.
[[nodiscard]] std::string local_recorded_at(const records::UtcInstant& now);

// What a fresh acceptance remembers of its originating project: the section
// context and the saved reconciliation (null without one).
[[nodiscard]] Result<json::Value, ProjectError> originating_identity(const project::AuditProject& project);

struct RecordingState {
  NativeState native;
  PreviewStore& previews = native_preview_store();
};

[[nodiscard]] Result<project::AuditProject, ProjectError> record_reconciliation(
    const project::AuditProject& project, const TrialBalanceResult& result, std::string_view actor,
    const records::UtcInstant& now, const ProjectValidator& validate, const RecordingState& state = {});

}  // namespace ledvik::sample_planning::native_trial_balance
