// Storing an operating-expenses section's group plan, through the dispatcher.
#include <gtest/gtest.h>

#include "commands/section_test_support.hpp"

namespace ledvik::sample_planner {
namespace {

using namespace section_testing;
using sp::engagement::ExpenseGroup;
using sp::engagement::ExpensePlan;
using sp::project::HistoryEventKind;
using sp::project::ProjectStatus;

// The parent section "opex" over 6100, 6200 and 6300, its project saved
// for the operating-expenses paper.
Engagement expenses_engagement(std::string purpose = "operating-expenses") {
  EngagementAccount parent = account("opex", "Operating Expenses", {"6100", "6200", "6300"});
  parent.audit_objective = "Occurrence of expenses";
  parent.judgements = {{sp::mus::Assertion::ExistenceAndOccurrence, sp::mus::RiskGrade::High, sp::mus::AssuranceLevel::None}};
  Engagement e = engagement_with({parent, account("revenue", "Revenue")});
  store_project(e, "opex", new_project(facts_of(e, "opex"), std::move(purpose)));
  return e;
}

ExpensePlan plan_of(std::vector<std::string> selected, std::vector<ExpenseGroup> groups) {
  return ExpensePlan{1, "opex", std::move(selected), std::move(groups)};
}

ExpenseGroup group(std::string id, std::string name, std::vector<std::string> codes) {
  return ExpenseGroup{std::move(id), std::move(name), std::move(codes), core::ExpenseTemplateChoice{"custom", 1}};
}

BridgeAnswer configure(const Engagement& e, const ExpensePlan& plan, std::string_view rest = "") {
  return send("configure_audit_expense_groups", R"({"engagement":)" + engagement_json(e) + R"(,"plan":)" +
                                                    records::to_compact_text(plan).value() + std::string(rest) + "}");
}

// The engagement of a successful reply, read back with its evidence.
Engagement engagement_of(const BridgeAnswer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  auto e = sp::engagement::read_engagement_argument(parse(answer.json));
  EXPECT_TRUE(e) << (e ? "" : e.error());
  return e ? std::move(*e) : Engagement{};
}

const EngagementAccount& account_of(const Engagement& e, std::string_view id) {
  auto found = sp::engagement::find_engagement_account(e, id);
  EXPECT_TRUE(found) << id;
  static const EngagementAccount none;
  return found ? **found : none;
}

std::string invalid(std::string_view message) {
  const std::string m(message);
  return R"({"code":"EXPENSE_GROUPS_INVALID","message":")" + m +
         R"(","issues":[{"code":"EXPENSE_GROUPS_INVALID","message":")" + m + R"(","field":"expensePlans"}]})";
}

const ExpensePlan travel_plan = plan_of({"6100", "6200", "6300"}, {group("travel", " Travel ", {"6200"})});

