/*
 * Checks how a shared trial balance reading turns into handoff lines, and how a packet built from
 * such a reading is verified against a request. The readings start as JSON put together by one
 * helper, so they pass through the core text reader before a test uses them. The line tests vary
 * version, role and basis and compare the built lines in order. The verification test builds its
 * own packet, reads the reference back from it, and then changes one input at a time to see which
 * fault comes out.
 */
#include "ledvik/import/trial_balance_handoff/trial_balance_handoff.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace ledvik::import {
namespace {
namespace LEDVIK_UNITY_ID {

using Fault = TrialBalanceReadingFault;

// A reading of two in-scope accounts and one outside it, with the prior column.
TrialBalanceReading reading(std::uint8_t version, std::string current_role) {
  // std::to_string widens the version to int, so 2 is written as a digit and not as a character
  // code. The scope below holds abc1 while the line holds ABC-1, which is what makes the result
  // depend on how a version folds codes.
  const std::string text =
      R"({"version":)" + std::to_string(version) +
      R"(,"valueSemantics":"selectedSourceValues","clientName":"Acme Ltd","yearEnd":"2025-02-28",)"
      R"("sourcePath":"/papers/tb.xlsx","sheetName":"TB","skippedRows":[],)"
      R"("lines":[{"accountCode":"ABC-1","accountName":"Plant","balance":"150.50","priorBalance":"100"},)"
      R"({"accountCode":"9000","accountName":"Outside","balance":"1"},)"
      R"({"accountCode":"4000","accountName":null,"balance":"-20"}],)"
      R"("measureEvidence":{"version":1,"selection":{"sourceFingerprint":")" +
      std::string(64, 'a') + R"(","sheetName":"TB","currentMeasureId":"v1:TB:5:3",)"
      R"("currentRole":")" + current_role +
      R"(","currentDate":"2025-02-28","periodStart":null,"priorMeasureId":null,"priorDate":null,"scopeConfirmed":true},)"
      R"("headerRow":5,"codeColumn":1,"nameColumn":2,"current":{"id":"v1:TB:5:3","columns":[3],"representation":"signed","role":"closing",)"
      R"("asOf":"2025-02-28","interval":null,"relativePrior":false,"headings":[{"row":5,"column":3,"text":"Closing","nativeDate":null}],)"
      R"("inferredParentScope":false,"conflicts":[]},"prior":null},)"
      R"("origin":{"projectId":"p1","accountId":"a1","destination":"revenue","basis":"movement","scopeAccountCodes":["abc1","4000"],)"
      R"("acceptedImportFingerprint":")" +
      std::string(64, 'b') + R"(","actor":"AB","recordedAt":"2025-03-10T09:00:00Z"}})";
  auto read = core::read_trial_balance_reading_from_text(text);
  // ADD_FAILURE is used because the ASSERT macros need a function that returns void. A text that
  // cannot be read fails the test, and an empty reading goes back so that the failed result is not
  // dereferenced.
  if (!read) ADD_FAILURE() << read.error();
  return read ? *read : TrialBalanceReading{};
}

