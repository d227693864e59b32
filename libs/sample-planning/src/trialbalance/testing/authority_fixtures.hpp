/*
 * Builds a reconciled PPE section in memory by running a three-entry ledger through the import,
 * acceptance and slicing code, then filling in scope, project and trial balance packet around the
 * result. The packet's lines are compared with the section's movements, and the report is stored
 * in the project as its reconciliation. Further helpers write the full ledger as a sidecar and
 * place the project in an engagement. The parts share ids and fingerprints that have to agree, so
 * a test can spoil one link and watch the check on it. Failed steps are reported with ADD_FAILURE.
 */
#pragma once
// A PPE section prepared from a small full GL, reconciled and read, for the
// tests of the reconciliation's authority checks.
//
// Full GL: 1000 Plant (cost, debit 500), 1010 Accumulated depreciation
// (credit 100) and 4000 Sales (credit 50). The section takes 1000 and 1010;
// the trial balance states 1500 (prior 1000) and -300 (prior -200), which
// tie out on opening plus movement. Year end 2025-02-28.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "import/testing/ledger_fixture.hpp"
#include "ledvik/core/trial_balance/trial_balance_packet.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/import/trust/ppe_plan.hpp"
#include "ledvik/sample_planning/import/trust/section_slice.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/section_scope/scope_records.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"
#include "ledvik/sample_planning/trialbalance/recon_records.hpp"

namespace ledvik::sample_planning::testing {

inline constexpr std::string_view kYearEnd = "2025-02-28";
// Fixed, so that the packet's origin and the stored reconciliation carry the same time on each
// run.
inline constexpr std::string_view kRecordedAt = "2025-03-10T09:00:00+02:00";

// Each entry fills either Debit or Credit. The Balance column is blank throughout, which is why
// import_of takes the running balance out of the mapping.
inline std::vector<SheetRow> ppe_ledger_rows() {
  return {
      row(1, {"Date", "Journal", "Details", "Account", "Name", "Debit", "Credit", "Balance", "Approver"}),
      row(2, {"2024-06-01", "J1", "Plant bought", "1000", "Plant", "500.00", "", "", "Ann"}),
      row(3, {"2025-02-28", "J2", "Depreciation", "1010", "Accumulated depreciation", "", "100.00", "", "Ann"}),
      row(4, {"2024-07-03", "J3", "Cash sale", "4000", "Sales", "", "50.00", "", "Ben"}),
  };
}

// Imports the rows given in place of the example ledger's own. On failure the test is marked as
// failed and an empty result returned, because a function with a return value cannot use ASSERT.
inline ImportResult import_of(std::vector<SheetRow> rows) {
  ExampleLedger ledger;
  ledger.rows = std::move(rows);
  ledger.input.mapping.running_balance = std::nullopt;
  // Rows and mapping are both set before the refresh, and the import is then given ledger.input
  // alone.
  ledger.refresh();
  auto result = run_ledger_import(ledger.input);
  if (!result) ADD_FAILURE() << result.error().display();
  return result ? *result : ImportResult{};
}

// Serves the full ledger and the section alike, with one actor and a fixed instant, so the records
// do not depend on the clock.
inline AcceptedImport accepted(const ImportResult& import) {
  auto out = accept_import_record(import, "auditor@firm", records::UtcInstant{1740000000, 0});
  if (!out) ADD_FAILURE() << out.error().message;
  return out ? *out : AcceptedImport{};
}

// Amounts are signed with debits positive: Plant's debit of 500 is "500" and the depreciation
// credit of 100 is "-100". They have to follow ppe_ledger_rows() if its figures change.
inline PpeSamplingPlan ppe_plan() {
  PpeSamplingPlan plan;
  plan.treatment = "include-accumulated-depreciation";
  plan.accounts = {{"1000", "Plant", "500", "cost", "cost", true},
                   {"1010", "Accumulated depreciation", "-100", "accumulated-depreciation",
                    "accumulated-depreciation", true}};
  return plan;
}

// Builds a signed measure over a single column. Its heading cell is placed in row 5, which matches
// the header_row of closing_with_comparative() and the 5 in the measure ids.
inline core::Measure measure(std::string id, std::uint32_t column, std::string role, std::string as_of,
                             std::string heading) {
  core::Measure m;
  m.id = std::move(id);
  m.columns = {column};
  m.representation = "signed";
  m.role = std::move(role);
  m.as_of = std::move(as_of);
  m.headings = {core::ObservedCell{5, column, std::move(heading), std::nullopt}};
  return m;
}

// Evidence written by hand, without a sheet behind it. Selection and measures state the same facts
// twice, so ids, roles and dates must be changed in both places: "v1:TB:5:3" goes with column 3
// and the year end, "v1:TB:5:4" with column 4 and 2024-02-29.
inline core::SelectedEvidence closing_with_comparative() {
  core::SelectedEvidence e;
  e.selection.source_fingerprint = core::Sha256Fingerprint{std::string(64, 'e')};
  e.selection.sheet_name = "TB";
  e.selection.current_measure_id = "v1:TB:5:3";
  e.selection.current_role = "closing";
  e.selection.current_date = std::string(kYearEnd);
  e.selection.prior_measure_id = "v1:TB:5:4";
  e.selection.prior_date = "2024-02-29";
  e.selection.scope_confirmed = true;
  e.header_row = 5;
  e.code_column = 1;
  e.name_column = 2;
  e.current = measure("v1:TB:5:3", 3, "closing", std::string(kYearEnd), "Closing 28/02/2025");
  e.prior = measure("v1:TB:5:4", 4, "comparative", "2024-02-29", "Closing 29/02/2024");
  return e;
}

struct PpeSection {
  AcceptedImport full;
  section_scope::SectionAccountScope scope;
  project::AuditProject project;  // with the section import, scope and reconciliation
  core::TrialBalanceV2Packet packet;

