/*
 * Tests the account rules and the neighbouring functions that resolve account facts, derive factor
 * inputs, build expense group refusals and create audit projects. Most tests share a fixture with
 * a two-account engagement, in which the revenue account has project "p1" and the fixed asset
 * account has none. Refusals are compared with a copy taken beforehand, which shows that nothing
 * was stored. Issues are flattened into a small printable struct, so a failing comparison shows
 * code, message and field.
 */
#include "ledvik/sample_planning/engagement/account_rules.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engagement/engagement_fixture.hpp"
#include "ledvik/sample_planning/mus/engine.hpp"

namespace ledvik::sample_planning::engagement {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::account;
using testing::sound;

// The equality lets whole lists be compared, and the stream operator makes a mismatch readable in
// the test output.
struct Issue {
  std::string code;
  std::string message;
  std::string field;
  friend bool operator==(const Issue&, const Issue&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Issue& i) {
    return out << i.code << " | " << i.message << " | " << i.field;
  }
};

// A missing field becomes an empty string, so an issue without a field looks the same here as one
// whose field is empty.
std::vector<Issue> plain(const Issues& issues) {
  std::vector<Issue> out;
  for (const ValidationIssue& i : issues) out.push_back({i.code, i.message, i.field.value_or("")});
  return out;
}

struct AccountRules : ::testing::Test {
  Engagement engagement = testing::engagement(1, 1, 0);
  std::vector<std::string> forgotten;
  // Records the project identifier of each call, so a test can check both that the callback ran
  // and how often.
  ForgetScopeVerification forget = [this](const project::AuditProject& p) { forgotten.push_back(p.project_id); };

  // Offers an account that must be refused and returns the findings. The engagement stays as it
  // was, so several refusals can be tried in a row against the same positions.
  std::vector<Issue> refused(EngagementAccount incoming) {
    const Engagement before = engagement;
    auto placed = place_engagement_account(engagement, std::move(incoming), forget);
    EXPECT_FALSE(placed);
    EXPECT_EQ(engagement, before);  // a refusal changes nothing
    return placed ? std::vector<Issue>{} : plain(placed.error());
  }
};

// Every required text is blank and both parts of the override are wrong, which gives six findings
// in one call. The engagement holds two accounts, so the new one is reported at position 2.
TEST_F(AccountRules, FindingsComeInTheirOrderAtTheAccountsPosition) {
  EngagementAccount blank;
  // A blank identifier matches no stored account, so this is handled as a new account and not as a
  // replacement.
  blank.account_id = " ";
  blank.account_name = "";
  blank.audit_objective = "\t";
  blank.sampling_unit_description = " ";
  // An amount of 0.00 parses but is not positive, and a reason made of spaces is blank, so one
  // override yields two findings.
  blank.specific_materiality = OverrideMateriality{*Decimal::parse("0.00"), "  "};
  const std::vector<Issue> expected = {
      {"ACCOUNT_REQUIRED_VALUE_MISSING", "A nonblank account id is required.", "accounts[2].accountId"},
      {"ACCOUNT_REQUIRED_VALUE_MISSING", "A nonblank account name is required.", "accounts[2].accountName"},
      {"ACCOUNT_REQUIRED_VALUE_MISSING", "A nonblank audit objective is required.", "accounts[2].auditObjective"},
      {"ACCOUNT_REQUIRED_VALUE_MISSING", "A nonblank sampling unit description is required.",
       "accounts[2].samplingUnitDescription"},
      {"ACCOUNT_MATERIALITY_NOT_POSITIVE", "An overriding specific materiality must be greater than zero.",
       "accounts[2].specificMateriality.amount"},
      {"ACCOUNT_MATERIALITY_OVERRIDE_UNEXPLAINED",
       "Record why this section's materiality differs from performance materiality.",
       "accounts[2].specificMateriality.reason"},
  };
  EXPECT_EQ(refused(blank), expected);
}

TEST_F(AccountRules, TheRulesOneByOne) {
  // Adding a third account moves the position of the next new one from 2 to 3, while "acc-ppe"
  // stays at 1.
  ASSERT_TRUE(place_engagement_account(engagement, account("acc-3", "Trade payables"), forget));  // now three
  struct Case {
    const char* name;
    EngagementAccount incoming;
    std::vector<Issue> expected;
  };
  EngagementAccount thrice = account("acc-4", "Cash");
  // Existence and occurrence stands at 0, 2 and 3 with differing grades. Only the assertion is
  // compared, so entries 2 and 3 each give one finding although their grades differ.
  thrice.judgements = {{mus::Assertion::ExistenceAndOccurrence, mus::RiskGrade::High, mus::AssuranceLevel::Low},
                       {mus::Assertion::Completeness, mus::RiskGrade::Low, mus::AssuranceLevel::Low},
                       {mus::Assertion::ExistenceAndOccurrence, mus::RiskGrade::Low, mus::AssuranceLevel::None},
                       {mus::Assertion::ExistenceAndOccurrence, mus::RiskGrade::Medium, mus::AssuranceLevel::None}};
  EngagementAccount objective = account("acc-4", "Cash");
  objective.audit_objective = " ";
  // The identifier is that of the second account, so this is a rename. The name is folded for the
  // comparison but only trimmed in the message, which is why 'REVENUE' keeps its capitals there.
  EngagementAccount renamed_other = account("acc-ppe", "  REVENUE ");
  const Case cases[] = {
      {"a name used by another account", account("acc-4", " Revenue "),
       {{"ACCOUNT_NAME_DUPLICATED", "Another account in this engagement is already called 'Revenue'.",
         "accounts[3].accountName"}}},
      {"an existing account renamed onto another", renamed_other,
       {{"ACCOUNT_NAME_DUPLICATED", "Another account in this engagement is already called 'REVENUE'.",
         "accounts[1].accountName"}}},
      {"a new fourth account is position 3", objective,
       {{"ACCOUNT_REQUIRED_VALUE_MISSING", "A nonblank audit objective is required.", "accounts[3].auditObjective"}}},
      {"an assertion listed three times", thrice,
       {{"ACCOUNT_ASSERTION_DUPLICATED", "Assertion EO is listed more than once.", "accounts[3].judgements"},
        {"ACCOUNT_ASSERTION_DUPLICATED", "Assertion EO is listed more than once.", "accounts[3].judgements"}}},
  };
  // No case is stored, so each new account is again offered as the fourth.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refused(c.incoming), c.expected);
  }
}

