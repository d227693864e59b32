#pragma once
// A generated sales ledger read by the import engine, so that its accepted
// import proves itself: rows 2 onwards are the credits, then the debits, all
// on account 4000, each its own journal, with the user's row decisions.
//
//   auto import = generated_ledger_import({300000, 0, {}});
//   auto recon = ledger_reconciliation(accepted);     // the trial balance agrees

#include <cstdint>
#include <string>
#include <vector>

#include "import/testing/ledger_fixture.hpp"
#include "import/testing/sheet_builders.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

namespace ledvik::sample_planning::testing {

struct GeneratedLedger {
  std::uint32_t credits = 20;
  std::uint32_t debits = 0;
  ImportDecisionLedger decisions;
};

inline Result<ImportResult, ImportError> generated_ledger_import(const GeneratedLedger& spec) {
  std::vector<SheetRow> rows{row(1, {"Date", "Journal", "Details", "Account", "Name", "Debit", "Credit"})};
  rows.reserve(1 + static_cast<std::size_t>(spec.credits) + spec.debits);
  std::uint32_t n = 2;
  for (std::uint32_t i = 0; i < spec.credits; ++i, ++n) {
    rows.push_back(row(n, {"2024-03-05", "J" + std::to_string(n), "Sale " + std::to_string(n), "4000", "Sales", "",
                           std::to_string(100 + 37 * static_cast<std::uint64_t>(i)) + ".25"}));
  }
  for (std::uint32_t i = 0; i < spec.debits; ++i, ++n) {
    rows.push_back(row(n, {"2024-03-06", "J" + std::to_string(n), "Return " + std::to_string(n), "4000", "Sales",
                           std::to_string(20 + 11 * static_cast<std::uint64_t>(i)) + ".50", ""}));
  }
  ExampleLedger example;
  example.rows = std::move(rows);
  example.refresh();
  example.input.sheet_width = 7;
  example.input.mapping.running_balance.reset();
  example.input.mapping.custom_risk_columns.clear();
  example.input.decisions = spec.decisions;
  return run_ledger_import(example.input);
}

// The reconciliation of account 4000 to a trial balance stating the accepted
// ledger's movement plus `offset`, recorded for that ledger.
inline Result<trialbalance::StoredTrialBalanceRecon> ledger_reconciliation(const AcceptedImport& accepted,
                                                                           std::string_view offset = "0") {
  LEDVIK_TRY(const auto summaries, trialbalance::ordered_account_movements(accepted.import.rows.get()));
  auto extra = Decimal::parse(offset);
  if (!extra) return fail("The offset is not a decimal.");
  std::vector<trialbalance::TrialBalanceAccountLine> lines;
  for (const auto& s : summaries) {
    auto movement = Decimal::parse(s.net_movement);
    if (!movement) return fail("A movement is not a decimal.");
    auto stated = movement->checked_add(*extra);
    if (!stated) return fail("The stated balance is out of range.");
    lines.push_back({s.account_code, s.account_name, *stated, std::nullopt, false});
  }
  trialbalance::StoredTrialBalanceRecon r;
  LEDVIK_TRY(r.report, trialbalance::compare_trial_balance_accounts(summaries, lines, {"4000"},
                                                                   trialbalance::ComparisonBasis::Movement, false));
  r.source_file = "tb.xlsx";
  r.sheet_name = "TB";
  r.reconciled_at = "2025-03-01T11:00:00+02:00";
  r.actor = "Ana";
  r.accepted_import_fingerprint = accepted.full_import_fingerprint;
  r.scope_account_codes = std::vector<std::string>{"4000"};
  return r;
}

}  // namespace ledvik::sample_planning::testing
