// Storing an operating-expenses section's group plan and preparing a group
// for review, through the dispatcher.
#include <gtest/gtest.h>

#include <algorithm>

#include "commands/section_test_support.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace section_testing;
using sp::engagement::ExpenseGroup;
using sp::engagement::ExpensePlan;
using sp::project::HistoryEventKind;
using sp::project::ProjectStatus;

// The parent section "opex" over 6100, 6200 and 6300, its project saved
// for the operating-expenses paper.
Engagement expenses_engagement(std::string purpose = "operating-expenses") {
  // The judgement and the objective are there so that the tests can see them copied into the group
  // accounts. The revenue account is a bystander outside the plan.
  EngagementAccount parent = account("opex", "Operating Expenses", {"6100", "6200", "6300"});
  parent.audit_objective = "Occurrence of expenses";
  parent.judgements = {{sp::mus::Assertion::ExistenceAndOccurrence, sp::mus::RiskGrade::High, sp::mus::AssuranceLevel::None}};
  Engagement e = engagement_with({parent, account("revenue", "Revenue")});
  // The project comes second, since its facts are read from the engagement the account is already
  // in. A test may pass another purpose to have the plan refused.
  store_project(e, "opex", new_project(facts_of(e, "opex"), std::move(purpose)));
  return e;
}

// Fixes the plan version at 1 and the parent at "opex"; tests that need other values change a
// copy.
ExpensePlan plan_of(std::vector<std::string> selected, std::vector<ExpenseGroup> groups) {
  return ExpensePlan{1, "opex", std::move(selected), std::move(groups)};
}

// Gives the group version 1 of the "custom" template, which the command accepts. The test of an
// unknown version sets its own.
ExpenseGroup group(std::string id, std::string name, std::vector<std::string> codes) {
  return ExpenseGroup{std::move(id), std::move(name), std::move(codes), core::ExpenseTemplateChoice{"custom", 1}};
}

// `rest` is raw JSON placed before the closing brace, so it must start with a comma, as in
// ,"reviewGroupId":"travel".
BridgeAnswer configure(const Engagement& e, const ExpensePlan& plan, std::string_view rest = "") {
  return send("configure_audit_expense_groups", R"({"engagement":)" + engagement_json(e) + R"(,"plan":)" +
                                                    records::to_compact_text(plan).value() + std::string(rest) + "}");
}

// The engagement of a successful reply, read back with its evidence.
Engagement engagement_of(const BridgeAnswer& answer) {
  // These are EXPECT checks because the function returns a value, which a fatal ASSERT does not
  // allow. After a failure the test goes on with an empty engagement.
  EXPECT_TRUE(answer.ok) << answer.json;
  auto e = sp::engagement::read_engagement_argument(parse(answer.json));
  EXPECT_TRUE(e) << (e ? "" : e.error());
  return e ? std::move(*e) : Engagement{};
}

// Returns a reference into `e`, so the engagement must be kept in a variable while the account is
// used. A missing id fails the test and gives a shared empty account instead of a null
// dereference.
const EngagementAccount& account_of(const Engagement& e, std::string_view id) {
  auto found = sp::engagement::find_engagement_account(e, id);
  EXPECT_TRUE(found) << id;
  static const EngagementAccount none;
  return found ? **found : none;
}

// The complete error text, so that the code, the message and the field are compared at once. The
// message is inserted without escaping and therefore must not contain quotes.
std::string invalid(std::string_view message) {
  const std::string m(message);
  return R"({"code":"EXPENSE_GROUPS_INVALID","message":")" + m +
         R"(","issues":[{"code":"EXPENSE_GROUPS_INVALID","message":")" + m + R"(","field":"expensePlans"}]})";
}

// The spaces around the name are deliberate: the account name is built from the trimmed name,
// while the stored plan keeps the name as it was sent.
const ExpensePlan travel_plan = plan_of({"6100", "6200", "6300"}, {group("travel", " Travel ", {"6200"})});