TEST_F(AccountRules, PlacingReplacesInPlaceOrAppendsAndRaisesTheRevisionByOne) {
  // Kept as a number so that each successful upsert can be shown to add exactly one.
  const std::uint32_t start = engagement.revision;
  // The same account with only its name's case changed, carrying a project of its own.
  EngagementAccount same = engagement.accounts[0];
  // Folded, this is still the account's own stored name, so the test fails if an account is
  // compared with itself.
  same.account_name = "REVENUE";
  same.project = testing::project_with_evidence(1, 1, 0);
  // A recognisable identifier: if the incoming project were stored, the check for "p1" below would
  // fail.
  same.project->project_id = "intruder";
  ASSERT_TRUE(upsert_engagement_account(engagement, same, forget));
  EXPECT_EQ(engagement.revision, start + 1);
  EXPECT_EQ(engagement.accounts[0].account_name, "REVENUE");
  EXPECT_EQ(engagement.accounts[0].project->project_id, "p1");  // the stored project stays
  EXPECT_TRUE(verify_engagement_fingerprint(engagement, sound));  // sealed again

  // The leading space makes this a different identifier. The name differs too, or the duplicate
  // name rule would refuse it.
  EngagementAccount fresh = account(" acc-rev", "Receivables");  // another identifier: a new account
  fresh.project = testing::project_with_evidence(1, 1, 0);
  ASSERT_TRUE(upsert_engagement_account(engagement, fresh, forget));
  EXPECT_EQ(engagement.revision, start + 2);
  ASSERT_EQ(engagement.accounts.size(), 3u);
  EXPECT_FALSE(engagement.accounts[2].project);  // a new account starts without one
  EXPECT_TRUE(forgotten.empty());
}

