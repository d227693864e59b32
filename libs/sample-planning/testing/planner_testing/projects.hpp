#pragma once
// Real section projects for the planner's command tests, built by the
// library's lifecycle operations on its generated sales ledger (see
// project/lifecycle/lifecycle_fixture.hpp): accepted, populated, previewed
// and finalised projects, and the inputs of a debit and credit pair.
//
//   AuditProject p = lifecycle_fixture::previewed();
//   AuditProject q = planner_testing::accepted({20, 5, {}});   // 20 credits, 5 debits

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "import/testing/ledger_fixture.hpp"
#include "ledger_reading/testing/workbook_fixtures.hpp"
#include "project/lifecycle/lifecycle_fixture.hpp"

namespace ledvik::sample_planning::planner_testing {

using namespace project::lifecycle_fixture;
using project::AuditProject;

// Accepted and reconciled at minute 1, nothing built yet.
inline AuditProject accepted(const LedgerSpec& spec = {}, std::string id = "p1") {
  AuditProject p = new_project(std::move(id));
  EXPECT_TRUE(project::apply_accepted_import(p, ledger(spec), "Ana", minute(1)));
  p.trial_balance_reconciliation = reconciliation(p);
  return p;
}

// The example ledger's project (accounts 4000 and 5000) under a clearly-
// trivial amount, reconciled to a trial balance that states each account's
// movement plus its offset (an account left out agrees), read with a
// confirmed movement measure at the year end.
inline AuditProject with_differences(const std::map<std::string, std::string>& offsets,
                                     std::optional<Decimal> clearly_trivial) {
  AuditProject p = new_project();
  p.engagement.details.clearly_trivial = clearly_trivial;
  testing::ExampleLedger example;
  auto import = run_ledger_import(example.input);
  EXPECT_TRUE(import.has_value()) << (import ? "" : import.error().display());
  EXPECT_TRUE(project::apply_accepted_import(p, import.value_or(ImportResult{}), "Ana", minute(1)));
  if (!p.accepted_import) return p;
  auto summaries = trialbalance::ordered_account_movements(p.accepted_import->import.rows.get());
  EXPECT_TRUE(summaries.has_value());
  std::vector<trialbalance::TrialBalanceAccountLine> lines;
  std::vector<std::string> codes;
  for (const auto& s : summaries.value_or(decltype(summaries)::value_type{})) {
    auto it = offsets.find(s.account_code);
    Decimal stated = *Decimal::parse(s.net_movement);
    if (it != offsets.end()) stated = *stated.checked_add(*Decimal::parse(it->second));
    lines.push_back({s.account_code, s.account_name, stated, std::nullopt, false});
    codes.push_back(s.account_code);
  }
  trialbalance::StoredTrialBalanceRecon r;
  auto report = trialbalance::compare_trial_balance_accounts(summaries.value_or(decltype(summaries)::value_type{}),
                                                             lines, codes, trialbalance::ComparisonBasis::Movement,
                                                             false);
  EXPECT_TRUE(report.has_value()) << (report ? "" : report.error());
  r.report = report.value_or(trialbalance::TrialBalanceReport{});
  core::SelectedEvidence evidence;
  evidence.selection.sheet_name = "TB";
  evidence.selection.current_measure_id = "m1";
  evidence.selection.current_role = "movement";
  evidence.selection.current_date = "2025-02-28";
  evidence.selection.scope_confirmed = true;
  r.measure_evidence = evidence;
  r.source_file = "tb.xlsx";
  r.sheet_name = "TB";
  r.reconciled_at = "2025-03-01T11:00:00+02:00";
  r.actor = "Ana";
  r.accepted_import_fingerprint = p.accepted_import->full_import_fingerprint;
  r.scope_account_codes = codes;
  p.trial_balance_reconciliation = std::move(r);
  return p;
}

// The generated ledger as a workbook (sheet "GL", amounts as numbers), and
// the reviewed choices its import runs with. With `number_headings` the
// Debit and Credit headings are stored as number cells.
inline std::vector<std::uint8_t> ledger_workbook(std::uint32_t credits, bool number_headings = false) {
  const std::string debit = number_headings ? "n:Debit" : "Debit";
  const std::string credit = number_headings ? "n:Credit" : "Credit";
  ledger_reading::testing::TestSheet sheet{
      "GL", "", {{"Date", "Journal", "Details", "Account", "Name", debit, credit}}, std::nullopt};
  for (std::uint32_t i = 0; i < credits; ++i) {
    const std::string n = std::to_string(i + 2);
    sheet.rows.push_back({"2024-03-05", "J" + n, "Sale " + n, "4000", "Sales", "",
                          "n:" + std::to_string(100 + 37 * static_cast<std::uint64_t>(i)) + ".25"});
  }
  return ledger_reading::testing::xlsx_workbook({sheet});
}

inline ColumnMapping ledger_mapping() {
  ColumnMapping m = testing::example_mapping();
  m.running_balance.reset();
  m.custom_risk_columns.clear();
  return m;
}

}  // namespace ledvik::sample_planning::planner_testing
