/*
 * Tests the changes made to a sampling project: its method and drafts, its population and preview,
 * its reopening, and the refresh of its engagement facts. Each project test starts from a fixture
 * project at a known stage, applies changes to it in place, and checks the answer together with
 * what the project still holds. Two rules recur: a change clears the later work that rested on
 * what it replaced, and a refused change must not leave the project half altered.
 */
#include <gtest/gtest.h>

#include "lifecycle_fixture.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace lifecycle_fixture;

// Differs from the fixture plan in its method alone, so a refusal of this plan points at the
// method.
plan::SamplingPlan material_entries() {
  plan::SamplingPlan p = sampling_plan();
  p.method = plan::MaterialEntriesOnly{};
  return p;
}

TEST(MethodForPurpose, MaterialEntriesOnlyIsKeptForCashAndBank) {
  // The purpose is compared exactly: a capital letter is enough to refuse it, and a missing
  // purpose is refused like any other mismatch.
  const struct {
    std::optional<std::string> purpose;
    bool allowed;
  } cases[] = {{std::nullopt, false}, {"ppe", false}, {"Cash-and-bank", false}, {"cash-and-bank", true}};
  for (const auto& c : cases) {
    auto checked = method_allowed_for_purpose(c.purpose, plan::MaterialEntriesOnly{});
    EXPECT_EQ(checked.has_value(), c.allowed) << c.purpose.value_or("none");
    if (!checked) {
      EXPECT_EQ(checked.error(), field_error("AUDIT_METHOD_NOT_FOR_PURPOSE",
                                             "Only material entries is available for cash and bank. Other working "
                                             "papers keep the ordinary method.",
                                             "samplingPlan.method"));
    }
    // The ordinary method is allowed for each purpose in the table, cash and bank included; the
    // restriction works in one direction only.
    EXPECT_TRUE(method_allowed_for_purpose(c.purpose, plan::Random{3}));
  }
  // The same rule must also hold on the way into a project, where update_risk_and_plan is the
  // caller's entry point.
  AuditProject p = populated();
  auto refused = update_risk_and_plan(p, risk(), material_entries(), "Ana", minute(3));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "AUDIT_METHOD_NOT_FOR_PURPOSE");
}

TEST(MethodDrafts, ADraftAndTheValidatedPairEachClearTheOther) {
  AuditProject p = new_project();
  // A new project has no population, which the validated pair needs. The draft saved next holds
  // the same risk and plan and is accepted without one.
  auto needs = update_risk_and_plan(p, risk(), sampling_plan(), "Ana", minute(1));
  ASSERT_FALSE(needs);
  EXPECT_EQ(needs.error(), field_error("AUDIT_POPULATION_REQUIRED",
                                       "Build the population before configuring risk and selection.", "population"));
  ASSERT_TRUE(save_method_draft(p, risk(), sampling_plan(), "Ana", minute(1)));
  EXPECT_EQ(p.status, ProjectStatus::InProgress);
  const std::size_t events = p.history.size();
  // Another actor and a later minute do not make a change by themselves: with equal content the
  // history and the modified time both stay as the first save left them.
  ASSERT_TRUE(save_method_draft(p, risk(), sampling_plan(), "Ben", minute(2)));
  EXPECT_EQ(p.history.size(), events) << "an equal draft records nothing";
  EXPECT_EQ(p.last_modified_at, minute(1));
  RiskConfig other = risk();
  // One added rule makes the draft differ, so this save does record an event.
  other.rules.push_back(risk_fixture::rule("r1", RoundAmount{"100", std::nullopt}));
  ASSERT_TRUE(save_method_draft(p, other, sampling_plan(), "Ben", minute(3)));
  EXPECT_EQ(p.history.size(), events + 1);
  EXPECT_EQ(p.history.back().kind, HistoryEventKind::MethodDraftSaved);
  EXPECT_TRUE(validate_project_document(p).empty());

  // The validated pair needs a population, and a population needs an accepted import, hence this
  // order. The reconciliation is put straight into the project and not made by a lifecycle call.
  ASSERT_TRUE(apply_accepted_import(p, ledger(), "Ana", minute(4)));
  p.trial_balance_reconciliation = reconciliation(p);
  ASSERT_TRUE(apply_population(p, definition(), "Ana", minute(5)));
  ASSERT_TRUE(update_risk_and_plan(p, risk(), sampling_plan(), "Ana", minute(6)));
  // Storing the pair removes the draft but makes no preview; that takes the separate call below.
  EXPECT_FALSE(p.method_draft);
  EXPECT_FALSE(p.current_preview);
  ASSERT_TRUE(create_current_preview(p, "Ana", minute(7)));
  ASSERT_TRUE(save_method_draft(p, risk(), sampling_plan(), "Ana", minute(8)));
  // The condition is false only when risk, plan and preview are all gone, so a single survivor
  // fails the test.
  EXPECT_FALSE(p.risk_config || p.sampling_plan || p.current_preview);
  EXPECT_TRUE(validate_project_document(p).empty());
}

