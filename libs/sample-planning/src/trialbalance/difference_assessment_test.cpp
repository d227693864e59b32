/*
 * Covers the path from a saved reconciliation to its state, reasons, sums and JSON form. The tests
 * start from one sound reconciliation that does not agree, change a detail or the threshold, and
 * compare the resulting state and the reasons joined into one string. The exception test first
 * assesses, then builds an acceptance from that assessment and assesses again, since an acceptance
 * must repeat the figures it was given for. The last test uses a whole project and a scope
 * registry.
 */
#include "ledvik/sample_planning/trialbalance/difference_assessment.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "trialbalance/testing/authority_fixtures.hpp"

namespace ledvik::sample_planning::trialbalance {
namespace {
namespace LEDVIK_UNITY_ID {

namespace t = sample_planning::testing;

// Takes the difference as given and does not work it out, so a test can also state one that does
// not fit its amounts. The account name and prior balance stay unset.
AccountComparison differing(std::string code, std::string tb, std::string ledger, std::string difference) {
  AccountComparison a;
  a.account_code = std::move(code);
  a.trial_balance = std::move(tb);
  a.ledger_movement = std::move(ledger);
  a.difference = std::move(difference);
  a.outcome = ComparisonOutcome::Differs;
  return a;
}

core::SelectedEvidence movement_evidence() {
  core::SelectedEvidence e = t::closing_with_comparative();
  e.selection.current_role = "movement";
  // The prior evidence goes together with its date and measure id, so that no half of a
  // comparative remains in the selection.
  e.prior.reset();
  e.selection.prior_date.reset();
  e.selection.prior_measure_id.reset();
  return e;
}

// A revenue reconciliation that is sound but does not agree: 4000 by 5, 5000 by -5.
StoredTrialBalanceRecon differing_recon() {
  StoredTrialBalanceRecon r;
  r.measure_evidence = movement_evidence();
  // The differences follow from trial balance less ledger: -95 less -100 is 5, and 15 less 20 is
  // -5. Both totals come to -80, so the totals agree although the accounts do not. The net is 0
  // and the absolute sum 10, the figure the thresholds below are chosen around.
  r.report.accounts = {differing("4000", "-95", "-100", "5"), differing("5000", "15", "20", "-5")};
  r.report.trial_balance_total = "-80";
  r.report.ledger_movement_total = "-80";
  r.report.difference_total = "0";
  r.source_file = "/papers/tb.xlsx";
  r.sheet_name = "TB";
  r.reconciled_at = std::string(t::kRecordedAt);
  r.actor = "AB";
  r.accepted_import_fingerprint = std::string(64, 'a');
  // The codes, the ledger fingerprint and the evidence must be present, or the integrity checks
  // would block the case before its threshold is looked at.
  r.scope_account_codes = std::vector<std::string>{"4000", "5000"};
  return r;
}

engagement::ResolvedEngagementFacts facts(std::optional<std::string> threshold) {
  engagement::ResolvedEngagementFacts f;
  f.details.financial_year_end = *parse_iso(t::kYearEnd);
  // Without a threshold the field stays unset, which is a different case from a threshold of zero.
  if (threshold) f.details.clearly_trivial = Decimal::parse(*threshold).value();
  return f;
}

std::string joined(const std::vector<std::string>& reasons) {
  std::string out;
  // The separator keeps the boundaries and the order of the reasons visible in one comparison.
  for (const auto& r : reasons) out += (out.empty() ? "" : " / ") + r;
  return out;
}

TEST(DifferenceAssessment, StatesAndReasons) {
  struct Case {
    std::string name;
    std::function<void(StoredTrialBalanceRecon&)> change;
    std::optional<std::string> threshold;
    std::string state;
    std::string reasons;
  };
  const std::string movement_reason =
      "The selected trial-balance measure is not period movement, so it cannot be compared with the ledger.";
  // The absolute sum is 10, so a threshold of 10 is reached and 10.01 is not. Zero is a usable
  // threshold while a negative one counts as missing. The remaining rows break integrity rules or
  // show that an agreeing report is not held to them.
  const std::vector<Case> cases = {
      {"agreeing without evidence or period",
       [](auto& r) {
         r.report.reconciles = true;
         r.measure_evidence.reset();
       },
       "10", "exact", ""},
      {"threshold equal to the absolute sum", [](auto&) {}, "10", "atOrAboveClearlyTrivial", ""},
      {"one cent more", [](auto&) {}, "10.01", "reviewRequired", ""},
      {"a zero threshold", [](auto&) {}, "0", "atOrAboveClearlyTrivial", ""},
      {"a negative threshold", [](auto&) {}, "-1", "clearlyTrivialMissing", ""},
      {"no threshold", [](auto&) {}, std::nullopt, "clearlyTrivialMissing", ""},
      {"missing from the ledger and no evidence",
       [](auto& r) {
         r.report.accounts[0].outcome = ComparisonOutcome::MissingFromLedger;
         // With the evidence gone, no reasons about period or scope are expected, as those are
         // read from it.
         r.measure_evidence.reset();
       },
       "10", "integrityBlocked",
       "Account 4000 is on the trial balance but not in the ledger. / The trial balance was read without a confirmed "
       "movement measure. Choose the trial balance again and confirm its measures."},
      {"balance sheet on movement without prior",
       [](auto& r) { r.report.basis = ComparisonBasis::OpeningPlusMovement; }, "10", "integrityBlocked",
       "The selected trial-balance measure is period movement, but a balance-sheet section is compared on its closing "
       "balance. / The trial balance has no prior-year balance to serve as the opening balance."},
      {"movement derived from balances on the movement basis",
       [](auto& r) { r.measure_evidence->selection.current_role = "movementFromBalances"; }, "10",
       "integrityBlocked", movement_reason},
      {"a closing balance on the movement basis is assessed on its amounts",
       [](auto& r) { r.measure_evidence->selection.current_role = "closing"; }, "10.01", "reviewRequired", ""},
      {"derived movement that agrees is exact",
       [](auto& r) {
         r.measure_evidence->selection.current_role = "movementFromBalances";
         // The same role is refused in an earlier row. Here the report agrees, and that is decided
         // before the role is looked at.
         r.report.reconciles = true;
       },
       "10", "exact", ""},
      {"period, scope, ledger and codes",
       [](auto& r) {
         // Four independent faults at once show that the checks do not stop at the first and that
         // the reasons keep a fixed order.
         r.measure_evidence->selection.current_date = "2024-02-29";
         r.measure_evidence->selection.scope_confirmed = false;
         r.accepted_import_fingerprint = "";
         r.scope_account_codes.reset();
       },
       "10", "integrityBlocked",
       "The selected trial-balance period does not match the engagement year end. / The trial-balance scope was not "
       "confirmed. / The reconciliation is not tied to an accepted ledger. / The reconciliation does not record its "
       "selected accounts."},
      {"an unreadable difference", [](auto& r) { r.report.accounts[1].difference = "5,00"; }, "10",
       "integrityBlocked", "Account 5000 is missing a readable trial-balance, ledger or difference amount."},
      {"no accounts", [](auto& r) { r.report.accounts.clear(); }, "10", "integrityBlocked",
       "The reconciliation has no accounts."},
      {"not agreeing with no difference",
       [](auto& r) {
         // Two spellings of zero, to show that differences are judged by value and not by text.
         r.report.accounts[0].difference = "0";
         r.report.accounts[1].difference = "0.00";
       },
       "10", "integrityBlocked", "The reconciliation does not agree but shows no account difference."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredTrialBalanceRecon recon = differing_recon();
    c.change(recon);
    const ReconciliationAssessment a = assess_reconciliation_difference(recon, facts(c.threshold));
    EXPECT_EQ(assessment_state_name(a.state), c.state);
    EXPECT_EQ(joined(a.reasons), c.reasons);
    // None of these rows carries an exception, so the accepted and stale states cannot occur. That
    // leaves exact as the one state that permits sampling and reviewRequired as the one that
    // permits accepting.
    EXPECT_EQ(a.sampling_allowed, c.state == "exact");
    EXPECT_EQ(a.may_accept, c.state == "reviewRequired");
    // The wanted text passes through the same parser and formatter as the code under test. A
    // negative threshold is still reported, although it counts as missing for the state.
    EXPECT_EQ(a.clearly_trivial, c.threshold ? std::optional<std::string>(decimal_text(*parse_decimal_text(*c.threshold)))
                                             : std::nullopt);
  }
}

TEST(DifferenceAssessment, ResidualsAreSummedNetAndAbsolute) {
  const ReconciliationAssessment a = assess_reconciliation_difference(differing_recon(), facts("10.01"));
  EXPECT_EQ(a.net_residual, "0");
  EXPECT_EQ(a.absolute_guard, "10");
  ASSERT_EQ(a.residuals.size(), 2u);
  // The two empty values are the account name, which the helper never sets, and the prior balance,
  // which is passed on for the opening basis alone.
  EXPECT_EQ(a.residuals[0], (AccountResidual{"4000", std::nullopt, "-95", "-100", std::nullopt, "5"}));
  EXPECT_EQ(a.residuals[1].difference, "-5");
  EXPECT_EQ(a.sign_convention, "Difference = trial balance less ledger movement (the reconciliation's own convention).");
  // The reconciliation is built a second time here, so equal content must give an equal
  // fingerprint.
  EXPECT_EQ(a.recon_fingerprint, reconciliation_fingerprint(differing_recon()).value());
  const auto agreed = assess_reconciliation_difference(
      [] {
        auto r = differing_recon();
        // The accounts still differ by 5 and -5, but the report's own flag decides, so the sums
        // are "0" and no residuals are listed.
        r.report.reconciles = true;
        return r;
      }(),
      facts("10"));
  EXPECT_EQ(agreed.net_residual, "0");
  EXPECT_EQ(agreed.absolute_guard, "0");
  EXPECT_TRUE(agreed.residuals.empty());
}

ReconciliationException accepted_exception(const StoredTrialBalanceRecon& recon, const ReconciliationAssessment& a) {
  // The fingerprint and residuals come from the assessment, the ledger and codes from the
  // reconciliation. The amounts are written with two decimals where the assessment has "0" and
  // "10", so the acceptance stays current only if amounts are compared by value.
  ReconciliationException e;
  e.policy_version = std::string(kExceptionPolicyVersion);
  e.recon_fingerprint = a.recon_fingerprint;
  e.accepted_import_fingerprint = *recon.accepted_import_fingerprint;
  e.scope_account_codes = *recon.scope_account_codes;
  e.period_end = std::string(t::kYearEnd);
  e.residuals = a.residuals;
  e.net_residual = "0.00";
  e.absolute_guard = "10.00";
  e.clearly_trivial = "100.00";
  return e;
}

TEST(DifferenceAssessment, AnAcceptedExceptionAppliesWhileNothingChanged) {
  StoredTrialBalanceRecon recon = differing_recon();
  const auto before = assess_reconciliation_difference(recon, facts("100"));
  ASSERT_EQ(before.state, AssessmentState::ReviewRequired);
  recon.exception = accepted_exception(recon, before);
  // Storing the exception must leave the fingerprint alone. Otherwise saving an acceptance would
  // change the very fingerprint it was tied to and make it stale at once.
  EXPECT_EQ(reconciliation_fingerprint(recon).value(), before.recon_fingerprint);

  const auto accepted = assess_reconciliation_difference(recon, facts("100"));
  EXPECT_EQ(accepted.state, AssessmentState::Accepted);
  EXPECT_TRUE(accepted.sampling_allowed);
  EXPECT_FALSE(accepted.may_accept);

  StoredTrialBalanceRecon edited = recon;
  // The difference text stays "5", yet the residual also holds the trial-balance amount. One edit
  // therefore changes both the fingerprint and the account differences.
  edited.report.accounts[0].trial_balance = "-94";
  EXPECT_NE(reconciliation_fingerprint(edited).value(), before.recon_fingerprint);
  // The absolute sum is still 10, so 50 keeps the case below the threshold and lets it reach the
  // exception check. A threshold of 10 or less would end as atOrAboveClearlyTrivial with no
  // reasons.
  const auto stale = assess_reconciliation_difference(edited, facts("50"));
  EXPECT_EQ(stale.state, AssessmentState::AcceptanceStale);
  EXPECT_TRUE(stale.may_accept);
  EXPECT_EQ(joined(stale.reasons),
            "The reconciliation, ledger or selected accounts changed after it was accepted. / The clearly-trivial "
            "threshold changed from 100.00 to 50 after it was accepted. / The account differences changed after it "
            "was accepted.");
}

TEST(DifferenceAssessment, AProjectWhoseReconciliationNoLongerCoversItIsBlocked) {
  t::PpeSection s = t::ppe_section();
  section_scope::NativeScopeRegistry registry;
  // The registry is prepared for this project before the first assessment, which must come out
  // exact. The later block then stems from the changed fingerprint.
  ASSERT_TRUE(section_scope::require_native_scope_verification(s.project, registry));
  const auto exact = assess_project_reconciliation(s.project, registry);
  ASSERT_TRUE(exact.has_value());
  EXPECT_EQ(exact->state, AssessmentState::Exact);
  EXPECT_TRUE(exact->sampling_allowed);

  s.recon().accepted_import_fingerprint = std::string(64, 'f');
  const auto blocked = assess_project_reconciliation(s.project, registry);
  ASSERT_TRUE(blocked.has_value());
  EXPECT_EQ(blocked->state, AssessmentState::IntegrityBlocked);
  EXPECT_EQ(joined(blocked->reasons),
            "The saved reconciliation does not cover this accepted ledger. Reconcile and save again.");
  EXPECT_FALSE(blocked->sampling_allowed);
  // The net figure survives from the exact assessment made first, because the scope check replaces
  // the state, reasons and flags and leaves the sums.
  EXPECT_EQ(blocked->net_residual, "0");

  s.project.trial_balance_reconciliation.reset();
  EXPECT_FALSE(assess_project_reconciliation(s.project, registry).has_value());

  // The earlier assessment holds its own values, so it can still be written after the project's
  // reconciliation was removed.
  const json::Value value = reconciliation_assessment_to_value(*blocked);
  const json::Object* answer = value.as_object();
  ASSERT_NE(answer, nullptr);
  // The outer "state" is an object and the name sits one level down, under the same key.
  const json::Object* state = answer->at("state").as_object();
  ASSERT_NE(state, nullptr);
  const std::string* name = state->at("state").as_text();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(*name, "integrityBlocked");
  EXPECT_TRUE(answer->at("clearlyTrivial").is_text());
  EXPECT_TRUE(answer->at("samplingAllowed").is_bool());
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::trialbalance