TEST(TrialBalanceHandoffLines, FoldCodesByVersionAndFollowTheBasis) {
  struct Case {
    const char* name;
    std::uint8_t version;
    std::string role;
    std::string_view basis;
    // Holds just the lines expected ahead of account 4000, which the loop appends itself. An empty
    // list therefore means that ABC-1 fell out of scope.
    std::vector<HandoffLine> lines;
  };
  const std::vector<Case> cases{
      {"v2 folds ABC-1 to abc1", 2, "closing", movement_basis, {{"ABC-1", "Plant", "150.50", "100"}}},
      {"v3 keeps the hyphen", 3, "closing", movement_basis, {}},
      {"opening plus movement: prior or 0", 2, "closing", opening_plus_movement_basis,
       {{"ABC-1", "Plant", "150.50", "100"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = reading(c.version, c.role);
    auto built = build_handoff_lines(r, c.basis);
    ASSERT_TRUE(built);
    // 4000 is in scope under both versions; its line comes second.
    std::vector<HandoffLine> expected = c.lines;
    // Account 4000 has no prior balance, which shows as 0 under opening plus movement and as empty
    // text under movement. Its null name becomes empty text too.
    expected.push_back({"4000", "", "-20", c.basis == opening_plus_movement_basis ? "0" : ""});
    EXPECT_EQ(*built, expected);
  }
}

TEST(TrialBalanceHandoffLines, MovementFromBalancesNeedsThePriorBalanceOnAMovementPaper) {
  // Account 4000 has a balance but no prior, so no movement can be worked out for it, and the
  // whole build fails instead of leaving that line out.
  auto r = reading(2, "movementFromBalances");
  auto movement = build_handoff_lines(r, movement_basis);
  ASSERT_FALSE(movement);
  EXPECT_EQ(movement.error(), Fault::UnreadableAmount);
  EXPECT_EQ(fault_message(movement.error()), "The shared trial balance contains an unreadable, duplicate or inexact amount.");

  // The same lines on a PPE paper: balances as read, a missing prior is 0.
  auto ppe = build_handoff_lines(r, opening_plus_movement_basis);
  ASSERT_TRUE(ppe);
  EXPECT_EQ(*ppe, (std::vector<HandoffLine>{{"ABC-1", "Plant", "150.50", "100"}, {"4000", "", "-20", "0"}}));

  // With every prior present the movement is balance less prior, and no prior is shown.
  r.lines.pop_back();
  // The line taken off the end is 4000. For ABC-1, 150.50 less 100 gives 50.5. Account 9000 also
  // lacks a prior, but it is out of scope and so does not fail the build.
  auto derived = build_handoff_lines(r, movement_basis);
  ASSERT_TRUE(derived);
  EXPECT_EQ(*derived, (std::vector<HandoffLine>{{"ABC-1", "Plant", "50.5", ""}}));

  // Exponent form is refused as an amount even where no subtraction is needed.
  r.lines.front().balance = "1.5e3";
  auto inexact = build_handoff_lines(r, opening_plus_movement_basis);
  ASSERT_FALSE(inexact);
  EXPECT_EQ(inexact.error(), Fault::UnreadableAmount);
}

TEST(SharedReadingVerification, GivesTheFirstFailingKind) {
  // As the loader accepts it: no prior column, every scope code on a line.
  TrialBalanceReading base = reading(3, "closing");
  base.lines.front().prior_balance.reset();
  base.origin.scope_account_codes = {"ABC-1", "4000"};
  auto packet = build_trial_balance_packet(base);
  ASSERT_TRUE(packet) << fault_message(packet.error());
  // Reading the reference back from the packet gives ids that belong to it, so the unchanged case
  // can agree.
  auto own = read_trial_balance_packet(*packet);
  ASSERT_TRUE(own);
  // This differs from the reading in form only: spaces round revenue, the scope codes in the other
  // order, and abc-1 in lower case. It must still agree.
  const ReadingRequest request{"Acme Ltd", "2025-02-28", " revenue ", "movement", std::string(64, 'b'), {"4000", "abc-1"}};
  const NativeAcceptance accepted{*own, true};

  struct Case {
    const char* name;
    std::function<void(std::optional<NativeAcceptance>&, DirectedReference&, ReadingRequest&)> change;
    std::optional<Fault> fault;
  };
  // Apart from the first, each case spoils a single input, so the fault can be put down to that
  // change.
  const std::vector<Case> cases{
      {"all agree", [](auto&, auto&, auto&) {}, std::nullopt},
      {"no acceptance", [](auto& a, auto&, auto&) { a.reset(); }, Fault::NoVerifiedReconciliation},
      {"not authorised", [](auto& a, auto&, auto&) { a->sampling_allowed = false; }, Fault::SamplingNotAuthorised},
      {"another reading", [](auto& a, auto&, auto&) { a->reference.reading_id = std::string(64, 'c'); },
       Fault::DifferentReading},
      {"no reference", [](auto&, auto& d, auto&) { d.reference.reset(); }, Fault::NoAcceptedReference},
      {"other context", [](auto&, auto& d, auto&) { d.reference->account_id = "a2"; }, Fault::SampleMismatch},
      {"other client", [](auto&, auto&, auto& r) { r.client_name = "Acme"; }, Fault::ContextDiffers},
      {"other basis", [](auto&, auto&, auto& r) { r.basis = "opening_plus_movement"; }, Fault::ContextDiffers},
      {"other ledger", [](auto&, auto&, auto& r) { r.ledger = std::string(64, 'd'); }, Fault::ContextDiffers},
      {"narrower scope", [](auto&, auto&, auto& r) { r.scope_account_codes.pop_back(); }, Fault::ContextDiffers},
      {"v3 does not fold the hyphen", [](auto&, auto&, auto& r) { r.scope_account_codes.back() = "ABC1"; },
       Fault::ContextDiffers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh copies per case keep one change from leaking into the next.
    std::optional<NativeAcceptance> acceptance = accepted;
    DirectedReference directed{*own};
    ReadingRequest asked = request;
    c.change(acceptance, directed, asked);
    auto checked = verify_shared_reading(*packet, acceptance, directed, asked);
    if (c.fault) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.fault);
    } else {
      EXPECT_TRUE(checked);
    }
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::import