TEST(MethodDrafts, RefusalsNameTheirActorOrRule) {
  AuditProject p = populated();
  RiskConfig elsewhere = risk();
  elsewhere.methodology.audit_objective = "Existence of receivables";
  // Actors made only of spaces or a tab count as blank. The pair and the draft have separate
  // wording for that fault but share the code for an objective that differs from the project's.
  const struct {
    const char* name;
    std::function<Result<void, ValidationIssue>(AuditProject&)> change;
    std::string code;
    // Left empty where only the code is compared.
    std::string message;
  } cases[] = {
      {"pair actor", [](AuditProject& q) { return update_risk_and_plan(q, risk(), sampling_plan(), "  ", minute(3)); },
       "AUDIT_REQUIRED_VALUE_MISSING", "A nonblank risk or plan actor is required."},
      {"draft actor", [](AuditProject& q) { return save_method_draft(q, risk(), sampling_plan(), "\t", minute(3)); },
       "AUDIT_REQUIRED_VALUE_MISSING", "A nonblank Method draft actor is required."},
      {"pair objective",
       [&](AuditProject& q) { return update_risk_and_plan(q, elsewhere, sampling_plan(), "Ana", minute(3)); },
       "AUDIT_METHODOLOGY_PROJECT_DETAILS_MISMATCH", ""},
      {"draft objective", [&](AuditProject& q) { return save_method_draft(q, elsewhere, sampling_plan(), "Ana", minute(3)); },
       "AUDIT_METHODOLOGY_PROJECT_DETAILS_MISMATCH", ""},
      {"draft seed",
       [](AuditProject& q) {
         plan::SamplingPlan bad = sampling_plan();
         // A draft may come before the population, but its values are still checked: a
         // five-character seed is refused where 64 are needed.
         bad.seed = "short";
         return save_method_draft(q, risk(), bad, "Ana", minute(3));
       },
       "AUDIT_METHOD_DRAFT_INVALID", "Seed must be 64 lowercase hexadecimal characters."},
  };
  for (const auto& c : cases) {
    // Each case works on its own copy, so the untouched project can be compared as a whole after
    // the refusal.
    AuditProject q = p;
    auto refused = c.change(q);
    ASSERT_FALSE(refused) << c.name;
    EXPECT_EQ(refused.error().code, c.code) << c.name;
    if (!c.message.empty()) {
      EXPECT_EQ(refused.error().message, c.message) << c.name;
    }
    EXPECT_EQ(q, p) << c.name;
  }
}

TEST(PopulationInProject, BuildingAndPreviewingClearWhatDependsOnThem) {
  AuditProject fresh = new_project();
  auto no_import = apply_population(fresh, definition(), "Ana", minute(1));
  ASSERT_FALSE(no_import);
  EXPECT_EQ(no_import.error(), field_error("AUDIT_IMPORT_REQUIRED", "Accept an import before building the population.",
                                           "acceptedImport"));

  // Starts with risk, plan and preview in place, so that there is something to lose when the
  // population is built again.
  AuditProject p = previewed();
  PopulationDefinition nowhere = definition();
  // No row carries this account code. The failed build must keep the old population and also the
  // work that depends on it.
  nowhere.account_codes = {"9999"};
  const AuditProject before = p;
  auto unmatched = apply_population(p, nowhere, "Ana", minute(5));
  ASSERT_FALSE(unmatched);
  EXPECT_EQ(unmatched.error().code, "AUDIT_POPULATION_BUILD_FAILED");
  EXPECT_TRUE(unmatched.error().message.starts_with("No eligible rows carry the account code(s) "));
  EXPECT_EQ(p, before);

  ASSERT_TRUE(apply_population(p, definition(), "Ana", minute(5)));
  // The same definition gives an equal population, yet risk, plan and preview are still cleared:
  // building again is what clears them, not a difference in the result.
  EXPECT_EQ(p.population, before.population);
  EXPECT_FALSE(p.risk_config || p.sampling_plan || p.current_preview);
  EXPECT_EQ(p.history.back().kind, HistoryEventKind::PopulationBuilt);

  auto no_risk = create_current_preview(p, "Ana", minute(6));
  ASSERT_FALSE(no_risk);
  // Both risk and plan are missing at this point, and the risk configuration is the one reported.
  EXPECT_EQ(no_risk.error(), require_project_state("riskConfig"));

  AuditProject twice = previewed();
  const auto first = twice.current_preview;
  ASSERT_TRUE(create_current_preview(twice, "Ana", minute(5)));
  // A second preview over unchanged inputs equals the first but is still recorded, so the last two
  // events are both previews. An equal method draft, by contrast, records nothing.
  EXPECT_EQ(twice.current_preview, first);
  EXPECT_EQ(twice.history[twice.history.size() - 2].kind, HistoryEventKind::PreviewCreated);
  EXPECT_EQ(twice.history.back().kind, HistoryEventKind::PreviewCreated);
}

