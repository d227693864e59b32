/*
 * Exercises the paired review and the paired finalisation, which handle a section's debits and
 * credits together, on small generated ledgers. The tests start from a project that is accepted
 * and reconciled, then review it, finalise it, or do both in that order. Finalising changes the
 * project it is given, so tests that need a baseline keep a copy and compare whole projects with
 * it. A side with no population is skipped and reported, and only two empty sides make a refusal.
 * The later tests finalise the same input by different routes, from the review or afresh, inside a
 * command's scopes or outside them, and require the same project and fingerprints.
 */
#include <gtest/gtest.h>

#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "lifecycle_fixture.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace lifecycle_fixture;

// Accepted and reconciled, nothing built yet.
AuditProject accepted(const LedgerSpec& spec) {
  AuditProject p = new_project();
  // EXPECT, not ASSERT: the fatal macros return without a value, which a function returning a
  // project cannot do.
  EXPECT_TRUE(apply_accepted_import(p, ledger(spec), "Ana", minute(1)));
  // The reconciliation is derived from the project as it now stands, so it has to follow the
  // import. A reconciliation tied to another import is refused as stale, as the gate test below
  // shows.
  p.trial_balance_reconciliation = reconciliation(p);
  return p;
}

// The two sides differ only in the sign scope handed to the fixture. Both are const and shared by
// the tests, so a test that needs another definition changes a copy.
const PopulationDefinition kDebits = definition(SignScope::Debits);
const PopulationDefinition kCredits = definition(SignScope::Credits);

// Sections with both sides, credits only and debits only, and the snapshots
// each finalises.
const struct SectionShape {
  // Shown by SCOPED_TRACE, so that a failure inside a loop says which shape it came from.
  const char* name;
  // Credit lines first, then debit lines: {20, 0, {}} is twenty credits and no debits.
  LedgerSpec spec;
  // One for each side that has a population: {20, 6, {}} gives 2, while {20, 0, {}} gives 1
  // because the debits side is skipped.
  std::size_t snapshots;
} kSectionShapes[] = {
    {"both sides", {20, 6, {}}, 2},
    {"credits only", {20, 0, {}}, 1},
    {"debits only", {0, 6, {}}, 1},
};

TEST(PairedReview, ACreditsOnlySectionSkipsDebitsAndIsStableUntilTheSeedMoves) {
  const AuditProject p = accepted({20, 0, {}});
  auto review = preview_selection_pair(p, kDebits, kCredits, risk(), sampling_plan(), "Ana", minute(2));
  ASSERT_TRUE(review) << review.error().message;
  EXPECT_FALSE(review->debit);
  ASSERT_TRUE(review->credit);
  // Fatal, because the next lines index the first entry.
  ASSERT_EQ(review->skipped_sides.size(), 1u);
  EXPECT_EQ(review->skipped_sides[0].side, "Debits");
  EXPECT_TRUE(review->skipped_sides[0].reason.starts_with("No Debits population: No eligible row carries a movement"))
      << review->skipped_sides[0].reason;
  EXPECT_EQ(review->review_fingerprint.size(), 64u);

  // Another actor and another minute, the same inputs: who reviews and when must not enter the
  // fingerprint, or a review repeated later would look stale.
  auto again = preview_selection_pair(p, kDebits, kCredits, risk(), sampling_plan(), "Ben", minute(3));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->review_fingerprint, review->review_fingerprint);
  // Actor and minute are those of the first review again, so a changed fingerprint can come only
  // from the plan.
  auto reseeded = preview_selection_pair(p, kDebits, kCredits, risk(), sampling_plan(5, '1'), "Ana", minute(2));
  ASSERT_TRUE(reseeded);
  EXPECT_NE(reseeded->review_fingerprint, review->review_fingerprint);
  // The credits side's own selection moves too, not just the fingerprint over the pair.
  EXPECT_NE(reseeded->credit->preview->selection_fingerprint, review->credit->preview->selection_fingerprint);
}

TEST(PairedReview, TheReviewChangesNothingAndPassesTheGateFirst) {
  AuditProject p = accepted({20, 5, {}});
  const AuditProject before = p;
  auto review = preview_selection_pair(p, kDebits, kCredits, risk(), sampling_plan(), "Ana", minute(2));
  ASSERT_TRUE(review);
  EXPECT_TRUE(review->debit && review->credit);
  EXPECT_TRUE(review->skipped_sides.empty());
  EXPECT_EQ(p, before);

  // The reconciliation now names an import other than the accepted one, which is what the gate
  // calls stale.
  p.trial_balance_reconciliation->accepted_import_fingerprint = std::string(64, 'f');
  // The actor is blank as well, yet the refusal expected is the reconciliation gate's: the gate is
  // passed before anything is said about the actor.
  auto stale = preview_selection_pair(p, kDebits, kCredits, risk(), sampling_plan(), " ", minute(2));
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().code, "AUDIT_TRIAL_BALANCE_RECON_STALE");
}

