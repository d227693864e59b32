#pragma once
// A small generated ledger and a project that works through its lifecycle:
// sales on account 4000, credits and (where asked) debits, read by the
// import engine so that the accepted import proves itself; engagement facts
// whose materialities match the risk fixture's methodology; a reconciliation
// that agrees for the ledger it is made for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/testing/ledger_fixture.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/lifecycle/finalise.hpp"
#include "ledvik/sample_planning/project/lifecycle/method.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"
#include "risk/risk_fixture.hpp"
#include "testing/generated_ledger.hpp"

namespace ledvik::sample_planning::project::lifecycle_fixture {

inline records::UtcInstant at(std::string_view text) { return *records::parse_rfc3339(text); }
// Minute n of 2025-03-01 from 09:00 UTC.
inline records::UtcInstant minute(std::int64_t n) { return records::UtcInstant{at("2025-03-01T09:00:00Z").seconds + 60 * n, 0}; }

using LedgerSpec = testing::GeneratedLedger;

inline ImportResult ledger(const LedgerSpec& spec = {}) {
  auto import = testing::generated_ledger_import(spec);
  EXPECT_TRUE(import.has_value()) << (import ? "" : import.error().display());
  return import ? *import : ImportResult{};
}

inline ResolvedEngagementFacts facts() {
  ResolvedEngagementFacts f;
  f.engagement_id = "eng-1";
  f.engagement_revision = 1;
  f.details.entity_name = "Acme (Pty) Ltd";
  f.details.financial_year_end = *Date::from_ymd(2025, 2, 28);
  f.details.engagement_reference = "ACME-25";
  f.details.preparer = "Ana";
  f.details.overall_materiality = *Decimal::parse("1000");
  f.details.performance_materiality = *Decimal::parse("600");
  f.details.clearly_trivial = *Decimal::parse("50");
  f.account_id = "acc-revenue";
  f.account_name = "Revenue";
  f.specific_materiality = *Decimal::parse("600");
  return f;
}

// A project as creation leaves it: one creation event, both fingerprints.
inline AuditProject new_project(std::string id = "p1") {
  AuditProject p;
  p.project_id = std::move(id);
  p.details = {"GL 2025", "Revenue", "Occurrence of revenue", std::nullopt, std::string("revenue")};
  p.engagement = facts();
  p.created_at = minute(0);
  p.last_modified_at = p.created_at;
  p.history.push_back({1, HistoryEventKind::Created, p.created_at, "Ana", 1, std::string(project_created_note),
                       std::nullopt, std::nullopt});
  EXPECT_TRUE(refresh_history_fingerprint(p));
  EXPECT_TRUE(refresh_project_fingerprint(p));
  return p;
}

inline PopulationDefinition definition(SignScope side = SignScope::All) {
  PopulationDefinition d;
  d.sampling_unit = SamplingUnitKind::Line;
  d.source_scope = side == SignScope::All ? SourceScope::FullGeneralLedger : SourceScope::AccountOrFilteredExtract;
  d.control_total = ControlTotalUnavailable{};
  d.account_codes = {"4000"};
  d.sign_scope = side;
  return d;
}

inline RiskConfig risk() { return risk_fixture::config(); }

inline plan::SamplingPlan sampling_plan(std::uint64_t size = 5, char seed = '0') {
  plan::SamplingPlan p;
  p.plan_version = "audit-sampling-plan-ui-v1";
  p.seed = std::string(64, seed);
  p.algorithm = plan::SelectionAlgorithm::Sha256CounterFisherYatesV3;
  p.method = plan::Random{size};
  return p;
}

// The reconciliation of account 4000 for the project's accepted import: the
// trial balance states the ledger's movement, plus `offset`.
inline StoredTrialBalanceRecon reconciliation(const AuditProject& p, std::string_view offset = "0") {
  auto r = testing::ledger_reconciliation(*p.accepted_import, offset);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error());
  return r.value_or(StoredTrialBalanceRecon{});
}

// A PPE scope reconciling and sampling `codes`, each a confirmed cost account.
inline SectionAccountScope ppe_scope(std::vector<std::string> codes = {"4000"}) {
  SectionAccountScope scope;
  scope.version = 2;
  scope.reconciliation_account_codes = codes;
  scope.ppe_plan.treatment = "include-accumulated-depreciation";
  for (const auto& code : codes) scope.ppe_plan.accounts.push_back({code, "Plant " + code, "500", "cost", "cost", true});
  auto eligible = validate_ppe_sampling_plan(scope.ppe_plan, codes, true);
  EXPECT_TRUE(eligible.has_value()) << (eligible ? "" : eligible.error().message);
  scope.sampling_account_codes = eligible.value_or(std::vector<std::string>{});
  return scope;
}

// Accepted, reconciled and populated at minutes 1 and 2.
inline AuditProject populated(const LedgerSpec& spec = {}, std::string id = "p1") {
  AuditProject p = new_project(std::move(id));
  EXPECT_TRUE(apply_accepted_import(p, ledger(spec), "Ana", minute(1)));
  p.trial_balance_reconciliation = reconciliation(p);
  EXPECT_TRUE(apply_population(p, definition(), "Ana", minute(2)));
  return p;
}

// Risk and plan at minute 3, the preview at minute 4.
inline AuditProject previewed(const LedgerSpec& spec = {}, std::string id = "p1") {
  AuditProject p = populated(spec, std::move(id));
  EXPECT_TRUE(update_risk_and_plan(p, risk(), sampling_plan(), "Ana", minute(3)));
  auto made = create_current_preview(p, "Ana", minute(4));
  EXPECT_TRUE(made) << (made ? "" : made.error().message);
  return p;
}

inline sampling::FinalisationMetadata metadata(std::string run_id, records::UtcInstant when) {
  return {std::move(run_id), "Ana", finalisation_time_text(when), std::nullopt};
}

// Finalised as run-1 at minute 5.
inline AuditProject finalised(const LedgerSpec& spec = {}, std::string id = "p1") {
  AuditProject p = previewed(spec, std::move(id));
  auto done = finalise_selection(p, metadata("run-1", minute(5)), std::nullopt);
  EXPECT_TRUE(done) << (done ? "" : done.error().message);
  return p;
}

// Reopened and revised twice after run-1: runs 1 to 3, revision 3.
inline AuditProject revised_twice(std::string id = "p1") {
  AuditProject p = finalised({}, std::move(id));
  for (int round = 0; round < 2; ++round) {
    const std::int64_t base = 10 + 10 * round;
    EXPECT_TRUE(reopen_project(p, "Ben", "New evidence", minute(base)));
    EXPECT_TRUE(create_current_preview(p, "Ben", minute(base + 1)));
    auto done = finalise_selection(p, metadata("run-" + std::to_string(round + 2), minute(base + 2)), std::nullopt);
    EXPECT_TRUE(done) << (done ? "" : done.error().message);
  }
  return p;
}

inline void reseal(AuditProject& p) {
  EXPECT_TRUE(refresh_history_fingerprint(p));
  EXPECT_TRUE(refresh_project_fingerprint(p));
}

}  // namespace ledvik::sample_planning::project::lifecycle_fixture
