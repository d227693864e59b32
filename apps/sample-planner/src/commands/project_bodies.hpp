#pragma once
// The project group's bodies by family, and what they share: the one clock
// reading, the reply of a changed project and the project command sequence.
//
//   return run_project_sequence(command.worker, args.take<AuditProject>(0),
//                               [&](AuditProject& p, records::UtcInstant now) {
//                                 return create_current_preview(p, actor, now);
//                               });

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "command_records/result_records.hpp"
#include "commands/argument_kinds.hpp"
#include "commands/command_table.hpp"
#include "commands/workers.hpp"
#include "errors/audit_error.hpp"
#include "ledvik/core/records/instant.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/finalise.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"

namespace ledvik::sample_planner {

// The reply of a changed project: its lists detached, with its validation
// issues and the notice.
[[nodiscard]] CommandAnswer project_result_answer(sample_planning::project::ProjectResponse response);
// The changed project alone, its lists detached.
[[nodiscard]] CommandAnswer bare_project_answer(const sample_planning::project::AuditProject& project);

// A finalised snapshot's evidence: its 18 members in table order, a missing
// section scope or reconciliation written as null, compact, in one text
// sized once (its length counted first), so building it holds one answer
// and never a half-grown copy beside it; the import's rows, counted in a few
// blocks at once, are written the same way, each block straight into its
// place in the text. Vouched for when the members around its lists read
// strictly (the lists' writers write well-formed JSON by construction). The
// writer's failure text when a member cannot be written.
[[nodiscard]] Result<json::JsonText, std::string> snapshot_evidence_text(
    const sample_planning::project::FinalisedSelectionSnapshot& snapshot);

// A finalised snapshot's evidence as the command answers it: held as its
// text (snapshot_evidence_text's), or, when longer than `held_limit` and
// vouched for, written as it is sent: the very same bytes, its length and
// its plan known from its count, its long lists written a piece at a time
// from the lists it keeps of the snapshot (nothing else of the project).
struct EvidenceAnswer {
  json::JsonText held;
  std::shared_ptr<platform::AnswerWriting> written;
};
// What evidence sent in part says of itself, in members after the 18: with
// `unit_count`, "populationUnitCount" of that count (its population's units
// are in part); with `rows_left_out`, "importRowsLeftOut": true (its import's
// rows are those the page already holds, and are not sent). With
// `row_nulls_left_out`, its import rows are written without the members the
// record writer writes as null (for a reader that takes an absent member as
// null); nothing else of it changes.
struct EvidenceParts {
  std::optional<std::uint64_t> unit_count;
  bool rows_left_out = false;
  bool row_nulls_left_out = false;
};
[[nodiscard]] Result<EvidenceAnswer, std::string> snapshot_evidence_answer(
    const sample_planning::project::FinalisedSelectionSnapshot& snapshot, std::size_t held_limit,
    const EvidenceParts& parts = {});

// The snapshot with only the population units its run and preview name: the
// units selected, those the risk evaluation matched a rule on and the
// residual units left unassigned, in stored order; of the risk evaluation's
// unit assessments only those with a match, in stored order; everything else
// as it is.
[[nodiscard]] sample_planning::project::FinalisedSelectionSnapshot snapshot_with_units_named(
    const sample_planning::project::FinalisedSelectionSnapshot& snapshot);

// The snapshot with only the import rows a side model reads, each with only
// the members it reads (its identity, issues, decisions and classification;
// of its normalised fields the source position, dates, texts and amount):
// every row with an issue, blocked or excluded, and the first admitted row
// of each account code, in stored order; the account scopes' complete rows
// left out. An admitted row that is there only for its issues is listed
// with them alone: of its normalised fields only its source position (its
// texts, dates, amount and account code are read of a row not admitted, or
// of the first admitted row of a code). With `rows_held`, none of the
// import's rows at all.
[[nodiscard]] sample_planning::project::FinalisedSelectionSnapshot snapshot_with_side_model_rows(
    const sample_planning::project::FinalisedSelectionSnapshot& snapshot, bool rows_held = false);

// Answers a command whose answer may be written as it is sent (a finalised
// snapshot's evidence); false, answering nothing, for any other command.
bool answer_written_command(const PlannerCommand& command, DecodedArguments& args,
                            const platform::Responder& responder);

// The debit and credit review's answer: its fingerprint, each side's
// definition, population and preview (null for a side without one) and the
// skipped sides, compact, written in one pass into one text.
[[nodiscard]] CommandAnswer pair_review_answer(const sample_planning::project::PairedReview& review,
                                               const sample_planning::PopulationDefinition& debits,
                                               const sample_planning::PopulationDefinition& credits);

// What one command proves of its unchanged inputs, made once in it: the
// digests and proofs a KeptDigestScope keeps, and each population built.
struct CommandProofs {
  sample_planning::project::KeptDigestScope kept;
  sample_planning::project::KeptPopulationBuilds::Scope builds{sample_planning::project::kept_population_builds()};
};

// The work of the latest debit and credit review that its finalisation does
// again: each side's population built and proved and its preview made. The
// review command keeps it from its proofs when it answers; the next
// finalisation of a pair gives it to its own proofs before it reviews the
// pair again, and it is let go then. There a build or preview of inputs equal
// to those kept (member by member, as within one command) is the kept one;
// any other input is built afresh, and every check of the finalisation, the
// review's staleness first, runs as it would without it.
class PairReviewWork {
 public:
  // Keeps what the current command's proofs hold, in place of what was kept.
  void keep_from_proofs();
  // Gives what was kept to the current command's proofs, and lets it go.
  void give_to_proofs();
  // The planner's one holder.
  [[nodiscard]] static PairReviewWork& latest();

