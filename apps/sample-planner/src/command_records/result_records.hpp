#pragma once
// The records several planner commands reply with, written as JSON text into
// the reply in table order, every member always written (null for an absent
// value) except where said:
//
//   ProjectCommandResult  {project, validationIssues, notice}
//   LedgerImportView      {ledger, disclosure, readyRows, reviewRows,
//                          setAsideRows, blockedRows, blocked, accounts}
//   BlockedLedgerRow      {rowNumber, message}
//   SkippedSide           {side, reason}      skippedSides: [] when both sides were sampled
//   SnapshotEvidenceMembers {trialBalanceReconciliation, sectionScope}
//                         written into the snapshot-evidence reply's object
//   LayoutSuggestion      the import layout proposal: {sheetName, headerRow|null,
//                          accountAssignment, rowJoin, amount|null, columns
//                          (keys ascending), accountBoundaries (left out when
//                          empty), confidence, observations, unresolved}
//   LayoutQuestion        {id, prompt, options}, LayoutQuestionOption {id, label}
//
// A changed project travels back to the page with its bulk evidence lists
// moved into the evidence cache and replaced by their counts:
//
//   LEDVIK_TRY(ProjectCommandResult reply, project_command_result(project_response(std::move(project))));
//   LEDVIK_TRY(std::string text, write_project_command_result_json(reply));
//   auto same_text = write_project_reply(project_response(std::move(project)));   // no value built

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledvik/core/json/value.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/core/result.hpp"
#include "ledvik/program_kit/command_table.hpp"
#include "ledvik/sample_planning/engagement/engagement_records.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/import/advice/layout_proposal.hpp"
#include "ledvik/sample_planning/ledger_reading/layout_reading.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"
#include "ledvik/sample_planning/storage/ledger_view.hpp"
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

