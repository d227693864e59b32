/*
 * Drives a project through its life: import, population, risk and plan, preview, finalisation,
 * reopening and revision. The operations change the project in place and append to its history, so
 * the tests read the effect from the status, the history events and the finalised snapshots. Order
 * matters: a finalisation needs a current preview and uses it up, and a finalised project must be
 * reopened before it can change. Times come from the fixture's minute(n) and rise from step to
 * step, because a finalisation may not precede an event already recorded.
 */
#include <gtest/gtest.h>

#include "lifecycle_fixture.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace lifecycle_fixture;

// Callers pass the history length from before an operation, or 1 to skip the creation event, and
// get just the events added since.
std::vector<HistoryEventKind> kinds_after(const AuditProject& p, std::size_t from) {
  std::vector<HistoryEventKind> out;
  for (std::size_t i = from; i < p.history.size(); ++i) out.push_back(p.history[i].kind);
  return out;
}

// Checks the whole document, not only the part a step touched. The check is not fatal, so a later
// step still runs and reports under its own name.
void expect_valid(const AuditProject& p, std::string_view step) {
  const auto issues = validate_project_document(p);
  EXPECT_TRUE(issues.empty()) << step << ": " << (issues.empty() ? "" : issues.front().code + " " + issues.front().message);
}

TEST(ProjectLifecycle, FinaliseReopenAndReviseTwiceValidatesAtEveryStep) {
  AuditProject p = new_project();
  expect_valid(p, "created");
  // The padded name goes in here and is expected back trimmed in the history event.
  ASSERT_TRUE(apply_accepted_import(p, ledger(), "  Ana  ", minute(1)));
  EXPECT_EQ(p.status, ProjectStatus::InProgress);
  EXPECT_EQ(kinds_after(p, 1), std::vector{HistoryEventKind::ImportAccepted});
  EXPECT_EQ(p.history.back().actor, "Ana");
  expect_valid(p, "accepted");
  // The reconciliation is assigned directly, not through an operation, so the document is
  // validated again only after apply_population.
  p.trial_balance_reconciliation = reconciliation(p);
  ASSERT_TRUE(apply_population(p, definition(), "Ana", minute(2)));
  expect_valid(p, "population");
  ASSERT_TRUE(update_risk_and_plan(p, risk(), sampling_plan(), "Ana", minute(3)));
  expect_valid(p, "risk and plan");
  ASSERT_TRUE(create_current_preview(p, "Ana", minute(4)));
  expect_valid(p, "preview");
  auto done = finalise_selection(p, metadata("run-1", minute(5)), std::nullopt);
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(p.status, ProjectStatus::Finalised);
  // Finalising consumes the preview, which is why the loop below makes a new one after each
  // reopening.
  EXPECT_FALSE(p.current_preview);
  expect_valid(p, "finalised");

  for (int round = 0; round < 2; ++round) {
    // Round 0 reopens at minute 10, previews at 11 and finalises run-2 at 12; round 1 does the
    // same at 20, 21 and 22 for run-3.
    const std::int64_t base = 10 + 10 * round;
    ASSERT_TRUE(reopen_project(p, "Ben", "  New evidence  ", minute(base)));
    // The reason is trimmed before the fixed prefix is put in front of it.
    EXPECT_EQ(p.history.back().note, "Project reopened: New evidence");
    EXPECT_EQ(p.history.back().project_revision, p.revision);
    expect_valid(p, "reopened");
    ASSERT_TRUE(create_current_preview(p, "Ben", minute(base + 1)));
    auto again = finalise_selection(p, metadata("run-" + std::to_string(round + 2), minute(base + 2)), std::nullopt);
    ASSERT_TRUE(again) << again.error().message;
    expect_valid(p, "revised");
  }
  EXPECT_EQ(p.revision, 3u);
  ASSERT_EQ(p.finalised_snapshots.size(), 3u);
  // The runs form a chain in which each names the one before: run-1 has no prior, run-2 names
  // run-1 and run-3 names run-2.
  const std::vector<std::optional<std::string>> priors{std::nullopt, "run-1", "run-2"};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& snapshot = p.finalised_snapshots[i];
    EXPECT_EQ(snapshot.sample_run.run_id, "run-" + std::to_string(i + 1));
    EXPECT_EQ(snapshot.sample_run.revision, i + 1);
    EXPECT_EQ(snapshot.sample_run.prior_run_id, priors[i]);
    EXPECT_EQ(snapshot.project_revision, i + 1);
    EXPECT_EQ(snapshot.snapshot_id, "audit-snapshot:run-" + std::to_string(i + 1));
  }
  EXPECT_EQ(std::count_if(p.history.begin(), p.history.end(),
                          [](const auto& e) { return e.kind == HistoryEventKind::Reopened; }),
            2);
}