TEST(SectionExpenseGroups, StoreOneAccountPerPopulatedGroupAndThePlanAsSent) {
  const Engagement e = expenses_engagement();
  const Engagement stored = engagement_of(configure(e, travel_plan));
  EXPECT_EQ(account_of(stored, "opex").gl_account_codes, travel_plan.selected_account_codes);
  EXPECT_EQ(account_of(stored, "opex").project, account_of(e, "opex").project);

  const EngagementAccount& travel = account_of(stored, "opex::expenses::travel");
  EXPECT_EQ(travel.account_name, "Operating Expenses / Travel");
  EXPECT_EQ(travel.gl_account_codes, (std::vector<std::string>{"6200"}));
  const EngagementAccount& general = account_of(stored, "opex::expenses::general");
  EXPECT_EQ(general.account_name, "Operating Expenses / General expenses");
  EXPECT_EQ(general.gl_account_codes, (std::vector<std::string>{"6100", "6300"}));
  for (const EngagementAccount* a : {&travel, &general}) {
    SCOPED_TRACE(a->account_id);
    EXPECT_EQ(a->audit_objective, "Occurrence of expenses") << "copied from the parent";
    EXPECT_EQ(a->judgements, account_of(e, "opex").judgements);
    EXPECT_FALSE(a->project);
    EXPECT_FALSE(a->ppe_plan);
  }
  EXPECT_EQ(stored.expense_plans, std::vector<ExpensePlan>{travel_plan});
  // The parent, two groups and the plan.
  EXPECT_EQ(stored.revision, e.revision + 4);
  Engagement resealed = stored;
  ASSERT_TRUE(sp::storage::refresh_engagement_fingerprint(resealed));
  EXPECT_EQ(resealed.fingerprint, stored.fingerprint);
  EXPECT_NE(stored.fingerprint, e.fingerprint);

  // The same plan again finds its accounts through the stored plan.
  const Engagement again = engagement_of(configure(stored, travel_plan));
  EXPECT_EQ(again.accounts.size(), stored.accounts.size());
  EXPECT_EQ(again.expense_plans, stored.expense_plans);
  EXPECT_EQ(again.revision, stored.revision + 4);

  // Every named group taking every code leaves the general group without an account.
  const Engagement full = engagement_of(
      configure(e, plan_of({"6100", "6200"}, {group("a", "Travel", {"6100"}), group("b", "Rent", {"6200"})})));
  EXPECT_FALSE(sp::engagement::find_engagement_account(full, "opex::expenses::general"));
  EXPECT_EQ(full.revision, e.revision + 4);
}

TEST(SectionExpenseGroups, AGroupIdentityFromOtherWorkCollides) {
  const Engagement e = expenses_engagement();
  const Engagement first = engagement_of(configure(e, travel_plan));
  // Travel dropped: its account stays, but the stored plan no longer names it.
  const Engagement dropped = engagement_of(configure(first, plan_of({"6100", "6200", "6300"}, {})));
  EXPECT_TRUE(sp::engagement::find_engagement_account(dropped, "opex::expenses::travel"));
  const std::string collision = invalid("A group identity collides with existing work. Nothing was changed.");
  EXPECT_EQ(configure(dropped, travel_plan), (BridgeAnswer{false, collision}));

  // A general account without a stored plan collides, even when the general group is empty.
  Engagement squatted = e;
  ASSERT_TRUE(sp::engagement::upsert_engagement_account(
      squatted, account("opex::expenses::general", "Old general", {"6900"}), forget_nothing));
  EXPECT_EQ(configure(squatted, plan_of({"6100"}, {group("travel", "Travel", {"6100"})})),
            (BridgeAnswer{false, collision}));
}