namespace ledvik::sample_planner {

using sample_planning::ValidationIssue;
using LayoutSuggestion = sample_planning::LayoutProposal;
using LayoutQuestion = sample_planning::ledger_reading::ReadQuestion;
using LayoutQuestionOption = sample_planning::ledger_reading::ReadOption;

// A JSON value carried as it stands (the kit's codec).
using program_kit::JsonValueCodec;
using program_kit::json_value;

// ---- Project command result -----------------------------------------------------

struct ProjectCommandResult {
  json::Value project;  // the changed project, its evidence lists replaced by counts
  std::vector<ValidationIssue> validation_issues;
  std::string notice;
};

constexpr auto record_schema(records::For<ProjectCommandResult>) {
  namespace r = records;
  using P = ProjectCommandResult;
  return r::schema<P>("struct ProjectCommandResult", r::Unknown::Ignore,
                      r::required("project", &P::project, json_value),
                      r::required("validationIssues", &P::validation_issues, r::list(r::record<ValidationIssue>)),
                      r::required("notice", &P::notice, r::text));
}

// The reply of a changed project: a copy of it with its lists detached into
// the cache, its JSON value with each list replaced by its count, its issues
// and notice. Fails, changing nothing but the cache, with "the project's
// frozen evidence did not line up with its JSON" when a holder of the value
// does not match the list detached at its place. A response passed as a
// temporary gives its own project and is not copied.
[[nodiscard]] Result<ProjectCommandResult> project_command_result(
    const sample_planning::project::ProjectResponse& response,
    sample_planning::engagement::ProjectEvidenceCache& cache = sample_planning::engagement::project_evidence_cache());
[[nodiscard]] Result<ProjectCommandResult> project_command_result(
    sample_planning::project::ProjectResponse&& response,
    sample_planning::engagement::ProjectEvidenceCache& cache = sample_planning::engagement::project_evidence_cache());

// Why a changed project's reply could not be written: its frozen evidence did
// not line up with its JSON (where project_command_result fails) or a text was
// refused (where writing that result fails); the message is theirs.
struct ProjectReplyFailure {
  enum class Step : std::uint8_t { Evidence, Text };
  Step step = Step::Evidence;
  std::string message;
};

// Where a reply's project text was not written straight from the project but
// by way of its value, why (none: written straight). Given `fell_back`, a
// reply writer says which way it took; its bytes are the same either way.
using ProjectTextFallBack = std::optional<sample_planning::engagement::StraightTextRefusal>;

// The reply of a changed project as text, its lists detached into the cache:
// byte for byte write_project_command_result_json(project_command_result(response)),
// written straight from the project without building its value.
[[nodiscard]] Result<std::string, ProjectReplyFailure> write_project_reply(
    sample_planning::project::ProjectResponse&& response,
    sample_planning::engagement::ProjectEvidenceCache& cache = sample_planning::engagement::project_evidence_cache(),
    ProjectTextFallBack* fell_back = nullptr);
// The reply's `project` member alone, for a copy of `project`.
[[nodiscard]] Result<std::string, ProjectReplyFailure> write_bare_project_reply(
    const sample_planning::project::AuditProject& project,
    sample_planning::engagement::ProjectEvidenceCache& cache = sample_planning::engagement::project_evidence_cache(),
    ProjectTextFallBack* fell_back = nullptr);

// ---- Engagement-ledger view ------------------------------------------------------

// Built by the engagement storage; written here as the page reads it.
using BlockedLedgerRow = sample_planning::storage::BlockedLedgerRow;
using LedgerImportView = sample_planning::storage::LedgerView;

// ---- Paired selection ----------------------------------------------------------------

// A side of a debit and credit pair that was not sampled, and why.
struct SkippedSide {
  std::string side;
  std::string reason;
  friend bool operator==(const SkippedSide&, const SkippedSide&) = default;
};

constexpr auto record_schema(records::For<SkippedSide>) {
  namespace r = records;
  using S = SkippedSide;
  return r::schema<S>("struct SkippedSide", r::Unknown::Ignore, r::required("side", &S::side, r::text),
                      r::required("reason", &S::reason, r::text));
}

inline constexpr auto skipped_sides_codec = records::list(records::record<SkippedSide>);

// ---- Snapshot evidence ------------------------------------------------------------------

// Two members of the snapshot-evidence reply: the snapshot's stored
// reconciliation and section scope, each null when the snapshot has none.
struct SnapshotEvidenceMembers {
  std::optional<sample_planning::trialbalance::StoredTrialBalanceRecon> trial_balance_reconciliation;
  std::optional<sample_planning::section_scope::SectionAccountScope> section_scope;
};

constexpr auto record_schema(records::For<SnapshotEvidenceMembers>) {
  namespace r = records;
  using M = SnapshotEvidenceMembers;
  return r::schema<M>(
      "struct SnapshotEvidenceMembers", r::Unknown::Ignore,
      r::optional("trialBalanceReconciliation", &M::trial_balance_reconciliation,
                  r::record<sample_planning::trialbalance::StoredTrialBalanceRecon>, r::Absent::WriteNull),
      r::optional("sectionScope", &M::section_scope, r::record<sample_planning::section_scope::SectionAccountScope>,
                  r::Absent::WriteNull));
}

// ---- Writing --------------------------------------------------------------------------------
// Compact text; a text that is not well-formed UTF-8 fails the reply.

[[nodiscard]] Result<std::string> write_project_command_result_json(const ProjectCommandResult& result);
[[nodiscard]] Result<std::string> write_ledger_import_view_json(const LedgerImportView& view);
[[nodiscard]] Result<std::string> write_skipped_sides_json(const std::vector<SkippedSide>& sides);
[[nodiscard]] Result<std::string> write_layout_suggestion_json(const LayoutSuggestion& suggestion);
[[nodiscard]] Result<std::string> write_layout_questions_json(const std::vector<LayoutQuestion>& questions);
// The two members, each with its key, into the reply's open object.
void write_snapshot_evidence_members(json::TextWriter& out, const SnapshotEvidenceMembers& members);

}  // namespace ledvik::sample_planner
