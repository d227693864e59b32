/*
 * Exercises validation of project documents and verification of finalised snapshots, together with
 * the stores that spare repeated work. Table rows take a working project from the fixture, change
 * one aspect of it and compare the findings with the expected ones; where seals matter, the
 * project is resealed after the change and before validation. Counting engines replace the
 * ordinary ones to show when a population is built or a preview made, because a result taken from
 * memory looks the same as a fresh one. Clean documents and sound snapshots are remembered between
 * calls, while kept previews, kept populations and proved parts live only as long as a scope
 * object. Tests that count work therefore depend on the order of their calls and on projects that
 * no earlier test has validated.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>

#include "ledvik/sample_planning/project/history.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/proved_parts.hpp"
#include "lifecycle_fixture.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace lifecycle_fixture;

// Makes an expected finding for the tables. Passing nullopt as the field stands for a finding that
// names no field, which differs from a field holding empty text.
ValidationIssue issue(std::string code, std::string message, std::optional<std::string> field) {
  return ValidationIssue{std::move(code), std::move(message), std::move(field)};
}

// Joins the findings into one text for failure messages, printing an absent field as null. An
// empty list gives "", so later tests compare this text with "" rather than asking whether the
// list is empty: a failure then shows which findings turned up.
std::string described(const std::vector<ValidationIssue>& issues) {
  std::string out;
  for (const auto& i : issues) out += "{" + i.code + ", " + i.message + ", " + i.field.value_or("null") + "} ";
  return out;
}

// Names the fixture state a table row starts from. A row stores this value instead of a project,
// so each case gets a newly made project and cannot inherit another row's change.
enum class Base { Populated, Previewed, Finalised, RevisedTwice };

AuditProject base(Base b) {
  switch (b) {
    case Base::Populated: return populated();
    case Base::Previewed: return previewed();
    case Base::Finalised: return finalised();
    case Base::RevisedTwice: return revised_twice();
  }
  // The switch returns for each enumerator, so this is reached only by a value outside the enum;
  // it gives the function a result on that path too.
  return {};
}

// Compares the whole list of findings, so an extra finding, a lacking one or a different order
// fails the row just as a wrong message does. The last row changes nothing and expects an empty
// list, which shows that the findings above it come from the changes and not from the fixture or
// the resealing.
TEST(ProjectValidation, EachFindingIsReportedWithItsCodeFieldAndMessage) {
  const struct {
    const char* name;
    Base from;
    std::function<void(AuditProject&)> change;
    std::vector<ValidationIssue> expected;
  } cases[] = {
      {"the evidence needs schema 9, nothing else is judged", Base::Previewed,
       [](AuditProject& p) {
         // The added signed population is what calls for schema 9. The two blank texts set after
         // it would bring findings of their own, as the next row shows, so their absence from the
         // expected list proves that validation stops at the schema.
         p.accepted_import->import.signed_source_population = core::SignedPopulation{};
         p.project_id = " ";
         p.details.audit_objective = "";
       },
       {issue("AUDIT_PROJECT_SCHEMA_UNSUPPORTED", "Project schema 8 is unsupported; expected 9.", "schemaVersion")}},
      {"four blank texts, in member order", Base::Populated,
       [](AuditProject& p) {
         // Each text is blank in another way: a space with a tab, nothing at all, the ideographic
         // space U+3000, and a plain space. A check for empty text or ASCII spaces alone would
         // miss some of them.
         p.project_id = " \t";
         p.details.gl_source_description = "";
         p.details.account_or_cycle = "\u3000";
         p.details.audit_objective = " ";
       },
       {issue("AUDIT_PROJECT_REQUIRED_FIELD", "A nonblank project ID is required.", "projectId"),
        issue("AUDIT_PROJECT_REQUIRED_FIELD", "A nonblank GL source description is required.",
              "details.glSourceDescription"),
        issue("AUDIT_PROJECT_REQUIRED_FIELD", "A nonblank account or cycle is required.", "details.accountOrCycle"),
        issue("AUDIT_PROJECT_REQUIRED_FIELD", "A nonblank audit objective is required.", "details.auditObjective")}},
      {"a completeness description of spaces", Base::Populated,
       [](AuditProject& p) { p.details.completeness_population_description = "   "; },
       {issue("AUDIT_COMPLETENESS_DESCRIPTION_INVALID",
              "Completeness population description must be omitted or nonblank.",
              "details.completenessPopulationDescription")}},
      {"last modified one nanosecond late", Base::Populated,
       [](AuditProject& p) { p.last_modified_at.nanoseconds += 1; },
       {issue("AUDIT_PROJECT_LAST_MODIFIED_INVALID", "Last-modified time does not reconcile to the recorded history.",
              "lastModifiedAt")}},
      {"event 3 out of sequence; a later reopen still counts", Base::Previewed,
       [](AuditProject& p) {
         // Messages count events from one, so history[2] is event 3. The event turned into a
         // reopen is history[4], after the broken one: the reopen count rises while the revision
         // stays, and the second finding appears only if checking goes on past event 3.
         p.history[2].sequence = 4;
         p.history[4].kind = HistoryEventKind::Reopened;
       },
       {issue("AUDIT_PROJECT_HISTORY_INVALID", "History event 3 is incomplete or out of sequence.", "history"),
        issue("AUDIT_PROJECT_REVISION_HISTORY_MISMATCH",
              "Project revision does not reconcile to controlled reopen history.", "revision")}},
      {"a population without its definition", Base::Populated,
       [](AuditProject& p) { p.population_definition.reset(); },
       {issue("AUDIT_PROJECT_POPULATION_STATE_INVALID",
              "Population definition and result must be stored together after an accepted import.", "population")}},
      {"a population edited by hand and resealed", Base::Populated,
       [](AuditProject& p) {
         // After the edit the population gets a fresh fingerprint of its own, so it agrees with
         // itself. Only a rebuild from the accepted import can still tell the difference, and that
         // is the finding expected here.
         p.population->sheet_name = "Edited";
         p.population->population_fingerprint = *population_fingerprint(*p.population);
       },
       {issue("AUDIT_PROJECT_POPULATION_TAMPERED",
              "Stored population differs from an independent rebuild of the accepted import.", "population")}},
      {"a preview without risk or plan", Base::Previewed,
       [](AuditProject& p) {
         // Both inputs of the preview are removed but a single finding is expected: the missing
         // risk configuration is named and the missing plan is not listed beside it.
         p.risk_config.reset();
         p.sampling_plan.reset();
       },
       {issue("AUDIT_PROJECT_STATE_REQUIRED", "Current project state is missing 'riskConfig'.", "riskConfig")}},
      {"risk without a plan", Base::Previewed,
       [](AuditProject& p) {
         // The preview goes along with the plan. What is left is a risk configuration by itself,
         // so the finding is about the unpaired halves and not about a preview that lacks its
         // inputs, as in the row before.
         p.sampling_plan.reset();
         p.current_preview.reset();
       },
       {issue("AUDIT_PROJECT_RISK_PLAN_STATE_INVALID", "Risk configuration and sampling plan must be stored together.",
              "riskConfig")}},
      {"a draft beside risk", Base::Previewed,
       [](AuditProject& p) { p.method_draft = MethodDraft{1, risk(), sampling_plan()}; },
       {issue("AUDIT_METHOD_DRAFT_STATE_INVALID", "A Method draft is separate from a validated or finalised sampling plan.",
              "methodDraft")}},
      {"a draft in a finalised project", Base::Finalised,
       [](AuditProject& p) {
         // Risk and plan are taken out so that the draft does not stand beside them as in the
         // previous row. The same finding must now come from the project being finalised.
         p.risk_config.reset();
         p.sampling_plan.reset();
         p.method_draft = MethodDraft{1, risk(), sampling_plan()};
       },
       {issue("AUDIT_METHOD_DRAFT_STATE_INVALID", "A Method draft is separate from a validated or finalised sampling plan.",
              "methodDraft")}},
      {"an unsupported draft", Base::Populated,
       [](AuditProject& p) { p.method_draft = MethodDraft{2, risk(), sampling_plan()}; },
       {issue("AUDIT_METHOD_DRAFT_INVALID", "This Method draft version is unsupported.", "methodDraft")}},
      {"a repeated run ID", Base::RevisedTwice,
       [](AuditProject& p) { p.finalised_snapshots[1] = p.finalised_snapshots[0]; },
       {issue("AUDIT_RUN_ID_DUPLICATE", "Run ID 'run-1' occurs more than once.", "finalisedSnapshots"),
        issue("AUDIT_RUN_REVISION_CHAIN_INVALID", "Finalised sample-run revisions are not a contiguous immutable chain.",
              "finalisedSnapshots"),
        issue("AUDIT_RUN_REVISION_CHAIN_INVALID", "Finalised sample-run revisions are not a contiguous immutable chain.",
              "finalisedSnapshots"),
        issue("AUDIT_PROJECT_SNAPSHOT_HISTORY_MISMATCH", "Immutable snapshots do not reconcile to finalisation history.",
              "finalisedSnapshots")}},
      {"a first snapshot at revision 2", Base::RevisedTwice,
       [](AuditProject& p) { p.finalised_snapshots.erase(p.finalised_snapshots.begin()); },
       {issue("AUDIT_RUN_REVISION_CHAIN_INVALID", "Finalised sample-run revisions are not a contiguous immutable chain.",
              "finalisedSnapshots"),
        issue("AUDIT_RUN_REVISION_CHAIN_INVALID", "Finalised sample-run revisions are not a contiguous immutable chain.",
              "finalisedSnapshots"),
        issue("AUDIT_PROJECT_SNAPSHOT_HISTORY_MISMATCH", "Immutable snapshots do not reconcile to finalisation history.",
              "finalisedSnapshots")}},
      {"finalised without snapshots", Base::Previewed, [](AuditProject& p) { p.status = ProjectStatus::Finalised; },
       {issue("AUDIT_FINALISED_SNAPSHOT_REQUIRED",
              "A finalised or reopened project requires an immutable prior snapshot.", "finalisedSnapshots")}},
      {"a scope once the purpose leaves ppe", Base::Populated,
       [](AuditProject& p) { p.section_scope = ppe_scope(); },
       {issue("AUDIT_SECTION_SCOPE_STALE", "The native PPE section scope belongs to a different working paper.",
              "sectionScope")}},
      {"a project as the lifecycle leaves it", Base::Populated, [](AuditProject&) {}, {}},
  };
  // The project is made anew for each row, changed, sealed and only then validated. The row's name
  // and the findings actually returned go into the failure text, since every row fails at the same
  // line.
  for (const auto& c : cases) {
    AuditProject p = base(c.from);
    c.change(p);
    // Sealing has to follow the change. Without it the stored fingerprints would no longer match
    // the content, and the mismatch findings of the next test would mix with those the row
    // expects.
    reseal(p);
    const auto found = validate_project_document(p);
    EXPECT_EQ(found, c.expected) << c.name << ": " << described(found);
  }
}

// Leaves out the resealing that the table test does, so the stored fingerprints still describe the
// content before the edit.
TEST(ProjectValidation, ARecordedHistoryOrStateChangedAfterwardsIsReported) {
  AuditProject p = populated();
  // A history note lies under two seals, that of the history and that of the whole project. Both
  // break, and the history's mismatch is reported first.
  p.history[1].note = "Edited afterwards";
  const auto issues = validate_project_document(p);
  ASSERT_EQ(issues.size(), 2u);
  EXPECT_EQ(issues[0].code, "AUDIT_PROJECT_HISTORY_FINGERPRINT_MISMATCH");
  EXPECT_EQ(issues[1].code, "AUDIT_PROJECT_FINGERPRINT_MISMATCH");

  AuditProject q = populated();
  // The revision is outside the history, so the project's fingerprint is the first to disagree.
  // Only the first finding is pinned; others that a raised revision may bring are left open.
  q.revision = 2;
  EXPECT_EQ(validate_project_document(q).front().code, "AUDIT_PROJECT_FINGERPRINT_MISMATCH");
}

// The engines of this build, with the population builds counted.
struct CountingEngines {
  // The counter is held through a shared pointer because the engines, and the function inside
  // them, may be copied: each copy then adds to the same number that the test reads.
  std::shared_ptr<std::atomic<int>> builds = std::make_shared<std::atomic<int>>(0);
  ProjectEngines engines;
  CountingEngines() {
    engines = project_engines();
    // A local copy lets the function capture the pointer by value instead of this. The engines can
    // then be copied or outlive this object without reaching into it.
    auto counter = builds;
    engines.build_population = [counter](const ImportResult& import, const PopulationDefinition& definition) {
      ++*counter;
      // Calls the builder directly, not the engines' own entry, which inside a scope can answer
      // with a kept population. Each count therefore stands for a population really built.
      return build_population(import, definition);
    };
  }
};

// Follows one remembered document through its life: the first validation builds, the second adds
// no build, and after enough other keys have come in the third has to build again.
TEST(ProjectValidation, ACleanDocumentIsRebuiltOnceUntil256OtherKeysFollowIt) {
  // The text sets this document apart from those of other tests. Had an equal one been remembered
  // already, the first validation would build nothing and the count below would be 0 instead of 1.
  const AuditProject p = populated({}, "cache-probe");
  CountingEngines counting;
  EXPECT_TRUE(validate_project_document(p, counting.engines).empty());
  EXPECT_TRUE(validate_project_document(p, counting.engines).empty());
  EXPECT_EQ(*counting.builds, 1);

  // A fixed seed gives the same keys on each run, so the outcome does not vary from run to run.
  std::mt19937_64 random(38);
  // As many new keys as the cache can hold are added, which leaves no room for the probe's entry.
  // The bound is taken from the constant, so the loop follows a change of capacity, though the
  // number in the test's name would not.
  for (std::size_t i = 0; i < validation_cache_capacity; ++i) {
    CacheKey key;
    // The generator yields 64 bits at a time; the cast keeps the low eight for one byte of the
    // key.
    for (auto& b : key) b = static_cast<unsigned char>(random());
    remember_validation(key);
  }
  EXPECT_TRUE(validate_project_document(p, counting.engines).empty());
  EXPECT_EQ(*counting.builds, 2);
}

// Two equal validations with findings must build twice. A count of 1 would mean that the first
// outcome had been remembered although the document was not clean.
TEST(ProjectValidation, ADocumentWithFindingsIsNeverRemembered) {
  AuditProject p = populated({}, "never-cached");
  // The blank description is a finding that has nothing to do with the population, so the
  // population is still rebuilt and the engine count can show whether the work was repeated.
  p.details.completeness_population_description = " ";
  reseal(p);
  CountingEngines counting;
  EXPECT_FALSE(validate_project_document(p, counting.engines).empty());
  EXPECT_FALSE(validate_project_document(p, counting.engines).empty());
  EXPECT_EQ(*counting.builds, 2);
}

// ---- Snapshot re-verification --------------------------------------------------------------

TEST(SnapshotReverification, TheFirstProblemOfASnapshotIsItsIssue) {
  // Each row damages a copy of one sound snapshot, and the verifier answers with a single issue,
  // so the table also pins the order of the checks. No row retakes the snapshot's fingerprint, yet
  // only the last expects a fingerprint mismatch: the more specific checks come before that
  // comparison.
  const AuditProject p = finalised({}, "reverify");
  const FinalisedSelectionSnapshot sound = p.finalised_snapshots.front();
  // The untouched snapshot has to pass first. Otherwise a row could receive an issue that its own
  // change did not cause.
  ASSERT_EQ(verify_finalised_snapshot(sound), std::nullopt);
  // Two rows below change the first selected unit through front(), which needs a list that is not
  // empty.
  ASSERT_FALSE(sound.selection_preview->selected_units.empty());
  const std::string provenance = "Frozen import, risk, or sample-run provenance version is inconsistent.";
  const struct {
    const char* name;
    std::function<void(FinalisedSelectionSnapshot&)> change;
    ValidationIssue expected;
  } cases[] = {
      {"version v2", [](auto& s) { s.snapshot_version = "audit-finalised-snapshot-v2"; },
       issue("AUDIT_SNAPSHOT_VERSION_UNSUPPORTED",
             "Snapshot version 'audit-finalised-snapshot-v2' is unsupported; expected 'audit-finalised-snapshot-v1'.",
             "finalisedSnapshots.snapshotVersion")},
      {"blank finaliser", [](auto& s) { s.finalised_by = "  "; },
       issue("AUDIT_REQUIRED_VALUE_MISSING", "A nonblank snapshot finaliser is required.", std::nullopt)},
      {"the finaliser in other case", [](auto& s) { s.finalised_by = "ANA"; },
       issue("AUDIT_SNAPSHOT_PROVENANCE_INVALID", provenance, "finalisedSnapshots")},
      {"PPE without its reconciliation",
       [](auto& s) {
         // The purpose and the scope are both switched to PPE so that they suit each other. What
         // is then lacking is the reconciliation removed on the next step, and the message names
         // exactly that.
         s.project_details.purpose = "ppe";
         s.section_scope = ppe_scope();
         s.trial_balance_reconciliation.reset();
       },
       issue("AUDIT_SECTION_SCOPE_STALE", "The frozen full PPE comparison is missing.", "sectionScope")},
      {"a scope under revenue", [](auto& s) { s.section_scope = ppe_scope(); },
       issue("AUDIT_SECTION_SCOPE_STALE",
             "The frozen PPE reconciliation and sampling scopes do not match their native section scope.",
             "sectionScope")},
      {"a PPE scope whose sampling accounts moved",
       [](auto& s) {
         s.project_details.purpose = "ppe";
         s.section_scope = ppe_scope({"4100"});
       },
       issue("AUDIT_SECTION_SCOPE_STALE",
             "The eligible PPE sampling accounts changed. Prepare the section again before sampling.", "sectionScope")},
      {"a unit changed in the preview", [](auto& s) { s.selection_preview.edit().selected_units.front().unit_id = "x"; },
       issue("AUDIT_SNAPSHOT_PREVIEW_TAMPERED", "Frozen preview differs from deterministic regeneration.",
             "finalisedSnapshots.selectionPreview")},
      {"a unit changed only in the run", [](auto& s) { s.sample_run.selected_units.front().unit_id = "x"; },
       issue("AUDIT_SNAPSHOT_SAMPLE_RUN_INVALID",
             "Sample run verification failed: deterministic regeneration differs from stored selection",
             "finalisedSnapshots.sampleRun")},
      {"the disclaimer without its full stop",
       [](auto& s) { s.sample_run.disclaimer.pop_back(); },
       issue("AUDIT_SNAPSHOT_SAMPLE_RUN_INVALID",
             "Sample run verification failed: provenance version, seed, selection engine, or disclaimer changed",
             "finalisedSnapshots.sampleRun")},
      {"finalisedAt ending in Z",
       [](auto& s) {
         // The instant is unchanged and only its text differs. Because the run's record
         // fingerprint is retaken afterwards, the run agrees with itself, and the refusal rests on
         // the written form of the time.
         s.sample_run.finalised_at = records::format_rfc3339(s.finalised_at);
         s.sample_run.record_fingerprint = *run::sample_run_record_fingerprint(s.sample_run);
       },
       issue("AUDIT_SNAPSHOT_PROVENANCE_INVALID", provenance, "finalisedSnapshots")},
      {"a population edited by hand", [](auto& s) { s.population.sheet_name = "Edited"; },
       issue("AUDIT_SNAPSHOT_POPULATION_TAMPERED",
             "Frozen population differs from an independent rebuild of its accepted import.",
             "finalisedSnapshots.population")},
      {"the fingerprint of other content", [](auto& s) { s.snapshot_id += "-copy"; },
       issue("AUDIT_SNAPSHOT_FINGERPRINT_MISMATCH", "Frozen snapshot content no longer matches its fingerprint.",
             "finalisedSnapshots.snapshotFingerprint")},
  };
  for (const auto& c : cases) {
    // The change goes into a copy, so rows cannot affect one another through the shared starting
    // snapshot.
    FinalisedSelectionSnapshot s = sound;
    c.change(s);
    const auto found = verify_finalised_snapshot(s);
    EXPECT_EQ(found, c.expected) << c.name << ": " << (found ? described({*found}) : "sound");
    // Given the fingerprint just taken of it, the same finding.
    const auto given = verify_fingerprinted_snapshot(s, snapshot_fingerprint(s));
    // The fingerprint handed in is that of the changed content and not the one stored in the
    // snapshot. A caller that has already computed it saves the work but must get the same answer,
    // including the mismatch of the last row.
    EXPECT_EQ(given, c.expected) << c.name << " (fingerprint given): " << (given ? described({*given}) : "sound");
  }
}

// Uses the build count to show when a snapshot is verified in full and when an earlier sound
// result is taken instead.
TEST(SnapshotReverification, ASoundSnapshotIsVerifiedInFullOnce) {
  const AuditProject p = finalised({}, "reverify-once");
  CountingEngines counting;
  // The counting engines are first used here, after the fixture finalised the project with engines
  // of its own. Zero builds over both calls means the result was known before the first of them.
  EXPECT_EQ(verify_finalised_snapshot(p.finalised_snapshots.front(), counting.engines), std::nullopt);
  EXPECT_EQ(verify_finalised_snapshot(p.finalised_snapshots.front(), counting.engines), std::nullopt);
  EXPECT_EQ(*counting.builds, 0) << "finalisation verified the snapshot and remembered it";
  FinalisedSelectionSnapshot other = p.finalised_snapshots.front();
  // Another engagement revision leaves the snapshot sound but makes it different from the
  // remembered one. The first check of it builds a population and the second does not, hence 1
  // after both calls and not 2.
  other.engagement.engagement_revision = 2;
  EXPECT_EQ(verify_finalised_snapshot(other, counting.engines), std::nullopt);
  EXPECT_EQ(verify_finalised_snapshot(other, counting.engines), std::nullopt);
  EXPECT_EQ(*counting.builds, 1);
}

// In a scope, the engine's preview of a project's inputs is the preview the
// selection engine makes of those very inputs: kept for equal inputs, made
// afresh for any changed one, before or after an earlier preview was kept.
TEST(ProjectValidation, AKeptPreviewStandsOnlyForItsOwnInputs) {
  const AuditProject p = previewed();
  // The optionals are dereferenced on the next step, so an incomplete fixture has to stop the test
  // here.
  ASSERT_TRUE(p.population && p.risk_config && p.sampling_plan);
  const PreviewInputs sound{*p.population, *p.risk_config, *p.sampling_plan};
  const struct {
    const char* what;
    std::function<void(PreviewInputs&)> change;
  } cases[] = {
      {"unchanged", [](PreviewInputs&) {}},
      {"the same units in a new list",
       [](PreviewInputs& in) { in.population.units = SharedUnits(in.population.units.get()); }},
      {"another seed", [](PreviewInputs& in) { in.plan.seed = std::string(64, 'c'); }},
      {"a unit dropped, the population sealed again",
       [](PreviewInputs& in) {
         // Works on a copy of the list and wraps it anew, which leaves the units that the
         // unchanged inputs share as they were.
         std::vector<PopulationUnit> units = in.population.units.get();
         units.pop_back();
         in.population.units = SharedUnits(std::move(units));
         // Taken after the units are replaced, so that the fingerprint belongs to the shorter
         // list; taken earlier it would still describe the old one.
         in.population.population_fingerprint = population_fingerprint(in.population).value();
       }},
      {"another risk reason", [](PreviewInputs& in) { in.risk_config.methodology.risk_assessment_reason += "!"; }},
  };
  // This engine may answer from the kept previews, while the selection engine called on the next
  // step makes its preview directly. Comparing the two is what shows a kept preview to be the
  // right one.
  const auto& engine = project_engines().selection;
  const auto made = sampling::selection_engine().preview(sound.population, sound.risk_config, sound.plan);
  ASSERT_TRUE(made);
  // Previews are kept from here until the end of the test, so all rows meet a store that already
  // holds the sound preview and whatever earlier rows added.
  KeptPreviews::Scope scope(kept_previews());
  ASSERT_EQ(engine.preview(sound.population, sound.risk_config, sound.plan).value(), *made);
  EXPECT_TRUE(kept_previews().contains(sound));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PreviewInputs in = sound;
    c.change(in);
    const auto expected = sampling::selection_engine().preview(in.population, in.risk_config, in.plan);
    // The first pass may have to make the preview and the second can find it kept. Both must match
    // the direct result, and where the inputs are refused both must give the same error text.
    for (int time = 0; time < 2; ++time) {
      const auto kept = engine.preview(in.population, in.risk_config, in.plan);
      ASSERT_EQ(kept.has_value(), expected.has_value());
      if (expected) {
        EXPECT_EQ(*kept, *expected);
      } else {
        EXPECT_EQ(kept.error().message, expected.error().message);
      }
    }
    // The first two rows have equal inputs, one of them in a separately allocated list, and must
    // give the same preview. The others must give something else or be refused; if they did not, a
    // kept preview returned for the wrong inputs would go unnoticed.
    const bool same = std::string(c.what) == "unchanged" || std::string(c.what) == "the same units in a new list";
    EXPECT_EQ(expected.has_value() && *expected == *made, same);
    // Asks for the original inputs again after each row, to show that keeping another preview has
    // not replaced or altered theirs.
    EXPECT_EQ(engine.preview(sound.population, sound.risk_config, sound.plan).value(), *made);
  }
}

// In a scope, every holder of a preview of unchanged inputs holds the one
// preview the engine made: a second lookup, the project's current preview,
// a copy of that project, the finalisation's own lookups and the snapshot
// frozen from it share it.
TEST(ProjectValidation, APreviewOfUnchangedInputsIsSharedNotCopied) {
  AuditProject p = previewed();
  ASSERT_TRUE(p.population && p.risk_config && p.sampling_plan);
  // Drops the fixture's preview, so that the one created below has to come from the engine inside
  // the scope and can be compared by address.
  p.current_preview.reset();
  const auto& engine = project_engines().selection;
  // No separate scope for previews is opened here: this one has to cover them as well, or the
  // lookups below could not share an object.
  const KeptDigestScope scope;
  const auto first = engine.preview(*p.population, *p.risk_config, *p.sampling_plan);
  // There are two layers to check: the lookup may have failed, and the handle it returns may hold
  // no preview.
  ASSERT_TRUE(first && first->has_value());
  // Unwraps the result and then the handle to reach the preview itself. Comparing addresses tells
  // sharing from an equal copy, and first stays alive to the end of the test, so the address
  // cannot pass to another object.
  const run::SelectionPreview* made = &**first;
  const auto again = engine.preview(*p.population, *p.risk_config, *p.sampling_plan);
  ASSERT_TRUE(again && again->has_value());
  EXPECT_EQ(&**again, made) << "the second lookup copied the kept preview";

  ASSERT_TRUE(create_current_preview(p, "Ana", minute(4)));
  ASSERT_TRUE(p.current_preview);
  EXPECT_EQ(&*p.current_preview, made) << "the current preview is a copy";
  const AuditProject copy = p;
  EXPECT_EQ(&*copy.current_preview, made) << "copying the project copied its preview";

  // Freezes the project into a snapshot that must take over the same preview object. Its time,
  // minute 5, comes after that of the preview, minute 4.
  ASSERT_TRUE(finalise_selection(p, metadata("run-1", minute(5)), std::nullopt));
  ASSERT_EQ(p.finalised_snapshots.size(), 1u);
  const FinalisedSelectionSnapshot& snapshot = p.finalised_snapshots.front();
  EXPECT_EQ(&*snapshot.selection_preview, made) << "the snapshot froze a copy of the preview";
  EXPECT_EQ(snapshot.selection_preview, *made);
  // Looks up with the inputs as frozen in the snapshot and not those of the project, so the kept
  // preview must also be found through the snapshot's own copies.
  const auto after = engine.preview(snapshot.population, snapshot.risk_config, snapshot.sampling_plan);
  ASSERT_TRUE(after && after->has_value());
  EXPECT_EQ(&**after, made) << "the finalisation made or kept another preview of the same inputs";
}

// In a scope, the engines' build of an import and a definition is the
// population build_population makes of those very inputs: kept for equal
// inputs, built afresh for any changed one; a refused build is refused again
// and not kept, and outside every scope nothing is kept.
TEST(ProjectValidation, AKeptPopulationStandsOnlyForItsOwnInputs) {
  const AuditProject p = populated();
  ASSERT_TRUE(p.accepted_import && p.population_definition);
  // The order differs between the two forms: the inputs list the definition first and the import
  // second, while the build function takes the import first.
  const PopulationBuildInputs sound{*p.population_definition, p.accepted_import->import};
  const struct {
    const char* what;
    std::function<void(PopulationBuildInputs&)> change;
    // Whether the changed inputs must still give the original population. A refused build counts
    // as not the same.
    bool same;
  } cases[] = {
      {"unchanged", [](PopulationBuildInputs&) {}, true},
      {"the same rows in a new list",
       [](PopulationBuildInputs& in) { in.import.rows = SharedRows(in.import.rows.get()); }, true},
      {"the debit side only", [](PopulationBuildInputs& in) { in.definition.sign_scope = SignScope::Debits; }, false},
      {"a row dropped",
       [](PopulationBuildInputs& in) {
         std::vector<ImportedRow> rows = in.import.rows.get();
         rows.pop_back();
         in.import.rows = SharedRows(std::move(rows));
       },
       false},
      {"an account code no row has",
       [](PopulationBuildInputs& in) { in.definition.account_codes = {"no-such-code"}; }, false},
  };
  const auto& build = project_engines().build_population;
  // Built without the engines, as the yardstick for what they return with and without a scope.
  const auto made = build_population(sound.import, sound.definition);
  ASSERT_TRUE(made);
  // Called before a scope is opened on purpose: the result must be right, and the store must still
  // be empty afterwards.
  ASSERT_EQ(build(sound.import, sound.definition).value(), *made);
  EXPECT_EQ(kept_population_builds().size(), 0u) << "nothing is kept outside a scope";
  KeptPopulationBuilds::Scope scope(kept_population_builds());
  ASSERT_EQ(build(sound.import, sound.definition).value(), *made);
  EXPECT_TRUE(kept_population_builds().contains(sound));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PopulationBuildInputs in = sound;
    c.change(in);
    const auto expected = build_population(in.import, in.definition);
    // Two passes let a built population and a kept one be held against the same direct build. For
    // a refused build the second pass shows that the refusal comes again with the same message.
    for (int time = 0; time < 2; ++time) {
      const auto kept = build(in.import, in.definition);
      ASSERT_EQ(kept.has_value(), expected.has_value());
      if (expected) {
        EXPECT_EQ(*kept, *expected);
      } else {
        EXPECT_EQ(kept.error().message, expected.error().message);
      }
    }
    // Ties keeping to success: inputs that built are in the store, inputs that were refused are
    // not.
    EXPECT_EQ(kept_population_builds().contains(in), expected.has_value());
    EXPECT_EQ(expected.has_value() && *expected == *made, c.same);
    EXPECT_EQ(build(sound.import, sound.definition).value(), *made);
  }
}

// ---- Parts proved in one command --------------------------------------------------------

// Engines that count the populations they build and the previews they make.
struct EngineWork {
  std::shared_ptr<std::atomic<int>> builds = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> previews = std::make_shared<std::atomic<int>>(0);
  ProjectEngines engines;
  EngineWork() {
    engines = project_engines();
    // The counter is captured by value as a shared pointer, so the function does not depend on
    // this object staying where it is.
    engines.build_population = [counter = builds](const ImportResult& import, const PopulationDefinition& definition) {
      ++*counter;
      return build_population(import, definition);
    };
    // The captures are evaluated before the assignment, so made holds the engine's former
    // function. Calling through engines.selection.preview instead would make the function call
    // itself without end. The count is of calls, including those that the former function answers
    // with a kept preview.
    engines.selection.preview = [counter = previews, made = engines.selection.preview](
                                    const PopulationResult& population, const RiskConfig& risk_config,
                                    const plan::SamplingPlan& plan) {
      ++*counter;
      return made(population, risk_config, plan);
    };
  }
  // One number for both kinds of work, enough for tests that compare before with after or with
  // zero.
  int done() const { return *builds + *previews; }
};

// An event that changes nothing but the history: an export of a finalised
// project, a note on any other.
void record_export(AuditProject& p, std::int64_t at) {
  // The choice goes by the presence of a snapshot and not by the project's status. With several
  // snapshots the event names the run of the last one.
  const bool finalised = !p.finalised_snapshots.empty();
  // A fatal assertion ends only this helper, not the test that called it; the test is marked as
  // failed but runs on.
  ASSERT_TRUE(append_history_event(
      p, finalised ? HistoryEventKind::ExportGenerated : HistoryEventKind::DetailsUpdated, "Ana", minute(at),
      "Exported.", std::nullopt,
      finalised ? std::optional<std::string>(p.finalised_snapshots.back().sample_run.run_id) : std::nullopt));
}

// An export's history event touches no part of the project: in the command
// that proved the project, the changed document is found clean without a
// population built or a preview made, as the full validation finds it.
TEST(ProvedParts, AHistoryEventInTheCommandProvesNoPartAgain) {
  for (const Base b : {Base::Finalised, Base::RevisedTwice}) {
    AuditProject p = base(b);
    // The number of the enumerator keeps the two projects apart: the suffix is "-proved-2" for
    // Finalised and "-proved-3" for RevisedTwice. The ID is part of the sealed content, so the
    // project must be resealed after it.
    p.project_id += "-proved-" + std::to_string(static_cast<int>(b));
    reseal(p);
    EngineWork work;
    ASSERT_EQ(described(validate_project_document(p, work.engines)), "");
    // The copy gets its event before the scope opens, so both documents are ready and only
    // validation happens inside it. It needs no resealing, since appending an event leaves the
    // document sealed, as its clean validation shows.
    AuditProject exported = p;
    record_export(exported, 40);
    {
      const KeptDigestScope scope;
      // Validates the project once more inside the scope, because parts proved outside one are not
      // kept for reuse.
      ASSERT_EQ(described(validate_project_document(p, work.engines)), "");
      // Read after the project itself has been validated in the scope, so that a difference can
      // only come from validating the exported copy.
      const int before = work.done();
      EXPECT_EQ(described(validate_project_document(exported, work.engines)), "");
      EXPECT_EQ(work.done(), before) << "a part the event did not touch was proved again";
      // One entry for each snapshot after two documents have been validated: the exported copy
      // found the existing entries and added none.
      EXPECT_EQ(proved_snapshots().size(), p.finalised_snapshots.size());
    }
    EXPECT_EQ(proved_snapshots().size(), 0u) << "nothing is kept past the command";
    // A new copy with an event at another minute, 41 instead of 40. The document exported earlier
    // was already found clean and might be remembered, which would show no work even outside a
    // scope.
    AuditProject again = p;
    record_export(again, 41);
    // Fresh counters start from zero, so the check for work done does not include anything from
    // the steps above.
    EngineWork full;
    EXPECT_EQ(described(validate_project_document(again, full.engines)), "");
    EXPECT_GT(full.done(), 0) << "outside a command every part is proved";
  }
}

// A part that differs in anything from the one proved earlier in the
// command is proved in full: the same findings as a validation that proved
// nothing before it, for a project resealed after the change.
TEST(ProvedParts, APartUnlikeTheOneProvedIsProvedInFull) {
  const struct {
    const char* what;
    Base base;
    std::function<void(AuditProject&)> change;
    const char* found;  // the first finding's code, or "" for a clean document
  } cases[] = {
      {"the same rows in a new list", Base::Previewed,
       [](AuditProject& p) { p.accepted_import->import.rows = SharedRows(p.accepted_import->import.rows.get()); }, ""},
      {"the population edited by hand", Base::Previewed, [](AuditProject& p) { p.population->sheet_name = "Edited"; },
       "AUDIT_PROJECT_POPULATION_TAMPERED"},
      {"a unit changed in the current preview", Base::Previewed,
       [](AuditProject& p) {
         // Edits a copy and puts it back as a new preview. Copies of a project share their
         // preview, so the sound project must not see this change.
         run::SelectionPreview preview = *p.current_preview;
         preview.selected_units.front().unit_id = "x";
         p.current_preview.emplace(std::move(preview));
       },
       "AUDIT_PROJECT_PREVIEW_TAMPERED"},
      {"a row of the accepted import dropped", Base::Previewed,
       [](AuditProject& p) {
         // The shortened list becomes a list of its own, leaving the rows of the sound project
         // untouched. The import's summary still describes the longer list, and that is the first
         // finding.
         std::vector<ImportedRow> rows = p.accepted_import->import.rows.get();
         rows.pop_back();
         p.accepted_import->import.rows = SharedRows(std::move(rows));
       },
       "AUDIT_IMPORT_SUMMARY_INVALID"},
      {"another seed in the plan", Base::Previewed,
       [](AuditProject& p) { p.sampling_plan->seed = std::string(64, 'c'); }, "AUDIT_PROJECT_PREVIEW_TAMPERED"},
      {"the snapshot's rows in a new list", Base::Finalised,
       [](AuditProject& p) {
         // A reference, so that the new list is stored in the snapshot itself and not in a copy of
         // its import.
         auto& import = p.finalised_snapshots.back().accepted_import.import;
         import.rows = SharedRows(import.rows.get());
       },
       ""},
      {"the snapshot's population edited", Base::Finalised,
       [](AuditProject& p) { p.finalised_snapshots.back().population.sheet_name = "Edited"; },
       "AUDIT_SNAPSHOT_POPULATION_TAMPERED"},
      {"a unit changed in the snapshot's preview", Base::Finalised,
       [](AuditProject& p) { p.finalised_snapshots.back().selection_preview.edit().selected_units.front().unit_id = "x"; },
       "AUDIT_SNAPSHOT_PREVIEW_TAMPERED"},
      {"a unit changed only in the snapshot's run", Base::Finalised,
       [](AuditProject& p) { p.finalised_snapshots.back().sample_run.selected_units.front().unit_id = "x"; },
       "AUDIT_SNAPSHOT_SAMPLE_RUN_INVALID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AuditProject sound = base(c.base);
    ASSERT_TRUE(sound.population && sound.accepted_import);
    // Only the previewed projects carry a current preview, which the row that edits it
    // dereferences without asking.
    ASSERT_EQ(sound.current_preview.has_value(), c.base == Base::Previewed);
    AuditProject changed = sound;
    c.change(changed);
    // Appending the event after the change also seals the document with the change in it, so no
    // separate resealing is needed and the finding comes from the altered part.
    record_export(changed, 40);
    // Has to run before the scope is opened: with nothing proved in a command yet, this result is
    // the yardstick for the one inside it.
    const auto full = validate_project_document(changed);
    EXPECT_EQ(full.empty() ? "" : full.front().code, c.found) << described(full);
    // Opened anew for each row, so that parts proved for one row cannot serve the next.
    const KeptDigestScope scope;
    // Proves the parts of the sound project first and so sets the temptation: a part recognised
    // too loosely would now pass in the changed project without being proved.
    ASSERT_EQ(described(validate_project_document(sound)), "");
    // Compares the complete text of the findings, with messages and order, and not just the first
    // code.
    EXPECT_EQ(described(validate_project_document(changed)), described(full));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