// The arguments are chosen so that nothing else explains the refusal: minute 30 lies well after
// the finalisation at minute 5, and run-9 is an unused run id. Each operation must return the same
// immutable error.
TEST(ProjectLifecycle, AFinalisedProjectRefusesEveryChangeButAReopen) {
  const AuditProject p = finalised();
  const auto now = minute(30);
  const struct {
    const char* name;
    std::function<Result<void, ValidationIssue>(AuditProject&)> change;
  } changes[] = {
      {"accept", [&](AuditProject& q) { return apply_accepted_import(q, ledger(), "Ana", now); }},
      {"population", [&](AuditProject& q) { return apply_population(q, definition(), "Ana", now); }},
      {"risk and plan", [&](AuditProject& q) { return update_risk_and_plan(q, risk(), sampling_plan(), "Ana", now); }},
      {"draft", [&](AuditProject& q) { return save_method_draft(q, risk(), sampling_plan(), "Ana", now); }},
      {"preview", [&](AuditProject& q) { return create_current_preview(q, "Ana", now); }},
      {"facts", [&](AuditProject& q) { return apply_engagement_facts(q, facts(), "Ana", now); }},
      {"finalise", [&](AuditProject& q) { return finalise_selection(q, metadata("run-9", now), std::nullopt); }},
      {"scope", [&](AuditProject& q) { return record_section_scope(q, SectionAccountScope{}, "Ana", now); }},
  };
  for (const auto& c : changes) {
    AuditProject copy = p;
    auto refused = c.change(copy);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error(), finalised_immutable()) << c.name;
    // Comparing whole projects catches an operation that writes a field or a history event before
    // it refuses.
    EXPECT_EQ(copy, p) << c.name;
  }
  AuditProject copy = p;
  // The same project at the same time accepts a reopening, so the refusals above come from its
  // finalised state.
  EXPECT_TRUE(reopen_project(copy, "Ana", "Late invoice", now));
}

TEST(ProjectLifecycle, ReacceptingAnIdenticalImportKeepsTheReconciliationAndRecordsOnlyTheReplacement) {
  AuditProject p = previewed();
  const std::size_t before = p.history.size();
  // Kept to show that accepting the same ledger again leaves the reconciliation as it was, since
  // it still describes the same rows.
  const auto recon = p.trial_balance_reconciliation;
  ASSERT_TRUE(apply_accepted_import(p, ledger(), "Ben", minute(6)));
  EXPECT_EQ(kinds_after(p, before), std::vector{HistoryEventKind::ImportReplaced});
  EXPECT_EQ(p.trial_balance_reconciliation, recon);
  // The choices built on the old import go even though the new one is identical. Their removal
  // adds no history events; the replacement is the only one recorded.
  EXPECT_FALSE(p.population || p.population_definition || p.risk_config || p.sampling_plan || p.current_preview);
  expect_valid(p, "re-accepted");

  // A ledger from a different spec no longer matches the reconciliation, so this time it is
  // dropped as well.
  ASSERT_TRUE(apply_accepted_import(p, ledger(LedgerSpec{21, 0, {}}), "Ben", minute(7)));
  EXPECT_FALSE(p.trial_balance_reconciliation);
}

TEST(ProjectLifecycle, ADroppedExclusionIsRestoredWithTheFixedNote) {
  ImportDecisionLedger decisions;
  // Row 7 is excluded by a user decision that travels with the import; the next acceptance comes
  // without it.
  decisions.user_exclusions = {testing::decision(7, "duplicate posting")};
  AuditProject p = new_project();
  ASSERT_TRUE(apply_accepted_import(p, ledger(LedgerSpec{20, 0, decisions}), "Ana", minute(1)));
  // The extra parentheses keep the preprocessor from splitting the braced list at its comma into
  // separate macro arguments.
  EXPECT_EQ(kinds_after(p, 1), (std::vector{HistoryEventKind::ImportAccepted, HistoryEventKind::RowExcluded}));
  EXPECT_EQ(p.history.back().row_number, 7u);
  EXPECT_EQ(p.history.back().note, "duplicate posting");
  expect_valid(p, "with exclusion");

  const std::size_t before = p.history.size();
  ASSERT_TRUE(apply_accepted_import(p, ledger(), "Ben", minute(2)));
  // The replacement is recorded first, then its effect on the row. Fatal, because the checks below
  // read the last event as the restoration.
  ASSERT_EQ(kinds_after(p, before), (std::vector{HistoryEventKind::ImportReplaced, HistoryEventKind::RowRestored}));
  const auto& restored = p.history.back();
  EXPECT_EQ(restored.row_number, 7u);
  // The restoration belongs to whoever accepted the replacement, at that time, and not to Ana, who
  // accepted the exclusion.
  EXPECT_EQ(restored.actor, "Ben");
  EXPECT_EQ(restored.at, minute(2));
  EXPECT_EQ(restored.note, "Prior explicit user exclusion removed in the accepted replacement import.");
  expect_valid(p, "restored");
}

