/*
 * Builds records from the inside out: a selection and a measure form the evidence, and the
 * evidence, reference, report and exception join in the full reconciliation. Tests compare the
 * written text of these records byte by byte, so changing a value here means changing the expected
 * JSON as well.
 */
#pragma once
// Small reconciliation records for the tests of the records that hold them.

#include <string>

#include "ledvik/core/trial_balance/measure_evidence.hpp"
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

namespace ledvik::sample_planning::testing {

// Parentheses give 64 copies of the letter; braces would give a string of two characters. The two
// values differ so that swapped fingerprints show up in the text.
inline const std::string kFingerprintA(64, 'a');
inline const std::string kFingerprintB(64, 'b');

inline core::Selection closing_selection() {
  core::Selection s;
  s.source_fingerprint = core::Sha256Fingerprint{kFingerprintA};
  s.sheet_name = "TB";
  // Must stay equal to the id in closing_measure, as the selection names its measure by this id.
  // The role and date agree in the same way.
  s.current_measure_id = "v1:TB:1:3";
  s.current_role = "closing";
  s.current_date = "2025-02-28";
  s.scope_confirmed = true;
  return s;
}

inline core::Measure closing_measure() {
  core::Measure m;
  m.id = "v1:TB:1:3";
  m.columns = {3};
  m.representation = "signed";
  m.role = "closing";
  m.as_of = "2025-02-28";
  // The heading sits in row 1, column 3, matching the evidence's header row and the measure's only
  // column.
  m.headings = {core::ObservedCell{1, 3, "Closing 2025", std::nullopt}};
  return m;
}

inline core::SelectedEvidence closing_evidence() {
  core::SelectedEvidence e;
  e.selection = closing_selection();
  e.header_row = 1;
  e.code_column = 1;
  e.name_column = 2;
  e.current = closing_measure();
  return e;
}

inline trialbalance::ReadingReference ppe_reference() {
  trialbalance::ReadingReference r;
  r.version = 3;
  r.reading_id = kFingerprintB;
  r.client_name = "Acme (Pty) Ltd";
  r.year_end = "2025-02-28";
  r.project_id = "p1";
  r.account_id = "a1";
  r.destination = "ppe";
  r.basis = "opening_plus_movement";
  r.scope_account_codes = {"1000", "1010"};
  r.accepted_import_fingerprint = kFingerprintA;
  return r;
}

inline trialbalance::TrialBalanceReport small_report() {
  trialbalance::TrialBalanceReport r;
  trialbalance::AccountComparison a;
  a.account_code = "1000";
  a.account_name = "Land";
  a.trial_balance = "100.5";
  a.ledger_movement = "100";
  // 100.5 - 100 = 0.5, and with a single account the three totals below repeat its amounts.
  a.difference = "0.5";
  a.outcome = trialbalance::ComparisonOutcome::Differs;
  r.accounts = {a};
  r.trial_balance_total = "100.5";
  r.ledger_movement_total = "100";
  r.difference_total = "0.5";
  return r;
}

// Sets just the five members a stored reconciliation cannot do without, leaving the optional ones
// absent.
inline trialbalance::StoredTrialBalanceRecon required_only_recon() {
  trialbalance::StoredTrialBalanceRecon r;
  r.report = small_report();
  r.source_file = "/papers/tb.xlsx";
  r.sheet_name = "TB";
  r.reconciled_at = "2025-03-01T14:05:09.123+02:00";
  r.actor = "A. Auditor";
  return r;
}

inline trialbalance::ReconciliationException small_exception() {
  trialbalance::ReconciliationException e;
  e.policy_version = std::string(trialbalance::kExceptionPolicyVersion);
  e.recon_fingerprint = kFingerprintA;
  e.accepted_import_fingerprint = kFingerprintB;
  e.scope_account_codes = {"1000"};
  e.source_file = "/papers/tb.xlsx";
  e.sheet_name = "TB";
  e.period_end = "2025-02-28";
  // The empty fifth value is left out of the written text, not written as null.
  e.residuals = {trialbalance::AccountResidual{"1000", "Land", "100.5", "100", std::nullopt, "0.5"}};
  e.net_residual = "0.5";
  e.absolute_guard = "0.5";
  // The thresholds rise from 0.5 through 10 and 500 to 1000, so the residual lies below clearly
  // trivial.
  e.clearly_trivial = "10";
  e.performance_materiality = "500";
  e.overall_materiality = "1000";
  e.sign_convention = std::string(sign_convention_sentence(trialbalance::ComparisonBasis::Movement));
  e.investigation = "Rounding in the client's export of the trial balance.";
  e.unresolved = "Nothing";
  e.evidence_reference = "WP 3.2";
  e.suitability = "The difference is a rounding of cents only.";
  e.confirmed_not_more_than_trivial = true;
  e.accepted_by = "A. Auditor";
  e.accepted_at = "2025-03-02T08:00:00+00:00";
  e.engagement_revision = 7;
  return e;
}

// Starts from the required members and fills the five optional ones, so each of them appears in
// the text.
inline trialbalance::StoredTrialBalanceRecon full_recon() {
  trialbalance::StoredTrialBalanceRecon r = required_only_recon();
  r.reading_reference = ppe_reference();
  r.measure_evidence = closing_evidence();
  r.accepted_import_fingerprint = kFingerprintB;
  r.scope_account_codes = std::vector<std::string>{"1000"};
  r.exception = small_exception();
  return r;
}

}  // namespace ledvik::sample_planning::testing