  // Dereferences the optional, so it may be called only while the project holds a reconciliation,
  // as it does after ppe_section(). The reference lets a test alter the stored record in place.
  trialbalance::StoredTrialBalanceRecon& recon() { return *project.trial_balance_reconciliation; }
};

// Closing is opening plus ledger movement: 1000 + 500 = 1500 for Plant and -200 - 100 = -300 for
// the depreciation.
inline std::vector<core::SharedTrialBalanceLine> ppe_tb_lines() {
  return {{"1000", "Plant", "1500", "1000"}, {"1010", "Accumulated depreciation", "-300", "-200"}};
}

// Passing other lines gives a section whose trial balance differs from the ledger. Packet and
// report are both built from them, so the two still agree with each other.
inline PpeSection ppe_section(std::vector<core::SharedTrialBalanceLine> tb_lines = ppe_tb_lines()) {
  PpeSection s;
  s.full = accepted(import_of(ppe_ledger_rows()));
  auto slice = slice_import_to_codes(s.full.import, {"1000", "1010"});
  if (!slice) ADD_FAILURE() << "the fixture's slice lacks a code";
  // The slice is accepted in its own right and so has a fingerprint of its own, apart from that of
  // the full ledger.
  AcceptedImport section = accepted(slice ? *slice : ImportResult{});

  s.scope.version = 2;
  s.scope.reconciliation_account_codes = {"1000", "1010"};
  s.scope.ppe_plan = ppe_plan();
  // The sampling codes come from validating the plan against the two reconciliation codes, so they
  // follow the plan when it changes.
  s.scope.sampling_account_codes = validate_ppe_sampling_plan(s.scope.ppe_plan, {"1000", "1010"}, true).value();
  s.scope.ledger.ledger_id = "ledger-eeee";
  // The scope points to the full ledger, the source of the slice. The packet's origin and the
  // reconciliation carry the section's fingerprint instead.
  s.scope.ledger.ledger_fingerprint = s.full.full_import_fingerprint;
  s.scope.ledger.workbook_fingerprint = s.full.import.workbook_fingerprint;
  s.scope.ledger.source_file_name = "ledger.xlsx";
  s.scope.ledger.sidecar_file_name = "audit-engagement.ledger.json";
  s.scope.ledger.imported_by = "auditor@firm";
  // Counts of the full ledger, with Sales and without the heading row, not of the two accounts in
  // the section.
  s.scope.ledger.account_count = 3;
  s.scope.ledger.row_count = 3;

  project::AuditProject& p = s.project;
  p.project_id = "p1";
  p.details.gl_source_description = "GL 2025";
  p.details.account_or_cycle = "PPE";
  p.details.audit_objective = "Existence";
  p.details.purpose = "ppe";
  p.engagement.engagement_id = "e1";
  p.engagement.account_id = "a1";
  p.engagement.account_name = "Property, plant and equipment";
  p.engagement.details.entity_name = "Acme (Pty) Ltd";
  p.engagement.details.financial_year_end = *parse_iso(kYearEnd);
  p.engagement.details.clearly_trivial = Decimal(10);
  p.accepted_import = section;
  // A copy, so the scope has to be complete by now. Later changes to s.scope do not reach the
  // project.
  p.section_scope = s.scope;

  core::TrialBalanceReading reading;
  reading.version = 3;
  reading.value_semantics = "selectedSourceValues";
  reading.client_name = "Acme (Pty) Ltd";
  reading.year_end = std::string(kYearEnd);
  reading.source_path = "/papers/tb.xlsx";
  reading.sheet_name = "TB";
  reading.lines = std::move(tb_lines);
  reading.measure_evidence = closing_with_comparative();
  // Ties the packet to this project, account, purpose, basis and set of codes, and to the accepted
  // section. The values repeat those set above and must be kept in step with them.
  reading.origin = {"p1", "a1", "ppe", "opening_plus_movement", {"1000", "1010"},
                    core::Sha256Fingerprint{section.full_import_fingerprint}, "AB", std::string(kRecordedAt)};
  auto packet = import::build_trial_balance_packet(reading);
  if (!packet) ADD_FAILURE() << import::fault_message(packet.error());
  s.packet = packet ? *packet : core::TrialBalanceV2Packet{};
  auto reference = import::read_trial_balance_packet(s.packet);

  std::vector<trialbalance::TrialBalanceAccountLine> lines;
  for (const auto& line : s.packet.reading.lines) {
    // Balance texts passed in must parse as decimals, since the result is dereferenced. A line
    // without a prior balance keeps it absent, which is not the same as zero.
    lines.push_back({line.account_code, line.account_name, *parse_decimal_text(line.balance),
                     line.prior_balance ? parse_decimal_text(*line.prior_balance) : std::nullopt, false});
  }
  // Movements are taken from the section's rows, so the Sales entry plays no part in the
  // comparison.
  auto summaries = trialbalance::ordered_account_movements(section.import.rows.get());
  auto report = trialbalance::compare_trial_balance_accounts(
      *summaries, lines, {"1000", "1010"}, trialbalance::ComparisonBasis::OpeningPlusMovement, true);
  if (!report) ADD_FAILURE() << report.error();

  trialbalance::StoredTrialBalanceRecon recon;
  if (reference) recon.reading_reference = *reference;
  // Evidence, source and sheet name are copied from the packet, so record and packet agree until a
  // test changes one of them.
  recon.measure_evidence = s.packet.reading.measure_evidence;
  recon.report = report ? *report : trialbalance::TrialBalanceReport{};
  recon.source_file = s.packet.reading.source_path;
  recon.sheet_name = s.packet.reading.sheet_name;
  recon.reconciled_at = std::string(kRecordedAt);
  recon.actor = "AB";
  recon.accepted_import_fingerprint = section.full_import_fingerprint;
  recon.scope_account_codes = std::vector<std::string>{"1000", "1010"};
  p.trial_balance_reconciliation = std::move(recon);
  return s;
}

}  // namespace ledvik::sample_planning::testing

