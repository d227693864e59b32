/*
 * Builds small review sections in memory and holds the section checks to the answer expected for
 * each. The builders turn short arguments into papers whose event list, revision and current
 * entries agree, so that a case can then break one thing. Fixture sources are needed by the
 * mapping cases alone, because those look at real rows; the other sections are checked with null
 * sources or take none. Some cases edit a paper that an earlier expectation has already used, so
 * the order of statements inside a test matters.
 */
#include "opening_balance/storage/section_checks.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "opening_balance/source/validation_fixtures.hpp"
#include "opening_balance/source/value_readers.hpp"

namespace ledvik::engagement_setup::opening_balance {
namespace {
namespace LEDVIK_UNITY_ID {

// Built on first use and kept for the whole run, so the reference stays valid and the binding
// taken in the mapping builder matches the source later handed to the check.
const PriorSource& prior() {
  static const PriorSource s = fixtures::caseware_source();
  return s;
}
const PriorSource& client() {
  static const PriorSource s = fixtures::client_source();
  return s;
}

// The origin defaults to manual, where the cases do not test equal codes; a case about code
// equality has to pass "exact" itself.
MappingGroup group(std::string id, std::vector<std::string> prior_ids, std::vector<std::string> client_ids,
                   std::string origin = "manual") {
  return {std::move(id), std::move(prior_ids), std::move(client_ids), std::move(origin), "Matched"};
}

// Replays the groups as events: the revision is raised before each event is stored, so two groups
// give events 1 and 2 and a paper at revision 2. The loop copies each group, and it must run
// before the list is moved into the paper or there would be nothing left to copy.
MappingPaper mapping(std::vector<MappingGroup> groups) {
  MappingPaper m{0, source_binding(prior()), source_binding(client()), {}, {}};
  for (const MappingGroup& g : groups) m.events.push_back({++m.revision, "group", g});
  m.groups = std::move(groups);
  return m;
}

TEST(SectionChecks, Mapping) {
  struct Case {
    const char* name;
    MappingPaper paper;
    bool valid;
  };
  // r6 is "1000 Bank" in the CaseWare source; r2 is client 1000, r3 client 2000.
  MappingPaper repeated_revision = mapping({group("a", {"r6"}, {"r2"}), group("b", {"r7"}, {"r3"}), group("c", {"r9"}, {})});
  // The paper stays at revision 3 while its events now read 1, 2, 2, so the count of events still
  // fits and the repeated number is what is wrong.
  repeated_revision.events[2].revision = 2;
  MappingPaper generated = mapping({group("x", {"r6"}, {"r2"}, "exact")});
  PriorSource named = prior();
  // Row 6 gets the code 1000 through the name-only identity, meaning that the code was made from
  // the text "1000 Bank" and was not supplied by the source.
  named.selection.name_only_identity = NameIdentity{1, "", "", "", {NameRow{6, "1000 Bank", "1000"}}};
  const Case cases[] = {
      {"revisions 1, 2, 2", repeated_revision, false},
      {"a client row in two groups", mapping({group("a", {"r6"}, {"r2"}), group("b", {"r7"}, {"r2"})}), false},
      {"a prior row twice in one group", mapping({group("a", {"r6", "r6"}, {"r2"})}), false},
      {"an exact group of equal codes", mapping({group("x", {"r6"}, {"r2"}, "exact")}), true},
      {"an exact group of different codes", mapping({group("x", {"r6"}, {"r3"}, "exact")}), false},
      {"a row that is not accepted", mapping({group("a", {"r4"}, {"r2"})}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_mapping_paper(c.paper, &prior(), &client()), c.valid);
  }
  // A code generated from the row's name counts as none while bound to that source.
  generated.prior_binding = source_binding(named);
  // The same exact group of r6 and r2 passes in the table above, where the code is the source's
  // own. Here the equal codes no longer support it.
  EXPECT_FALSE(check_mapping_paper(generated, &named, &client()));
  PriorSource replaced = named;
  // The mapping keeps the binding taken from the source before this change, so it now names an
  // earlier source than the one passed in, and the generated code is no longer held against it.
  replaced.source_revision = 2;
  EXPECT_TRUE(check_mapping_paper(generated, &replaced, &client()));
}

ExplanationMember member(std::string key, std::string difference, std::vector<std::string> audited = {},
                         std::vector<std::string> client_ids = {}) {
  // A member with no rows on either side gets a client row made from its key, such as c-a and c-b,
  // so two members of one decision do not share a row. This has to happen before the key is moved
  // away below.
  if (audited.empty() && client_ids.empty()) client_ids = {"c-" + key};
  return {std::move(key), std::move(audited), std::move(client_ids), std::move(difference), std::nullopt, false};
}

// The revision is passed in by hand and must equal the number of the event that will carry the
// decision: 1 for the first event, 2 for the second.
ExplanationDecision decision(std::string id, std::string status, std::vector<ExplanationMember> members,
                             std::uint64_t revision) {
  ExplanationDecision d;
  d.id = std::move(id);
  d.kind = "reclassification";
  d.origin = "auditorSelected";
  d.status = std::move(status);
  d.members = std::move(members);
  d.note = "Reclassified";
  d.revision = revision;
  return d;
}

// Appends each event under the next revision and replays it into the current decisions. An event
// for a known id takes the place of the earlier decision and goes to the end, so a confirm and a
// discard of d leave two events but one decision.
ExplanationPaper explanation(std::string method, std::vector<std::pair<std::string, ExplanationDecision>> events) {
  ExplanationPaper e;
  e.method_version = std::move(method);
  e.prior_binding = "p";
  e.client_binding = "c";
  for (auto& [action, d] : events) {
    e.events.push_back({++e.revision, action, d});
    std::erase_if(e.decisions, [&](const ExplanationDecision& x) { return x.id == d.id; });
    e.decisions.push_back(d);
  }
  return e;
}

TEST(SectionChecks, Explanation) {
  const std::string v2 = "opening-balance-explanations-v2";
  // Varies the second member's difference alone. The first is 100, so -100 brings the sum to 0 and
  // is accepted, while -90 leaves 10 and is refused.
  const auto confirmed = [&](std::string second) {
    return explanation(v2, {{"confirm", decision("d", "confirmed", {member("a", "100"), member("b", std::move(second))}, 1)}});
  };
  // Both events carry balanced members, 100 and -100, so the sums give no reason to refuse; it is
  // the step from confirmed to discarded that is not allowed.
  ExplanationPaper confirm_then_discard =
      explanation(v2, {{"confirm", decision("d", "confirmed", {member("a", "100"), member("b", "-100")}, 1)},
                       {"discard", decision("d", "unconfirmed", {member("a", "100"), member("b", "-100")}, 2)}});
  // The discard may carry other members than the draft did: one member of 0 becomes 5 and -5.
  ExplanationPaper draft_then_discard =
      explanation(v2, {{"draft", decision("d", "draft", {member("a", "0")}, 1)},
                       {"discard", decision("d", "unconfirmed", {member("a", "5"), member("b", "-5")}, 2)}});
  struct Case {
    const char* name;
    ExplanationPaper paper;
    bool valid;
  };
  const Case cases[] = {
      {"confirmed 100 and -100", confirmed("-100"), true},
      {"confirmed 100 and -90", confirmed("-90"), false},
      {"a draft of one zero member", explanation(v2, {{"draft", decision("d", "draft", {member("a", "0")}, 1)}}), true},
      {"confirm then discard", confirm_then_discard, false},
      {"draft then discard", draft_then_discard, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With null sources there are no rows to look up, so invented ids such as c-a do not matter
    // here.
    EXPECT_EQ(check_explanation_paper(c.paper, nullptr, nullptr), c.valid);
  }
  // Shows that the accepted paper really ends in the discarded state, so the case above did not
  // pass on a leftover draft.
  EXPECT_EQ(draft_then_discard.decisions.back().status, "unconfirmed");
  // The method never goes back.
  ExplanationPaper earlier = confirmed("-100");
  ExplanationPaper first_method = earlier;
  // Nothing else differs from the earlier paper, so the refusal below can come from the method
  // alone. A paper also extends itself, with no event appended.
  first_method.method_version = "opening-balance-explanations-v1";
  EXPECT_FALSE(explanation_extends(first_method, earlier));
  EXPECT_TRUE(explanation_extends(earlier, earlier));
}

// A review with its confirmation fields filled in. The representation and the profit rows are left
// to the caller because the closing test plays them against each other.
BasisReview confirmed_review(std::string representation, std::vector<std::string> profit_rows) {
  BasisReview r;
  r.source_binding = "old";
  r.period = "2024-02-29";
  r.scope = "completeLedger";
  r.representation = std::move(representation);
  r.basis = "unclosed";
  r.retained_row_ids = {"r1"};
  r.profit_row_ids = std::move(profit_rows);
  r.coverage_confirmed = true;
  r.evidence = "Agreed to the AFS";
  r.actor = "A Auditor";
  r.reviewed_on = "2025-03-10";
  r.confirmed = true;
  return r;
}

ClosingPaper closing(BasisReview prior_review, BasisReview client_review) {
  ClosingPaper c;
  c.method_version = "opening-balance-closing-basis-v1";
  c.revision = 1;
  c.prior_review = std::move(prior_review);
  c.client_review = std::move(client_review);
  c.afs = {"100", "debit", "whole", "cents", "ZAR", "2024-02-29", "v1", "AFS 2024", true};
  return c;
}

TEST(SectionChecks, ClosingMovementAndProcedure) {
  const BasisReview good = confirmed_review("ledgerControl", {"r2"});
  EXPECT_TRUE(check_closing_paper(closing(good, good), nullptr, nullptr, true));
  // A ledger control representation takes one profit row; a second row in the prior review is
  // enough to refuse the closing, though the client review is good.
  EXPECT_FALSE(check_closing_paper(closing(confirmed_review("ledgerControl", {"r2", "r3"}), good), nullptr, nullptr, true));
  ClosingPaper keyed = closing(good, good);
  keyed.confirmation_key = "key";
  keyed.confirmed_by = "A Auditor";
  keyed.confirmed_on = "2025-03-11";
  EXPECT_TRUE(check_closing_paper(keyed, nullptr, nullptr, true));
  // The key, name and date of the closing's confirmation stay in place, so this shows that a
  // confirmed closing needs both of its reviews confirmed.
  keyed.client_review.confirmed = false;
  EXPECT_FALSE(check_closing_paper(keyed, nullptr, nullptr, true));

  // A paper with no events stands at revision 0 and is valid.
  MovementPaper movement{"opening-balance-movements-v1", 0, "b", {}, {}};
  EXPECT_TRUE(check_movement_paper(movement));
  MovementDecision confirmed{"m1", {"g1", "g2"}, "confirmed", "reclassification", "Moved", 1};
  // The event, the decision inside it, the current decisions and the paper's revision are brought
  // to 1 together, since the section must equal its replayed events.
  movement.events.push_back({1, "confirm", confirmed});
  movement.decisions.push_back(confirmed);
  movement.revision = 1;
  EXPECT_TRUE(check_movement_paper(movement));
  MovementPaper rejected = movement;
  MovementDecision reject{"m1", {"g1", "g2"}, "rejected", std::nullopt, "No", 2};
  rejected.events.push_back({2, "reject", reject});
  // The current list and the revision follow the second event, which leaves the forbidden step as
  // the reason for refusal.
  rejected.decisions = {reject};
  rejected.revision = 2;
  EXPECT_FALSE(check_movement_paper(rejected));  // a confirmed decision cannot be rejected

  ProcedurePaper procedure;
  procedure.method_version = "opening-balance-method-proposed-v1";
  procedure.approval_state = "pending-ostrel-methodology-approval";
  procedure.conclusion.status = "draft";
  ProcedureResponse response;
  response.applicability = "applicable";
  response.status = "notStarted";
  // Fills the fixed set M01 to M26. Single digits are padded, so 9 gives M09 and 10 gives M10, and
  // each map key equals the id inside its response.
  for (int i = 1; i <= 26; ++i) {
    response.id = std::string(i < 10 ? "M0" : "M") + std::to_string(i);
    procedure.responses[response.id] = response;
  }
  EXPECT_TRUE(check_procedure_paper(procedure));
  ProcedurePaper short_keys = procedure;
  // Taking the node out lets its key change in place. The id inside is changed with it, so there
  // are still 26 responses with matching ids and the unpadded M1 is the one thing wrong.
  auto node = short_keys.responses.extract("M01");
  node.key() = "M1";
  node.mapped().id = "M1";
  short_keys.responses.insert(std::move(node));
  EXPECT_FALSE(check_procedure_paper(short_keys));
  ProcedurePaper extra = procedure;
  ProcedureResponse x = response;
  // Ids of added procedures are padded too: X1 is refused and X01 is accepted.
  x.id = "X1";
  extra.additional.push_back({"Inspect", x});
  EXPECT_FALSE(check_procedure_paper(extra));
  extra.additional.back().response.id = "X01";
  EXPECT_TRUE(check_procedure_paper(extra));
  ProcedurePaper blank_evidence = procedure;
  // A reference into the paper's own map, so the edits below, including the last one after the
  // first check, change the paper under test.
  ProcedureResponse& done = blank_evidence.responses["M02"];
  done.status = "performed";
  // An entry of two spaces makes the list non-empty but names no evidence. The remaining fields of
  // a performed response are filled in, so this entry decides the result.
  done.evidence_refs = {"  "};
  done.confirmation_key = "k";
  done.preparer = done.reviewer = done.review_extent = "A";
  done.prepared_on = done.reviewed_on = "2025-03-10";
  EXPECT_FALSE(check_procedure_paper(blank_evidence));
  done.evidence_refs = {"WP 1"};
  EXPECT_TRUE(check_procedure_paper(blank_evidence));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup::opening_balance
