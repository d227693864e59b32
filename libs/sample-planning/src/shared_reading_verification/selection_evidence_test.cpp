/*
 * Checks how selected units become categories, evidence rows and export sides, and that a paper
 * built from those sides passes verification against its packet. The snapshots come from the
 * shared fixture, whose row numbers and fingerprints follow from the run id and unit count, so
 * expected values can be worked out by hand. The last test joins the steps: packet, resolved runs,
 * evidence, written paper, then the same paper with one result filled in.
 */
#include "ledvik/sample_planning/shared_reading_verification/selection_evidence.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "selection_workbook/selection_workbook_fixture.hpp"
#include "shared_reading_verification/packet_fixture.hpp"

namespace ledvik::sample_planning::shared_reading_verification {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::snapshot_fixture;

// Only the reasons are set, because selection_category reads nothing else from the unit.
run::SelectedUnit unit_with(std::vector<run::SelectionReason> reasons) {
  run::SelectedUnit unit;
  unit.reasons = std::move(reasons);
  return unit;
}

RiskRuleReason rule_reason(RiskMatchCategory category) {
  RiskRuleReason reason;
  reason.matched.category = category;
  return reason;
}

// The first two cases list the losing reason first, so they fail if precedence ever follows the
// order of the reasons. The flag-only and random cases reach the plan's method because no pass
// matches.
TEST(SelectionCategory, TakesTheFirstMatchingPassThenTheMethod) {
  plan::SamplingPlan mus;
  mus.method = plan::MonetaryUnitSampling{};
  plan::SamplingPlan random;
  random.method = plan::Random{5};
  struct Case {
    std::string name;
    run::SelectedUnit unit;
    const plan::SamplingPlan* plan;
    std::string category;
  };
  const Case cases[] = {
      {"material before manual", unit_with({plan::ManualAdditionReason{}, run::MaterialEntryReason{}}), &mus, "material"},
      {"manual before targeted", unit_with({run::RiskScoreThresholdReason{}, plan::ManualAdditionReason{}}), &mus, "manual"},
      {"a risk score", unit_with({run::RiskScoreThresholdReason{}}), &mus, "targeted"},
      {"a targeted rule", unit_with({rule_reason(RiskMatchCategory::RiskTargeted)}), &mus, "targeted"},
      {"a flag-only rule falls to the method", unit_with({rule_reason(RiskMatchCategory::FlagOnly)}), &mus, "monetary_unit"},
      {"a draw under random", unit_with({run::RandomDrawReason{}}), &random, "random"},
  };
  for (const Case& c : cases) EXPECT_EQ(selection_category(c.unit, *c.plan), c.category) << c.name;
}

// Two units give one line at row 10 and two lines at rows 11 and 12, which is where the expected
// counts and row numbers below come from.
TEST(SelectionEvidence, ListsEachSelectedUnitAndItsLinesInRunOrder) {
  const FinalisedSelectionSnapshot s = snapshot_fixture("run-1", SignScope::All, std::nullopt, 2);
  const auto evidence = selection_evidence_rows("project-1", s);
  ASSERT_TRUE(evidence) << evidence.error().message;
  const auto& side = evidence->side;
  // The last value is the import's fingerprint "book-hash", not the "source-fp" of the population
  // or the "beef" of the rows.
  EXPECT_EQ(side.manifest, (selection_workbook::ManifestValues{"project-1", "run-1", "fp-snap-run-1", "record-run-1",
                                                               "sel-run-1", "pop-run-1", "map-fp", "book-hash"}));
  ASSERT_EQ(side.selected_items.size(), 2u);
  EXPECT_EQ(side.selected_items[1].selected_item_id, "run-1-run-1-unit-2");
  // This is the selected exposure; the unit's two lines of 100.00 would add up to 200.00.
  EXPECT_EQ(side.selected_items[1].amount, "1500.00");
  EXPECT_EQ(side.selected_items[1].source_row, 11u);  // its first line
  // The fixture sets neither reasons nor a sampling method, so the category is the name of the
  // variant's first alternative.
  EXPECT_EQ(side.selected_items[1].selection_method, "entire_population");
  ASSERT_EQ(side.underlying_lines.size(), 3u);
  // The third line overall is the second line of the second unit, at row 12.
  EXPECT_EQ(side.underlying_lines[2].line_id, "beef:GL:12");
  EXPECT_EQ(side.underlying_lines[2].original_workbook_fingerprint, "beef");
  EXPECT_EQ(evidence->item_line_counts, (std::vector<std::size_t>{1, 2}));
}

// Two separate breaks are covered: a selected id that the population does not hold, and a unit
// that is found but has lost its lines. The messages differ, so each is compared in full.
TEST(SelectionEvidence, RefusesASelectedUnitWithoutItsFrozenLines) {
  FinalisedSelectionSnapshot absent = snapshot_fixture("run-1", SignScope::All, std::nullopt, 1);
  absent.sample_run.selected_units[0].unit_id = "ghost";
  FinalisedSelectionSnapshot empty = snapshot_fixture("run-1", SignScope::All, std::nullopt, 1);
  // The units are copied out, changed and wrapped again, instead of being edited through the
  // shared holder.
  std::vector<PopulationUnit> units = empty.population.units.get();
  units[0].underlying_lines.clear();
  empty.population.units = SharedUnits(std::move(units));
  const auto a = selection_evidence_rows("p", absent);
  ASSERT_FALSE(a);
  EXPECT_EQ(a.error(), CommandError("AUDIT_EXPORT_SELECTION_EVIDENCE_INVALID",
                                    "Selected unit 'ghost' is absent from the frozen population."));
  const auto e = selection_evidence_rows("p", empty);
  ASSERT_FALSE(e);
  EXPECT_EQ(e.error(), CommandError("AUDIT_EXPORT_SELECTION_EVIDENCE_INVALID",
                                    "Selected unit 'run-1-unit-1' has no underlying source line."));
}

// The same project is grown step by step, so each check depends on the list left by the one
// before: empty, then ending in an unpaired snapshot, then ending in half of a pair.
TEST(IntendedSelection, IsTheNewestSnapshotAndItsPair) {
  AuditProject project;
  project.project_id = "p";
  const auto none = intended_selection_evidence(project);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "AUDIT_EXPORT_REQUIRES_FINALISED_SELECTION");

