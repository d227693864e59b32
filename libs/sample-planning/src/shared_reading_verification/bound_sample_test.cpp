/*
 * Builds small engagements with frozen snapshots, turns them into sample packets and checks what
 * `verify_bound_sample` returns for them. A case edits the packet, the native project or both, and
 * the expected message tells which comparison noticed the difference. Packets are derived from the
 * snapshots themselves, so the timing of a native edit matters: one made before the packet is
 * built shows in both, one made afterwards leaves them disagreeing. `expect_cases` drives the two
 * case tables, while the remaining tests look at unbound packets, the order of the checks and the
 * version flag.
 */
#include "ledvik/sample_planning/shared_reading_verification/bound_sample.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "shared_reading_verification/packet_fixture.hpp"

namespace ledvik::sample_planning::shared_reading_verification {
namespace {
namespace LEDVIK_UNITY_ID {

using testing::array_of;
using testing::object_of;

// The revenue project: "run-1" unpaired, "run-2" unpaired, and the pair
// "run-dr"/"run-cr", each reconciled against the same reading.
testing::Engagement bound_engagement() {
  // The order matters to later cases, which edit `finalised_snapshots[0]` and mean "run-1". The
  // last two snapshots share "pair-1" and differ in sign scope, which makes them the two sides of
  // one complete pair.
  testing::Engagement e;
  AuditProject& project = e.add("revenue", "revenue-project");
  project.finalised_snapshots = {testing::reconciled_snapshot("run-1", SignScope::Debits, std::nullopt),
                                 testing::reconciled_snapshot("run-2", SignScope::Debits, std::nullopt),
                                 testing::reconciled_snapshot("run-dr", SignScope::Debits, "pair-1"),
                                 testing::reconciled_snapshot("run-cr", SignScope::Credits, "pair-1")};
  return e;
}

// The side the page builds, with its frozen trial balance and rich rows.
json::Value bound_side(const AuditProject& project, const std::string& run_id) {
  for (const FinalisedSelectionSnapshot& s : project.finalised_snapshots) {
    if (s.sample_run.run_id != run_id) continue;
    json::Value side = testing::side_for(project.project_id, s);
    // The evidence is worked out from the snapshot as it stands at this call, so the packet keeps
    // the figures of that moment even if a case edits the snapshot later.
    const FrozenTrialBalanceEvidence evidence = *frozen_evidence_of(project.project_id, s);
    json::Object& workbook = object_of(object_of(side)["workbook"]);
    workbook["frozenTrialBalance"] = records::record_to_value(evidence);
    // One row per comparison, in the same order, so row k describes the k-th frozen account. An
    // absent figure becomes a JSON null and its member stays present. The rows carry no member for
    // the blank-opening flag, which one of the cases depends on.
    json::Array rows;
    for (const FrozenTrialBalanceAccount& account : *evidence.comparisons) {
      rows.push_back(json::Object{{"accountCode", account.account_code},
                                  {"trialBalance", testing::optional_text(account.current)},
                                  {"priorBalance", testing::optional_text(account.prior)},
                                  {"ledgerMovement", testing::optional_text(account.ledger_movement)},
                                  {"expectedClosing", testing::optional_text(account.expected_closing)}});
    }
    workbook["completeness"] = json::Object{{"accounts", std::move(rows)}};
    return side;
  }
  // An unknown run identity is a mistake in the test data, so it ends the test program instead of
  // giving a packet with a side too few.
  std::abort();
}

// Sides follow the order of `runs`, and a run named twice gives two equal sides, which the
// repeated-snapshot case uses. The account scope is fixed at the two codes the fixture's reading
// covers, and an absent pair is written as an explicit null.
json::Value bound_packet(testing::Engagement& e, const std::vector<std::string>& runs,
                         std::optional<std::string> pair = std::nullopt) {
  json::Array sides;
  for (const std::string& run : runs) sides.push_back(bound_side(e.project("revenue-project"), run));
  return json::Object{{"schema", "ledvik.auditSample.v1"},
                      {"destination", "revenue"},
                      {"pairId", pair ? json::Value(*pair) : json::Value(nullptr)},
                      {"accountCodes", json::Array{"4100", "4200"}},
                      {"sides", std::move(sides)}};
}

// Gives a reference into `packet`, so assigning through it edits the packet in place. The side
// must still have its `completeness` rows, and `k` counts accounts in comparison order.
json::Value& row(json::Value& packet, std::size_t side, std::size_t k) {
  return array_of(object_of(object_of(object_of(array_of(object_of(packet)["sides"])[side])["workbook"])["completeness"])["accounts"])[k];
}

struct Case {
  std::string name;
  std::function<json::Value(testing::Engagement&)> packet;
  // Runs after the packet is built, so its edit reaches the snapshots but not the packet. It stays
  // empty when the packet function makes the whole change.
  std::function<void(testing::Engagement&)> native;
  std::string message;  // empty: passes
};

json::Value one(testing::Engagement& e) { return bound_packet(e, {"run-1"}); }

// Each case's packet checked against its engagement: a passing one gives one
// verified side per packet side, a refused one its message.
void expect_cases(const std::vector<Case>& cases, const std::function<testing::Engagement()>& engagement,
                  const BoundChecks& checks) {
  // A fresh engagement for each case keeps the edits of one from reaching the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::Engagement e = engagement();
    json::Value packet = c.packet(e);
    if (c.native) c.native(e);
    // The view is taken after both edits, so the verifier sees the native project in its final
    // state.
    const EngagementView view = e.view();
    const auto sides = verify_bound_sample(view, packet, "revenue", checks);
    if (c.message.empty()) {
      // A fatal assertion returns from this helper, so the cases after a failing one do not run.
      // The trace above names the case that stopped it.
      ASSERT_TRUE(sides) << sides.error().message;
      EXPECT_EQ(sides->size(), array_of(object_of(packet)["sides"]).size());
      continue;
    }
    ASSERT_FALSE(sides);
    // The code is compared along with the text, so the right message under another code still
    // fails.
    EXPECT_EQ(sides.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID", c.message));
  }
}

TEST(BoundSample, ProvesScopeFiguresAndPairsAgainstTheSnapshots) {
  // Counts calls of the injected reading check, which itself accepts everything. The refusals in
  // the table therefore come from the verifier's own comparisons.
  int reading_checks = 0;
  const BoundChecks checks{[&](const EngagementAccountView&, const FinalisedSelectionSnapshot&,
                               const FrozenTrialBalanceEvidence&) -> Result<void, CommandError> {
                             ++reading_checks;
                             return ok();
                           }};
  const std::vector<Case> cases = {
      {"one bound side", one, {}, ""},
      {"the pair", [](testing::Engagement& e) { return bound_packet(e, {"run-dr", "run-cr"}, "pair-1"); }, {}, ""},
      {"version 3 codes \"4100 \" and \"4100\"",
       [](testing::Engagement& e) {
         json::Value p = one(e);
         // The trailing space does not survive folding, so both entries become the single code
         // 4100 and the scope is refused as ambiguous, before it is compared with the reading's
         // scope.
         object_of(p)["accountCodes"] = json::Array{"4100 ", "4100"};
         return p;
       },
       {}, "The sample account scope is empty or ambiguous."},
      {"a code that is not text",
       [](testing::Engagement& e) {
         json::Value p = one(e);
         // The digits match a scoped code, but a JSON number is not converted to text.
         object_of(p)["accountCodes"] = json::Array{4100u};
         return p;
       },
       {}, "The sample account scope is invalid."},
      {"another scope than the reading's",
       [](testing::Engagement& e) {
         json::Value p = one(e);
         // This scope is well formed on its own, so it is refused later than the two cases above,
         // when it is compared with the reading's 4100 and 4200.
         object_of(p)["accountCodes"] = json::Array{"4100"};
         return p;
       },
       {}, "The sample scope or destination differs from its accepted reading."},
      {"only one of two sides bound",
       [](testing::Engagement& e) {
         json::Value p = bound_packet(e, {"run-dr", "run-cr"}, "pair-1");
         // Leaves one bound side out of two. A packet with no bound side is let through as
         // unbound, but a mixture is refused.
         object_of(object_of(array_of(object_of(p)["sides"])[1])["workbook"]).erase("frozenTrialBalance");
         return p;
       },
       {}, "Every new frozen side needs the same explicit destination and bound context."},
      {"a null prior where the native one exists",
       [](testing::Engagement& e) {
         json::Value p = one(e);
         // Only the rich row changes here and the frozen context still matches the snapshot, so
         // the refusal comes from the comparison of rich figures. A null counts as a claim that
         // there is no figure, not as a figure left out.
         object_of(row(p, 0, 0))["priorBalance"] = nullptr;
         return p;
       },
       {}, "The rich frozen figures differ from the native comparison."},
      {"a null prior where there is no native one",
       [](testing::Engagement& e) {
         // The native figure is removed before the packet is built, so the snapshot, the frozen
         // context and the rich row agree that there is none.
         e.project("revenue-project").finalised_snapshots[0].trial_balance_reconciliation->report.accounts[0]
             .prior_balance.reset();
         json::Value p = one(e);
         // Makes sure the packet holds the null this case is about; without it the case could pass
         // for another reason.
         EXPECT_EQ(object_of(row(p, 0, 0))["priorBalance"], json::Value(nullptr));
         return p;
       },
       {}, ""},
      {"a rich figure changed after the sample was built",
       one,
       [](testing::Engagement& e) {
         // The same edit as in the case above, but made after the packet was built. The packet's
         // frozen context still has the old figure, so the context comparison refuses it before
         // the rich rows matter.
         e.project("revenue-project").finalised_snapshots[0].trial_balance_reconciliation->report.accounts[0]
             .prior_balance.reset();
       },
       "The sample's reading, figures or paired context differ from the native frozen snapshot."},
      {"a missing blank-opening flag where the native flag is set",
       [](testing::Engagement& e) {
         // Set before the packet is built, so the frozen context agrees with the snapshot. The
         // difference is in the rich row for this account, which does not mention the flag.
         e.project("revenue-project").finalised_snapshots[0].trial_balance_reconciliation->report.accounts[1]
             .opening_blank_read_as_nil = true;
         return one(e);
       },
       {}, "The frozen blank opening marker changed."},
      {"rich accounts on one side only",
       [](testing::Engagement& e) {
         json::Value p = bound_packet(e, {"run-dr", "run-cr"}, "pair-1");
         // The first side has rich rows and the second does not, which breaks the rule that the
         // sides of a packet agree on carrying them.
         object_of(object_of(array_of(object_of(p)["sides"])[1])["workbook"]).erase("completeness");
         return p;
       },
       {}, "Only part of the paired sample carries rich frozen accounts."},
      {"a rich row outside the scope",
       [](testing::Engagement& e) {
         json::Value p = one(e);
         object_of(row(p, 0, 1))["accountCode"] = "4300";
         return p;
       },
       {}, "A rich account is outside its native frozen scope."},
      {"a rich row repeated after folding",
       [](testing::Engagement& e) {
         json::Value p = one(e);
         // Folds to 4100, which the first row already names. The code is inside the scope, so the
         // refusal is for the repetition and not for an unknown account.
         object_of(row(p, 0, 1))["accountCode"] = " 4100";
         return p;
       },
       {}, "The rich frozen account scope is ambiguous."},
      {"two unpaired bound sides",
       [](testing::Engagement& e) { return bound_packet(e, {"run-1", "run-2"}); },
       {}, "The directed sample does not contain the complete native frozen pair."},
      {"the same snapshot twice",
       [](testing::Engagement& e) { return bound_packet(e, {"run-1", "run-1"}); },
       {}, "A paired sample repeats a frozen snapshot."},
      {"another destination",
       [](testing::Engagement& e) {
         json::Value p = one(e);
         object_of(p)["destination"] = "other-income";
         return p;
       },
       {}, "Every new frozen side needs the same explicit destination and bound context."},
  };
  expect_cases(cases, bound_engagement, checks);
  // Guards against a table that passes without the injected check ever being reached; the exact
  // number of calls is left open.
  EXPECT_GT(reading_checks, 0);
}

TEST(BoundSample, PassesUnboundPacketsAndRunsTheRetainedReadingCheckInOrder) {
  testing::Engagement e = bound_engagement();
  const EngagementView view = e.view();
  // Refuses whatever it is given, so the presence or absence of its error tells whether the
  // verifier got as far as this check.
  const BoundChecks refusing{[](const EngagementAccountView&, const FinalisedSelectionSnapshot&,
                                const FrozenTrialBalanceEvidence&) -> Result<void, CommandError> {
                               return fail(CommandError("AUDIT_TRIAL_BALANCE_STAGE_FAILED",
                                                        "The retained reading identity is invalid."));
                             }};
  // These sides have no frozen trial balance. The result is a success with no verified sides, and
  // the refusing check has no effect on it.
  const json::Value unbound = testing::packet_for(e.project("revenue-project"), {"run-1"});
  const auto none = verify_bound_sample(view, unbound, "revenue", refusing);
  ASSERT_TRUE(none) << none.error().message;
  EXPECT_TRUE(none->empty());

  const auto refused = verify_bound_sample(view, bound_packet(e, {"run-1"}), "revenue", refusing);
  ASSERT_FALSE(refused);
  // The injected check's error comes back with its own code and text, not rewrapped as a context
  // error.
  EXPECT_EQ(refused.error(), CommandError("AUDIT_TRIAL_BALANCE_STAGE_FAILED", "The retained reading identity is invalid."));

  json::Value v4 = bound_packet(e, {"run-1"});
  // The refusing check would reject this packet too, so getting the version message proves that
  // the version is examined first.
  object_of(object_of(object_of(object_of(array_of(object_of(v4)["sides"])[0])["workbook"])["frozenTrialBalance"])["readingReference"])["version"] = 4u;
  const auto unsupported = verify_bound_sample(view, v4, "revenue", refusing);
  ASSERT_FALSE(unsupported);
  EXPECT_EQ(unsupported.error().message, "The shared trial-balance schema or evidence version is unsupported.");
}

// "run-1" frozen with a PPE section over 4100 and 4200, sampling 4100 only,
// and the packet that carries its plan and sampling scope.
testing::Engagement ppe_engagement() {
  testing::Engagement e = bound_engagement();
  section_scope::SectionAccountScope scope;
  scope.version = 2;
  scope.reconciliation_account_codes = {"4100", "4200"};
  scope.sampling_account_codes = {"4100"};
  scope.ppe_plan.treatment = "exclude-accumulated-depreciation";
  scope.ppe_plan.accounts = {{"4100", "Plant", "-1000.00", "cost", "cost", true},
                             {"4200", "Depreciation", "-1000.00", "accumulated-depreciation", "accumulated-depreciation", true}};
  // Only "run-1" receives the section scope; the other snapshots stay without one. The sampling
  // scope is narrower than the reconciliation scope because 4200 is the depreciation account that
  // the treatment excludes.
  e.project("revenue-project").finalised_snapshots[0].section_scope = scope;
  return e;
}

json::Value ppe_packet(testing::Engagement& e) {
  json::Value p = one(e);
  const auto& scope = *e.project("revenue-project").finalised_snapshots[0].section_scope;
  object_of(p)["ppe"] = records::record_to_value(scope.ppe_plan);
  // Stands beside `accountCodes`, which keeps both 4100 and 4200. The two members are checked
  // against different parts of the frozen scope.
  object_of(p)["samplingAccountCodes"] = json::Array{"4100"};
  return p;
}

// The PPE packet with one change to its top-level members.
std::function<json::Value(testing::Engagement&)> ppe_changed(std::function<void(json::Object&)> change) {
  // `change` is captured by copy, because the returned function is stored in a case and called
  // after this call has ended.
  return [change](testing::Engagement& e) {
    json::Value p = ppe_packet(e);
    change(object_of(p));
    return p;
  };
}

TEST(BoundSample, ProvesAPpeSidesPlanAndScopesAgainstTheFrozenSection) {
  const BoundChecks checks{[](const EngagementAccountView&, const FinalisedSelectionSnapshot&,
                              const FrozenTrialBalanceEvidence&) -> Result<void, CommandError> { return ok(); }};
  const std::string scope_differs = "The directed PPE reconciliation or sampling scope differs from the frozen native scope.";
  // The " 4100" case passes because the leading space is not treated as a different account. An
  // erased plan and a null plan give the same refusal.
  const std::vector<Case> cases = {
      {"the frozen plan and scopes", ppe_packet, {}, ""},
      {"a spaced sampling code under a literal scope",
       ppe_changed([](json::Object& p) { p["samplingAccountCodes"] = json::Array{" 4100"}; }), {}, ""},
      {"no plan", ppe_changed([](json::Object& p) { p.erase("ppe"); }), {},
       "The directed PPE sample is missing its frozen sampling plan."},
      {"a null plan", ppe_changed([](json::Object& p) { p["ppe"] = nullptr; }), {},
       "The directed PPE sample is missing its frozen sampling plan."},
      {"another treatment",
       ppe_changed([](json::Object& p) { object_of(p["ppe"])["treatment"] = "include-accumulated-depreciation"; }), {},
       "The directed PPE treatment or account classifications differ from the frozen native plan."},
      {"no sampling scope", ppe_changed([](json::Object& p) { p.erase("samplingAccountCodes"); }), {},
       "The directed PPE sample needs its separate sampling scope."},
      {"a sampling code that is not text", ppe_changed([](json::Object& p) { p["samplingAccountCodes"] = json::Array{4100u}; }),
       {}, "The sampling scope is invalid."},
      {"another sampling scope",
       ppe_changed([](json::Object& p) { p["samplingAccountCodes"] = json::Array{"4100", "4200"}; }), {}, scope_differs},
      {"a reconciliation scope the section does not cover", ppe_packet,
       [](testing::Engagement& e) {
         // The edit comes after the packet is built. The packet's 4100 and 4200 still match the
         // reading, so the refusal comes from the section scope, which now covers 4100 alone.
         e.project("revenue-project").finalised_snapshots[0].section_scope->reconciliation_account_codes = {"4100"};
       },
       scope_differs},
  };
  expect_cases(cases, ppe_engagement, checks);
}

TEST(ReadingIdentityVersion, SelectsThePlainFoldOnlyForVersionThree) {
  const auto three = reading_identity_version_flag(3);
  const auto two = reading_identity_version_flag(2);
  ASSERT_TRUE(three);
  ASSERT_TRUE(two);
  EXPECT_TRUE(*three);
  EXPECT_FALSE(*two);
  // 1 and 4 sit directly beside the accepted versions 2 and 3. An unknown version must be an
  // error, since a plain false would pass it off as version 2.
  for (std::uint64_t version : {0u, 1u, 4u, 255u}) {
    const auto refused = reading_identity_version_flag(version);
    ASSERT_FALSE(refused) << version;
    EXPECT_EQ(refused.error(), CommandError("AUDIT_SHARED_READING_CONTEXT_INVALID",
                                            "The shared trial-balance schema or evidence version is unsupported."));
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planning::shared_reading_verification
