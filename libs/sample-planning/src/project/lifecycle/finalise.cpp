/*
 * Turns a project's sampling choices into fingerprinted selection snapshots, for one population or
 * for the debit and credit sides of a section as a pair. finalise_selection is the core: it runs
 * its gates, proves the stored preview by rebuilding it, and only then appends a snapshot, marks
 * the project finalised and records the event. finalise_pair_in drives that core side by side,
 * reopening the project in between. preview_selection_pair takes the same steps as far as the
 * preview, on copies, and gives the review that finalise_reviewed_pair consumes. A thread-local
 * pointer tells the first side's finalisation which run will follow it.
 */
#include "ledvik/sample_planning/project/lifecycle/finalise.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/sample_planning/import/run/tallies.hpp"
#include "ledvik/sample_planning/population/population.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"

namespace ledvik::sample_planning::project {

namespace {

using sampling::FinalisationMetadata;

// An unreadable finalisation time and one that comes too early are both reported against this
// path.
constexpr std::string_view metadata_time_field = "finalisationMetadata.finalisedAt";

// Fixes one code for ordering failures, so a late rule change, a late addition and a finalisation
// before the last project event differ only in message and field.
ValidationIssue chronology(std::string_view message, std::string_view field) {
  return field_error("AUDIT_FINALISATION_CHRONOLOGY_INVALID", message, field);
}

// A stamp that must parse and must not be later than the finalisation.
Result<void, ValidationIssue> not_after(std::string_view stamp, records::UtcInstant finalised,
                                        std::string_view code, std::string_view unparsed,
                                        const std::string& late, std::string_view field) {
  const auto at = records::parse_rfc3339(stamp);
  if (!at) return fail(field_error(code, unparsed, field));
  // Only a strictly later stamp is refused. finalise_or_revise_selection depends on that, as its
  // override carries the same time text as the finalisation itself.
  if (*at > finalised) return fail(chronology(late, field));
  return ok();
}

// An empty side: the build found no eligible row for the codes or the side.
bool side_is_empty(const PopulationBuildError& error) {
  return error.kind == PopulationBuildError::Kind::NoRowsForAccountCodes ||
         error.kind == PopulationBuildError::Kind::EmptySide;
}

// A light view of one side: it owns neither member, so the caller's definition must outlive it.
// The name is more than a label, since it ends the run ID and picks the slot of the review to use.
struct Side {
  std::string_view name;
  const PopulationDefinition* definition;
};

// Whether the side has a population: an empty side is noted as skipped,
// any other build failure refuses the pair.
// The side's population when it has one, built once for both the question
// and the side's use.
Result<std::optional<PopulationResult>, ValidationIssue> side_builds(const AuditProject& project, const Side& side,
                                                                     const ProjectEngines& engines,
                                                                     std::vector<SkippedSide>& skipped) {
  // Checked first because the build below reads the accepted import through the optional.
  if (!project.accepted_import) return fail(require_project_state("acceptedImport"));
  auto built = engines.build_population(project.accepted_import->import, *side.definition);
  if (built) return std::optional<PopulationResult>(std::move(*built));
  if (!side_is_empty(built.error())) {
    return fail(field_error("AUDIT_POPULATION_BUILD_FAILED", built.error().message, "populationDefinition"));
  }
  // An empty side is a success without a value, so callers must tell three results apart: a
  // population, an empty optional to pass over, and a failure that ends the pair. For the debit
  // side the reason reads "No Debits population: " and then the build's own message.
  skipped.push_back({std::string(side.name), "No " + std::string(side.name) + " population: " + built.error().message});
  return std::optional<PopulationResult>();
}

// While the first side of a pair whose second side follows is finalised on
// this thread: the second side's run ID.
thread_local const std::string* second_side_run_id = nullptr;

// Sets the pointer for one scope and puts the earlier value back on leaving it, also when a
// LEDVIK_TRY_VOID returns early. Without that, the pointer would outlive the string it names and a
// later finalisation on this thread would read it. The string must live longer than the guard.
class SecondSideFollows {
 public:
  explicit SecondSideFollows(const std::string* run_id) noexcept : before_(std::exchange(second_side_run_id, run_id)) {}
  ~SecondSideFollows() { second_side_run_id = before_; }
  // A copy would put the earlier pointer back a second time, possibly while another guard is in
  // force.
  SecondSideFollows(const SecondSideFollows&) = delete;
  SecondSideFollows& operator=(const SecondSideFollows&) = delete;