TEST(SectionExpenseGroups, StoreOneAccountPerPopulatedGroupAndThePlanAsSent) {
  const Engagement e = expenses_engagement();
  const Engagement stored = engagement_of(configure(e, travel_plan));
  EXPECT_EQ(account_of(stored, "opex").gl_account_codes, travel_plan.selected_account_codes);
  // Storing a plan updates the parent's codes but leaves its project alone.
  EXPECT_EQ(account_of(stored, "opex").project, account_of(e, "opex").project);

  const EngagementAccount& travel = account_of(stored, "opex::expenses::travel");
  EXPECT_EQ(travel.account_name, "Operating Expenses / Travel");
  EXPECT_EQ(travel.gl_account_codes, (std::vector<std::string>{"6200"}));
  const EngagementAccount& general = account_of(stored, "opex::expenses::general");
  EXPECT_EQ(general.account_name, "Operating Expenses / General expenses");
  // The general group takes what no named group claimed: the three selected codes less 6200.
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
  // Sealing the stored engagement once more gives the same fingerprint, which shows that nothing
  // was changed after the command sealed it.
  Engagement resealed = stored;
  ASSERT_TRUE(sp::storage::refresh_engagement_fingerprint(resealed));
  EXPECT_EQ(resealed.fingerprint, stored.fingerprint);
  EXPECT_NE(stored.fingerprint, e.fingerprint);

  // The same plan again finds its accounts through the stored plan.
  const Engagement again = engagement_of(configure(stored, travel_plan));
  // Without the stored plan to vouch for them, the two group accounts would collide here. Sending
  // an unchanged plan still counts as a change, so the revision rises by the same 4.
  EXPECT_EQ(again.accounts.size(), stored.accounts.size());
  EXPECT_EQ(again.expense_plans, stored.expense_plans);
  EXPECT_EQ(again.revision, stored.revision + 4);

  // Every named group taking every code leaves the general group without an account.
  const Engagement full = engagement_of(
      configure(e, plan_of({"6100", "6200"}, {group("a", "Travel", {"6100"}), group("b", "Rent", {"6200"})})));
  // Both codes are claimed, so the general group is empty and gets no account. The count is again
  // 4: the parent, two named groups and the plan.
  EXPECT_FALSE(sp::engagement::find_engagement_account(full, "opex::expenses::general"));
  EXPECT_EQ(full.revision, e.revision + 4);
}

// An account under a group's identity is accepted only when the parent's stored plan accounts for
// it. Both ways of lacking that support are tried: a group dropped from the plan, and an account
// that never came from one.
TEST(SectionExpenseGroups, AGroupIdentityFromOtherWorkCollides) {
  const Engagement e = expenses_engagement();
  const Engagement first = engagement_of(configure(e, travel_plan));
  // Travel dropped: its account stays, but the stored plan no longer names it.
  const Engagement dropped = engagement_of(configure(first, plan_of({"6100", "6200", "6300"}, {})));
  // The account outlives its group, so work done on it is not lost when the plan changes. For the
  // same reason the identity cannot simply be taken up again afterwards.
  EXPECT_TRUE(sp::engagement::find_engagement_account(dropped, "opex::expenses::travel"));
  const std::string collision = invalid("A group identity collides with existing work. Nothing was changed.");
  EXPECT_EQ(configure(dropped, travel_plan), (BridgeAnswer{false, collision}));

  // A general account without a stored plan collides, even when the general group is empty.
  Engagement squatted = e;
  ASSERT_TRUE(sp::engagement::upsert_engagement_account(
      squatted, account("opex::expenses::general", "Old general", {"6900"}), forget_nothing));
  // Travel takes the single selected code and leaves the general group empty. The refusal shows
  // that the collision is checked before empty groups are skipped.
  EXPECT_EQ(configure(squatted, plan_of({"6100"}, {group("travel", "Travel", {"6100"})})),
            (BridgeAnswer{false, collision}));
}

