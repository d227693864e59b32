/*
 * Builds fixed sample records in memory, from a single source row up to a whole run. Rows go into
 * units, and units and coverage go into a plain run; the full run starts from the plain one and
 * adds to it, and a preview is copied out of whichever run it is given. Each call returns a new
 * value, so a caller may change its copy freely. The amounts are written by hand to agree with one
 * another, and the fingerprints are set directly, so changing one member updates no other.
 */
#pragma once
// Small previews and runs for the run records' tests, fuzz target and
// benchmark.

#include <string>

#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/sample_planning/run/run_records.hpp"

namespace ledvik::sample_planning::run::testing {

// Goes through the record reader instead of setting members, and dereferences the result at once,
// so the text must stay one the reader accepts. The row number appears twice: row 2 gives
// originalRowNumber 2 and normalizedRowId "c:GL:2".
inline RowIdentity source_row(std::uint32_t row) {
  const std::string text = R"({"workbookFingerprint":")" + std::string(64, 'c') +
                           R"(","sheetName":"GL","originalRowNumber":)" + std::to_string(row) +
                           R"(,"continuationRows":[],"normalizedRowId":"c:GL:)" + std::to_string(row) + R"("})";
  return *records::read_record_from_text<RowIdentity>(text);
}

// Only the id differs between units; each one has row 2, an exposure of 150.00 and the same two
// reasons. A caller that needs distinct rows or amounts overwrites them, as the benchmark does.
inline SelectedUnit unit(std::string id) {
  SelectedUnit u;
  u.unit_id = std::move(id);
  u.primary_category = SelectionCategory::Representative;
  u.categories = {SelectionCategory::Representative};
  u.reasons = {RandomDrawReason{"sha256-counter-fisher-yates-v3", "representative", 4},
               MonetaryUnitHitReason{1, "150.00", "1000", "12.5", false}};
  u.absolute_exposure = "150.00";
  u.underlying_source_rows = {source_row(2)};
  return u;
}

// The figures hang together: 2 selected out of 10 eligible is the "20" percent, and with nothing
// carved out the tie-out has 10 and "1000" on both sides of a zero. Change one and the others must
// follow.
inline SelectionCoverage coverage() {
  SelectionCoverage c;
  c.eligible_population = {10, "1000"};
  c.unique_selected = {2, "300"};
  c.representative_selected = {2, "300"};
  c.residual_before_representative_selection = {10, "1000"};
  c.carved_out = {0, "0"};
  c.individually_significant = {0, "0"};
  c.risk_targeted = {0, "0"};
  c.manual_additions = {0, "0"};
  c.count_coverage_percent = "20";
  c.carve_out_tie_out = {10, 0, 10, "1000", "0", "1000", true};
  return c;
}

// A run without a monetary-unit plan, a material stratum or summaries.
inline SampleRun plain_run() {
  SampleRun run;
  run.sample_run_version = std::string(kSampleRunVersion);
  run.import_version = "import-v1";
  run.population_version = "population-v1";
  run.risk_engine_version = "risk-v1";
  run.selection_engine_version = "sha256-counter-fisher-yates-v3";
  run.state = RunState::Finalised;
  run.run_id = "run-1";
  run.revision = 1;
  run.actor = "AB";
  run.finalised_at = "2024-03-01T09:00:00+02:00";
  // The same 64 characters and sheet name that source_row puts in its rows, so the run and its
  // units' rows name one workbook.
  run.source_workbook_fingerprint = std::string(64, 'c');
  run.sheet_name = "GL";
  run.mapping_fingerprint = "m";
  run.population_fingerprint = "p";
  run.risk_config_fingerprint = "rc";
  run.methodology_fingerprint = "mf";
  run.sampling_plan_fingerprint = "sp";
  run.selection_fingerprint = "sf";
  run.seed = std::string(64, 'a');
  run.sampling_unit = SamplingUnitKind::Journal;
  run.coverage = coverage();
  // Two units at 150.00 make the 300 given in the coverage and in the stratum below. The stratum
  // and the issue refer to these units by id, so renaming one means changing those lists too.
  run.selected_units = {unit("u1"), unit("u2")};
  run.strata = {StratumOutcome{"representative", "Residual eligible population", 10, 2, 2, 0, {"u1", "u2"}, "300"}};
  run.issues = {SelectionIssue{SelectionIssueCode::StratumShortfall, "short", {"u1"}}};
  run.disclaimer = "Professional judgement remains with the auditor.";
  run.record_fingerprint = std::string(64, 'f');
  return run;
}

// The same run with every member that may be left out present.
inline SampleRun full_run() {
  SampleRun run = plain_run();
  // An empty plan is enough to make the member present; its own members keep their defaults.
  run.mus_plan = mus::MusPlan{};
  // The two parts add up to the coverage's eligible population: 1 + 9 = 10 and 700 + 300 = 1000.
  run.material_stratum = MaterialStratum{"500", 1, "700", 9, "300"};
  // One summary has an account and the other has none, so both forms of that member occur.
  run.account_summaries = {AccountSampleSummary{"4000", 3, "10", "0", 1, "5", "0"},
                           AccountSampleSummary{std::nullopt, 1, "1", "1", 0, "0", "0"}};
  run.prior_run_id = "run-0";
  run.revision = 2;
  run.firm_policy_override = plan::FirmPolicyOverride{"AB", "why", "FP-7", "2024-03-01T09:00:00+02:00"};
  // The added reasons all go to the first unit, which ends with seven, while the second keeps the
  // two it was built with.
  run.selected_units[0].reasons.push_back(EntirePopulationReason{});
  run.selected_units[0].reasons.push_back(plan::ManualAdditionReason{"AB", "r", "t"});
  run.selected_units[0].reasons.push_back(MaterialEntryReason{"700", "500"});
  run.selected_units[0].reasons.push_back(MonetaryUnitMinimumOneReason{"5", "10", 500, 1, "mus-interval-systematic-v2-minimum-one"});
  run.selected_units[0].reasons.push_back(RiskScoreThresholdReason{12, 10});
  return run;
}

// Copies by hand, member by member, so a new member common to both types stays at its default here
// until a line is added for it. The state is set to Preview and not taken from the run; the run's
// id, revision, actor, finalising time and record fingerprint are not carried over.
inline SelectionPreview preview_of(const SampleRun& run) {
  SelectionPreview p;
  p.state = RunState::Preview;
  p.sample_run_version = run.sample_run_version;
  p.import_version = run.import_version;
  p.population_version = run.population_version;
  p.risk_engine_version = run.risk_engine_version;
  p.selection_engine_version = run.selection_engine_version;
  p.population_fingerprint = run.population_fingerprint;
  p.mapping_fingerprint = run.mapping_fingerprint;
  // Neither run builder here sets the import decisions or the exclusions, so both arrive at their
  // defaults unless the caller filled them in first.
  p.import_decisions = run.import_decisions;
  p.risk_config_fingerprint = run.risk_config_fingerprint;
  p.methodology_fingerprint = run.methodology_fingerprint;
  p.sampling_plan_fingerprint = run.sampling_plan_fingerprint;
  p.selection_fingerprint = run.selection_fingerprint;
  p.seed = run.seed;
  p.disclaimer = run.disclaimer;
  p.coverage = run.coverage;
  p.mus_plan = run.mus_plan;
  p.material_stratum = run.material_stratum;
  p.account_summaries = run.account_summaries;
  p.selected_units = run.selected_units;
  p.strata = run.strata;
  p.exclusions = run.exclusions;
  p.issues = run.issues;
  return p;
}

}  // namespace ledvik::sample_planning::run::testing
