#pragma once
// A revenue section bound to a trial-balance reading in its managed
// engagement folder, built by the library alone: the generated sales ledger
// accepted; a version 3 (or 2) reading of account 4000 that states the
// ledger's movement on its current-year column, without a comparative (and,
// if asked, further lines of accounts outside the section); the
// reconciliation recorded against it; the population applied and run-1
// finalised, or a credits-only pair "R1"; the reading retained under
// trial-balance-evidence/readings, the engagement document stored, the
// reading published to the shared slot `trial-balance.v1.json`; and the
// sample packet the page builds for the run.
//
//   ledvik::sample_planning::testing::BoundRevenue bound;   // in a fresh papers root
//   json::Value packet = bound.packet();                    // one side, frozen evidence with comparisons
//   bound.publish(other_bytes);                             // the slot replaced

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/import/trial_balance_loader/trial_balance_loader.hpp"
#include "ledvik/papers/engagement/engagement_folder.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/native_trial_balance/publication.hpp"
#include "ledvik/sample_planning/shared_reading_verification/frozen_reading.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/trialbalance/account_comparison.hpp"
#include "ledvik/sample_planning/trialbalance/account_summaries.hpp"
#include "project/lifecycle/lifecycle_fixture.hpp"
#include "shared_reading_verification/packet_fixture.hpp"

namespace ledvik::sample_planning::testing {

inline std::vector<ValidationIssue> validate_project(const project::AuditProject& p) {
  return project::validate_project_document(p);
}

// The selected evidence of a trial balance read on its current-year column
// (heading row 5, column 3), without a comparative.
inline core::SelectedEvidence current_year_measure() {
  core::SelectedEvidence e;
  e.selection.source_fingerprint = core::Sha256Fingerprint{std::string(64, 'd')};
  e.selection.sheet_name = "TB";
  e.selection.current_measure_id = "v1:TB:5:3";
  e.selection.current_role = "closing";
  e.selection.current_date = "2025-02-28";
  e.selection.scope_confirmed = true;
  e.header_row = 5;
  e.code_column = 1;
  e.name_column = 2;
  e.current.id = "v1:TB:5:3";
  e.current.columns = {3};
  e.current.representation = "signed";
  e.current.role = "closing";
  e.current.as_of = "2025-02-28";
  e.current.headings = {core::ObservedCell{5, 3, "Closing", std::nullopt}};
  return e;
}

// How the section is finalised: run-1 on the whole population, or as pair
// "R1" whose Debits side is skipped (the ledger holds credits only).
enum class BoundRun { Single, CreditsPair };

struct BoundRevenueOptions {
  BoundRun run = BoundRun::Single;
  std::uint8_t version = 3;  // the reading's identity version, 2 or 3
  std::uint32_t other_lines = 0;  // trial-balance lines of accounts outside the section, after 4000
};

struct BoundRevenue {
  using Run = BoundRun;

  platform::testing::TempFolder root;
  std::filesystem::path folder;  // the managed engagement folder
  project::AuditProject project;
  core::TrialBalanceV2Packet reading;
  std::string reading_id;
  Run run = Run::Single;