// Each case breaks one rule and expects the matching message under the one error code for invalid
// plans. The plan's own rules come first, then those about the parent section.
TEST(SectionExpenseGroups, RefuseAPlanTheyCannotStore) {
  const std::vector<std::string> codes{"6100", "6200", "6300"};
  const std::string distinct = "Give each named expense group a distinct name and stable identity.";
  const std::string belong = "Each selected account must belong to exactly one expense group.";
  const std::string ambiguous = "Resolve blank, duplicate or ambiguous expense account codes before grouping.";
  // Differs from an accepted group only in its template version, so the refusal can come from
  // nothing else.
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
  // The answer is compared as a whole, so a refusal for another reason, or one with a different
  // field, fails the case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(configure(c.engagement, c.plan), (BridgeAnswer{false, invalid(c.message)}));
  }
  // A group whose account name another account already has.
  Engagement clash = expenses_engagement();
  // The name clash is found when the account is placed and not in the plan's own checks, so the
  // answer carries the account rule's code instead of EXPENSE_GROUPS_INVALID.
  ASSERT_TRUE(sp::engagement::upsert_engagement_account(clash, account("other", "Operating Expenses / Travel", {"7000"}),
                                                        forget_nothing));
  const BridgeAnswer named = configure(clash, travel_plan);
  ASSERT_FALSE(named.ok);
  EXPECT_EQ(text_at(parse(named.json), {"code"}), "ACCOUNT_NAME_DUPLICATED") << named.json;
}

// A finalised project of the group account, stored on it.
void finalise_group(Engagement& e, std::string_view account_id) {
  // The project is built on the group account's own facts, so the account must exist, which means
  // its plan has been stored. It is populated, then previewed, then finalised.
  AuditProject p = new_project(facts_of(e, account_id), "operating-expenses");
  populate(p);
  preview(p);
  finalise(p);
  store_project(e, account_id, std::move(p));
}

TEST(SectionExpenseGroups, AMovedCodeReopensTheFinalisedGroupsItLeftAndJoined) {
  const std::vector<std::string> codes{"6100", "6200", "6300", "6400"};
  // Four codes with 6200 and 6300 in named groups leave 6100 and 6400 to the general group. All
  // three groups are finalised before the move, so that an unwanted reopening would show as well
  // as a missing one.
  Engagement e = engagement_of(configure(
      expenses_engagement(), plan_of(codes, {group("travel", "Travel", {"6200"}), group("rent", "Rent", {"6300"})})));
  for (const char* id : {"opex::expenses::travel", "opex::expenses::rent", "opex::expenses::general"}) {
    finalise_group(e, id);
  }
  // Copied before the move, to prove later that the group whose codes stayed is identical in every
  // part.
  const AuditProject rent_before = *account_of(e, "opex::expenses::rent").project;

  // 6400 moves from the general group to Travel; Rent keeps its codes.
  const Engagement moved = engagement_of(configure(
      e, plan_of(codes, {group("travel", "Travel", {"6200", "6400"}), group("rent", "Rent", {"6300"})})));
  for (const char* id : {"opex::expenses::travel", "opex::expenses::general"}) {
    SCOPED_TRACE(id);
    const EngagementAccount& a = account_of(moved, id);
    ASSERT_TRUE(a.project);
    // Both the group that gained 6400 and the one that lost it are reopened, since the selection
    // of either no longer fits its codes.
    EXPECT_EQ(a.project->status, ProjectStatus::Reopened);
    EXPECT_EQ(a.project->history.back().kind, HistoryEventKind::Reopened);
    EXPECT_EQ(a.project->history.back().note, "Project reopened: Expense group membership changed; review this selection.");
    EXPECT_EQ(a.project->history.back().actor, "Ana") << "the engagement's preparer";
    // Reopening drops the current preview but keeps the finalised run as a snapshot.
    EXPECT_FALSE(a.project->current_preview);
    EXPECT_EQ(a.project->finalised_snapshots.size(), 1u);
  }
  EXPECT_EQ(account_of(moved, "opex::expenses::general").gl_account_codes, (std::vector<std::string>{"6100"}));
  // Comparing the complete project also rules out a new history event on the group that was not
  // touched.
  EXPECT_EQ(*account_of(moved, "opex::expenses::rent").project, rent_before);
  // The parent, three groups, two reopened projects and the plan.
  EXPECT_EQ(moved.revision, e.revision + 7);
}

// ---- Review ----------------------------------------------------------------------------------

// A reconciled parent section: its ledger (6100 1000, 6200 2000, 6300 300 in
// debits) accepted and populated, its trial balance in a workbook stating
// those closing figures, read and recorded natively, and a method draft.
struct ReviewedParent {
  // Members are initialised in the order they are declared, so the folder has to stand before the
  // path built from it. The folder must also last as long as the struct, because a review reads
  // the workbook again.
  platform::testing::TempFolder folder;
  std::string tb_path = (folder / "tb.xlsx").string();
  Engagement engagement = expenses_engagement();
  core::Selection selection;