TEST(SectionExpenseGroups, RefuseAPlanTheyCannotStore) {
  const std::vector<std::string> codes{"6100", "6200", "6300"};
  const std::string distinct = "Give each named expense group a distinct name and stable identity.";
  const std::string belong = "Each selected account must belong to exactly one expense group.";
  const std::string ambiguous = "Resolve blank, duplicate or ambiguous expense account codes before grouping.";
  ExpenseGroup versioned = group("travel", "Travel", {"6100"});
  versioned.procedure_template = core::ExpenseTemplateChoice{"custom", 2};
  ExpensePlan no_parent = travel_plan;
  no_parent.parent_account_id = "missing";
  ExpensePlan second_version = travel_plan;
  second_version.version = 2;
  struct Case {
    const char* label;
    Engagement engagement;
    ExpensePlan plan;
    std::string message;
  };
  const Case cases[] = {
      {"names equal once trimmed and lowered", expenses_engagement(),
       plan_of(codes, {group("a", "Travel", {"6100"}), group("b", " travel ", {"6200"})}), distinct},
      {"the general group's name", expenses_engagement(), plan_of(codes, {group("a", "general EXPENSES", {})}), distinct},
      {"the general group's id", expenses_engagement(), plan_of(codes, {group("general", "Travel", {})}), distinct},
      {"an underscore in an id", expenses_engagement(), plan_of(codes, {group("travel_1", "Travel", {})}), distinct},
      {"a repeated id", expenses_engagement(),
       plan_of(codes, {group("a", "Travel", {}), group("a", "Rent", {})}), distinct},
      {"a template version the catalogue lacks", expenses_engagement(), plan_of(codes, {versioned}),
       "Choose a supported expense procedure template and version."},
      {"a code not selected", expenses_engagement(), plan_of(codes, {group("a", "Travel", {"6400"})}), belong},
      {"a code in two groups", expenses_engagement(),
       plan_of(codes, {group("a", "Travel", {"6100"}), group("b", "Rent", {"6100"})}), belong},
      {"codes equal once folded", expenses_engagement(), plan_of({"A100", "a100"}, {}), ambiguous},
      {"a blank code", expenses_engagement(), plan_of({"6100", " "}, {}), ambiguous},
      {"no code selected", expenses_engagement(), plan_of({}, {}),
       "Choose the expense accounts tested in this paper first."},
      {"another plan version", expenses_engagement(), second_version, "This expense group plan is not supported."},
      {"no parent account", expenses_engagement(), no_parent, "The expense section is missing."},
      {"a parent saved for another paper", expenses_engagement("cost-of-sales"), travel_plan,
       "Save Operating Expenses as the destination before grouping."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(configure(c.engagement, c.plan), (BridgeAnswer{false, invalid(c.message)}));
  }
  // A group whose account name another account already has.
  Engagement clash = expenses_engagement();
  ASSERT_TRUE(sp::engagement::upsert_engagement_account(clash, account("other", "Operating Expenses / Travel", {"7000"}),
                                                        forget_nothing));
  const BridgeAnswer named = configure(clash, travel_plan);
  ASSERT_FALSE(named.ok);
  EXPECT_EQ(text_at(parse(named.json), {"code"}), "ACCOUNT_NAME_DUPLICATED") << named.json;
}

// A finalised project of the group account, stored on it.
void finalise_group(Engagement& e, std::string_view account_id) {
  AuditProject p = new_project(facts_of(e, account_id), "operating-expenses");
  populate(p);
  preview(p);
  finalise(p);
  store_project(e, account_id, std::move(p));
}

TEST(SectionExpenseGroups, AMovedCodeReopensTheFinalisedGroupsItLeftAndJoined) {
  const std::vector<std::string> codes{"6100", "6200", "6300", "6400"};
  Engagement e = engagement_of(configure(
      expenses_engagement(), plan_of(codes, {group("travel", "Travel", {"6200"}), group("rent", "Rent", {"6300"})})));
  for (const char* id : {"opex::expenses::travel", "opex::expenses::rent", "opex::expenses::general"}) {
    finalise_group(e, id);
  }
  const AuditProject rent_before = *account_of(e, "opex::expenses::rent").project;

  // 6400 moves from the general group to Travel; Rent keeps its codes.
  const Engagement moved = engagement_of(configure(
      e, plan_of(codes, {group("travel", "Travel", {"6200", "6400"}), group("rent", "Rent", {"6300"})})));
  for (const char* id : {"opex::expenses::travel", "opex::expenses::general"}) {
    SCOPED_TRACE(id);
    const EngagementAccount& a = account_of(moved, id);
    ASSERT_TRUE(a.project);
    EXPECT_EQ(a.project->status, ProjectStatus::Reopened);
    EXPECT_EQ(a.project->history.back().kind, HistoryEventKind::Reopened);
    EXPECT_EQ(a.project->history.back().note, "Project reopened: Expense group membership changed; review this selection.");
    EXPECT_EQ(a.project->history.back().actor, "Ana") << "the engagement's preparer";
    EXPECT_FALSE(a.project->current_preview);
    EXPECT_EQ(a.project->finalised_snapshots.size(), 1u);
  }
  EXPECT_EQ(account_of(moved, "opex::expenses::general").gl_account_codes, (std::vector<std::string>{"6100"}));
  EXPECT_EQ(*account_of(moved, "opex::expenses::rent").project, rent_before);
  // The parent, three groups, two reopened projects and the plan.
  EXPECT_EQ(moved.revision, e.revision + 7);
}

}  // namespace
}  // namespace ledvik::sample_planner