TEST(Reopening, OnlyAFinalisedProjectReopensAndItsRevisionNeverWraps) {
  AuditProject open = previewed();
  // The actor and reason are both filled in, which leaves the project's status as the only fault.
  auto not_finalised = reopen_project(open, "Ana", "Why", minute(6));
  ASSERT_FALSE(not_finalised);
  EXPECT_EQ(not_finalised.error().code, "AUDIT_PROJECT_NOT_FINALISED");

  AuditProject p = finalised();
  auto blank = reopen_project(p, "Ana", "   ", minute(6));
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().message, "A nonblank reopen reason is required.");
  AuditProject top = p;
  // The largest 32-bit unsigned value; adding one would wrap the revision to 0, so reopening must
  // refuse.
  top.revision = 4294967295u;
  auto overflow = reopen_project(top, "Ana", "Why", minute(6));
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error(), field_error("AUDIT_PROJECT_REVISION_OVERFLOW", "Project revision cannot be incremented.",
                                          "revision"));
  // The refusal must come before the status is touched, or the project would be open under its old
  // revision.
  EXPECT_EQ(top.status, ProjectStatus::Finalised);
}

TEST(EngagementFacts, AChangedFactClearsExactlyWhatItFeeds) {
  const AuditProject base = previewed();
  const std::string plain = "Engagement facts refreshed; no fact the sampling plan depends on changed.";
  const std::string grid =
      "Engagement facts refreshed; the assertion grid or a materiality moved, so risk, plan and preview must be "
      "configured again.";
  const struct {
    const char* name;
    std::function<void(ResolvedEngagementFacts&, AuditProject&)> change;
    std::optional<std::string> note;  // none: nothing recorded
    // The plan flag stands for the risk configuration as well, since the two are kept or cleared
    // together.
    bool keeps_plan, keeps_preview, keeps_reconciliation;
  } cases[] = {
      {"identical facts", [](auto&, auto&) {}, std::nullopt, true, true, true},
      {"the same materiality at another scale",
       [](auto& f, auto&) { f.details.overall_materiality = *Decimal::parse("1000.00"); }, std::nullopt, true, true,
       true},
      {"only the engagement revision", [](auto& f, auto&) { f.engagement_revision = 2; }, plain, true, true, true},
      {"a threshold where none was recorded",
       [](auto& f, AuditProject& p) {
         // The recorded threshold is removed from the project first, which is what makes the note
         // say "not recorded". The new value 25.50 is written as 25.5 there. Only the preview is
         // lost; plan and reconciliation stay.
         p.engagement.details.clearly_trivial.reset();
         f.details.clearly_trivial = *Decimal::parse("25.50");
       },
       plain + " Clearly-trivial threshold changed from not recorded to 25.5; any documented reconciliation exception "
               "must be reviewed again.",
       true, false, true},
      {"year end and performance materiality",
       [](auto& f, auto&) {
         // Two facts move at once. The note is the one for materiality, and the year end gets no
         // sentence of its own, though the reconciliation is cleared along with risk, plan and
         // preview.
         f.details.financial_year_end = *Date::from_ymd(2026, 2, 28);
         f.details.performance_materiality = *Decimal::parse("550");
       },
       grid, false, false, false},
      {"only the year end", [](auto& f, auto&) { f.details.financial_year_end = *Date::from_ymd(2026, 2, 28); },
       "Engagement financial year end changed; reconcile the trial balance for the new reporting period before "
       "sampling.",
       true, false, false},
  };
  for (const auto& c : cases) {
    AuditProject p = base;
    ResolvedEngagementFacts f = facts();
    c.change(f, p);
    // Taken after the case has run, because a case may edit the project as well as the facts; an
    // earlier copy would count that edit as an effect of the refresh.
    const AuditProject before = p;
    ASSERT_TRUE(apply_engagement_facts(p, f, "Ana", minute(9))) << c.name;
    // Without a note the whole project must be equal to what it was, so neither the history nor
    // the stored facts may move.
    if (!c.note) {
      EXPECT_EQ(p, before) << c.name;
      continue;
    }
    EXPECT_EQ(p.history.size(), before.history.size() + 1) << c.name;
    EXPECT_EQ(p.history.back().kind, HistoryEventKind::DetailsUpdated) << c.name;
    EXPECT_EQ(p.history.back().note, *c.note) << c.name;
    EXPECT_EQ(p.engagement, f) << c.name;
    EXPECT_EQ(p.risk_config.has_value(), c.keeps_plan) << c.name;
    EXPECT_EQ(p.sampling_plan.has_value(), c.keeps_plan) << c.name;
    EXPECT_EQ(p.current_preview.has_value(), c.keeps_preview) << c.name;
    EXPECT_EQ(p.trial_balance_reconciliation.has_value(), c.keeps_reconciliation) << c.name;
    // The population outlives each recorded change, even those that clear the plan.
    EXPECT_TRUE(p.population) << c.name;
  }
  AuditProject p = base;
  ResolvedEngagementFacts other = facts();
  // Facts for another account are refused outright and not treated as a change to this project's
  // facts.
  other.account_id = "acc-other";
  auto refused = apply_engagement_facts(p, other, "Ana", minute(9));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            field_error("AUDIT_PROJECT_ENGAGEMENT_ACCOUNT_MISMATCH",
                        "These facts are for account 'acc-other', but this project tests 'acc-revenue'.",
                        "engagement.accountId"));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