  ReviewedParent() {
    write_trial_balance(tb_path, {{"6100", "1000"}, {"6200", "2000"}, {"6300", "300"}});
    auto confirmed = closing_selection(tb_path);
    EXPECT_TRUE(confirmed) << (confirmed ? "" : confirmed.error());
    // A constructor cannot use the fatal ASSERT checks, so it records the failure and stops. The
    // parent then stays without a reconciliation.
    if (!confirmed) return;
    selection = std::move(*confirmed);
    AuditProject parent = *account_of(engagement, "opex").project;
    // The postings add up to the workbook's figures: 600 + 400 is 1000 for 6100, 1500 + 500 is
    // 2000 for 6200, and 300 for 6300.
    populate(parent,
             {{"6100", "Rent", "600", ""}, {"6100", "Rent", "400", ""}, {"6200", "Travel", "1500", ""},
              {"6200", "Travel", "500", ""}, {"6300", "Stationery", "300", ""}},
             {"6100", "6200", "6300"});
    // populate leaves a reconciliation without native measure evidence. It is cleared here so that
    // the one recorded next is made from the workbook.
    parent.trial_balance_reconciliation.reset();
    reconcile(parent, {"6100", "6200", "6300"});
    // Saved at minute 4, after the reconciliation recorded at minute 3, to keep the history in
    // order. The first review is expected to copy this draft.
    EXPECT_TRUE(sp::project::save_method_draft(parent, risk(), sampling_plan(), "Ana", minute(4)));
    store_project(engagement, "opex", std::move(parent));
  }

  // Binds and records as the command does, over the codes given. A failed ASSERT leaves this
  // function only, and `p` then keeps its earlier state.
  void reconcile(AuditProject& p, std::vector<std::string> codes) const {
    const auto validate = [](const AuditProject& q) { return sp::project::validate_project_document(q); };
    auto preview = sp::native_trial_balance::bind_trial_balance_preview(p, tb_path, selection, codes, validate);
    ASSERT_TRUE(preview) << (preview ? "" : preview.error().code + ": " + preview.error().message);
    auto recorded = sp::native_trial_balance::record_reconciliation(p, *preview, "Ana", minute(3), validate);
    ASSERT_TRUE(recorded) << (recorded ? "" : recorded.error().code + ": " + recorded.error().message);
    p = std::move(*recorded);
  }

  // Refers into the engagement held by this struct, so it is valid as long as the struct is.
  [[nodiscard]] const AuditProject& parent_project() const { return *account_of(engagement, "opex").project; }
};

// The counterpart of `invalid` for refused reviews: the same shape with another code, and likewise
// unescaped.
std::string review_required(std::string_view message) {
  const std::string m(message);
  return R"({"code":"EXPENSE_GROUP_REVIEW_REQUIRED","message":")" + m +
         R"(","issues":[{"code":"EXPENSE_GROUP_REVIEW_REQUIRED","message":")" + m + R"(","field":"expensePlans"}]})";
}

