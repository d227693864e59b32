/*
 * Checks how an expense plan is split into groups, how a packet made of those groups is proved
 * against the current engagement, and how the exported workbook is matched to the proved runs. The
 * fixtures build one parent section with three finalised groups, and the cases then disturb the
 * plan, the projects or the finished packet. The plan, the snapshots and the packet repeat the
 * same account codes, so an edit to one of them has to be refused unless the others still agree.
 * The workbook test starts from the runs that the packet check returns, and so depends on their
 * order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ledvik/sample_planning/shared_reading_verification/packet_checks.hpp"
#include "selection_workbook/selection_workbook_fixture.hpp"
#include "shared_reading_verification/packet_fixture.hpp"

namespace ledvik::sample_planning::shared_reading_verification {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::snapshot_fixture;

using testing::array_of;
using testing::object_of;

// The named groups below claim 6100 and 6200, so 6300 is the code left over for the general group.
const std::vector<std::string> selected_codes = {"6100", "6200", "6300"};

// A valid plan that the cases change one part at a time. It does not list the general group, which
// `build_expense_partition` adds itself.
engagement::ExpensePlan plan_fixture() {
  engagement::ExpensePlan plan;
  plan.parent_account_id = "opex";
  plan.selected_account_codes = selected_codes;
  plan.groups = {{"travel", "Travel", {"6100"}, std::nullopt}, {"fuel", "Fuel", {"6200"}, std::nullopt}};
  return plan;
}

FinalisedSelectionSnapshot group_snapshot(const std::string& run_id, std::vector<std::string> codes,
                                          std::optional<std::string> pair = std::nullopt,
                                          SignScope scope = SignScope::All) {
  FinalisedSelectionSnapshot s = snapshot_fixture(run_id, scope, std::move(pair), 1);
  s.project_details.purpose = "operating-expenses";
  s.population_definition.source_scope = SourceScope::AccountOrFilteredExtract;
  s.population_definition.account_codes = std::move(codes);
  // Must equal the parent's fingerprint in `expense_engagement`; a group run with another value is
  // refused as drawn from a changed source.
  s.accepted_import.full_import_fingerprint = "full-1";
  s.trial_balance_reconciliation = trialbalance::StoredTrialBalanceRecon{};
  return s;
}

// The parent "opex" with its reconciled ledger, and the travel, fuel and
// general groups each finalised once ("run-travel", "run-fuel",
// "run-general").
testing::Engagement expense_engagement() {
  testing::Engagement e;
  // The parent is added first and so has index 0, with the groups at 1 to 3. `view_of` relies on
  // this.
  AuditProject& parent = e.add("opex", "opex-project");
  parent.trial_balance_reconciliation = trialbalance::StoredTrialBalanceRecon{};
  parent.accepted_import = AcceptedImport{};
  parent.accepted_import->full_import_fingerprint = "full-1";
  for (const auto& [group, code] : {std::pair{"travel", "6100"}, std::pair{"fuel", "6200"}, std::pair{"general", "6300"}}) {
    // The same identity serves as account and project identity, for example
    // "opex::expenses::travel", which is how the cases below look the groups up.
    AuditProject& project = e.add(expense_group_account_id("opex", group), expense_group_account_id("opex", group));
    project.status = project::ProjectStatus::Finalised;
    project.finalised_snapshots.push_back(group_snapshot(std::string("run-") + group, {code}));
  }
  e.plans.push_back(plan_fixture());
  return e;
}

// Reads the codes of the last snapshot, or gives none when the project has no snapshot.
std::vector<std::string> codes_of(const testing::Engagement& e, std::size_t account) {
  return e.projects[account].finalised_snapshots.empty() ? std::vector<std::string>{}
                                                         : e.projects[account].finalised_snapshots.back().population_definition.account_codes;
}

EngagementView view_of(const testing::Engagement& e) {
  EngagementView view = e.view();
  // Starts at 1 to leave the parent's codes as the view gave them. Accounts and projects are
  // matched by index, so a group's ledger codes follow its newest snapshot, including one that a
  // case has just added.
  for (std::size_t i = 1; i < view.accounts.size(); ++i) view.accounts[i].gl_account_codes = codes_of(e, i);
  return view;
}

// Describes what the packet claims about a group, independent of the plan, so a case can make the
// two disagree. `runs` names the snapshots that become the group's sides.
struct GroupSpec {
  std::string group_id;
  std::string name;
  std::vector<std::string> codes;
  std::vector<std::string> runs;
  std::optional<std::string> pair;
};

// Builds the paper as the page would send it: each group has its own inner packet, and the sides
// of those packets are repeated in one flat list at the top. Both lists follow the order of
// `groups`.
json::Value grouped_packet(testing::Engagement& e, const std::vector<GroupSpec>& groups) {
  json::Array sides;
  json::Array entries;
  for (const GroupSpec& g : groups) {
    json::Value inner = testing::packet_for(e.project(expense_group_account_id("opex", g.group_id)), g.runs, g.pair);
    object_of(inner)["destination"] = "operating-expenses";
    object_of(inner)["accountCodes"] = records::list(records::text).to_value(g.codes);
    // The sides are copied out before `inner` is moved into its entry below; the other way round
    // there would be nothing left to copy.
    for (const json::Value& side : array_of(object_of(inner)["sides"])) sides.push_back(side);
    entries.push_back(json::Object{{"groupId", g.group_id},
                                   {"name", g.name},
                                   {"accountCodes", records::list(records::text).to_value(g.codes)},
                                   {"packet", std::move(inner)}});
  }
  // The top-level codes are the full selection whichever groups are passed in, so leaving out a
  // group gives a packet that contradicts itself. The top-level pair is null because pairing
  // belongs to the inner packets.
  return json::Object{{"schema", "ledvik.auditSample.v2-expense-groups"},
                      {"destination", "operating-expenses"},
                      {"pairId", nullptr},
                      {"skippedSides", json::Array{}},
                      {"expenseParentAccountId", "opex"},
                      {"accountCodes", records::list(records::text).to_value(selected_codes)},
                      {"sides", std::move(sides)},
                      {"expenseGroups", std::move(entries)}};
}

// This is the order of the partition, the plan's groups first and the general group last. The same
// groups in another order are refused.
const std::vector<GroupSpec> all_groups = {{"travel", "Travel", {"6100"}, {"run-travel"}, std::nullopt},
                                           {"fuel", "Fuel", {"6200"}, {"run-fuel"}, std::nullopt},
                                           {"general", "General expenses", {"6300"}, {"run-general"}, std::nullopt}};

TEST(ExpensePartition, ValidatesThePlanAndAddsTheGeneralGroup) {
  struct Case {
    std::string name;
    // Left empty for the unchanged plan, so the loop tests it before calling.
    std::function<void(engagement::ExpensePlan&)> change;
    std::string message;  // empty: passes
  };
  const std::string names = "Give each named expense group a distinct name and stable identity.";
  // Names are compared without regard to case or outer spaces, so "TRAVEL" clashes with "Travel"
  // and "  General Expenses " with the general group's own name. Identifiers are compared exactly,
  // so "general" is reserved but "General" is allowed. Account codes are folded, so "4100" and "
  // 4100" count as one code given twice.
  const std::vector<Case> cases = {
      {"the plan", {}, ""},
      {"Travel and TRAVEL", [](auto& p) { p.groups[1].name = "TRAVEL"; }, names},
      {"General Expenses with spaces", [](auto& p) { p.groups[1].name = "  General Expenses "; }, names},
      {"the identifier general", [](auto& p) { p.groups[1].group_id = "general"; }, names},
      {"the identifier General is not reserved", [](auto& p) { p.groups[1].group_id = "General"; }, ""},
      {"an identifier with a space", [](auto& p) { p.groups[1].group_id = "fuel 2"; }, names},
      {"a repeated identifier", [](auto& p) { p.groups[1].group_id = "travel"; }, names},
      {"4100 and \" 4100\"", [](auto& p) { p.selected_account_codes = {"4100", " 4100"}; p.groups.clear(); },
       "Resolve blank, duplicate or ambiguous expense account codes before grouping."},
      {"a blank code", [](auto& p) { p.selected_account_codes.push_back(" "); },
       "Resolve blank, duplicate or ambiguous expense account codes before grouping."},
      {"no selected code", [](auto& p) { p.selected_account_codes.clear(); },
       "Choose the expense accounts tested in this paper first."},
      {"a code claimed twice", [](auto& p) { p.groups[1].account_codes = {"6100"}; },
       "Each selected account must belong to exactly one expense group."},
      {"a code not selected", [](auto& p) { p.groups[1].account_codes = {"6900"}; },
       "Each selected account must belong to exactly one expense group."},
      {"version 2", [](auto& p) { p.version = 2; }, "This expense group plan is not supported."},
      {"an unknown template", [](auto& p) { p.groups[0].procedure_template = core::ExpenseTemplateChoice{"nope", 9}; },
       "Choose a supported expense procedure template and version."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Engagement e = expense_engagement();
    // The changed plan is a local copy handed to the function directly. The plan stored in the
    // engagement stays as it was.
    engagement::ExpensePlan plan = plan_fixture();
    if (c.change) c.change(plan);
    const EngagementView view = view_of(e);
    const auto partition = build_expense_partition(plan, view);
    if (c.message.empty()) {
      ASSERT_TRUE(partition) << partition.error();
      // The passing plans keep two named groups, so the general group makes three. It comes last
      // and takes the selected codes that no named group claims, here 6300.
      ASSERT_EQ(partition->size(), 3u);
      EXPECT_EQ(partition->back().group_id, "general");
      EXPECT_EQ(partition->back().account_codes, std::vector<std::string>{"6300"});
      continue;
    }
    ASSERT_FALSE(partition);
    // The partition's error is plain text without a code, unlike the refusals of the packet check.
    EXPECT_EQ(partition.error(), c.message);
  }
  testing::Engagement e = expense_engagement();
  engagement::ExpensePlan whole = plan_fixture();
  // Together with travel's 6100 this claims the whole selection. The general group is still
  // returned, but with no accounts in it, so callers have to ask `populated()`.
  whole.groups[1].account_codes = {"6200", "6300"};
  const EngagementView view = view_of(e);
  const auto claimed = build_expense_partition(whole, view);
  ASSERT_TRUE(claimed);
  EXPECT_FALSE(claimed->back().populated());
  engagement::ExpensePlan orphan = plan_fixture();
  // No account in the view has this identity, so the lookup of the parent section fails.
  orphan.parent_account_id = "none";
  EXPECT_EQ(build_expense_partition(orphan, view).error(), "The expense section is missing.");
}

TEST(ExpenseGroupPacket, ProvesEveryGroupAgainstTheCurrentPartition) {
  struct Case {
    std::string name;
    // Runs before the packet is built and edits the engagement, whereas `change` runs afterwards
    // and edits the finished packet.
    std::function<void(testing::Engagement&)> prepare;
    std::vector<GroupSpec> groups = all_groups;
    std::function<void(json::Value&)> change;
    std::string message;  // empty: passes
  };
  // A missing group can be refused at two points. With the top-level codes still naming 6300, the
  // packet contradicts itself and fails the packet check. With those codes cut to 6100 and 6200,
  // it is consistent again and fails against the current partition, which still has three groups.
  const std::vector<Case> cases = {
      {"the whole paper", {}, all_groups, {}, ""},
      {"groups in another order", {},
       {all_groups[1], all_groups[0], all_groups[2]}, {},
       "The expense partition changed; review the affected selections."},
      {"a group left out of a consistent packet is refused by the packet check", {}, {all_groups[0], all_groups[1]}, {},
       "The complete Operating Expenses group partition is missing or inconsistent."},
      {"a packet whose selected codes are not the plan's",
       {},
       {all_groups[0], all_groups[1]},
       [](json::Value& p) { object_of(p)["accountCodes"] = json::Array{"6100", "6200"}; },
       "Finish every current expense group before final handoff."},
      {"a superseded group run",
       [](testing::Engagement& e) {
         // The packet still carries "run-travel", which is no longer the newest snapshot of its
         // project. The codes are the same in both, so being superseded is the only difference.
         e.project("opex::expenses::travel").finalised_snapshots.push_back(group_snapshot("run-travel-2", {"6100"}));
       },
       all_groups, {}, "Use the latest finalised expense selection, not a superseded run."},
      {"both sides of the latest pair pass",
       [](testing::Engagement& e) {
         // The newest snapshot is the credit side, yet the debit side before it is accepted too,
         // because both belong to "pair-t". Being the latest is judged for the pair and not for a
         // single snapshot.
         auto& snaps = e.project("opex::expenses::travel").finalised_snapshots;
         snaps.push_back(group_snapshot("run-t-dr", {"6100"}, "pair-t", SignScope::Debits));
         snaps.push_back(group_snapshot("run-t-cr", {"6100"}, "pair-t", SignScope::Credits));
       },
       {{"travel", "Travel", {"6100"}, {"run-t-dr", "run-t-cr"}, "pair-t"}, all_groups[1], all_groups[2]}, {}, ""},
      {"a run drawn from an earlier ledger",
       [](testing::Engagement& e) {
         // The parent keeps "full-1", so this group's run no longer comes from the ledger that the
         // parent was reconciled to.
         e.project("opex::expenses::fuel").finalised_snapshots[0].accepted_import.full_import_fingerprint = "full-0";
       },
       all_groups, {}, "The expense source or measure changed. Review affected selections before final handoff."},
      {"another population definition",
       [](testing::Engagement& e) {
         // The account codes and the fingerprint stay the same, which shows that the source scope
         // is compared as well.
         e.project("opex::expenses::fuel").finalised_snapshots[0].population_definition.source_scope =
             SourceScope::FullGeneralLedger;
       },
       all_groups, {}, "The expense population definition changed. Review affected selections before final handoff."},
      {"a group not finalised",
       [](testing::Engagement& e) { e.project("opex::expenses::fuel").status = project::ProjectStatus::Reopened; },
       all_groups, {}, "An expense selection needs review."},
      {"the parent not reconciled",
       [](testing::Engagement& e) { e.project("opex-project").trial_balance_reconciliation.reset(); },
       all_groups, {}, "Reconcile the complete expense scope first."},
      {"no parent identity", {}, all_groups,
       [](json::Value& p) { object_of(p).erase("expenseParentAccountId"); }, "The expense parent identity is missing."},
      {"no plan for the parent", {}, all_groups,
       [](json::Value& p) { object_of(p)["expenseParentAccountId"] = "other"; }, "The saved expense partition is missing."},
      {"an inner side of another group's project", {}, all_groups,
       [](json::Value& p) {
         json::Value& entry = array_of(object_of(p)["expenseGroups"])[0];
         json::Value& side = array_of(object_of(object_of(entry)["packet"])["sides"])[0];
         object_of(object_of(object_of(side)["workbook"])["project"])["projectId"] = "opex::expenses::fuel";
         // The edited side is written to the flat list too, since travel's single side is the
         // first there. The two copies then agree, and the refusal comes from looking up the
         // project and not from a mismatch inside the packet.
         array_of(object_of(p)["sides"])[0] = side;
       },
       "The originating native project is missing or ambiguous."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Engagement e = expense_engagement();
    if (c.prepare) c.prepare(e);
    json::Value packet = grouped_packet(e, c.groups);
    if (c.change) c.change(packet);
    // Taken after `prepare`, so the group codes come from the snapshots as the case left them.
    const EngagementView view = view_of(e);
    const auto runs = verify_sample_packet(view, packet, "operating-expenses");
    if (c.message.empty()) {
      EXPECT_TRUE(runs) << runs.error().message;
      continue;
    }
    ASSERT_FALSE(runs);
    // The table's refusals share one code, so the text is what tells them apart.
    EXPECT_EQ(runs.error().code, "AUDIT_SHARED_READING_CONTEXT_INVALID");
    EXPECT_EQ(runs.error().message, c.message);
  }
}

TEST(ExpenseWorkbookEvidence, PrefixesEachGroupSide) {
  testing::Engagement e = expense_engagement();
  auto& snaps = e.project("opex::expenses::fuel").finalised_snapshots;
  // The pair is added after the fixture's "run-fuel" and so becomes the latest selection of its
  // group. The packet below has to name both of its runs.
  snaps.push_back(group_snapshot("run-f-dr", {"6200"}, "pair-f", SignScope::Debits));
  snaps.push_back(group_snapshot("run-f-cr", {"6200"}, "pair-f", SignScope::Credits));
  const std::vector<GroupSpec> groups = {all_groups[0], {"fuel", "Fuel", {"6200"}, {"run-f-dr", "run-f-cr"}, "pair-f"},
                                         all_groups[2]};
  const json::Value packet = grouped_packet(e, groups);
  const EngagementView view = view_of(e);
  const auto runs = verify_sample_packet(view, packet, "operating-expenses");
  ASSERT_TRUE(runs) << runs.error().message;
  // One side for travel, two for the fuel pair and one for general.
  ASSERT_EQ(runs->size(), 4u);
  // The check gives a result that holds an optional. The star takes off the result, and the
  // assertion below then makes sure that group entries were found.
  const auto entries = *core::check_expense_groups_packet(packet);
  ASSERT_TRUE(entries.has_value());

  std::vector<selection_workbook::ExpectedSide> sides;
  // A label is the group's position in the packet followed by the side, so the fuel pair gets G2DR
  // and G2CR. An unpaired group is labelled DR as well. The labels match the runs by index, so
  // they depend on the runs keeping the packet's side order.
  const char* labels[] = {"G1DR", "G2DR", "G2CR", "G3DR"};
  for (std::size_t k = 0; k < runs->size(); ++k) {
    auto record = *selection_evidence_rows((*runs)[k].snapshot_project_id, *(*runs)[k].snapshot);
    // The evidence is built from one snapshot, so the group prefix is put on here before the side
    // is written to the workbook.
    record.side.label = labels[k];
    sides.push_back(record.side);
  }
  const auto paper = selection_workbook::testing::paper_for(selection_workbook::ExportExpectation{sides});
  const auto good = verify_expense_workbook_evidence(*runs, *entries, selection_workbook::testing::write_paper(paper));
  EXPECT_TRUE(good) << good.error().message;

  // Drops the last run, the general group's, while the entries and the workbook still describe
  // four sides. The span refers to the storage of `runs` and copies nothing.
  const auto short_runs = std::span<const ResolvedFrozenRun>(*runs).first(3);
  const auto incomplete = verify_expense_workbook_evidence(short_runs, *entries, selection_workbook::testing::write_paper(paper));
  ASSERT_FALSE(incomplete);
  // A shortage of runs is reported under the export's own code and not the packet check's code.
  EXPECT_EQ(incomplete.error(), CommandError("EXPENSE_EXPORT_INVALID", "Expense evidence is incomplete."));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::shared_reading_verification