 private:
  struct Kept;
  std::shared_ptr<Kept> take();
  std::mutex lock_;
  std::shared_ptr<Kept> kept_;
};

// On one worker: the project validated (its first issue refuses, all
// attached), the clock read once, the operation run (its one issue refuses)
// and the changed project answered. A stopped worker is answered by `worker`.
// The digests of the unchanged imported rows and each population are made
// once for the command. A command that has read the clock already passes its reading as `read_at`.
template <class Operation>
[[nodiscard]] CommandAnswer run_project_sequence(const WorkerFailure& worker,
                                                 sample_planning::project::AuditProject project,
                                                 Operation&& operation,
                                                 std::optional<records::UtcInstant> read_at = std::nullopt) {
  const CommandProofs proofs;
  auto outcome = run_worker([&]() -> CommandAnswer {
    if (auto issues = sample_planning::project::validate_project_document(project); !issues.empty()) {
      return fail(command_error_from_issues(std::move(issues)));
    }
    const records::UtcInstant now = read_at ? *read_at : sample_planning::project::utc_now();
    if (auto done = operation(project, now); !done) return fail(issue_error(std::move(done.error())));
    return project_result_answer(sample_planning::project::project_response(std::move(project)));
  });
  if (!outcome) return worker_stopped_answer(worker, outcome.error());
  return std::move(*outcome);
}

// The families; each answers its own command names only.
[[nodiscard]] std::optional<CommandAnswer> run_selection_command(const PlannerCommand& command,
                                                                 DecodedArguments& args);
[[nodiscard]] std::optional<CommandAnswer> run_project_evidence_command(const PlannerCommand& command,
                                                                        DecodedArguments& args);
[[nodiscard]] std::optional<CommandAnswer> run_trial_balance_command(const PlannerCommand& command,
                                                                     DecodedArguments& args);
[[nodiscard]] std::optional<CommandAnswer> run_workbook_source_command(const PlannerCommand& command,
                                                                       DecodedArguments& args);

}  // namespace ledvik::sample_planner