// Follows one group from no project to a prepared one, then finalises it and reviews it again to
// show that current work is left alone.
TEST(SectionExpenseGroupReview, AFirstReviewPreparesTheGroupFromTheParentsEvidence) {
  const ReviewedParent r;
  // Both parts are needed by the review, so a parent that was not set up properly stops the test
  // here and not with a less telling refusal later.
  ASSERT_TRUE(r.parent_project().trial_balance_reconciliation &&
              r.parent_project().trial_balance_reconciliation->reading_reference);
  const Engagement reviewed = engagement_of(configure(r.engagement, travel_plan, R"(,"reviewGroupId":"travel")"));
  const AuditProject& parent = r.parent_project();
  const EngagementAccount& travel = account_of(reviewed, "opex::expenses::travel");
  ASSERT_TRUE(travel.project);
  const AuditProject& p = *travel.project;
  EXPECT_EQ(p.project_id, "opex::expenses::travel");
  EXPECT_EQ(p.details.account_or_cycle, "Operating Expenses / Travel");
  EXPECT_EQ(p.details.purpose, "operating-expenses");
  EXPECT_EQ(p.engagement.account_id, "opex::expenses::travel");
  EXPECT_EQ(p.engagement.judgements, account_of(reviewed, "opex::expenses::travel").judgements);
  ASSERT_TRUE(p.accepted_import);
  // The group accepts the parent's entire ledger; it is the population that narrows it to 6200.
  EXPECT_EQ(p.accepted_import->full_import_fingerprint, parent.accepted_import->full_import_fingerprint);
  ASSERT_TRUE(p.population_definition);
  EXPECT_EQ(p.population_definition->account_codes, (std::vector<std::string>{"6200"}));
  EXPECT_EQ(p.population_definition->sampling_unit, parent.population_definition->sampling_unit);
  EXPECT_EQ(p.population_definition->source_scope, parent.population_definition->source_scope);
  // The parent's control total covers three codes and cannot vouch for one of them, so the group's
  // definition states that none is available.
  EXPECT_TRUE(std::holds_alternative<sp::ControlTotalUnavailable>(p.population_definition->control_total));
  ASSERT_TRUE(p.trial_balance_reconciliation);
  // The measure evidence is the same as the parent's, while the scope is the group's own code.
  EXPECT_EQ(p.trial_balance_reconciliation->measure_evidence, parent.trial_balance_reconciliation->measure_evidence);
  EXPECT_EQ(p.trial_balance_reconciliation->scope_account_codes, (std::vector<std::string>{"6200"}));
  EXPECT_TRUE(p.trial_balance_reconciliation->report.reconciles);
  EXPECT_EQ(p.method_draft, parent.method_draft);
  EXPECT_EQ(p.history.front().kind, HistoryEventKind::Created);
  // For a new group the draft is the last project change of a review, after import, population and
  // reconciliation.
  EXPECT_EQ(p.history.back().kind, HistoryEventKind::MethodDraftSaved);
  EXPECT_TRUE(sp::project::validate_project_document(p).empty());
  // The general group is not reviewed by a review of Travel.
  EXPECT_FALSE(account_of(reviewed, "opex::expenses::general").project);

  // Finalised on that evidence, a second review finds it current and leaves it.
  Engagement finalised = reviewed;
  AuditProject done = p;
  // The review stamped its events with the real clock, so the steps that follow use a reading
  // taken after it and not one of the fixed minutes.
  const records::UtcInstant later = sp::project::utc_now();
  ASSERT_TRUE(sp::project::update_risk_and_plan(done, risk(), sampling_plan(), "Ana", later));
  ASSERT_TRUE(sp::project::create_current_preview(done, "Ana", later));
  finalise(done, later);
  store_project(finalised, "opex::expenses::travel", done);
  const Engagement again = engagement_of(configure(finalised, travel_plan, R"(,"reviewGroupId":"travel")"));
  // The import, the population definition and the measure evidence all match the parent's, so the
  // project comes back without even a new history event.
  EXPECT_EQ(*account_of(again, "opex::expenses::travel").project, done);
  EXPECT_EQ(again.revision, finalised.revision + 4) << "the plan was stored again; the group was left";
}

TEST(SectionExpenseGroupReview, AFinalisedGroupOnOtherEvidenceIsReopenedAndBroughtUpToDate) {
  const ReviewedParent r;
  // Stored without a review, so Travel has an account but no project until the next step gives it
  // one.
  Engagement e = engagement_of(configure(r.engagement, travel_plan));
  // Finalised on a ledger and population of its own, not the parent's.
  finalise_group(e, "opex::expenses::travel");
  const AuditProject before = *account_of(e, "opex::expenses::travel").project;
  const Engagement reviewed = engagement_of(configure(e, travel_plan, R"(,"reviewGroupId":"travel")"));
  const AuditProject& p = *account_of(reviewed, "opex::expenses::travel").project;
  // The review reopens the group and updates it, but does not finalise it again; that is left to
  // the user.
  EXPECT_EQ(p.status, ProjectStatus::Reopened);
  EXPECT_EQ(p.finalised_snapshots, before.finalised_snapshots) << "its run is kept";
  // Searched for and not read from the end, because the import, population and reconciliation that
  // follow the reopening add later events.
  const auto reopened = std::find_if(p.history.begin(), p.history.end(),
                                     [](const auto& event) { return event.kind == HistoryEventKind::Reopened; });
  ASSERT_NE(reopened, p.history.end());
  EXPECT_EQ(reopened->note, "Project reopened: The expense source or selected measure changed; review this group.");
  EXPECT_EQ(p.accepted_import->full_import_fingerprint, r.parent_project().accepted_import->full_import_fingerprint);
  EXPECT_EQ(p.population_definition->account_codes, (std::vector<std::string>{"6200"}));
  EXPECT_EQ(p.trial_balance_reconciliation->measure_evidence,
            r.parent_project().trial_balance_reconciliation->measure_evidence);
  EXPECT_EQ(p.method_draft, before.method_draft) << "a draft is copied only into a new group project";
  EXPECT_TRUE(sp::project::validate_project_document(p).empty());
}