  explicit BoundRevenue(BoundRevenueOptions options = {}) : run(options.run) {
    namespace fixture = project::lifecycle_fixture;
    folder = papers::engagement_folder(std::filesystem::canonical(root.path()), "Acme (Pty) Ltd", "2025-02-28").value();
    std::filesystem::create_directories(folder / "trial-balance-evidence" / "readings");
    platform::testing::write_text(folder / "engagement.json",
                                  R"({"clientName":"Acme (Pty) Ltd","yearEnd":"2025-02-28"})");

    project = fixture::new_project("p1");
    EXPECT_TRUE(project::apply_accepted_import(project, fixture::ledger(), "Ana", fixture::minute(1)));
    const AcceptedImport& accepted = *project.accepted_import;
    auto summaries = trialbalance::ordered_account_movements(accepted.import.rows.get());
    EXPECT_TRUE(summaries.has_value());
    if (!summaries) return;

    core::TrialBalanceReading read;
    read.version = options.version;
    read.value_semantics = "selectedSourceValues";
    read.client_name = "Acme (Pty) Ltd";
    read.year_end = "2025-02-28";
    read.source_path = "/papers/tb.xlsx";
    read.sheet_name = "TB";
    for (const auto& s : *summaries) read.lines.push_back({s.account_code, s.account_name, s.net_movement, std::nullopt});
    for (std::uint32_t i = 0; i < options.other_lines; ++i) {
      read.lines.push_back({"A" + std::to_string(100000 + i), "Account " + std::to_string(i),
                            std::to_string(1000 + i) + ".25", std::nullopt});
    }
    read.measure_evidence = current_year_measure();
    read.origin = {project.project_id, project.engagement.account_id, "revenue", "movement", {"4000"},
                   core::Sha256Fingerprint{accepted.full_import_fingerprint}, "Ana", "2025-03-01T11:00:00+02:00"};
    auto packet = import::build_trial_balance_packet(read);
    EXPECT_TRUE(packet) << (packet ? "" : import::fault_message(packet.error()));
    if (!packet) return;
    reading = *packet;
    reading_id = reading.reading_id.hex;
    auto reference = import::read_trial_balance_packet(reading);
    EXPECT_TRUE(reference) << (reference ? "" : import::fault_message(reference.error()));

    std::vector<trialbalance::TrialBalanceAccountLine> lines;
    for (const auto& s : *summaries) {
      lines.push_back({s.account_code, s.account_name, *Decimal::parse(s.net_movement), std::nullopt, false});
    }
    auto report = trialbalance::compare_trial_balance_accounts(*summaries, lines, {"4000"},
                                                               trialbalance::ComparisonBasis::Movement, options.version == 3);
    EXPECT_TRUE(report) << (report ? "" : report.error());
    trialbalance::StoredTrialBalanceRecon recon;
    if (reference) recon.reading_reference = *reference;
    recon.measure_evidence = read.measure_evidence;
    recon.report = report.value_or(trialbalance::TrialBalanceReport{});
    recon.source_file = read.source_path;
    recon.sheet_name = read.sheet_name;
    recon.reconciled_at = read.origin.recorded_at;
    recon.actor = read.origin.actor;
    recon.accepted_import_fingerprint = accepted.full_import_fingerprint;
    recon.scope_account_codes = std::vector<std::string>{"4000"};
    project.trial_balance_reconciliation = std::move(recon);

    if (run == Run::CreditsPair) {
      auto skipped = project::finalise_selection_pair(project, fixture::definition(SignScope::Debits),
                                                      fixture::definition(SignScope::Credits), fixture::risk(),
                                                      fixture::sampling_plan(), "R1", "Ana", fixture::minute(5),
                                                      std::nullopt);
      EXPECT_TRUE(skipped) << (skipped ? "" : skipped.error().message);
    } else {
      EXPECT_TRUE(project::apply_population(project, fixture::definition(), "Ana", fixture::minute(2)));
      EXPECT_TRUE(project::update_risk_and_plan(project, fixture::risk(), fixture::sampling_plan(), "Ana",
                                                fixture::minute(3)));
      auto previewed = project::create_current_preview(project, "Ana", fixture::minute(4));
      EXPECT_TRUE(previewed) << (previewed ? "" : previewed.error().message);
      auto finalised =
          project::finalise_selection(project, fixture::metadata("run-1", fixture::minute(5)), std::nullopt);
      EXPECT_TRUE(finalised) << (finalised ? "" : finalised.error().message);
    }

    const std::string retained = native_trial_balance::load_retained_reading(reading).value();
    platform::testing::write_text(folder / "trial-balance-evidence" / "readings" / (reading_id + ".json"), retained);
    store_engagement();
    publish(retained);
  }

  // `project` stored as the one account of the engagement document.
  void store_engagement() const {
    engagement::Engagement e;
    e.engagement_id = project.engagement.engagement_id;
    e.revision = project.engagement.engagement_revision;
    e.details = project.engagement.details;
    engagement::EngagementAccount account;
    account.account_id = project.engagement.account_id;
    account.account_name = project.engagement.account_name;
    account.project = project;
    e.accounts.push_back(std::move(account));
    ASSERT_TRUE(engagement::seal_engagement_fingerprint(e));
    auto stored = storage::store_engagement_document(folder / "audit-engagement.json", e, validate_project);
    ASSERT_TRUE(stored) << (stored ? "" : stored.error().message);
  }

  // The shared slot as publishing the reading leaves it: its retained bytes.
  void publish(const std::string& bytes) const {
    platform::testing::write_text(folder / std::string(native_trial_balance::kSharedSlotName), bytes);
  }

  [[nodiscard]] const project::FinalisedSelectionSnapshot& snapshot() const { return project.finalised_snapshots.back(); }

  [[nodiscard]] shared_reading_verification::FrozenTrialBalanceEvidence frozen() const {
    return shared_reading_verification::frozen_evidence_of(project.project_id, snapshot()).value();
  }

  // The packet the page builds for the run: its one side carries the frozen
  // evidence, comparisons included.
  [[nodiscard]] json::Value packet() const {
    namespace srv = shared_reading_verification;
    json::Value p = srv::testing::packet_for(project, {snapshot().sample_run.run_id}, snapshot().pair_id);
    srv::testing::object_of(p)["accountCodes"] = json::Array{"4000"};
    json::Value& side = srv::testing::array_of(srv::testing::object_of(p)["sides"])[0];
    srv::testing::object_of(srv::testing::object_of(side)["workbook"])["frozenTrialBalance"] =
        records::record_to_value(frozen());
    return p;
  }
};

}  // namespace ledvik::sample_planning::testing