// The last argument says which command was given: true to revise, false to finalise for the first
// time. It must agree with whether the project already holds a finalised selection.
TEST(ProjectLifecycle, TheReviseCommandNeedsAPriorSelectionAndTheFinaliseCommandNone) {
  auto first = finalise_or_revise_selection(previewed(), "run-1", "Ana", std::nullopt, true);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().code, "AUDIT_PRIOR_SELECTION_REQUIRED");

  AuditProject p = finalised();
  ASSERT_TRUE(reopen_project(p, "Ana", "More work", minute(10)));
  ASSERT_TRUE(create_current_preview(p, "Ana", minute(11)));
  auto wrong = finalise_or_revise_selection(p, "run-2", "Ana", std::nullopt, false);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().code, "AUDIT_REVISION_COMMAND_REQUIRED");
  // The command is right this time, but run-1 already names the first snapshot, and run ids must
  // stay unique within a project.
  auto reused = finalise_or_revise_selection(p, "run-1", "Ana", std::nullopt, true);
  ASSERT_FALSE(reused);
  EXPECT_EQ(reused.error().code, "AUDIT_RUN_ID_DUPLICATE");

  // The earlier refusals left p fit for use, so the same preview now succeeds. The revised project
  // is read from the result.
  auto revised = finalise_or_revise_selection(p, "run-2", "Ana", std::nullopt, true);
  ASSERT_TRUE(revised) << revised.error().message;
  EXPECT_TRUE(revised->validation_issues.empty());
  EXPECT_EQ(revised->notice.size(), 190u);
  const auto& run = revised->project.finalised_snapshots.back().sample_run;
  EXPECT_EQ(run.revision, 2u);
  EXPECT_EQ(run.prior_run_id, "run-1");
  // The call takes no time, so the test can check only the form: the offset is written as
  // "+00:00", not "Z".
  EXPECT_TRUE(run.finalised_at.ends_with("+00:00"));
}

// The preview was made at minute 4, the project's last event. Finalising at 09:04:00 is therefore
// allowed, and at 09:03:59 it is refused: the bound is inclusive.
TEST(ProjectLifecycle, FinalisationTimesMustFollowTheProjectAndPrecedeNothingItFreezes) {
  const AuditProject p = previewed();
  const struct {
    const char* name;
    std::function<void(AuditProject&, sampling::FinalisationMetadata&)> change;
    std::string code;
    std::string message;
  } cases[] = {
      {"at last modified", [](AuditProject&, auto& m) { m.finalised_at = finalisation_time_text(minute(4)); }, "", ""},
      {"a second earlier",
       [](AuditProject&, auto& m) { m.finalised_at = finalisation_time_text({minute(4).seconds - 1, 0}); },
       "AUDIT_FINALISATION_CHRONOLOGY_INVALID",
       "Finalisation time cannot precede project creation or any retained project event."},
      {"not a time", [](AuditProject&, auto& m) { m.finalised_at = "2025-03-01"; }, "AUDIT_FINALISATION_TIMESTAMP_INVALID",
       "The finalisation timestamp must be RFC 3339."},
      {"no preview", [](AuditProject& q, auto&) { q.current_preview.reset(); }, "AUDIT_CURRENT_PREVIEW_REQUIRED",
       "Create a current deterministic preview before finalising this selection."},
      {"blank actor", [](AuditProject&, auto& m) { m.actor = " "; }, "AUDIT_REQUIRED_VALUE_MISSING",
       "A nonblank finalisation actor is required."},
  };
  for (const auto& c : cases) {
    AuditProject q = p;
    // Minute 5 is a valid time, so the rows that leave it alone fail for their own reason.
    auto m = metadata("run-1", minute(5));
    c.change(q, m);
    auto done = finalise_selection(q, m, std::nullopt);
    // An empty code marks the row that must succeed; it has no error to read, so the rest of the
    // loop body is skipped.
    if (c.code.empty()) {
      EXPECT_TRUE(done) << c.name << ": " << (done ? "" : done.error().message);
      continue;
    }
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error().code, c.code) << c.name;
    EXPECT_EQ(done.error().message, c.message) << c.name;
  }
  AuditProject q = p;
  // The addition is dated 09:05:01, one second after the finalisation at 09:05:00. Evidence cannot
  // be newer than the selection that freezes it, and the message names the unit concerned.
  q.sampling_plan->manual_additions.push_back(plan::ManualAddition{
      q.population->units.get().front().unit_id, "Ana", "Large",
      records::format_rfc3339(records::UtcInstant{minute(5).seconds + 1, 0})});
  auto late = finalise_selection(q, metadata("run-1", minute(5)), std::nullopt);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message, "Manual addition '" + q.population->units.get().front().unit_id +
                                      "' has an evidence time after finalisation.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
