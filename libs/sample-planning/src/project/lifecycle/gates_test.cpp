/*
 * Exercises the checks that can stop an audit project from getting a sample, and pins their error
 * codes and exact wording. The first tests pass plain values to the message and text helpers. The
 * gate tests then start from a project the fixture has accepted, reconciled and populated, first
 * show that the gate passes, and then spoil one fact to get a refusal. The last two tests run the
 * whole path to finalise_selection on a legacy ledger file. That call looks at the original file
 * again, so the file's state at that moment decides the result.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "lifecycle_fixture.hpp"
#include "testing/legacy_ledger_fixtures.hpp"

namespace ledvik::sample_planning::project {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace lifecycle_fixture;

// An assessment lists its outcome, the reasons, the total difference and the threshold, in that
// order. Reasons are joined into the sentence with single spaces, and amounts are printed as given
// after "R ". For example, a total of "1500.00" against a threshold of "1000.00" gives both
// figures in the message, while the NoThreshold case has a total but no threshold to quote.
TEST(ReconciliationGateWords, EachBlockingOutcomeHasItsCodeAndSentence) {
  const struct {
    ReconciliationAssessment assessment;
    std::string code;
    std::string message;
  } cases[] = {
      {{GateOutcome::Agrees, {}, {}, {}}, "", ""},
      {{GateOutcome::AccountsUnreadable, {"Account 4000 is missing from the ledger.", "Account 4100 is unreadable."}, {}, {}},
       "AUDIT_TRIAL_BALANCE_RECON_UNRESOLVED",
       "Every selected account must be present on both sides with readable amounts before making a sample. Account "
       "4000 is missing from the ledger. Account 4100 is unreadable."},
      {{GateOutcome::NoThreshold, {}, "12.50", {}},
       "AUDIT_TRIAL_BALANCE_RECON_UNRESOLVED",
       "Every selected account must agree exactly to the trial balance before making a sample. The total of the "
       "absolute unresolved account differences is R 12.50, and no clearly-trivial threshold is recorded for this "
       "engagement, so no documented exception is possible."},
      {{GateOutcome::AtOrAboveThreshold, {}, "1500.00", "1000.00"},
       "AUDIT_TRIAL_BALANCE_RECON_UNRESOLVED",
       "Reconciliation required before sampling. The total of the absolute unresolved account differences is R "
       "1500.00. This is at or above the engagement's clearly-trivial threshold of R 1000.00. Ledvik will not "
       "generate a sample from this population yet."},
      {{GateOutcome::ExceptionRequired, {}, {}, {}}, "AUDIT_TRIAL_BALANCE_EXCEPTION_REQUIRED",
       "Small difference \u2014 review required. Document your investigation and accept the exception before making "
       "a sample."},
      {{GateOutcome::ExceptionCovers, {}, {}, {}}, "", ""},
      {{GateOutcome::ExceptionStale, {"The threshold changed."}, {}, {}}, "AUDIT_TRIAL_BALANCE_EXCEPTION_STALE",
       "The documented reconciliation exception no longer applies. The threshold changed. Review the differences and "
       "accept again, or resolve them, before making a sample."},
  };
  for (const auto& c : cases) {
    const GateError gate = trial_balance_gate_error(c.assessment);
    // The outcome is streamed as its number, so a failing row of the table can be told from the
    // others that share its code.
    EXPECT_EQ(gate.code, c.code) << static_cast<int>(c.assessment.outcome);
    EXPECT_EQ(gate.message, c.message) << static_cast<int>(c.assessment.outcome);
    // An empty code is how the gate says "go ahead": Agrees and ExceptionCovers must not block,
    // and an outcome with a code must.
    EXPECT_EQ(gate.blocks(), !c.code.empty());
  }
}

// Both limits are inclusive and apply to the trimmed text. With a minimum of 20, 19 letters are
// refused, while 20 letters between two pairs of spaces pass although the string holds 24. At the
// top, 4000 passes and 4001 is refused. A minimum of 1 turns the refusal into a plain request to
// write something, with no count in it.
TEST(ReconciliationGateWords, WrittenExplanationsAreCountedInCharacters) {
  std::string two_byte;
  // U+00E9 takes two bytes in UTF-8, so this text is 8000 bytes but 4000 characters. A limit that
  // compared size() would refuse it.
  for (int i = 0; i < 4000; ++i) two_byte += "\u00e9";
  const struct {
    const char* label;
    std::string text;
    std::size_t minimum;
    std::optional<std::string> refusal;
  } cases[] = {
      {"what you investigated", std::string(19, 'x'), 20,
       "Write what you investigated in at least 20 characters."},
      {"what you investigated", "  " + std::string(20, 'x') + "  ", 20, std::nullopt},
      {"what remains unknown (write \u201cNothing\u201d if nothing does)", "Nothing", 1, std::nullopt},
      {"the supporting evidence reference", "   ", 1, "Write the supporting evidence reference."},
      {"why the population remains suitable for sampling", std::string(4000, 'x'), 20, std::nullopt},
      {"why the population remains suitable for sampling", std::string(4001, 'x'), 20,
       "Keep why the population remains suitable for sampling under 4000 characters."},
      {"why the population remains suitable for sampling", two_byte, 20, std::nullopt},
  };
  for (const auto& c : cases) {
    auto checked = require_bounded_text(c.label, c.text, c.minimum);
    if (c.refusal) {
      ASSERT_FALSE(checked) << c.text.size();
      EXPECT_EQ(checked.error(), *c.refusal);
    } else {
      // The streamed error is evaluated only when the assertion fails, so it is not read from a
      // successful result.
      ASSERT_TRUE(checked) << checked.error();
      // The caller gets the trimmed text back, not what was typed.
      EXPECT_EQ(*checked, std::string(text::trim_white_space(c.text)));
    }
  }
  EXPECT_EQ(count_characters(two_byte), 4000u);
  EXPECT_EQ(no_clearly_trivial_threshold(), "No clearly-trivial threshold is recorded.");
}

TEST(ReconciliationGateWords, TheMeasureIsDescribedFromItsSelection) {
  // With no selection there is nothing to describe, and the absence is passed on instead of an
  // empty sentence.
  EXPECT_EQ(describe_trial_balance_source(std::nullopt), std::nullopt);
  core::Selection s;
  s.sheet_name = "TB 2025";
  s.current_measure_id = "m-closing";
  s.current_role = "closing";
  s.current_date = "2025-02-28";
  EXPECT_EQ(describe_trial_balance_source(s), "closing to 2025-02-28 (sheet TB 2025, measure m-closing)");
}

TEST(TrialBalanceGate, TheReconciliationMustCoverThisLedgerAndExactlyTheseAccounts) {
  const AuditProject p = populated();
  const std::vector<std::string> codes{"4000"};
  // The unchanged project passes, so a refusal in the table below comes from that row's change or
  // its account codes.
  EXPECT_TRUE(require_current_reconciliation(p, codes));
  const struct {
    const char* name;
    // Edits a copy of the project. The "one more account" row leaves the project alone and varies
    // only the requested codes: 4000 is reconciled, 4000 with 4100 is not. The "differences at the
    // threshold" row offsets the trial balance by 75.00, against the fixture's clearly-trivial
    // amount of 50.
    std::function<void(AuditProject&)> change;
    std::vector<std::string> codes;
    std::string code;
  } cases[] = {
      {"no reconciliation", [](AuditProject& q) { q.trial_balance_reconciliation.reset(); }, codes,
       "AUDIT_TRIAL_BALANCE_RECON_REQUIRED"},
      {"one more account", [](AuditProject&) {}, {"4000", "4100"}, "AUDIT_TRIAL_BALANCE_RECON_STALE"},
      {"another ledger",
       [](AuditProject& q) { q.trial_balance_reconciliation->accepted_import_fingerprint = std::string(64, 'e'); },
       codes, "AUDIT_TRIAL_BALANCE_RECON_STALE"},
      {"no recorded codes", [](AuditProject& q) { q.trial_balance_reconciliation->scope_account_codes.reset(); }, codes,
       "AUDIT_TRIAL_BALANCE_RECON_STALE"},
      {"differences at the threshold",
       [](AuditProject& q) { q.trial_balance_reconciliation = reconciliation(q, "75.00"); },
       codes, "AUDIT_TRIAL_BALANCE_RECON_UNRESOLVED"},
      {"a scope without native authority",
       [](AuditProject& q) { q.section_scope = ppe_scope(); },
       codes, "AUDIT_SECTION_SCOPE_STALE"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each row keeps one change from leaking into the next.
    AuditProject q = p;
    c.change(q);
    auto gate = require_current_reconciliation(q, c.codes);
    ASSERT_FALSE(gate) << c.name;
    EXPECT_EQ(gate.error().code, c.code) << c.name;
  }
  AuditProject spaced = p;
  // " 4000 " and "4000" reduce to the single code the reconciliation covers. Comparing the raw
  // list would find two entries and call the reconciliation stale.
  EXPECT_TRUE(require_current_reconciliation(spaced, std::vector<std::string>{" 4000 ", "4000"}))
      << "codes are folded and repeats dropped";
}

// Two things can raise the requirement: the word in the audit objective, or a judgement on the
// completeness assertion. A recorded description lifts it.
TEST(CompletenessGate, ACompletenessObjectiveNeedsARecordedPopulation) {
  AuditProject p = populated();
  const std::string refusal =
      "A recorded-GL selection cannot be finalised for completeness until the auditor records the actual "
      "completeness population, or changes the objective/assertion. This is a blocker, not an audit conclusion.";
  EXPECT_TRUE(check_completeness_description(p));
  // The capitals show that the objective is matched without regard to case. The fixture's own
  // objective, "Occurrence of revenue", does not trigger the gate.
  p.details.audit_objective = "COMPLETENESS of revenue";
  auto refused = check_completeness_description(p);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), field_error("AUDIT_COMPLETENESS_POPULATION_DESCRIPTION_REQUIRED", refusal,
                                         "details.completenessPopulationDescription"));
  // A description of spaces alone counts as none.
  p.details.completeness_population_description = "  ";
  EXPECT_FALSE(check_completeness_description(p));
  p.details.completeness_population_description = "Dispatch notes for the year";
  EXPECT_TRUE(check_completeness_description(p));

  // Here the objective is left as the fixture set it, so the judgement alone causes the refusal.
  AuditProject judged = populated();
  judged.engagement.judgements.push_back({mus::Assertion::Completeness, mus::RiskGrade::High, mus::AssuranceLevel::None});
  EXPECT_FALSE(check_completeness_description(judged));
}

TEST(LegacyGate, OnlyLegacyEvidenceIsHeldToTheShapeItsProofSupports) {
  AuditProject p = populated();
  const std::vector<PopulationDefinition> all{definition()};
  EXPECT_TRUE(check_legacy_sample_evidence(p, all)) << "no legacy evidence, any purpose";
  // An empty record is enough: its presence marks the evidence as legacy. The same definition, all
  // signs over the full ledger, passed one line earlier and is now refused.
  p.accepted_import->import.legacy_alignment_population = core::LegacyPopulation{};
  auto refused = check_legacy_sample_evidence(p, all);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "LEGACY_SAMPLE_EVIDENCE_UNSUPPORTED");
  EXPECT_EQ(refused.error().field, std::nullopt);
}


// A Revenue project on the printed legacy ledger, previewed on the debits of
// Sales (4000): the shape the legacy proof supports.
AuditProject legacy_previewed(const testing::LegacyLedger& legacy) {
  AuditProject p = new_project();
  // The checks in this helper are EXPECT and not ASSERT, because a fatal assertion can be used
  // only in a function that returns void.
  EXPECT_TRUE(apply_accepted_import(p, legacy.import(), "Ana", minute(1)));
  // The reconciliation is computed from the accepted import, so it can be made only after the
  // acceptance above.
  p.trial_balance_reconciliation = reconciliation(p);
  // Asking for debits also makes the fixture set the source scope to an account or filtered
  // extract instead of the full general ledger.
  auto populated = apply_population(p, definition(SignScope::Debits), "Ana", minute(2));
  EXPECT_TRUE(populated) << (populated ? "" : populated.error().code + " " + populated.error().message);
  auto planned = update_risk_and_plan(p, risk(), sampling_plan(1), "Ana", minute(3));
  EXPECT_TRUE(planned) << (planned ? "" : planned.error().code + " " + planned.error().message);
  auto made = create_current_preview(p, "Ana", minute(4));
  EXPECT_TRUE(made) << (made ? "" : made.error().message);
  return p;
}

// Compared with "", this yields a test failure that shows the code and message of the first issue,
// where a bare emptiness check would show neither.
std::string first_issue(const std::vector<ValidationIssue>& issues) {
  return issues.empty() ? "" : issues.front().code + " " + issues.front().message;
}

TEST(LegacyGate, ALegacyLedgerFinalisesAndReverifiesWhileItsOriginalSourceIsUnchanged) {
  const testing::LegacyLedger legacy;
  // The ledger object is kept in the test because finalisation needs its file in place, long after
  // the import has read it.
  AuditProject p = legacy_previewed(legacy);
  ASSERT_TRUE(p.accepted_import && p.accepted_import->import.legacy_alignment_population);
  EXPECT_EQ(p.schema_version, 10u);
  ASSERT_TRUE(p.population);
  EXPECT_EQ(p.population->import_version, "audit-import-preflight-v3") << "the rows' contract, not the proof's";
  EXPECT_EQ(first_issue(validate_project_document(p)), "");
  auto done = finalise_selection(p, metadata("run-1", minute(5)), std::nullopt);
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(p.status, ProjectStatus::Finalised);
  ASSERT_EQ(p.finalised_snapshots.size(), 1u);
  // The snapshot keeps the version of the legacy proof, while the population above carries the
  // version of the rows. The two differ on purpose and must not be merged.
  EXPECT_EQ(p.finalised_snapshots[0].accepted_import.import.import_version, "ledvik-import-preflight-v5-legacy-alignment");
  EXPECT_EQ(first_issue(validate_project_document(p)), "");
}

TEST(LegacyGate, AChangedOrUnboundedOriginalSourceRefusesFinalisation) {
  namespace fs = std::filesystem;
  // All but the last row alter the file on disk; the last alters only the path recorded in the
  // project. The size limit is 50 x 1024 x 1024 = 52,428,800 bytes, and the test grows the file to
  // one byte more.
  const struct {
    const char* name;
    std::function<void(const testing::LegacyLedger&, AuditProject&)> change;
    std::string message;
  } cases[] = {
      {"one cell changed (the first sale 200 becomes 201)",
       [](const testing::LegacyLedger& l, AuditProject&) { l.write(testing::legacy_ledger_bytes(201.0)); },
       "Legacy alignment original source identity changed."},
      {"one byte appended",
       [](const testing::LegacyLedger& l, AuditProject&) {
         // The original cells are written back with a single extra zero byte, so a comparison of
         // the ledger's values alone would not notice the change.
         auto bytes = testing::legacy_ledger_bytes();
         bytes.push_back(0);
         l.write(bytes);
       },
       "Legacy alignment original source identity changed."},
      {"removed", [](const testing::LegacyLedger& l, AuditProject&) { fs::remove(l.path); },
       "Legacy original source is unavailable."},
      {"a folder in its place",
       [](const testing::LegacyLedger& l, AuditProject&) {
         // The file has to go first, since a directory cannot be created under a name that a file
         // still holds.
         fs::remove(l.path);
         fs::create_directory(l.path);
       },
       "Legacy source is not a bounded regular file."},
      {"a link to an identical copy",
       [](const testing::LegacyLedger& l, AuditProject&) {
         // Copying before removing keeps the content, so reading through the link would give the
         // very same bytes. The refusal is therefore about the kind of file, not what it holds.
         const fs::path copy = l.folder / "copy.xls";
         fs::copy_file(l.path, copy);
         fs::remove(l.path);
         fs::create_symlink(copy, l.path);
       },
       "Legacy source is not a bounded regular file."},
      {"grown past 52,428,800 bytes",
       [](const testing::LegacyLedger& l, AuditProject&) { fs::resize_file(l.path, 52'428'801); },
       "Legacy source is not a bounded regular file."},
      {"a relative recorded path",
       [](const testing::LegacyLedger&, AuditProject& p) {
         p.accepted_import->import.legacy_alignment_population->source_path = "ledger.xls";
       },
       "Legacy evidence needs its absolute original source location."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The changes damage the file, so each row writes and imports its own ledger.
    const testing::LegacyLedger legacy;
    AuditProject p = legacy_previewed(legacy);
    c.change(legacy, p);
    // Taken after the change, so that the comparison at the end measures only what
    // finalise_selection did. The relative path row has already edited the project by now.
    const AuditProject before = p;
    auto refused = finalise_selection(p, metadata("run-1", minute(5)), std::nullopt);
    ASSERT_FALSE(refused);
    // One code covers all these refusals; only the message tells the causes apart.
    EXPECT_EQ(refused.error().code, "LEGACY_SOURCE_CHANGED");
    EXPECT_EQ(refused.error().message, c.message);
    EXPECT_EQ(refused.error().field, std::nullopt);
    EXPECT_EQ(p, before) << "a refused finalisation changes nothing";
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::project