 private:
  // The value found on entry rather than a plain null, which lets guards nest.
  const std::string* before_;
};

// For the first side of a pair whose second side follows, the digests the
// pair will take of its rows after other texts, ended where the rows begin:
// the second side's snapshot fingerprint (the first's up to its rows, but for
// its ID and the revision reopening gives it) and the finished pair's state
// fingerprint (finalised at that revision). The first side's snapshot
// fingerprint carries them past the rows, so the one writing of the rows
// feeds all three; a text that turns out otherwise before its rows meets none
// of the states kept and writes them itself.
std::vector<std::unique_ptr<KeptDigestStream>> foreseen_pair_digests(AuditProject& project,
                                                                     FinalisedSelectionSnapshot& snapshot) {
  std::vector<std::unique_ptr<KeptDigestStream>> digests;
  // With no second side announced there is nothing to foresee. At the largest 32-bit revision,
  // adding one would wrap to 0, so no digest is prepared and the fingerprint is taken on its own.
  if (second_side_run_id == nullptr || project.revision == 4294967295u) return digests;
  // The revision expected after reopening: if the first side is finalised at revision 7, its own
  // snapshot says 7, while both foreseen texts say 8.
  const std::uint32_t revision = project.revision + 1;
  // The snapshot is lent out under the second side's ID and revision, which spares a copy of it.
  // Both values must be back before the function returns, because the caller fingerprints this
  // same object as the first side's.
  std::string first_id = std::exchange(snapshot.snapshot_id, std::string(snapshot_id_prefix) + *second_side_run_id);
  const std::uint32_t first_revision = std::exchange(snapshot.project_revision, revision);
  digests.push_back(snapshot_digest_before_rows(snapshot));
  snapshot.snapshot_id = std::move(first_id);
  snapshot.project_revision = first_revision;
  // The same loan is made on the project: its digest must begin with the finalised status and the
  // next revision, though finalise_selection has set neither yet. Leaving them in place would mark
  // the project finalised before its snapshot has been verified.
  const std::uint32_t project_revision = std::exchange(project.revision, revision);
  const ProjectStatus status = std::exchange(project.status, ProjectStatus::Finalised);
  digests.push_back(state_digest_before_rows(project));
  project.revision = project_revision;
  project.status = status;
  return digests;
}

// Six fingerprints stand in for a whole preview, so the reviewed text does not grow with the
// population, while a change in one of them still changes the review fingerprint.
json::Value side_summary(const run::SelectionPreview& p) {
  json::Object o;
  o.emplace("population", p.population_fingerprint);
  o.emplace("mapping", p.mapping_fingerprint);
  o.emplace("risk", p.risk_config_fingerprint);
  o.emplace("methodology", p.methodology_fingerprint);
  o.emplace("plan", p.sampling_plan_fingerprint);
  o.emplace("selection", p.selection_fingerprint);
  return o;
}

}  // namespace

// Compares the IDs byte for byte, so two that differ only in letter case count as different. An
// empty list gives false.
bool run_id_already_finalised(const std::vector<FinalisedSelectionSnapshot>& snapshots, std::string_view run_id) {
  return std::any_of(snapshots.begin(), snapshots.end(),
                     [&](const FinalisedSelectionSnapshot& s) { return s.sample_run.run_id == run_id; });
}

// Up to the verification of the snapshot, a refusal leaves the project as it was; after that the
// snapshot is appended, the status set and the preview dropped before the history event is
// written. A failure of that last step therefore returns with the project already changed, which
// is why finalise_or_revise_selection and finalise_selection_pair hand in a copy.
Result<void, ValidationIssue> finalise_selection(AuditProject& project, const FinalisationMetadata& metadata,
                                                 const std::optional<plan::FirmPolicyOverride>& override_given,
                                                 const ProjectEngines& engines,
                                                 const ReconciliationAuthority& authority) {
  // A finalised project is not finalised twice in a row: it has to be reopened first, as
  // finalise_pair_in does between its sides.
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  if (!project.population_definition) return fail(require_project_state("populationDefinition"));
  const PopulationDefinition& definition = *project.population_definition;
  // The check takes a span because it can judge several definitions at once; here the span covers
  // just this one, without a copy.
  LEDVIK_TRY_VOID(check_legacy_sample_evidence(project, std::span<const PopulationDefinition>(&definition, 1)));
  LEDVIK_TRY_VOID(check_completeness_description(project));
  LEDVIK_TRY_VOID(require_current_reconciliation(project, definition.account_codes, authority));
  const auto finalised_at = records::parse_rfc3339(metadata.finalised_at);
  if (!finalised_at) {
    return fail(field_error("AUDIT_FINALISATION_TIMESTAMP_INVALID", "The finalisation timestamp must be RFC 3339.",
                            metadata_time_field));
  }
  // A finalisation at the very instant of the last change is accepted. The pair needs this, as it
  // passes one `now` to the steps before this one and uses it as the finalisation time too.
  if (*finalised_at < project.created_at || *finalised_at < project.last_modified_at) {
    return fail(chronology("Finalisation time cannot precede project creation or any retained project event.",
                           metadata_time_field));
  }
  LEDVIK_TRY(const std::string actor, require_nonblank_value("finalisation actor", metadata.actor));
  LEDVIK_TRY(const std::string run_id, require_nonblank_value("finalisation run ID", metadata.run_id));
  // The snapshot ID is a prefix plus the run ID, so a repeated run ID would also give two
  // snapshots the same ID.
  if (run_id_already_finalised(project.finalised_snapshots, run_id)) {
    return fail(field_error("AUDIT_RUN_ID_DUPLICATE", "Every finalised selection or revision requires a new run ID.",
                            "finalisationMetadata.runId"));
  }
  // These four are dereferenced from here on. The risk configuration may still be absent at this
  // point, because check_completeness_description passes over a missing one.
  if (!project.accepted_import) return fail(require_project_state("acceptedImport"));
  if (!project.population) return fail(require_project_state("population"));
  if (!project.risk_config) return fail(require_project_state("riskConfig"));
  if (!project.sampling_plan) return fail(require_project_state("samplingPlan"));
  for (const auto& rule : project.risk_config->rules) {
    LEDVIK_TRY_VOID(not_after(rule.control.changed_at, *finalised_at, "AUDIT_RULE_TIMESTAMP_INVALID",
                              "Every risk-rule change time must be RFC 3339.",
                              "Risk rule '" + rule.control.rule_id + "' has a change time after finalisation.",
                              "riskConfig.rules.control.changedAt"));
  }
  for (const auto& addition : project.sampling_plan->manual_additions) {
    LEDVIK_TRY_VOID(not_after(addition.added_at, *finalised_at, "AUDIT_MANUAL_ADDITION_TIMESTAMP_INVALID",
                              "Every manual-addition time must be RFC 3339.",
                              "Manual addition '" + addition.unit_id + "' has an evidence time after finalisation.",
                              "samplingPlan.manualAdditions.addedAt"));
  }
  // Without an override there is no stamp to check, and the empty optional is handed on as it is.
  if (override_given) {
    LEDVIK_TRY_VOID(not_after(override_given->authorized_at, *finalised_at, "AUDIT_OVERRIDE_TIMESTAMP_INVALID",
                              "Firm-policy override authorization time must be RFC 3339.",
                              "Firm-policy override authorization cannot occur after finalisation.",
                              "firmPolicyOverride.authorizedAt"));
  }
  // The stored preview is not taken at its word: it is computed again from the present population,
  // risk configuration and plan. If one of them changed after the preview was made so that the
  // result differs, the comparison below refuses. This works only while equal inputs give equal
  // previews.
  auto rebuilt = engines.selection.preview(*project.population, *project.risk_config, *project.sampling_plan);
  if (!rebuilt) return fail(field_error("AUDIT_PREVIEW_FAILED", rebuilt.error().message, "currentPreview"));
  // A missing preview and an outdated one share an error, since the remedy is the same: create a
  // new one.
  if (!project.current_preview || !(project.current_preview == *rebuilt)) {
    return fail(field_error("AUDIT_CURRENT_PREVIEW_REQUIRED",
                            "Create a current deterministic preview before finalising this selection.",
                            "currentPreview"));
  }
  // Carries the run ID and actor as returned by the nonblank checks, not the raw ones from
  // `metadata`.
  FinalisationMetadata run_metadata{run_id, actor, metadata.finalised_at, metadata.pair_id};
  // The first snapshot of a project starts a sample run, and a later one revises the run at the
  // back of the list. In a pair on a fresh project, Debits is therefore finalised and Credits
  // becomes a revision of the Debits run.
  auto built = project.finalised_snapshots.empty()
                   ? sampling::finalise_sample_run(engines.selection, *project.population, *project.risk_config,
                                                   *project.sampling_plan, run_metadata, override_given)
                   : sampling::revise_sample_run(engines.selection, project.finalised_snapshots.back().sample_run,
                                                 *project.population, *project.risk_config, *project.sampling_plan,
                                                 run_metadata, override_given);
  if (!built) return fail(field_error("AUDIT_SELECTION_FINALISATION_FAILED", built.error().message, "sampleRun"));

  FinalisedSelectionSnapshot snapshot;
  snapshot.snapshot_version = std::string(project::snapshot_version);
  snapshot.snapshot_id = std::string(snapshot_id_prefix) + built->run_id;
  snapshot.project_revision = project.revision;
  snapshot.finalised_at = *finalised_at;
  snapshot.finalised_by = actor;
  snapshot.project_details = project.details;
  snapshot.engagement = project.engagement;
  snapshot.accepted_import = *project.accepted_import;
  snapshot.section_scope = project.section_scope;
  snapshot.population_definition = definition;
  snapshot.population = *project.population;
  snapshot.risk_config = *project.risk_config;
  snapshot.sampling_plan = *project.sampling_plan;
  // The very preview just proved the current one, shared (it is immutable):
  // not a second copy of its every unit's assessment.
  snapshot.selection_preview = records::SharedValue<run::SelectionPreview>(rebuilt->shared());
  // `built` is emptied here, so the snapshot ID above has to read its run ID first.
  snapshot.sample_run = std::move(*built);
  snapshot.trial_balance_reconciliation = project.trial_balance_reconciliation;
  snapshot.pair_id = metadata.pair_id;
  // The fingerprint just taken is the one the snapshot's verification checks.
  const auto foreseen = foreseen_pair_digests(project, snapshot);
  // Borrowed pointers to the streams `foreseen` owns, which must stay alive until the fingerprint
  // has been taken. Outside the first side of a foreseen pair the list is empty and only the
  // snapshot's own digest is fed.
  std::vector<KeptDigestStream*> carried;
  for (const auto& digest : foreseen) carried.push_back(digest.get());
  const auto fingerprint = snapshot_fingerprint(snapshot, carried);
  if (!fingerprint) return fail(fingerprint.error());
  // Stored before the verification, which is given both the snapshot and the fingerprint just
  // computed. A refusal still returns before the project has been touched.
  snapshot.snapshot_fingerprint = *fingerprint;
  if (auto refused = verify_fingerprinted_snapshot(snapshot, fingerprint, engines, authority)) {
    return fail(std::move(*refused));
  }

  // Copied out because the snapshot is moved away on the next line, while the history event still
  // needs the ID.
  const std::string finalised_run_id = snapshot.sample_run.run_id;
  project.finalised_snapshots.push_back(std::move(snapshot));
  project.status = ProjectStatus::Finalised;
  // With no stored preview, the comparison above refuses another finalisation until a new one has
  // been created.
  project.current_preview.reset();
  return append_history_event(project, HistoryEventKind::SelectionFinalised, actor, *finalised_at,
                              "Selection finalised into an immutable snapshot; no conclusion on underlying financial "
                              "statement assertions is implied.",
                              std::nullopt, finalised_run_id);
}

// Takes the project by value and answers with a response made from a changed working copy, so a
// refusal hands back no half-finalised state. The `revision` flag has to agree with the history: a
// first finalisation needs an empty snapshot list, a revision needs at least one entry.
Result<ProjectResponse, CommandError> finalise_or_revise_selection(
    AuditProject project, std::string_view run_id, std::string_view actor,
    const std::optional<FirmPolicyOverrideInput>& override_input, bool revision) {
  if (auto issues = validate_project_document(project); !issues.empty()) {
    return fail(command_error_from_issues(std::move(issues)));
  }
  if (revision && project.finalised_snapshots.empty()) {
    return fail(coded_error("AUDIT_PRIOR_SELECTION_REQUIRED", "A revision requires a prior immutable finalised selection."));
  }
  if (!revision && !project.finalised_snapshots.empty()) {
    return fail(coded_error("AUDIT_REVISION_COMMAND_REQUIRED",
                            "Use the revision command after reopening a project with a prior finalised selection."));
  }
  // The clock is read once and its text serves both the finalisation and the override. Two
  // readings could put the authorisation after the finalisation, which finalise_selection refuses.
  const std::string at = finalisation_time_text(utc_now());
  FinalisationMetadata metadata{std::string(run_id), std::string(actor), at, std::nullopt};
  std::optional<plan::FirmPolicyOverride> override_given;
  if (override_input) {
    override_given = plan::FirmPolicyOverride{std::string(actor), override_input->reason,
                                              override_input->policy_reference, at};
  }
  AuditProject working = project;
  if (auto done = finalise_selection(working, metadata, override_given); !done) {
    return fail(issue_error(std::move(done.error())));
  }
  return project_response(std::move(working));
}

namespace {

// Each side's population, given its place: built, or nothing for an empty
// side (noted in `skipped`); any other failure refuses the pair.
using SidePopulation = std::function<Result<std::optional<PopulationResult>, ValidationIssue>(
    const AuditProject&, const Side&, std::vector<SkippedSide>&)>;

// The pair finalised in `working`, which a failure leaves part-way.
Result<std::vector<SkippedSide>, ValidationIssue> finalise_pair_in(
    AuditProject& working, const PopulationDefinition& debits, const PopulationDefinition& credits,
    const RiskConfig& risk_config, const plan::SamplingPlan& plan, std::string_view run_id, std::string_view actor,
    records::UtcInstant now, const std::optional<plan::FirmPolicyOverride>& override_given,
    const ProjectEngines& engines, const ReconciliationAuthority& authority, const SidePopulation& population_of,
    bool second_side_follows) {
  // Holds only for the state on entry: the first side leaves `working` finalised, and the loop
  // itself reopens it if a second side follows.
  if (working.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  LEDVIK_TRY(const std::string pair_id, require_nonblank_value("paired finalisation run ID", run_id));
  LEDVIK_TRY(const std::string who, require_nonblank_value("paired finalisation actor", actor));
  std::vector<SkippedSide> skipped;
  bool finalised_one = false;
  {
    // While this object lives, the project's state fingerprint is not taken after each step. The
    // inner block ends its life before the refresh below, which then takes that fingerprint once
    // for the finished pair.
    PairedOperation paired;
    // The order is fixed, Debits before Credits, and the foreseen run ID further down relies on
    // it.
    for (const Side side : {Side{"Debits", &debits}, Side{"Credits", &credits}}) {
      // Asked for before any reopening. If Credits turns out empty after Debits was finalised, the
      // loop simply ends and the project stays finalised with the Debits snapshot.
      LEDVIK_TRY(std::optional<PopulationResult> built, population_of(working, side, skipped));
      if (!built) continue;
      if (finalised_one) {
        // Reopening leaves the accepted import the side was built from as it is.
        LEDVIK_TRY_VOID(reopen_project(working, who, "Paired run " + pair_id + ": proceeding to the " +
                                                          std::string(side.name) + " side.",
                                       now, engines, authority));
      }
      // The order matters: the preview is computed from the population, risk configuration and
      // plan applied just before it, and finalise_selection accepts only a preview that matches
      // these three.
      LEDVIK_TRY_VOID(apply_built_population(working, *side.definition, std::move(*built), who, now));
      LEDVIK_TRY_VOID(update_risk_and_plan(working, risk_config, plan, who, now, engines));
      LEDVIK_TRY_VOID(create_current_preview(working, who, now, engines, authority));
      // A run ID of "R1" gives "R1 — Debits" and "R1 — Credits", both with the pair ID "R1". The
      // suffix keeps the two apart, as finalise_selection refuses a repeated run ID.
      const FinalisationMetadata metadata{pair_id + " \u2014 " + std::string(side.name), who,
                                          finalisation_time_text(now), pair_id};
      // Has to be spelt just as the metadata above spells it on the Credits turn. A different
      // spelling would leave the kept digests unused and the rows would be written again.
      const std::string second_run_id = pair_id + " \u2014 Credits";
      const SecondSideFollows foresight(!finalised_one && second_side_follows ? &second_run_id : nullptr);
      LEDVIK_TRY_VOID(finalise_selection(working, metadata, override_given, engines, authority));
      finalised_one = true;
    }
  }
  // Two empty sides are an error, not a success with two skipped sides, because no snapshot would
  // exist.
  if (!finalised_one) {
    return fail(field_error("AUDIT_PAIR_BOTH_SIDES_EMPTY", "Neither side of this section has a population to sample.",
                            "populationDefinition"));
  }
  LEDVIK_TRY_VOID(refresh_project_fingerprint(working));
  return skipped;
}

}  // namespace

// All or nothing for the caller: the work is done on a copy that replaces the project only once
// both sides are through. Populations are built as the loop reaches them, so whether Credits has
// one is not yet known while Debits is finalised, hence the false for the second side.
Result<std::vector<SkippedSide>, ValidationIssue> finalise_selection_pair(
    AuditProject& project, const PopulationDefinition& debits, const PopulationDefinition& credits,
    const RiskConfig& risk_config, const plan::SamplingPlan& plan, std::string_view run_id, std::string_view actor,
    records::UtcInstant now, const std::optional<plan::FirmPolicyOverride>& override_given,
    const ProjectEngines& engines, const ReconciliationAuthority& authority) {
  AuditProject copy = project;
  LEDVIK_TRY(std::vector<SkippedSide> skipped,
             finalise_pair_in(copy, debits, credits, risk_config, plan, run_id, actor, now, override_given, engines,
                              authority, [&engines](const AuditProject& working, const Side& side,
                                                    std::vector<SkippedSide>& noted) {
                                return side_builds(working, side, engines, noted);
                              },
                              false));
  project = std::move(copy);
  return skipped;
}

// Works directly in the caller's project, so unlike finalise_selection_pair a failure can leave it
// part-way, with one side finalised or reopened. The populations come from the review and are not
// built again.
Result<std::vector<SkippedSide>, ValidationIssue> finalise_reviewed_pair(
    AuditProject& project, PairedReview review, const PopulationDefinition& debits,
    const PopulationDefinition& credits, const RiskConfig& risk_config, const plan::SamplingPlan& plan,
    std::string_view run_id, std::string_view actor, records::UtcInstant now,
    const std::optional<plan::FirmPolicyOverride>& override_given, const ProjectEngines& engines,
    const ReconciliationAuthority& authority) {
  // Only the review's populations serve here: its previews (each as long as
  // its population) are let go at once rather than held to the end.
  for (std::optional<PairedSide>* side : {&review.debit, &review.credit}) {
    if (*side) (*side)->preview.reset();
  }
  // The review already tells whether both sides have a population, so the first finalisation can
  // prepare the digests of the second.
  const bool both_sides = review.debit.has_value() && review.credit.has_value();
  return finalise_pair_in(
      project, debits, credits, risk_config, plan, run_id, actor, now, override_given, engines, authority,
      [&review](const AuditProject&, const Side& side,
                std::vector<SkippedSide>& noted) -> Result<std::optional<PopulationResult>, ValidationIssue> {
        // Moves the population out of the review, so a side can be asked for only once; the loop
        // in finalise_pair_in does just that.
        std::optional<PairedSide>& reviewed = side.name == "Debits" ? review.debit : review.credit;
        if (reviewed) return std::optional<PopulationResult>(std::move(reviewed->population));
        const auto reason = std::find_if(review.skipped_sides.begin(), review.skipped_sides.end(),
                                         [&](const SkippedSide& s) { return s.side == side.name; });
        // A side with neither a population nor a noted reason was never reviewed. It is refused,
        // as passing over it would silently finalise half a pair.
        if (reason == review.skipped_sides.end()) return fail(require_project_state("population"));
        noted.push_back(*reason);
        return std::optional<PopulationResult>();
      },
      both_sides);
}

// Leaves the project untouched and works on a fresh copy for each side, so Credits does not build
// on the changes made for Debits and no reopening is needed. An empty side is noted and passed
// over, while any other failure refuses the whole review. Two empty sides still give a review; it
// is finalise_pair_in that refuses them.
Result<PairedReview, ValidationIssue> preview_selection_pair(const AuditProject& project,
                                                             const PopulationDefinition& debits,
                                                             const PopulationDefinition& credits,
                                                             const RiskConfig& risk_config,
                                                             const plan::SamplingPlan& plan, std::string_view actor,
                                                             records::UtcInstant now, const ProjectEngines& engines,
                                                             const ReconciliationAuthority& authority) {
  if (project.status == ProjectStatus::Finalised) return fail(finalised_immutable());
  // Both sides' accounts are checked before anything is built, even for a side that later proves
  // empty.
  LEDVIK_TRY_VOID(require_current_reconciliation(project, debits.account_codes, authority));
  LEDVIK_TRY_VOID(require_current_reconciliation(project, credits.account_codes, authority));
  LEDVIK_TRY(const std::string who, require_nonblank_value("paired preview actor", actor));
  PairedReview review;
  // Each side's copy of the project gives only its population and preview:
  // its state fingerprint, never read, is not taken after each step.
  const PairedOperation paired;
  for (const Side side : {Side{"Debits", &debits}, Side{"Credits", &credits}}) {
    LEDVIK_TRY(std::optional<PopulationResult> built, side_builds(project, side, engines, review.skipped_sides));
    if (!built) continue;
    // Copied only after the side is known to have a population, so an empty side costs no copy.
    AuditProject copy = project;
    LEDVIK_TRY_VOID(apply_built_population(copy, *side.definition, std::move(*built), who, now));
    LEDVIK_TRY_VOID(update_risk_and_plan(copy, risk_config, plan, who, now, engines));
    LEDVIK_TRY_VOID(create_current_preview(copy, who, now, engines, authority));
    if (!copy.population) return fail(require_project_state("population"));
    if (!copy.current_preview) return fail(require_project_state("currentPreview"));
    PairedSide result{std::move(*copy.population), std::move(copy.current_preview)};
    (side.name == "Debits" ? review.debit : review.credit) = std::move(result);
  }
  // The text behind the review fingerprint. A side without a population keeps its key with a
  // default value, so the set of keys does not vary. The reasons for skipping a side are not part
  // of it.
  json::Object document;
  document.emplace("account", project.engagement.account_id);
  document.emplace("credit", review.credit ? side_summary(*review.credit->preview) : json::Value());
  document.emplace("debit", review.debit ? side_summary(*review.debit->preview) : json::Value());
  // Debits come first; swapping the two definitions would change the text and with it the
  // fingerprint.
  document.emplace("definitions", json::Array{population_definition_to_value(debits),
                                              population_definition_to_value(credits)});
  document.emplace("engagement", project.engagement.engagement_id);
  document.emplace("project", project.project_id);
  // Part of the hashed text, so a new version string changes the fingerprint of an otherwise equal
  // review.
  document.emplace("version", "paired-review-v1");
  auto text = json::to_compact_text(json::Value(std::move(document)));
  if (!text) return fail(field_error("AUDIT_PAIR_REVIEW_FAILED", text.error()));
  auto digest = core::source_sha256_hex(*text);
  if (!digest) return fail(field_error("AUDIT_PAIR_REVIEW_FAILED", digest.error()));
  review.review_fingerprint = std::move(*digest);
  return review;
}

}  // namespace ledvik::sample_planning::project