TEST(PairedFinalisation, ACreditsOnlySectionFinalisesCreditsAsTheFirstRevision) {
  AuditProject p = accepted({20, 0, {}});
  auto skipped = finalise_selection_pair(p, kDebits, kCredits, risk(), sampling_plan(), "R1", "Ana", minute(5),
                                         std::nullopt);
  ASSERT_TRUE(skipped) << skipped.error().message;
  ASSERT_EQ(skipped->size(), 1u);
  EXPECT_EQ((*skipped)[0].side, "Debits");
  ASSERT_EQ(p.finalised_snapshots.size(), 1u);
  const auto& s = p.finalised_snapshots[0];
  // Each side's run ID is the pair's ID with the side added, while pair_id keeps the bare "R1"
  // that ties the sides together.
  EXPECT_EQ(s.sample_run.run_id, "R1 \u2014 Credits");
  // With debits skipped there is no earlier run to follow, so credits start at 1 and not at the 2
  // they have in a full pair.
  EXPECT_EQ(s.sample_run.revision, 1u);
  EXPECT_EQ(s.pair_id, "R1");
  EXPECT_EQ(p.status, ProjectStatus::Finalised);
  EXPECT_TRUE(validate_project_document(p).empty());
}

TEST(PairedFinalisation, WithBothSidesCreditsIsARevisionOfTheDebitsRun) {
  AuditProject p = accepted({20, 6, {}});
  auto skipped = finalise_selection_pair(p, kDebits, kCredits, risk(), sampling_plan(3), "R1", "Ana", minute(5),
                                         std::nullopt);
  ASSERT_TRUE(skipped) << skipped.error().message;
  EXPECT_TRUE(skipped->empty());
  ASSERT_EQ(p.finalised_snapshots.size(), 2u);
  // Debits are finalised first. The order matters, since the credits run names the debits run as
  // its prior run and takes the next revision.
  EXPECT_EQ(p.finalised_snapshots[0].sample_run.run_id, "R1 \u2014 Debits");
  const auto& credits = p.finalised_snapshots[1].sample_run;
  EXPECT_EQ(credits.run_id, "R1 \u2014 Credits");
  EXPECT_EQ(credits.revision, 2u);
  EXPECT_EQ(credits.prior_run_id, "R1 \u2014 Debits");
  EXPECT_EQ(p.revision, 2u);
  EXPECT_EQ(p.history.back().kind, HistoryEventKind::SelectionFinalised);
  EXPECT_TRUE(validate_project_document(p).empty());
}

TEST(PairedFinalisation, RefusalsLeaveTheProjectAsItWas) {
  AuditProject empty = accepted({20, 0, {}});
  PopulationDefinition elsewhere = kCredits;
  // An account the ledger does not have leaves the credits side without rows, although the ledger
  // holds twenty credits.
  elsewhere.account_codes = {"9999"};
  const AuditProject before = empty;
  auto none = finalise_selection_pair(empty, kDebits, elsewhere, risk(), sampling_plan(), "R1", "Ana", minute(5),
                                      std::nullopt);
  ASSERT_FALSE(none);
  // No debits in the ledger, no credits on an account it lacks: both sides empty.
  EXPECT_EQ(none.error(), field_error("AUDIT_PAIR_BOTH_SIDES_EMPTY",
                                      "Neither side of this section has a population to sample.",
                                      "populationDefinition"));
  // The next refusal runs on this same project, so it starts from the accepted state only because
  // this one left nothing behind.
  EXPECT_EQ(empty, before);

  // These definitions would finalise, as the credits side has a population, so the run ID alone
  // causes the refusal. A single space counts as blank.
  auto blank = finalise_selection_pair(empty, kDebits, kCredits, risk(), sampling_plan(), " ", "Ana", minute(5),
                                       std::nullopt);
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message, "A nonblank paired finalisation run ID is required.");
  EXPECT_EQ(empty, before);
}

// Finalising from the review the command has just made gives the very project
// and skipped sides that building each side again gives, for every shape of
// pair.
TEST(PairedFinalisation, FromItsReviewIsTheSameAsBuildingEachSideAgain) {
  const struct {
    const char* name;
    LedgerSpec spec;
  } cases[] = {
      {"both sides", {20, 6, {}}},
      {"credits only", {20, 0, {}}},
      {"debits only", {0, 6, {}}},
  };
  // Both ways start from equal copies and use the same plan, actor and minute, so any inequality
  // comes from the way itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const AuditProject start = accepted(c.spec);
    AuditProject built = start;
    auto rebuilt = finalise_selection_pair(built, kDebits, kCredits, risk(), sampling_plan(3), "R1", "Ana", minute(5),
                                           std::nullopt);
    ASSERT_TRUE(rebuilt) << rebuilt.error().message;
    auto review = preview_selection_pair(start, kDebits, kCredits, risk(), sampling_plan(3), "Ana", minute(5));
    ASSERT_TRUE(review) << review.error().message;
    AuditProject reviewed = start;
    // The review is moved in and spent here; nothing below may read it.
    auto taken = finalise_reviewed_pair(reviewed, std::move(*review), kDebits, kCredits, risk(), sampling_plan(3),
                                        "R1", "Ana", minute(5), std::nullopt);
    ASSERT_TRUE(taken) << taken.error().message;
    EXPECT_EQ(*taken, *rebuilt);
    EXPECT_EQ(reviewed, built);
    // Without this, two finalisations that both did nothing would pass the equality above.
    EXPECT_NE(reviewed, start);
  }
}