// A change of general ledger codes or of the fixed asset plan calls the callback once with the
// stored project, while a change of materiality or judgements does not.
TEST_F(AccountRules, ChangedCodesOrPlanForgetTheSectionsVerificationAndMaterialityDoesNot) {
  struct Case {
    const char* name;
    std::function<void(EngagementAccount&)> change;
    bool forgets;
  };
  // The code order case swaps the first two codes, so the fixture's revenue account needs at least
  // two different ones. The same codes in another order count as changed.
  const Case cases[] = {
      {"materiality", [](EngagementAccount& a) { a.specific_materiality = OverrideMateriality{*Decimal::parse("9.00"), "r"}; },
       false},
      {"judgements", [](EngagementAccount& a) { a.judgements.clear(); }, false},
      {"codes", [](EngagementAccount& a) { a.gl_account_codes.push_back("4020"); }, true},
      {"code order", [](EngagementAccount& a) { std::swap(a.gl_account_codes[0], a.gl_account_codes[1]); }, true},
      {"a plan", [](EngagementAccount& a) { a.ppe_plan = PpeSamplingPlan{"include-accumulated-depreciation", {}}; },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    forgotten.clear();
    // A fresh engagement for each case keeps one case's change from being the starting point of
    // the next.
    Engagement e = testing::engagement(1, 1, 0);
    EngagementAccount changed = e.accounts[0];
    c.change(changed);
    ASSERT_TRUE(place_engagement_account(e, changed, forget));
    EXPECT_EQ(forgotten, c.forgets ? std::vector<std::string>{"p1"} : std::vector<std::string>{});
  }
  // An account without a project has no verification to forget.
  forgotten.clear();
  // The codes do change here, so the missing project is what keeps the callback from being called.
  EngagementAccount ppe = engagement.accounts[1];
  ppe.gl_account_codes = {"1500"};
  ASSERT_TRUE(place_engagement_account(engagement, ppe, forget));
  EXPECT_TRUE(forgotten.empty());
}

TEST_F(AccountRules, AtTheLastRevisionNothingIsPlacedOrAttached) {
  // This is the largest 32-bit unsigned value, so one more step would wrap round to zero.
  engagement.revision = 4294967295u;
  const Engagement before = engagement;
  const std::vector<Issue> overflow = {
      {"ENGAGEMENT_REVISION_OVERFLOW", "Engagement revision cannot be incremented.", "revision"}};
  // The account passes all the account checks, which leaves the revision as the only ground for
  // refusal. The append comes after the revision step and is not reached.
  auto placed = place_engagement_account(engagement, account("acc-9", "Inventory"), forget);
  ASSERT_FALSE(placed);
  EXPECT_EQ(plain(placed.error()), overflow);
  // The validator accepts the project and the account exists, so this too is refused by the
  // revision alone.
  auto attached = set_account_project(engagement, "acc-ppe", testing::project_with_evidence(1, 1, 0), sound);
  ASSERT_FALSE(attached);
  EXPECT_EQ(plain(attached.error()), overflow);
  EXPECT_EQ(engagement, before);
}

// Goes through the refusals in the order the code checks them, project first and account second,
// and then attaches a project successfully.
TEST_F(AccountRules, AttachingAProjectChecksItFindsTheAccountAndSeals) {
  // Two issues, one without a field, show that the validator's whole list is returned unchanged
  // and not just its first entry.
  const Issues broken = {field_error("AUDIT_PROJECT_STATE_INVALID", "Broken.", "status"), field_error("B", "Two.")};
  const Engagement before = engagement;
  auto refused = set_account_project(engagement, "acc-ppe", testing::project_with_evidence(1, 1, 0),
                                     [&](const project::AuditProject&) { return broken; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), broken);
  // Only the letter case differs from the stored "acc-ppe", which is enough for the account not to
  // be found.
  auto missing = set_account_project(engagement, "ACC-PPE", testing::project_with_evidence(1, 1, 0), sound);
  ASSERT_FALSE(missing);
  EXPECT_EQ(plain(missing.error()),
            (std::vector<Issue>{{"ACCOUNT_NOT_FOUND", "No account 'ACC-PPE' in this engagement.", "accountId"}}));
  // One comparison covers both refusals, since neither may raise the revision or store the
  // project.
  EXPECT_EQ(engagement, before);

  ASSERT_TRUE(set_account_project(engagement, "acc-ppe", testing::project_with_evidence(1, 1, 0), sound));
  EXPECT_EQ(engagement.revision, before.revision + 1);
  EXPECT_TRUE(engagement.accounts[1].project);
  EXPECT_TRUE(verify_engagement_fingerprint(engagement, sound));
}

// Inheritance applies only when the group has no judgements and its project, if there is one, was
// never finalised.
TEST_F(AccountRules, AGroupInheritsItsParentsJudgementsOnlyWhileEditable) {
  struct Case {
    const char* name;
    std::function<void(EngagementAccount& group)> prepare;
    bool applies;
  };
  // The three refusing cases each break one condition. Both project cases clear the judgements
  // first, or the earlier check for existing judgements would hide the one being tested.
  const Case cases[] = {
      {"an empty group without a project", [](EngagementAccount& g) { g.judgements.clear(); }, true},
      {"a group with judgements", [](EngagementAccount&) {}, false},
      {"a finalised group project",
       [](EngagementAccount& g) {
         g.judgements.clear();
         g.project = testing::project_with_evidence(1, 1, 0);
         g.project->status = project::ProjectStatus::Finalised;
       },
       false},
      {"a group project with a finalised snapshot",
       [](EngagementAccount& g) {
         g.judgements.clear();
         // The status is not set here, so this case depends on the snapshot check and not on the
         // status check.
         g.project = testing::project_with_evidence(1, 1, 1);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engagement e = testing::engagement(1, 1, 0);
    // The copied list goes through the duplicate assertion check when the group is stored, so the
    // fixture's revenue account must not already list Completeness.
    e.accounts[0].judgements.push_back({mus::Assertion::Completeness, mus::RiskGrade::Low, mus::AssuranceLevel::Low});
    c.prepare(e.accounts[1]);
    const Engagement before = e;
    auto inherited = inherit_parent_judgements(e, "acc-rev", "acc-ppe", forget);
    // Declining to inherit is a successful result holding false, so success is asserted for every
    // case before the value is compared.
    ASSERT_TRUE(inherited);
    EXPECT_EQ(*inherited, c.applies);
    if (c.applies) {
      EXPECT_EQ(e.accounts[1].judgements, e.accounts[0].judgements);
      EXPECT_EQ(e.revision, before.revision + 1);
    } else {
      EXPECT_EQ(e, before);
    }
  }
  // An unknown parent is answered with false and not with an "account not found" issue.
  EXPECT_FALSE(*inherit_parent_judgements(engagement, "missing", "acc-ppe", forget));
}

// Resolved facts carry the amount in force together with its source, and the factor inputs take
// either the stored judgements or a list given by the caller.
TEST_F(AccountRules, ResolvedFactsAndFactorInputsUseTheMaterialityInForce) {
  auto revenue = resolve_account_facts(engagement, "acc-rev");
  ASSERT_TRUE(revenue);
  EXPECT_EQ(revenue->engagement_id, "E1");
  EXPECT_EQ(revenue->engagement_revision, engagement.revision);
  EXPECT_EQ(revenue->details, engagement.details);
  EXPECT_EQ(revenue->account_name, "Revenue");
  EXPECT_EQ(revenue->specific_materiality.to_text(), "75000.00");
  // The amount is resolved to 75000.00, yet the source still says inherited, so a reader can tell
  // it was not set on the account.
  EXPECT_EQ(revenue->specific_materiality_source, SpecificMateriality{InheritedMateriality{}});
  auto ppe = resolve_account_facts(engagement, "acc-ppe");
  ASSERT_TRUE(ppe);
  EXPECT_EQ(ppe->specific_materiality.to_text(), "50000.00");
  EXPECT_EQ(ppe->completeness_consideration, "Fixed asset register agreed to the ledger");
  // Lookup respects case here as well: "Acc-rev" is not "acc-rev".
  EXPECT_EQ(resolve_account_facts(engagement, "Acc-rev").error().code, "ACCOUNT_NOT_FOUND");

  const mus::RiskFactorPolicy policy = mus::default_risk_factor_policy();
  // Passing no list means that the account's stored judgements are used.
  auto stored = derive_account_factor(engagement, "acc-rev", std::nullopt, policy);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->judgements, engagement.accounts[0].judgements);
  // An empty list is not the same as no list: falling back to the stored judgements here would
  // hide that none were selected.
  auto empty = derive_account_factor(engagement, "acc-rev", std::vector<mus::AssertionJudgement>{}, policy);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->judgements.empty());  // an empty list is used as given
  // With no judgements the engine refuses, and that refusal is then turned into an account issue
  // whose message starts with the account identifier.
  auto factor = mus::derive_mus_factor(empty->specific_materiality, empty->judgements, empty->policy);
  ASSERT_FALSE(factor);
  const ValidationIssue issue = validate_account_judgements(factor.error(), "acc-rev");
  EXPECT_EQ(issue.code, "ACCOUNT_ASSERTIONS_REQUIRED");
  EXPECT_EQ(issue.message, "acc-rev: " + factor.error().message);
  EXPECT_EQ(issue.field, "accounts.judgements");
}

TEST(AccountFactorIssues, EachEngineFailureHasItsCode) {
  using K = mus::MusError::Kind;
  // The last two kinds share one general code, so only the message tells them apart.
  const std::pair<K, const char*> cases[] = {
      {K::NoAssertionsSelected, "ACCOUNT_ASSERTIONS_REQUIRED"},
      {K::NonPositiveMateriality, "ACCOUNT_MATERIALITY_NOT_POSITIVE"},
      {K::NonPositivePopulation, "ACCOUNT_POPULATION_NOT_POSITIVE"},
      {K::NoResidualRisk, "ACCOUNT_NO_RESIDUAL_RISK"},
      {K::DuplicateAssertion, "ACCOUNT_SAMPLE_PLAN_INVALID"},
      {K::IntervalBelowOneUnit, "ACCOUNT_SAMPLE_PLAN_INVALID"},
  };
  for (const auto& [kind, code] : cases) {
    // The identifier is put before the engine's text: "a1" and "Why." give "a1: Why.".
    EXPECT_EQ(validate_account_judgements({kind, "Why."}, "a1"), field_error(code, "a1: Why.", "accounts.judgements"));
  }
}

// Each require function turns an absent value into a refusal and passes a present one through. An
// int stands in for the real types, as the value itself does not matter.
TEST(ExpenseGroupRefusals, CarryTheirCodesAndTheExpensePlansField) {
  EXPECT_EQ(plain(require_parent_account_scope<int>(std::nullopt).error()),
            (std::vector<Issue>{{"EXPENSE_GROUP_REVIEW_REQUIRED", "The parent reconciliation has no saved account scope.",
                                 "expensePlans"}}));
  EXPECT_EQ(plain(require_accepted_expense_ledger<int>(std::nullopt).error()).front().message,
            "Accept the expense ledger first.");
  EXPECT_EQ(plain(require_saved_group<int>(std::nullopt).error()).front().message, "Save the group first.");
  EXPECT_EQ(*require_saved_group<int>(7), 7);
  EXPECT_EQ(plain(expense_groups_invalid("Bad.")),
            (std::vector<Issue>{{"EXPENSE_GROUPS_INVALID", "Bad.", "expensePlans"}}));
  EXPECT_EQ(plain(expense_group_review_required("Choose a populated expense group.")).front().code,
            "EXPENSE_GROUP_REVIEW_REQUIRED");
}

TEST(NewAuditProject, StartsAsADraftWithOneCreationEvent) {
  project::CreateAuditProjectInput input;
  // The spaces around the identifier and the actor are there to show which steps trim them.
  input.project_id = "  p7 ";
  input.details = {"GL 2025", "Revenue", "Occurrence", std::nullopt, std::nullopt};
  input.engagement.engagement_id = "E1";
  input.actor = " Ana ";
  const records::UtcInstant now = testing::at("2025-03-04T05:06:07Z");
  std::string checked_id;
  // Keeps what the checker was given, so the test can show that it sees the identifier before
  // trimming.
  auto created = new_audit_project(input, now, [&](std::string_view id, const project::AuditProjectDetails&) {
    checked_id = std::string(id);
    return Issues{};
  });
  ASSERT_TRUE(created);
  EXPECT_EQ(checked_id, "  p7 ");
  EXPECT_EQ(created->project_id, "p7");
  EXPECT_EQ(created->schema_version, 8u);
  EXPECT_EQ(created->status, project::ProjectStatus::Draft);
  ASSERT_EQ(created->history.size(), 1u);
  EXPECT_EQ(created->history[0].actor, "Ana");
  EXPECT_EQ(created->history[0].note, project::project_created_note);
  EXPECT_EQ(created->created_at, now);
  EXPECT_EQ(created->last_modified_at, now);
  // Recomputing over the finished project must give the stored value, so nothing that enters the
  // fingerprint may change after it is taken.
  EXPECT_EQ(created->project_fingerprint, *project::project_state_fingerprint(*created));
  // The history fingerprint is tied to the trimmed identifier "p7", not to the text that was
  // entered.
  EXPECT_EQ(created->history_fingerprint, *project::history_fingerprint("p7", created->history));

  // The input is the one accepted above, so the refusal comes from the checker alone and its
  // issues must come back unchanged.
  const Issues refusal = {field_error("AUDIT_REQUIRED_VALUE_MISSING", "A nonblank project id is required.", "projectId")};
  auto refused = new_audit_project(input, now, [&](std::string_view, const project::AuditProjectDetails&) { return refusal; });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), refusal);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::engagement