#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/platform/testing/test_support.hpp"

namespace ledvik::sample_planning::testing {

// The full GL written as the sidecar `name` in `folder`, for engagement `id`.
inline void write_sidecar(const std::filesystem::path& folder, const std::string& name, const AcceptedImport& full,
                          const std::string& engagement_id = "e1") {
  engagement::EngagementLedger ledger;
  // The schema version is derived from the accepted import, so it fits whatever ledger the caller
  // passes.
  ledger.schema_version = engagement::expected_ledger_schema_version(full);
  ledger.ledger_id = "ledger-eeee";
  ledger.engagement_id = engagement_id;
  ledger.accepted = full;
  // Computed once the other fields are set, since it is taken over the ledger as it stands. A
  // field changed after this would no longer match it.
  ledger.fingerprint = engagement::engagement_ledger_fingerprint(ledger).value();
  auto bytes = engagement::write_engagement_ledger_json(ledger);
  if (!bytes) ADD_FAILURE() << "the fixture's sidecar does not write";
  platform::testing::write_text(folder / name, bytes ? *bytes : std::string());
}

}  // namespace ledvik::sample_planning::testing

#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"

namespace ledvik::sample_planning::testing {

// The engagement the section's project sits in: a revenue account without a
// project, then the PPE account with the section's plan and project.
inline native_trial_balance::OriginEngagement origin_engagement(const PpeSection& s) {
  native_trial_balance::OriginEngagement e;
  e.engagement_id = "e1";
  e.details = s.project.engagement.details;
  e.ledger = s.scope.ledger;
  // The second account's codes, plan and project come from the same section. The project is
  // copied, so a test must alter the section before calling this, or alter the engagement itself.
  e.accounts = {{"a0", "Revenue", {}, std::nullopt, std::nullopt},
                {"a1", "Property, plant and equipment", {"1000", "1010"}, s.scope.ppe_plan, s.project}};
  return e;
}

}  // namespace ledvik::sample_planning::testing