  // The unpaired run is last, so the complete "pair-1" before it must be ignored.
  project.finalised_snapshots = {snapshot_fixture("run-dr", SignScope::Debits, "pair-1", 1),
                                 snapshot_fixture("run-cr", SignScope::Credits, "pair-1", 1),
                                 snapshot_fixture("run-3", SignScope::All, std::nullopt, 1)};
  const auto newest = intended_export_snapshot_ids(project);
  ASSERT_TRUE(newest) << newest.error().message;
  EXPECT_EQ(*newest, (std::vector<std::string>{"snap-run-3"}));
  const auto unpaired = intended_selection_evidence(project);
  ASSERT_TRUE(unpaired);
  const auto one_side = export_expectation(*unpaired);
  ASSERT_TRUE(std::holds_alternative<selection_workbook::ExpectedSide>(one_side.sides));

  // The halves of "pair-2" go to opposite ends of the list. The credit half at the back makes the
  // pair the newest, and the debit half at the front shows that partners need not be adjacent and
  // that results keep stored order.
  project.finalised_snapshots.push_back(snapshot_fixture("run-cr2", SignScope::Credits, "pair-2", 1));
  project.finalised_snapshots.insert(project.finalised_snapshots.begin(),
                                     snapshot_fixture("run-dr2", SignScope::Debits, "pair-2", 1));
  const auto pair = intended_export_snapshot_ids(project);
  ASSERT_TRUE(pair) << pair.error().message;
  EXPECT_EQ(*pair, (std::vector<std::string>{"snap-run-dr2", "snap-run-cr2"}));
  const auto records = intended_selection_evidence(project);
  ASSERT_TRUE(records);
  const auto sides = export_expectation(*records);
  const auto* list = std::get_if<std::vector<selection_workbook::ExpectedSide>>(&sides.sides);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].label, "DR");
  EXPECT_EQ((*list)[1].label, "CR");
}

TEST(SampleWorkbookEvidence, ProvesThePaperOfTheResolvedRuns) {
  testing::Engagement e;
  AuditProject& project = e.add("revenue", "revenue-project");
  project.finalised_snapshots = {snapshot_fixture("run-dr", SignScope::Debits, "pair-1", 2),
                                 snapshot_fixture("run-cr", SignScope::Credits, "pair-1", 1),
                                 snapshot_fixture("run-1", SignScope::All, std::nullopt, 2)};
  // The view points at the projects held by the engagement, which must therefore outlive it.
  const EngagementView view = e.view();
  struct Case {
    std::vector<std::string> runs;
    std::optional<std::string> pair;
  };
  // One case has a single unpaired run and the other a debit and credit pair, so both shapes from
  // export_expectation are written to a paper and verified.
  for (const Case& c : {Case{{"run-1"}, std::nullopt}, Case{{"run-dr", "run-cr"}, "pair-1"}}) {
    SCOPED_TRACE(c.runs.front());
    const auto runs = verify_sample_packet(view, testing::packet_for(project, c.runs, c.pair), "revenue");
    ASSERT_TRUE(runs) << runs.error().message;
    std::vector<SelectionEvidence> records;
    // Evidence is rebuilt from the snapshots the packet check resolved, not from the project list,
    // so the paper reflects the runs that were actually matched.
    for (const auto& run : *runs) records.push_back(*selection_evidence_rows("revenue-project", *run.snapshot));
    auto paper = selection_workbook::testing::paper_for(export_expectation(records));
    const auto good = verify_sample_workbook_evidence(*runs, selection_workbook::testing::write_paper(paper));
    EXPECT_TRUE(good) << good.error().message;

    // The sheet to change sits one place later in a paired paper, at index 3 instead of 2. The
    // paper is the one that has just passed, so the filled "Result" cell is the only difference
    // and must be the cause of the refusal.
    auto& items = paper.sheets[c.pair ? 3 : 2];
    items.set(4, selection_workbook::testing::item_column("Result"), selection_workbook::testing::text("Pass"));
    const auto filled = verify_sample_workbook_evidence(*runs, selection_workbook::testing::write_paper(paper));
    ASSERT_FALSE(filled);
    EXPECT_EQ(filled.error().code, "AUDIT_EXPORT_TESTING_COLUMNS_NOT_BLANK");
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::shared_reading_verification