// Inside one command's scope the finalisation's digests resume kept states
// and the first side's snapshot digest carries the digests foreseen for the
// second side and the finished state past the rows: the project, its state
// fingerprint and each snapshot's fingerprint are those of the finalisation
// outside any scope, and each fingerprint is the one its plain digest gives.
TEST(PairedFinalisation, InsideACommandScopeTheFingerprintsAreThePlainOnes) {
  for (const auto& c : kSectionShapes) {
    SCOPED_TRACE(c.name);
    const AuditProject start = accepted(c.spec);
    // A lambda that returns a project cannot use ASSERT, hence the explicit test before the review
    // is dereferenced. After a failed step it returns the project as it is.
    const auto finalised = [&] {
      AuditProject project = start;
      auto review = preview_selection_pair(start, kDebits, kCredits, risk(), sampling_plan(3), "Ana", minute(5));
      EXPECT_TRUE(review) << review.error().message;
      if (review) {
        auto taken = finalise_reviewed_pair(project, std::move(*review), kDebits, kCredits, risk(),
                                            sampling_plan(3), "R1", "Ana", minute(5), std::nullopt);
        EXPECT_TRUE(taken) << taken.error().message;
      }
      return project;
    };
    const AuditProject plain = finalised();
    AuditProject scoped;
    {
      // Covers the review and the finalisation together, as one command would, and ends with the
      // block; the project outlives it.
      const KeptDigestScope scope;
      scoped = finalised();
    }
    // Two runs that failed alike would still be equal, so the count of snapshots is checked before
    // the comparison.
    ASSERT_EQ(scoped.finalised_snapshots.size(), c.snapshots);
    EXPECT_EQ(scoped, plain);
    // Computed after the scope has closed, so the stored fingerprint is held against a digest that
    // resumes nothing from it.
    const auto state = project_state_fingerprint(scoped);
    ASSERT_TRUE(state) << state.error().message;
    EXPECT_EQ(*state, scoped.project_fingerprint);
    for (const auto& snapshot : scoped.finalised_snapshots) {
      const auto fingerprint = snapshot_fingerprint(snapshot);
      ASSERT_TRUE(fingerprint) << fingerprint.error().message;
      EXPECT_EQ(*fingerprint, snapshot.snapshot_fingerprint);
    }
  }
}

// In a command's scope of kept previews, each snapshot holds the very preview
// its side's review made (the one the finalisation proved current), not a
// copy of every unit's assessment; the snapshot writes and fingerprints as one
// holding a copy of its own does.
TEST(PairedFinalisation, EachSnapshotSharesThePreviewItsSideWasReviewedWith) {
  for (const auto& c : kSectionShapes) {
    SCOPED_TRACE(c.name);
    // Opened before the review and alive until the snapshots have been compared; each shape gets a
    // scope of its own.
    const KeptPreviews::Scope previews(kept_previews());
    AuditProject project = accepted(c.spec);
    auto review = preview_selection_pair(project, kDebits, kCredits, risk(), sampling_plan(3), "Ana", minute(5));
    ASSERT_TRUE(review) << review.error().message;
    // Addresses taken before the review is moved away. They are compared later and never
    // dereferenced. Debits come before credits, the order in which the snapshots are added, so
    // index i means the same side in both lists.
    std::vector<const run::SelectionPreview*> reviewed;
    for (const auto* side : {&review->debit, &review->credit}) {
      if (*side) reviewed.push_back(&*(*side)->preview);
    }
    auto taken = finalise_reviewed_pair(project, std::move(*review), kDebits, kCredits, risk(), sampling_plan(3), "R1",
                                        "Ana", minute(5), std::nullopt);
    ASSERT_TRUE(taken) << taken.error().message;
    ASSERT_EQ(project.finalised_snapshots.size(), c.snapshots);
    ASSERT_EQ(reviewed.size(), c.snapshots);
    for (std::size_t i = 0; i < c.snapshots; ++i) {
      const FinalisedSelectionSnapshot& snapshot = project.finalised_snapshots[i];
      // Compares addresses, not values: an equal copy would fail here.
      EXPECT_EQ(&*snapshot.selection_preview, reviewed[i]) << "snapshot " << i << " holds a copy of its preview";
      FinalisedSelectionSnapshot own = snapshot;
      own.selection_preview = run::SelectionPreview(*snapshot.selection_preview);
      // If the two still shared one preview, the comparisons below would set an object against
      // itself and prove nothing.
      ASSERT_FALSE(own.selection_preview.shares_with(snapshot.selection_preview));
      EXPECT_EQ(records::to_compact_text(snapshot).value(), records::to_compact_text(own).value());
      const auto fingerprint = snapshot_fingerprint(own);
      ASSERT_TRUE(fingerprint) << fingerprint.error().message;
      EXPECT_EQ(*fingerprint, snapshot.snapshot_fingerprint);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