TEST(SectionExpenseGroupReview, ATrialBalanceChangedSinceTheParentsReadingIsRefused) {
  const ReviewedParent r;
  // Written to the path that the parent's reconciliation names. Only the figure for 6200 differs,
  // 2500 in place of 2000, so the codes and the layout are still as confirmed.
  write_trial_balance(r.tb_path, {{"6100", "1000"}, {"6200", "2500"}, {"6300", "300"}});
  // The reading refuses a workbook whose bytes are not the confirmed ones, in its own words.
  const std::string changed = "The workbook changed after preview. Choose it again and review the measures.";
  // The refusal comes from binding the preview, before the review compares the group's evidence
  // with the parent's. That is why it has its own code and a null field, unlike the review's own
  // refusals.
  EXPECT_EQ(configure(r.engagement, travel_plan, R"(,"reviewGroupId":"travel")"),
            (BridgeAnswer{false, R"({"code":"AUDIT_TRIAL_BALANCE_MEASURE_INVALID","message":")" + changed +
                                     R"(","issues":[{"code":"AUDIT_TRIAL_BALANCE_MEASURE_INVALID","message":")" +
                                     changed + R"(","field":null}]})"}));
}

TEST(SectionExpenseGroupReview, RefusesAGroupItCannotPrepare) {
  const ReviewedParent r;
  // A copy of the prepared engagement with the parent's reconciliation removed; the ledger and
  // population stay, so that is the one thing missing.
  Engagement unreconciled = r.engagement;
  AuditProject bare = r.parent_project();
  bare.trial_balance_reconciliation.reset();
  store_project(unreconciled, "opex", bare);
  struct Case {
    const char* label;
    // Points to engagements declared in this test, which outlive the table. This spares a copy for
    // each case.
    const Engagement* engagement;
    ExpensePlan plan;
    const char* review;
    std::string message;
  };
  // A reconciliation made before native measures were confirmed.
  Engagement unconfirmed = expenses_engagement();
  // Populated but not reconciled against a workbook, so the parent has a reconciliation that lacks
  // the native evidence a review requires.
  AuditProject early = *account_of(unconfirmed, "opex").project;
  populate(early, {{"6100", "Rent", "600", ""}, {"6200", "Travel", "1500", ""}, {"6300", "Stationery", "300", ""}},
           {"6100", "6200", "6300"});
  store_project(unconfirmed, "opex", early);
  // In each case the plan itself can be stored, so the refusals come from the review. "Travel"
  // differs from the group's id by its capital letter alone, and the last plan leaves out 6300,
  // which the parent's reconciliation covers.
  const Case cases[] = {
      {"a reconciliation without its native measure", &unconfirmed, travel_plan, "travel",
       "Confirm the native trial-balance measure for the complete expense scope first."},
      {"an empty general group", &r.engagement,
       plan_of({"6100", "6200", "6300"}, {group("all", "All", {"6100", "6200", "6300"})}), "general",
       "Choose a populated expense group."},
      {"an id of no group", &r.engagement, travel_plan, "Travel", "Choose a populated expense group."},
      {"a parent not reconciled", &unreconciled, travel_plan, "travel",
       "Reconcile the complete selected expense scope once before reviewing group selections."},
      {"a selection the reconciliation did not cover", &r.engagement,
       plan_of({"6100", "6200"}, {group("travel", "Travel", {"6200"})}), "travel",
       "The selected expense scope changed. Reconcile it again before reviewing groups."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The message identifies which check refused, as the code is the same in all these cases.
    EXPECT_EQ(configure(*c.engagement, c.plan, R"(,"reviewGroupId":")" + std::string(c.review) + "\""),
              (BridgeAnswer{false, review_required(c.message)}));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
