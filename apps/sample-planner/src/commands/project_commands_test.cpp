/*
 * Runs project commands through the planner's dispatcher and compares their answers with what the
 * planning functions give when called directly. A fixture project is turned into page text and
 * sent with call_planner, and the answer is read by path or compared as whole bytes. Some tests go
 * below the dispatcher, to fix the time or to look at what an answer's text cannot show, such as
 * spare room or sending in pieces. Held projects and the work of the latest pair review outlive a
 * call, so tests that depend on them set them up or clear them first.
 */
#include "commands/project_commands.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "commands/engagement_bodies.hpp"
#include "commands/held_projects.hpp"
#include "commands/project_bodies.hpp"
#include "errors/audit_error.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/scan.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/core/records/record.hpp"
#include "ledvik/platform/shell/answer_pieces.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/import/run/workbook_import.hpp"
#include "ledvik/sample_planning/population/build.hpp"
#include "ledvik/sample_planning/project/snapshot.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"
#include "ledvik/sample_planning/trialbalance/section_movements.hpp"
#include "testing/planner_calls.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace sp = sample_planning;
namespace pj = sample_planning::project;
namespace pt = sample_planning::planner_testing;
using pj::AuditProject;
using testing::arguments;
using testing::at;
using testing::bool_at;
using testing::member;
using testing::unsigned_at;
using testing::call_planner;
using testing::page_project;
using testing::parsed;
using testing::json_text;
using testing::size_at;
using testing::text_at;

template <class T>
std::string record_json(const T& record) {
  // The same compact text serves as a command's argument and as the expected side of a comparison,
  // so a check on it covers whatever the record writes.
  return records::to_compact_text(record).value();
}

// A finalised project reopened by Ben with a fresh preview at minute 11.
AuditProject reopened_with_preview() {
  // The project keeps its first snapshot and has a current preview again, so a later refusal to
  // finalise or revise is about the earlier selection or the run ID and not about a missing
  // preview. The steps use EXPECT because a fatal assertion can't be used in a function that
  // returns a value.
  AuditProject p = pt::finalised();
  EXPECT_TRUE(pj::reopen_project(p, "Ben", "New evidence", pt::minute(10)));
  EXPECT_TRUE(pj::create_current_preview(p, "Ben", pt::minute(11)));
  return p;
}

AuditProject with_broken_fingerprint() {
  AuditProject p = pt::previewed();
  // Only the fingerprint is replaced, so the project stays at the previewed stage and it is the
  // validation that refuses it.
  p.project_fingerprint = std::string(64, '0');
  return p;
}

TEST(ProjectCommands, RefuseInTheirOrderWithWholeErrorRecords) {
  const AuditProject broken = with_broken_fingerprint();
  // The issues come from the validator itself. The check that there are some keeps the first case
  // from expecting an error made of nothing.
  const auto broken_issues = pj::validate_project_document(broken);
  ASSERT_FALSE(broken_issues.empty());
  struct Case {
    const char* what;
    const char* command;
    AuditProject project;
    // Each value is JSON text ready to be joined to the project, which is why null and false are
    // given without json_text.
    std::vector<std::pair<std::string, std::string>> rest;
    CommandError expected;
  };
  // Where a call has two reasons to be refused, the expected record tells which check runs first.
  // The draft reopened with a blank actor must be refused over its status, and the finalised
  // project previewed with an empty actor must be refused as immutable. Swapping two checks in a
  // command would leave both refusals working and still fail here.
  const Case cases[] = {
      {"validation issues come before a blank actor", "preview_audit_selection", broken,
       {{"actor", json_text("  ")}}, command_error_from_issues(broken_issues)},
      {"a finalised project's preview is refused before the actor", "preview_audit_selection", pt::finalised(),
       {{"actor", json_text("")}}, issue_error(pj::finalised_immutable())},
      {"a missing population is named before the missing risk configuration", "preview_audit_selection",
       pt::accepted(), {{"actor", json_text("Ana")}},
       issue_error(sp::field_error("AUDIT_PROJECT_STATE_REQUIRED", "Current project state is missing 'population'.",
                                   "population"))},
      {"finalising after a snapshot needs the revision command", "finalise_audit_selection", reopened_with_preview(),
       {{"runId", json_text("run-2")}, {"actor", json_text("Ana")}, {"firmPolicyOverride", "null"}},
       coded_error("AUDIT_REVISION_COMMAND_REQUIRED",
                   "Use the revision command after reopening a project with a prior finalised selection.")},
      {"revising needs a prior finalised selection", "revise_audit_selection", pt::previewed(),
       {{"runId", json_text("run-1")}, {"actor", json_text("Ana")}},
       coded_error("AUDIT_PRIOR_SELECTION_REQUIRED", "A revision requires a prior immutable finalised selection.")},
      {"reopening a draft is refused before its blank actor", "reopen_audit_project", pt::new_project(),
       {{"actor", json_text(" ")}, {"reason", json_text("New evidence")}},
       issue_error(sp::field_error("AUDIT_PROJECT_NOT_FINALISED", "Only a finalised project can be reopened.",
                                   "status"))},
      {"a population needs an accepted import", "build_audit_population", pt::new_project(),
       {{"definition", record_json(pt::definition())}, {"actor", json_text("Ana")}},
       issue_error(sp::field_error("AUDIT_IMPORT_REQUIRED", "Accept an import before building the population.",
                                   "acceptedImport"))},
      {"a working method needs a population", "configure_audit_risk_and_plan", pt::accepted(),
       {{"riskConfig", record_json(pt::risk())}, {"samplingPlan", record_json(pt::sampling_plan())},
        {"actor", json_text("Ana")}, {"draftOnly", "false"}},
       issue_error(sp::field_error("AUDIT_POPULATION_REQUIRED",
                                   "Build the population before configuring risk and selection.", "population"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::pair<std::string, std::string>> members{{"project", page_project(c.project)}};
    members.insert(members.end(), c.rest.begin(), c.rest.end());
    const auto answer = call_planner(c.command, arguments(members));
    EXPECT_FALSE(answer.ok);
    // The whole error text is compared, so a changed message, field name or attached issue fails
    // as well as a changed code.
    EXPECT_EQ(answer.json, command_error_json(c.expected));
  }
}

TEST(ProjectCommands, RevisingUnderAnOldRunIdIsRefused) {
  // The finalised fixture was made under run-1, and the reopened project still has that snapshot.
  // With a fresh preview in place, the repeated run ID is the reason left to refuse.
  const auto answer =
      call_planner("revise_audit_selection", arguments({{"project", page_project(reopened_with_preview())},
                                                        {"runId", json_text("run-1")},
                                                        {"actor", json_text("Ana")}}));
  ASSERT_FALSE(answer.ok);
  const json::Value error = parsed(answer.json);
  EXPECT_EQ(text_at(error, {"code"}), "AUDIT_RUN_ID_DUPLICATE");
  EXPECT_EQ(text_at(error, {"message"}), "Every finalised selection or revision requires a new run ID.");
  // The operation's single issue is wrapped into the error, so the page gets it both as the code
  // and message and as the one entry of the list.
  EXPECT_EQ(size_at(error, {"issues"}), 1u);
}

TEST(ProjectCommands, ASecondPreviewReplacesTheFirstAndAddsAnEvent) {
  AuditProject p = pt::populated();
  ASSERT_TRUE(pj::update_risk_and_plan(p, pt::risk(), pt::sampling_plan(), "Ana", pt::minute(3)));
  // The count before the call is also the index of the event the call adds. With 4 events, the
  // first preview must land at index 4 and make 5, and the second at index 5 and make 6.
  const std::size_t events = p.history.size();
  const auto first = call_planner("preview_audit_selection",
                                  arguments({{"project", page_project(p)}, {"actor", json_text("Ana")}}));
  ASSERT_TRUE(first.ok) << first.json;
  const json::Value one = parsed(first.json);
  EXPECT_EQ(text_at(one, {"project", "status"}), "in_progress");
  EXPECT_EQ(size_at(one, {"project", "history"}), events + 1);
  EXPECT_EQ(text_at(one, {"project", "history", std::to_string(events), "kind"}), "preview_created");
  ASSERT_NE(at(one, {"project", "currentPreview"}), nullptr);
  EXPECT_FALSE(member(one, {"project", "currentPreview"}).is_null());
  EXPECT_EQ(size_at(one, {"validationIssues"}), 0u);
  EXPECT_EQ(text_at(one, {"notice"}), pj::project_notice);

  // The project of the reply is sent back as the page would send it. The command validates a
  // project before it previews, so this also shows that the reply holds a valid project and not
  // only one that looks right.
  const std::string returned = json::to_compact_text(member(one, {"project"})).value();
  const auto second =
      call_planner("preview_audit_selection", arguments({{"project", returned}, {"actor", json_text("Ben")}}));
  ASSERT_TRUE(second.ok) << second.json;
  const json::Value two = parsed(second.json);
  EXPECT_EQ(size_at(two, {"project", "history"}), events + 2);
  EXPECT_EQ(text_at(two, {"project", "history", std::to_string(events + 1), "actor"}), "Ben");
  // Ana and Ben asked with the same inputs, so the previews must be equal. The name of whoever
  // asked belongs to the event; putting it into the preview would break this.
  EXPECT_EQ(member(two, {"project", "currentPreview"}), member(one, {"project", "currentPreview"}));
}

TEST(ProjectCommands, ReopeningKeepsTheSnapshotsAndRaisesTheRevision) {
  const AuditProject p = pt::finalised();
  // Actor and reason are sent with spaces around them and expected without, both in the event's
  // actor and inside its note.
  const auto answer = call_planner("reopen_audit_project", arguments({{"project", page_project(p)},
                                                                     {"actor", json_text(" Ben ")},
                                                                     {"reason", json_text(" New evidence ")}}));
  ASSERT_TRUE(answer.ok) << answer.json;
  const json::Value reply = parsed(answer.json);
  EXPECT_EQ(text_at(reply, {"project", "status"}), "reopened");
  EXPECT_EQ(unsigned_at(reply, {"project", "revision"}), p.revision + 1);
  // The project that was sent is read through its page text too, so both sides of the comparison
  // are JSON values of the same form.
  const json::Value before = parsed(page_project(p));
  EXPECT_EQ(member(reply, {"project", "finalisedSnapshots"}), member(before, {"finalisedSnapshots"}));
  // The history's size before the call is the index of the event that reopening adds.
  const std::string last = std::to_string(p.history.size());
  EXPECT_EQ(text_at(reply, {"project", "history", last, "kind"}), "reopened");
  EXPECT_EQ(text_at(reply, {"project", "history", last, "note"}), "Project reopened: New evidence");
  EXPECT_EQ(text_at(reply, {"project", "history", last, "actor"}), "Ben");
}

TEST(ProjectCommands, TheSameDraftSavedTwiceAddsOneEvent) {
  const AuditProject p = pt::populated();
  // Takes the project as text, so that the second save can send exactly what the first one
  // answered.
  auto save = [&](const std::string& project) {
    return call_planner("configure_audit_risk_and_plan",
                        arguments({{"project", project},
                                   {"riskConfig", record_json(pt::risk())},
                                   {"samplingPlan", record_json(pt::sampling_plan())},
                                   {"actor", json_text("Ana")},
                                   {"draftOnly", "true"}}));
  };
  const auto first = save(page_project(p));
  ASSERT_TRUE(first.ok) << first.json;
  const json::Value one = parsed(first.json);
  EXPECT_EQ(size_at(one, {"project", "history"}), p.history.size() + 1);
  EXPECT_EQ(text_at(one, {"project", "history", std::to_string(p.history.size()), "kind"}), "method_draft_saved");
  const auto second = save(json::to_compact_text(member(one, {"project"})).value());
  ASSERT_TRUE(second.ok) << second.json;
  // The whole project is compared and not only its history, so an equal draft saved again must
  // leave the revision and the fingerprint alone as well.
  EXPECT_EQ(member(parsed(second.json), {"project"}), member(one, {"project"}));
}

// ---- The debit and credit pair ------------------------------------------------------------

struct PairCall {
  // Twenty credits and five debits, so neither side is skipped unless a test swaps the ledger. The
  // defaults make two untouched calls equal, which lets a test review with one and finalise with
  // another.
  AuditProject project = pt::accepted({20, 5, {}});
  sp::PopulationDefinition debits = pt::definition(sp::SignScope::Debits);
  sp::PopulationDefinition credits = pt::definition(sp::SignScope::Credits);
  sp::plan::SamplingPlan plan = pt::sampling_plan();
  std::string run_id = "R1";
  std::string actor = "Ana";
  // Already JSON text and put into the arguments as it is: null for no override, or an object.
  std::string firm_policy_override = "null";

  // Shared by the preview and the finalisation, so both are made from equal inputs unless a test
  // changes a field between them. What the callers add afterwards (the actor, the run ID, the
  // override) must not make a review stale.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> inputs() const {
    return {{"project", page_project(project)},      {"debitDefinition", record_json(debits)},
            {"creditDefinition", record_json(credits)}, {"riskConfig", record_json(pt::risk())},
            {"samplingPlan", record_json(plan)}};
  }
  [[nodiscard]] platform::BridgeAnswer preview() const {
    auto members = inputs();
    members.emplace_back("actor", json_text(actor));
    return call_planner("preview_audit_selection_pair", arguments(members));
  }
  // The expected fingerprint is the caller's and is not worked out here, so that a test can pass a
  // wrong, padded or outdated one.
  [[nodiscard]] platform::BridgeAnswer finalise(const std::string& expected) const {
    auto members = inputs();
    members.emplace_back("runId", json_text(run_id));
    members.emplace_back("actor", json_text(actor));
    members.emplace_back("firmPolicyOverride", firm_policy_override);
    members.emplace_back("expectedReviewFingerprint", json_text(expected));
    return call_planner("finalise_audit_selection_pair", arguments(members));
  }
  // Runs the real preview command, which besides answering keeps its work for the next
  // finalisation. Tests below rely on the order of these calls to decide whose work is the latest.
  [[nodiscard]] std::string reviewed() const {
    const auto answer = preview();
    EXPECT_TRUE(answer.ok) << answer.json;
    return text_at(parsed(answer.json), {"reviewFingerprint"});
  }
};

TEST(PairedCommands, AFixturesReviewFingerprintIsPinnedAndIgnoresTheActor) {
  PairCall call;
  const auto answer = call.preview();
  ASSERT_TRUE(answer.ok) << answer.json;
  const json::Value preview = parsed(answer.json);
  // A literal and not a computed value. A change to the fixture or to what the fingerprint covers
  // shows up here, even while the preview and the finalisation still agree with each other.
  EXPECT_EQ(text_at(preview, {"reviewFingerprint"}), "210a170e110aeb4e43559b897f132e8c58faa886afc3ed02c18766bcdf00afbd");
  EXPECT_EQ(size_at(preview, {"skippedSides"}), 0u);
  EXPECT_EQ(member(preview, {"debit", "definition"}), parsed(record_json(call.debits)));
  EXPECT_EQ(member(preview, {"credit", "definition"}), parsed(record_json(call.credits)));
  // Only the actor changes, so an equal fingerprint shows that the actor is not among the things
  // reviewed.
  call.actor = "Ben";
  EXPECT_EQ(call.reviewed(), text_at(preview, {"reviewFingerprint"}));
}

TEST(PairedCommands, AReviewGoesStaleOnlyWhenTheSelectionOrTheExpectedTextDiffers) {
  const std::string reviewed = PairCall{}.reviewed();
  std::string upper = reviewed;
  // Digits are unchanged by this, so 210a becomes 210A: the same number in other letters, which
  // must still count as a different text. The cast is needed because toupper is undefined for a
  // negative char.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  struct Case {
    const char* what;
    std::function<void(PairCall&)> change;
    std::string expected;
    bool stale;
  };
  const Case cases[] = {
      {"a changed seed", [](PairCall& c) { c.plan = pt::sampling_plan(5, '1'); }, reviewed, true},
      {"a changed actor", [](PairCall& c) { c.actor = "Ben"; }, reviewed, false},
      {"a changed run id", [](PairCall& c) { c.run_id = "R9"; }, reviewed, false},
      {"upper case", [](PairCall&) {}, upper, true},
      {"padded", [](PairCall&) {}, " " + reviewed + " ", true},
      {"empty", [](PairCall&) {}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh pair for each case, since the change is made in place and would otherwise carry over
    // to the next one.
    PairCall call;
    c.change(call);
    // No preview runs in this loop. The work kept by the one review above can serve at most the
    // first finalisation; the others build their sides afresh and must judge the expected text in
    // the same way.
    const auto answer = call.finalise(c.expected);
    if (c.stale) {
      EXPECT_EQ(answer.json, command_error_json(coded_error("AUDIT_PAIR_REVIEW_STALE",
                                                           pj::pair_review_stale_message)));
    } else {
      EXPECT_TRUE(answer.ok) << answer.json;
    }
  }
}

// The finalisation straight after the review of the very same pair (the
// review's work kept for it) still answers a review text other than the
// one it makes as stale, and takes the one it makes.
TEST(PairedCommands, TheFinalisationAfterItsReviewStillChecksTheReviewText) {
  const std::string reviewed = PairCall{}.reviewed();
  std::string upper = reviewed;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string other = reviewed;
  // Picks another digit whatever the last one is: the default pair's fingerprint ends in d, which
  // becomes 0, while an ending 0 would become 1. Length and alphabet stay right, so only a
  // comparison of the values can refuse it.
  other.back() = other.back() == '0' ? '1' : '0';
  const struct {
    const char* what;
    std::string expected;
    bool stale;
  } cases[] = {
      {"upper case", upper, true}, {"padded", " " + reviewed + " ", true}, {"empty", "", true},
      {"one digit off", other, true}, {"the review's own", reviewed, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PairCall call;
    // A finalisation uses up the kept work, so the review is run again in each round to put it
    // back just before the call. The equal result also shows that reviewing twice gives one
    // fingerprint.
    ASSERT_EQ(call.reviewed(), reviewed);
    const auto answer = call.finalise(c.expected);
    if (c.stale) {
      EXPECT_EQ(answer.json, command_error_json(coded_error("AUDIT_PAIR_REVIEW_STALE", pj::pair_review_stale_message)));
    } else {
      EXPECT_TRUE(answer.ok) << answer.json;
    }
  }
}

// An input changed between the review and the finalisation is caught: the
// review text the page saw is stale for the changed pair, and the changed
// pair finalised with its own review text is finalised from its own sides,
// not from the work kept for the pair reviewed last.
TEST(PairedCommands, AnInputChangedAfterTheReviewIsCaught) {
  const struct {
    const char* what;
    std::function<void(PairCall&)> change;
  } cases[] = {
      {"the seed", [](PairCall& c) { c.plan = pt::sampling_plan(5, '1'); }},
      {"the sample size", [](PairCall& c) { c.plan = pt::sampling_plan(3); }},
      {"the ledger", [](PairCall& c) { c.project = pt::accepted({20, 6, {}}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PairCall changed;
    c.change(changed);
    // The changed pair is reviewed first. The default pair reviewed after it becomes the latest,
    // so the finalisations below meet kept work that belongs to other inputs.
    const auto own = changed.preview();
    ASSERT_TRUE(own.ok) << own.json;
    const json::Value own_review = parsed(own.json);
    const std::string seen = PairCall{}.reviewed();  // the pair as the page reviewed it, last
    EXPECT_EQ(changed.finalise(seen).json,
              command_error_json(coded_error("AUDIT_PAIR_REVIEW_STALE", pj::pair_review_stale_message)));

    // The refused finalisation has used up the kept work, so the default pair is reviewed once
    // more. Without this the next call would build both sides afresh and show nothing about work
    // kept for another pair.
    ASSERT_EQ(PairCall{}.reviewed(), seen);
    const auto answer = changed.finalise(text_at(own_review, {"reviewFingerprint"}));
    ASSERT_TRUE(answer.ok) << answer.json;
    const json::Value reply = parsed(answer.json);
    // A skipped side has no snapshot, so the index moves on only for a side that was reviewed:
    // with the debits skipped, the credits would be snapshot 0.
    std::size_t snapshot = 0;
    for (const char* side : {"debit", "credit"}) {
      if (member(own_review, {side}).is_null()) continue;
      const std::string at = std::to_string(snapshot++);
      for (const char* fingerprint : {"populationFingerprint", "selectionFingerprint"}) {
        // Equal fingerprints tie the snapshot to the changed pair's own review. A side taken over
        // from the default pair's work would bring that pair's fingerprints with it.
        EXPECT_EQ(member(reply, {"workspace", "project", "finalisedSnapshots", at, "selectionPreview", fingerprint}),
                  member(own_review, {side, "preview", fingerprint}))
            << side << " " << fingerprint;
      }
    }
    // Counts the reviewed sides against the snapshots, so an extra snapshot for a skipped side
    // would be noticed.
    EXPECT_EQ(size_at(reply, {"workspace", "project", "finalisedSnapshots"}), snapshot);
  }
}

// A finalisation given the work its pair's review kept gives the very bytes
// (project, skipped sides) of one that builds and previews every side
// afresh, at the same instant, for each shape of pair; work kept for another
// ledger is not taken for this one.
TEST(PairedCommands, TheWorkOfTheReviewGivesTheFinalisationTheSameBytes) {
  const struct {
    const char* name;
    AuditProject project;
    AuditProject reviewed;
  } cases[] = {
      {"both sides", pt::accepted({20, 5, {}}), pt::accepted({20, 5, {}})},
      {"credits only", pt::accepted({20, 0, {}}), pt::accepted({20, 0, {}})},
      {"units in several pieces", pt::accepted({1100, 600, {}}), pt::accepted({1100, 600, {}})},
      {"another ledger reviewed", pt::accepted({20, 5, {}}), pt::accepted({20, 6, {}})},
  };
  const sp::PopulationDefinition debits = pt::definition(sp::SignScope::Debits);
  const sp::PopulationDefinition credits = pt::definition(sp::SignScope::Credits);
  const sp::plan::SamplingPlan plan = pt::sampling_plan(3);
  // Works below the dispatcher so that both runs take minute 6 as their time; with separate clock
  // readings the bytes could differ for that alone. The result is one text: the review
  // fingerprint, the finalised project and the number of skipped sides.
  const auto finalised = [&](const AuditProject& project, bool given) -> std::string {
    // Has to exist before the kept work is given, since that goes to the proofs of the current
    // command. It ends with the call, so one run's builds do not reach the next.
    const CommandProofs proofs;
    if (given) PairReviewWork::latest().give_to_proofs();
    auto review = pj::preview_selection_pair(project, debits, credits, pt::risk(), plan, "Ben", pt::minute(6));
    if (!review) return "review refused: " + review.error().message;
    // Copied now, because the review is moved into the finalisation below.
    const std::string fingerprint = review->review_fingerprint;
    // The finalisation changes the project in place, so it gets a copy and the case's own project
    // stays as it was for the second run.
    AuditProject working = project;
    auto skipped = pj::finalise_reviewed_pair(working, std::move(*review), debits, credits, pt::risk(), plan, "R1",
                                              "Ben", pt::minute(6), std::nullopt);
    if (!skipped) return "finalisation refused: " + skipped.error().message;
    return fingerprint + "\n" + record_json(working) + "\n" + testing::json_text(std::to_string(skipped->size()));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The block ends these proofs before the finalisations start, so the holder is what carries
      // the work over. Keeping has to happen inside the block, while the proofs still hold
      // something. The review is Ana's at minute 5 and the finalisation Ben's at minute 6, so an
      // actor or a time carried along in the work would show as different bytes.
      const CommandProofs proofs;
      ASSERT_TRUE(pj::preview_selection_pair(c.reviewed, debits, credits, pt::risk(), plan, "Ana", pt::minute(5)));
      PairReviewWork::latest().keep_from_proofs();
    }
    // The run without the work goes first and leaves the holder alone; the run after it takes the
    // work out.
    const std::string afresh = finalised(c.project, false);
    const std::string given = finalised(c.project, true);
    // The first 64 characters are the review fingerprint, compared apart so that a difference
    // there is printed in full. The rest can be very long, so it is compared with EXPECT_TRUE,
    // which prints the two lengths and not both texts.
    EXPECT_EQ(given.substr(0, 64), afresh.substr(0, 64));
    EXPECT_TRUE(given == afresh) << "the projects differ in " << given.size() << " and " << afresh.size() << " bytes";
  }
}

TEST(PairedCommands, CreditsOnlyGiveOneCreditsSnapshotWithoutAReopen) {
  PairCall call;
  // Twenty credits and no debits: the debit side is skipped and the credit side goes on alone.
  call.project = pt::accepted({20, 0, {}});
  const auto preview = call.preview();
  ASSERT_TRUE(preview.ok) << preview.json;
  const json::Value review = parsed(preview.json);
  EXPECT_TRUE(member(review, {"debit"}).is_null());
  EXPECT_EQ(text_at(review, {"skippedSides", "0", "side"}), "Debits");
  // Only the start of the reason is fixed here; what follows the colon is not part of this check.
  EXPECT_TRUE(text_at(review, {"skippedSides", "0", "reason"}).starts_with("No Debits population: "));

  const auto answer = call.finalise(text_at(review, {"reviewFingerprint"}));
  ASSERT_TRUE(answer.ok) << answer.json;
  const json::Value reply = parsed(answer.json);
  ASSERT_EQ(size_at(reply, {"workspace", "project", "finalisedSnapshots"}), 1u);
  // A snapshot's run ID is the given one followed by a dash and the side's name, which keeps the
  // two sides of a pair apart. The pairId holds the given R1 unchanged and is what joins them.
  EXPECT_EQ(text_at(reply, {"workspace", "project", "finalisedSnapshots", "0", "sampleRun", "runId"}),
            "R1 \u2014 Credits");
  EXPECT_EQ(text_at(reply, {"workspace", "project", "finalisedSnapshots", "0", "pairId"}), "R1");
  EXPECT_EQ(member(reply, {"outcome", "skippedSides"}), member(review, {"skippedSides"}));
  // With one side there is no second finalisation to reopen the project for, so the history must
  // not show one. The pointer is asserted first because the loop reads through it.
  const json::Array* history = member(reply, {"workspace", "project", "history"}).as_array();
  ASSERT_NE(history, nullptr);
  for (const json::Value& event : *history) EXPECT_NE(text_at(event, {"kind"}), "reopened");
}

TEST(PairedCommands, BothSidesEmptyPreviewButDoNotFinalise) {
  // Both definitions ask for debits of a ledger that has only credits: the
  // sides are labelled by position, not by their sign scopes.
  PairCall call;
  call.project = pt::accepted({20, 0, {}});
  call.credits = call.debits;
  const auto preview = call.preview();
  ASSERT_TRUE(preview.ok) << preview.json;
  const json::Value review = parsed(preview.json);
  EXPECT_TRUE(member(review, {"debit"}).is_null());
  EXPECT_TRUE(member(review, {"credit"}).is_null());
  EXPECT_EQ(text_at(review, {"skippedSides", "0", "side"}), "Debits");
  EXPECT_EQ(text_at(review, {"skippedSides", "1", "side"}), "Credits");
  // The fingerprint passed is the review's own, so the refusal is about the empty sides and not
  // about a stale review. A pair with nothing to sample can be looked at, but there is nothing in
  // it to freeze.
  const auto answer = call.finalise(text_at(review, {"reviewFingerprint"}));
  ASSERT_FALSE(answer.ok);
  EXPECT_EQ(text_at(parsed(answer.json), {"code"}), "AUDIT_PAIR_BOTH_SIDES_EMPTY");
  EXPECT_EQ(text_at(parsed(answer.json), {"message"}), "Neither side of this section has a population to sample.");
}

// Every member named `key` below `value`.
void collect(const json::Value& value, std::string_view key, std::vector<const json::Value*>& found) {
  // A member that matches is searched further as well, so one nested below another of the same
  // name is also found. The pointers lead into the value passed in, which has to outlive them.
  if (const json::Object* object = value.as_object()) {
    for (const auto& [name, member] : *object) {
      if (name == key) found.push_back(&member);
      collect(member, key, found);
    }
  } else if (const json::Array* array = value.as_array()) {
    for (const json::Value& element : *array) collect(element, key, found);
  }
}

TEST(PairedCommands, TheOverrideIsAuthorisedWhenBothSidesAreFinalised) {
  // An override is only taken for a control total left unresolved; the
  // review does not depend on it.
  PairCall call;
  call.debits.control_total = sp::ControlTotalCompare{"1", std::nullopt};
  call.credits.control_total = sp::ControlTotalCompare{"1", std::nullopt};
  // The padded name shows that the override keeps the actor as it was given, where reopening a
  // project records the name trimmed.
  call.actor = " Ana ";
  const std::string reviewed = call.reviewed();
  // Names a reason and a policy but no actor and no time. The answer is expected to hold both,
  // filled in by the finalisation.
  call.firm_policy_override = R"({"reason":"Firm rule 4","policyReference":"FP-4"})";
  const auto answer = call.finalise(reviewed);
  ASSERT_TRUE(answer.ok) << answer.json;
  const json::Value reply = parsed(answer.json);
  ASSERT_EQ(size_at(reply, {"workspace", "project", "finalisedSnapshots"}), 2u);
  for (const char* side : {"0", "1"}) {
    SCOPED_TRACE(side);
    const json::Value& snapshot = member(reply, {"workspace", "project", "finalisedSnapshots", side});
    std::vector<const json::Value*> authorised;
    collect(snapshot, "authorizedAt", authorised);
    // Without this the loop below would pass on an empty list and check nothing.
    ASSERT_FALSE(authorised.empty());
    // The same instant, whichever of the two RFC 3339 forms each member is written in.
    const auto finalised_at = records::parse_rfc3339(text_at(snapshot, {"finalisedAt"}));
    ASSERT_TRUE(finalised_at.has_value());
    for (const json::Value* when : authorised) {
      // The empty path reads the value itself, since collect has already found the member. Both
      // texts are parsed because the same instant can be spelled in two ways.
      EXPECT_EQ(records::parse_rfc3339(text_at(*when, {})), finalised_at) << text_at(*when, {});
    }
    std::vector<const json::Value*> actors;
    collect(member(snapshot, {"samplingPlan"}), "firmPolicyOverride", actors);
    for (const json::Value* given : actors) EXPECT_EQ(text_at(*given, {"actor"}), " Ana ");
  }
}

// The review's answer, counted first and then written into a text of its
// own length, is the text writer's compact bytes of the same members: a
// side's definition, population and preview, or null for a skipped side;
// the same bytes whether each side's units are written for the answer or
// taken from the text their build kept (in pieces: over 512 units, several).
TEST(PairedCommands, TheReviewAnswerIsTheTextWritersBytesInATextOfItsOwnLength) {
  const struct {
    const char* name;
    AuditProject project;
    std::size_t skipped;
  } cases[] = {
      {"both sides", pt::accepted({20, 5, {}}), 0},
      {"credits only", pt::accepted({20, 0, {}}), 1},
      {"both sides, units in several pieces", pt::accepted({1100, 600, {}}), 0},
  };
  const sp::PopulationDefinition debits = pt::definition(sp::SignScope::Debits);
  const sp::PopulationDefinition credits = pt::definition(sp::SignScope::Credits);
  for (const auto& c : cases) {
    // Each ledger is answered twice, without and with the kept text. The one of 1100 credits and
    // 600 debits takes its sides over 512 units, so their kept text is joined from several pieces,
    // where a comma could be lost or doubled.
    for (const bool kept : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (kept ? ", units text kept" : ""));
      // Lives for one round, so the next one starts without it. It has to be open before the
      // preview, because that is where the populations are built and their texts kept.
      std::optional<sp::BuiltUnitTexts::Scope> texts;
      if (kept) texts.emplace(sp::built_unit_texts());
      auto review = pj::preview_selection_pair(c.project, debits, credits, pt::risk(), pt::sampling_plan(), "Ana",
                                               pt::minute(5));
      ASSERT_TRUE(review) << review.error().message;
      // Checks the set-up itself. If no text were kept in the second round, both rounds would take
      // the same way and the comparison would say nothing about kept pieces.
      for (const auto* side : {&review->debit, &review->credit}) {
        if (*side) {
          EXPECT_EQ(sp::built_units_text((*side)->population.units) != nullptr, kept);
        }
      }
      // The expected text is put together member by member with the general writer, without the
      // counting pass the answer uses, so a wrong count or a misplaced piece shows as different
      // bytes.
      json::TextWriter out(json::TextStyle::Compact);
      out.begin_object();
      out.key("reviewFingerprint");
      out.text(review->review_fingerprint);
      // The tuples hold pointers, so the loop goes over both sides without copying a population.
      for (const auto& [key, side, definition] :
           {std::tuple{"debit", &review->debit, &debits}, std::tuple{"credit", &review->credit, &credits}}) {
        out.key(key);
        if (!*side) {
          out.null();
          continue;
        }
        out.begin_object();
        out.key("definition");
        records::write_record(out, *definition);
        out.key("population");
        records::write_record(out, (*side)->population);
        out.key("preview");
        records::write_record(out, *(*side)->preview);
        out.end_object();
      }
      out.key("skippedSides");
      out.begin_array();
      for (const pj::SkippedSide& skipped : review->skipped_sides) {
        out.begin_object();
        out.key("side");
        out.text(skipped.side);
        out.key("reason");
        out.text(skipped.reason);
        out.end_object();
      }
      out.end_array();
      out.end_object();
      const std::string expected = std::move(out).finish().value();
      EXPECT_EQ(review->skipped_sides.size(), c.skipped);
      const auto answer = pair_review_answer(*review, debits, credits);
      ASSERT_TRUE(answer) << answer.error().message;
      EXPECT_EQ(answer->text(), expected);
      // Equal capacity and size show that the count was exact: one too high would leave room over,
      // and one too low would make the text grow while it is written.
      EXPECT_EQ(answer->text().capacity(), answer->text().size());
    }
  }
}

// ---- Snapshot evidence and imported rows ---------------------------------------------------

TEST(EvidenceCommands, ASnapshotAlwaysHasItsEighteenMembersAndIsFoundByItsExactId) {
  const AuditProject p = pt::finalised();
  const std::string id = p.finalised_snapshots.at(0).snapshot_id;
  std::string upper = id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The ID must hold a letter, or its upper-case form would be the same ID and would be found.
  ASSERT_NE(upper, id);
  const std::string project = page_project(p);
  // Near misses and not random IDs: other case, a trailing space, nothing at all. A lookup that
  // folded case or trimmed spaces would let one of the first two through.
  for (const std::string& other : {upper, id + " ", std::string()}) {
    SCOPED_TRACE(other);
    const auto refused =
        call_planner("audit_snapshot_evidence", arguments({{"project", project}, {"snapshotId", json_text(other)}}));
    EXPECT_EQ(refused.json, command_error_json(coded_error("AUDIT_SNAPSHOT_NOT_FOUND",
                                                          "That finalised run is not on this account.")));
  }
  const auto answer =
      call_planner("audit_snapshot_evidence", arguments({{"project", project}, {"snapshotId", json_text(id)}}));
  ASSERT_TRUE(answer.ok) << answer.json;
  const json::Value snapshot = parsed(answer.json);
  // A set compares which names are there and not their order; the order is covered where the
  // evidence is compared byte for byte.
  std::set<std::string> keys;
  const json::Object* members = snapshot.as_object();
  ASSERT_NE(members, nullptr);
  for (const auto& entry : *members) keys.insert(entry.first);
  const std::set<std::string> expected{"snapshotVersion", "snapshotId", "projectRevision", "finalisedAt",
                                       "finalisedBy", "projectDetails", "engagement", "acceptedImport",
                                       "sectionScope", "populationDefinition", "population", "riskConfig",
                                       "samplingPlan", "selectionPreview", "sampleRun",
                                       "trialBalanceReconciliation", "pairId", "snapshotFingerprint"};
  EXPECT_EQ(keys, expected);
  // This snapshot was not made as one of a pair and has no section scope. Each must be there as
  // null, since leaving it out would give fewer than 18 names.
  EXPECT_TRUE(member(snapshot, {"sectionScope"}).is_null());
  EXPECT_TRUE(member(snapshot, {"pairId"}).is_null());
  EXPECT_TRUE(member(snapshot, {"projectDetails", "completenessPopulationDescription"}).is_null());
  EXPECT_EQ(text_at(snapshot, {"snapshotFingerprint"}), p.finalised_snapshots[0].snapshot_fingerprint);
  EXPECT_EQ(size_at(snapshot, {"acceptedImport", "import", "rows"}),
            p.finalised_snapshots[0].accepted_import.import.rows->size());
}

// A snapshot's evidence as the text writer writes it: its members in table
// order, a missing section scope or reconciliation as null.
std::string evidence_as_the_text_writer_writes_it(const pj::FinalisedSelectionSnapshot& snapshot) {
  json::TextWriter out(json::TextStyle::Compact);
  out.begin_object();
  // Walks the table of members with a comma fold, which runs from left to right and so keeps the
  // table's order. Each step is a lambda called on the spot, because a fold takes an expression
  // and the choice made inside needs statements.
  std::apply(
      [&](const auto&... m) {
        (
            [&] {
              // These two get an explicit null when they are empty; the other members are left to
              // the table's own writer, whatever it writes for them.
              if ((m.key == "sectionScope" && !snapshot.section_scope) ||
                  (m.key == "trialBalanceReconciliation" && !snapshot.trial_balance_reconciliation)) {
                out.key(m.key);
                out.null();
              } else {
                m.write(out, snapshot);
              }
            }(),
            ...);
      },
      pj::snapshot_members());
  out.end_object();
  return std::move(out).finish().value();
}

// 20 credits and 5 debits, both sides finalised as the pair R1.
AuditProject paired_run() {
  AuditProject p = pt::accepted({20, 5, {}});
  // The debits come first, so snapshot 0 is the debit side and snapshot 1 the credit side. Tests
  // below pick a side by these indexes.
  EXPECT_TRUE(pj::finalise_selection_pair(p, pt::definition(sp::SignScope::Debits),
                                          pt::definition(sp::SignScope::Credits), pt::risk(), pt::sampling_plan(),
                                          "R1", "Ana", pt::minute(5), std::nullopt));
  return p;
}

TEST(EvidenceCommands, BothSnapshotsOfAPairAreFoundByTheirOwnIdsWithTheSharedPairId) {
  const AuditProject p = paired_run();
  ASSERT_EQ(p.finalised_snapshots.size(), 2u);
  const std::string project = page_project(p);
  // Both IDs are looked up in the same project, so a lookup that went by the shared pairId would
  // answer one of them with the wrong side.
  for (const auto& snapshot : p.finalised_snapshots) {
    SCOPED_TRACE(snapshot.sample_run.run_id);
    const auto answer = call_planner("audit_snapshot_evidence",
                                     arguments({{"project", project}, {"snapshotId", json_text(snapshot.snapshot_id)}}));
    ASSERT_TRUE(answer.ok) << answer.json;
    const json::Value evidence = parsed(answer.json);
    EXPECT_EQ(text_at(evidence, {"snapshotId"}), snapshot.snapshot_id);
    EXPECT_EQ(text_at(evidence, {"pairId"}), "R1");
    EXPECT_EQ(text_at(evidence, {"sampleRun", "runId"}), snapshot.sample_run.run_id);
    EXPECT_EQ(answer.json, evidence_as_the_text_writer_writes_it(snapshot));
  }
}

// A project sent once, or written into an engagement's reply, is named after
// by its revision and fingerprint alone, and its evidence is the same; a key
// the program does not hold is refused with the code the page answers by
// sending the project.
TEST(EvidenceCommands, AProjectHeldIsNamedByItsRevisionAndFingerprint) {
  const AuditProject p = paired_run();
  // The last character of the fingerprint is changed further down, which needs a text that is not
  // empty.
  ASSERT_FALSE(p.project_fingerprint.empty());
  const std::string project = page_project(p);
  const std::string snapshot_id = json_text(p.finalised_snapshots.front().snapshot_id);
  // For revision 2 the key is the digit 2, a colon and the project's fingerprint.
  const std::string key = std::to_string(p.revision) + ":" + p.project_fingerprint;
  const auto named = [&](const std::string& held) {
    return call_planner("audit_snapshot_evidence",
                        arguments({{"snapshotId", snapshot_id}, {"heldProject", json_text(held)}}));
  };
  const std::string not_held = command_error_json(
      coded_error("AUDIT_PROJECT_NOT_HELD", "That project is no longer open here: send it again."));
  // Another test in the same process may have sent this very project already, so the holder is
  // emptied before a refusal is expected.
  forget_held_projects();
  EXPECT_EQ(named(key).json, not_held);
  // A call with neither a project nor a key gets the same refusal as one with an unknown key, so
  // the page can meet both in the same way.
  EXPECT_EQ(call_planner("audit_snapshot_evidence", arguments({{"snapshotId", snapshot_id}})).json, not_held);

  // Sending the whole project is also what makes the program hold it, so the key works from this
  // call on.
  const auto sent = call_planner("audit_snapshot_evidence", arguments({{"project", project}, {"snapshotId", snapshot_id}}));
  ASSERT_TRUE(sent.ok) << sent.json;
  const auto by_key = named(key);
  ASSERT_TRUE(by_key.ok) << by_key.json;
  EXPECT_EQ(by_key.json, sent.json);
  std::string other_fingerprint = p.project_fingerprint;
  other_fingerprint.back() = other_fingerprint.back() == '0' ? '1' : '0';
  // The next revision, one wrong digit, and the fingerprint with no revision before it. The right
  // project is held all the while, so each refusal shows that both parts of the key have to match.
  for (const std::string& other : {std::to_string(p.revision + 1) + ":" + p.project_fingerprint,
                                   std::to_string(p.revision) + ":" + other_fingerprint, p.project_fingerprint}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(named(other).json, not_held);
  }

  // An engagement's reply holds the projects it writes.
  forget_held_projects();
  sp::engagement::EngagementAccount account;
  account.project = p;
  // With the holder emptied just above, the key can work afterwards only if writing this reply
  // held the project.
  ASSERT_TRUE(engagement_bodies::reply_projects({account}));
  const auto after_reply = named(key);
  ASSERT_TRUE(after_reply.ok) << after_reply.json;
  EXPECT_EQ(after_reply.json, sent.json);
  forget_held_projects();
}

// Asked for its named units only, the evidence lists of its population the
// units the run selected, those a risk rule matched and the residual units
// left unassigned, in stored order, and names how many it holds; of the risk
// evaluation's assessments those with a match; every other member is the
// whole evidence's.
TEST(EvidenceCommands, EvidenceWithNamedUnitsOnlyKeepsThoseUnitsAndCountsThemAll) {
  const AuditProject p = paired_run();
  const std::string project = page_project(p);
  // Gathered over both snapshots, because one side alone may have nothing to leave out. They are
  // checked at the end, so a fixture in which the cut removes nothing cannot pass unnoticed.
  bool some_left_out = false;
  bool some_unmatched = false;
  for (const auto& snapshot : p.finalised_snapshots) {
    SCOPED_TRACE(snapshot.sample_run.run_id);
    // The expected units are worked out here from the snapshot itself and not with
    // snapshot_with_units_named, so a mistake in that function is not repeated on both sides of
    // the check.
    std::set<std::string> named;
    for (const auto& unit : snapshot.sample_run.selected_units) named.insert(unit.unit_id);
    for (const auto& assessment : snapshot.selection_preview->risk_evaluation.unit_assessments) {
      if (!assessment.matches.empty()) named.insert(assessment.unit_id);
    }
    for (const auto& unit : snapshot.selection_preview->exclusions.unassigned_residual_units) named.insert(unit);
    std::vector<std::string> kept;
    // Walking the population gives the units in stored order; walking the set would give them
    // sorted by ID.
    for (const auto& unit : snapshot.population.units.get()) {
      if (named.contains(unit.unit_id)) kept.push_back(unit.unit_id);
    }
    ASSERT_FALSE(kept.empty());
    some_left_out = some_left_out || kept.size() < snapshot.population.units->size();

    const auto answer = call_planner("audit_snapshot_evidence",
                                     arguments({{"project", project},
                                                {"snapshotId", json_text(snapshot.snapshot_id)},
                                                {"namedUnitsOnly", "true"}}));
    ASSERT_TRUE(answer.ok) << answer.json;
    const json::Value evidence = parsed(answer.json);
    const json::Array* units = member(evidence, {"population", "units"}).as_array();
    ASSERT_NE(units, nullptr);
    std::vector<std::string> sent;
    for (const json::Value& unit : *units) sent.push_back(text_at(unit, {"unitId"}));
    // Lists are compared and not sets, so a unit in the wrong place fails as much as a missing
    // one.
    EXPECT_EQ(sent, kept);
    const pj::FinalisedSelectionSnapshot named_only = snapshot_with_units_named(snapshot);
    // Of the assessments, those with a match, in stored order.
    std::vector<std::string> assessed;
    for (const auto& assessment : snapshot.selection_preview->risk_evaluation.unit_assessments) {
      if (!assessment.matches.empty()) assessed.push_back(assessment.unit_id);
    }
    const json::Array* assessments = member(evidence, {"selectionPreview", "riskEvaluation", "unitAssessments"}).as_array();
    ASSERT_NE(assessments, nullptr);
    std::vector<std::string> assessed_sent;
    for (const json::Value& assessment : *assessments) assessed_sent.push_back(text_at(assessment, {"unitId"}));
    EXPECT_EQ(assessed_sent, assessed);
    some_unmatched = some_unmatched || assessed.size() < snapshot.selection_preview->risk_evaluation.unit_assessments.size();
    // Everything else is the snapshot's own.
    pj::FinalisedSelectionSnapshot rest = named_only;
    // The two members that were cut are put back from the original. Equality then shows that the
    // others were not touched.
    rest.population.units = snapshot.population.units;
    rest.selection_preview = snapshot.selection_preview;
    EXPECT_EQ(rest, snapshot);
    // The count follows the 18 members inside the object, so the closing brace is taken off, the
    // count added and a brace put back. It counts the whole population: with 6 of 20 units sent it
    // would say 20.
    std::string whole = evidence_as_the_text_writer_writes_it(named_only);
    whole.pop_back();
    EXPECT_EQ(answer.json,
              whole + ",\"populationUnitCount\":" + std::to_string(snapshot.population.units->size()) + "}");

    // Asked without it, or with false, the evidence is whole.
    for (const char* flag : {"false", "null"}) {
      const auto plain = call_planner("audit_snapshot_evidence",
                                      arguments({{"project", project},
                                                 {"snapshotId", json_text(snapshot.snapshot_id)},
                                                 {"namedUnitsOnly", flag}}));
      ASSERT_TRUE(plain.ok) << plain.json;
      // No count may be added here either; the answer has to end with the snapshot's own members.
      EXPECT_EQ(plain.json, evidence_as_the_text_writer_writes_it(snapshot));
    }
  }
  // The credit side's population holds units its run does not name, and assessments without a match.
  EXPECT_TRUE(some_left_out);
  EXPECT_TRUE(some_unmatched);
}

// Of the import's rows a side model reads those with an issue, those blocked
// or excluded and the first admitted row of each account code, and of each
// row its identity, issues, decisions, classification and the normalised
// fields it shows (of an admitted row there for its issues alone, only its
// source position); the account scopes' complete rows not at all.
TEST(EvidenceCommands, TheRowsASideModelReadsAreThoseWithAnIssueOrNotAdmittedOrFirstOfTheirCode) {
  const AuditProject p = paired_run();
  pj::FinalisedSelectionSnapshot snapshot = p.finalised_snapshots[0];
  // A copy, changed row by row and then put into the snapshot. It also serves later as the record
  // of what each row held before the cut.
  std::vector<sp::ImportedRow> rows = snapshot.accepted_import.import.rows.get();
  ASSERT_GE(rows.size(), 12u);
  // Every row starts with one account code and with fields a side model does not read. Row 0
  // thereby becomes the first admitted row of code 4000, and a field sent by mistake has a value
  // to show up with.
  for (sp::ImportedRow& row : rows) {
    row.normalized.account_code = "4000";
    row.normalized.counterparty = std::string("Kopano Traders");
    row.normalized.custom_risk["weekend"] = "yes";
    row.normalized.account_section_row = 3;
  }
  rows[2].issues.push_back(sp::ImportIssue{sp::ImportIssueCode::RepeatedHeader, sp::ImportIssueSeverity::Review,
                                           std::nullopt, "Looks like a header."});
  // The position among the normalised fields is made to differ from the row's own identity by its
  // sheet name, so mixing up the two cannot pass.
  sp::RowIdentity ledger_position = rows[2].identity;
  ledger_position.sheet_name = "General Ledger";
  rows[2].normalized.source_row_identity = ledger_position;
  rows[4].classification = sp::RowClassification::Blocked;
  // Row 6 carries code 4100 but is excluded, so row 8 must still be sent as that code's first
  // admitted row. Counting row 6 as the first would lose row 8.
  rows[6].classification = sp::RowClassification::UserExcluded;
  rows[6].user_exclusion_decision = sp::RowDecision{7, "Duplicate", "Ana", "2026-03-01T10:00:00Z"};
  rows[6].normalized.account_code = "4100";  // excluded: not the code's first admitted row
  rows[7].classification = sp::RowClassification::StructuralExcluded;
  rows[8].normalized.account_code = "4100";
  // A row without a code is the first of none. Being admitted and without an issue, row 9 is left
  // out.
  rows[9].normalized.account_code.reset();
  snapshot.accepted_import.import.rows = sp::SharedRows(rows);

  const pj::FinalisedSelectionSnapshot in_part = snapshot_with_side_model_rows(snapshot);
  const std::vector<sp::ImportedRow>& sent = in_part.accepted_import.import.rows.get();
  std::vector<std::string> ids;
  for (const sp::ImportedRow& row : sent) ids.push_back(row.identity.normalized_row_id);
  std::vector<std::string> expected;
  // Row 0 is the first of 4000, row 2 has an issue, row 4 is blocked, rows 6 and 7 are excluded
  // and row 8 is the first of 4100. Rows 1, 3, 5 and those from 10 on only repeat 4000.
  for (std::size_t i : {0, 2, 4, 6, 7, 8}) expected.push_back(rows[i].identity.normalized_row_id);
  EXPECT_EQ(ids, expected);
  for (std::size_t n = 0; n < sent.size(); ++n) {
    // Looks the original up by its ID, as the positions differ: the third row sent is row 4. The
    // reference leads into rows, which is why its address can single out row 2 below.
    const sp::ImportedRow& was = *std::find_if(rows.begin(), rows.end(), [&](const sp::ImportedRow& row) {
      return row.identity.normalized_row_id == sent[n].identity.normalized_row_id;
    });
    SCOPED_TRACE(was.identity.normalized_row_id);
    EXPECT_EQ(sent[n].identity, was.identity);
    EXPECT_EQ(sent[n].issues, was.issues);
    EXPECT_EQ(sent[n].classification, was.classification);
    EXPECT_EQ(sent[n].user_exclusion_decision, was.user_exclusion_decision);
    EXPECT_EQ(sent[n].structural_inclusion_override, was.structural_inclusion_override);
    const sp::NormalizedFields& a = sent[n].normalized;
    const sp::NormalizedFields& b = was.normalized;
    EXPECT_EQ(a.source_row_identity, b.source_row_identity);
    if (&was == &rows[2]) {
      // Admitted, and not the first of its code: there for its issue alone.
      sp::NormalizedFields position_only;
      // Compared as a whole with fields that hold nothing but the position, so a text, a date or
      // an amount left in would fail.
      position_only.source_row_identity = b.source_row_identity;
      EXPECT_EQ(a, position_only);
      continue;
    }
    EXPECT_EQ(a.dates, b.dates);
    EXPECT_EQ(a.document_number, b.document_number);
    EXPECT_EQ(a.journal_number, b.journal_number);
    EXPECT_EQ(a.description, b.description);
    EXPECT_EQ(a.account_code, b.account_code);
    EXPECT_EQ(a.account_name, b.account_name);
    EXPECT_EQ(a.currency, b.currency);
    EXPECT_EQ(a.amount, b.amount);
    // What no side shows is left out.
    EXPECT_TRUE(sent[n].original_mapped_values.empty());
    // The counterparty, the custom risk and the section row were given values in every row at the
    // start, so finding them empty shows that they were taken out.
    EXPECT_FALSE(a.counterparty.has_value());
    EXPECT_TRUE(a.custom_risk.empty());
    EXPECT_FALSE(a.account_section_row.has_value());
    EXPECT_FALSE(a.source_amount_evidence.has_value());
  }
  // Every other member of the snapshot is as it was; held, no row is sent.
  pj::FinalisedSelectionSnapshot rest = in_part;
  // With the full rows put back the whole snapshots are compared, which also catches a change to a
  // member this test does not name.
  rest.accepted_import.import.rows = snapshot.accepted_import.import.rows;
  EXPECT_EQ(rest, snapshot);
  EXPECT_TRUE(snapshot_with_side_model_rows(snapshot, true).accepted_import.import.rows->empty());
}

// Asked for the side model's rows only, the evidence carries the rows
// snapshot_with_side_model_rows keeps; given the fingerprint of the import
// the page holds the rows of, none, saying so. Without the flag the
// fingerprint changes nothing.
TEST(EvidenceCommands, EvidenceWithTheSideModelsRowsOnlyLeavesOutHeldRows) {
  const AuditProject p = paired_run();
  const std::string project = page_project(p);
  for (const auto& snapshot : p.finalised_snapshots) {
    SCOPED_TRACE(snapshot.sample_run.run_id);
    const std::string count = ",\"populationUnitCount\":" + std::to_string(snapshot.population.units->size());
    // Both arguments arrive as JSON text, so a case can give a bare null as well as a quoted
    // fingerprint.
    const auto ask = [&](const char* rows_only, const std::string& held) {
      return call_planner("audit_snapshot_evidence",
                          arguments({{"project", project},
                                     {"snapshotId", json_text(snapshot.snapshot_id)},
                                     {"namedUnitsOnly", "true"},
                                     {"sideModelRowsOnly", rows_only},
                                     {"heldImportFingerprint", held}}));
    };
    // The request asks for both cuts, so the expected evidence is made from the snapshot cut by
    // units and then by rows.
    const auto named = snapshot_with_units_named(snapshot);
    std::string in_part = evidence_as_the_text_writer_writes_it(snapshot_with_side_model_rows(named));
    // The closing brace is taken off here and below, since what the evidence says of its parts
    // still has to go inside the object.
    in_part.pop_back();
    std::string held = evidence_as_the_text_writer_writes_it(snapshot_with_side_model_rows(named, true));
    held.pop_back();
    std::string units_only = evidence_as_the_text_writer_writes_it(named);
    units_only.pop_back();
    const std::string fingerprint = json_text(snapshot.accepted_import.full_import_fingerprint);
    // As long as a fingerprint, but not this import's. It must be treated as if no rows were held,
    // and not as a reason to refuse.
    const std::string other = json_text(std::string(64, 'a'));
    const struct {
      const char* name;
      const char* rows_only;
      std::string held;
      std::string expected;
    } cases[] = {
        {"rows in part", "true", "null", in_part + count + "}"},
        {"another import's rows held", "true", other, in_part + count + "}"},
        {"this import's rows held", "true", fingerprint, held + count + ",\"importRowsLeftOut\":true}"},
        {"held, without the flag", "null", fingerprint, units_only + count + "}"},
        {"held, the flag false", "false", fingerprint, units_only + count + "}"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const auto answer = ask(c.rows_only, c.held);
      ASSERT_TRUE(answer.ok) << answer.json;
      EXPECT_EQ(answer.json, c.expected);
    }
    // If the cut removed no rows, the cases with and without the flag would expect equal texts;
    // this rules that out.
    EXPECT_LT(in_part.size(), units_only.size());
  }
}

// `value` with every object member that holds null taken out, at any depth.
void drop_null_members(json::Value& value) {
  if (json::Object* object = value.as_object()) {
    // Only members of objects are taken out. A null in an array stays, since removing it would
    // move the elements after it, and an object left without members stays too:
    // {"a":null,"b":{"c":null},"d":[null]} becomes {"b":{},"d":[null]}.
    std::erase_if(*object, [](const auto& member) { return member.second.is_null(); });
    for (auto& [name, member] : *object) drop_null_members(member);
  } else if (json::Array* array = value.as_array()) {
    for (json::Value& element : *array) drop_null_members(element);
  }
}

// The member `name` of `value`, an object; nothing where there is none.
json::Value* member_of(json::Value* value, std::string_view name) {
  // Taking and giving back a pointer lets calls be nested: a step that is missing gives null, and
  // the next call passes it on instead of reading through it.
  json::Object* object = value == nullptr ? nullptr : value->as_object();
  if (object == nullptr) return nullptr;
  const auto at = object->find(name);
  return at == object->end() ? nullptr : &at->second;
}

// Every row list of an evidence answer's value: its import's rows and its
// account scopes' complete rows.
std::vector<json::Array*> evidence_row_lists(json::Value& evidence) {
  json::Value* imported = member_of(member_of(&evidence, "acceptedImport"), "import");
  std::vector<json::Array*> lists;
  // An account scope that is missing or null gives no list and is passed over. The pointers lead
  // into the evidence, so the caller can change the rows where they are.
  for (json::Value* list : {member_of(imported, "rows"),
                            member_of(member_of(imported, "signedSourceAccountScope"), "completeRows"),
                            member_of(member_of(imported, "legacyAlignmentAccountScope"), "completeRows")}) {
    if (list != nullptr && list->as_array() != nullptr) lists.push_back(list->as_array());
  }
  return lists;
}

// Asked to leave its rows' nulls out, the evidence is the same evidence, its
// import rows without the members they hold as null (and nothing else of it
// changed), with the side model's rows or all of them; written as it is sent,
// the same bytes as held.
TEST(EvidenceCommands, EvidenceWithRowNullsLeftOutIsTheSameLessItsRowsNullMembers) {
  const AuditProject p = paired_run();
  const std::string project = page_project(p);
  for (const auto& snapshot : p.finalised_snapshots) {
    for (const char* rows_only : {"true", "null"}) {
      SCOPED_TRACE(snapshot.sample_run.run_id + ", side rows only " + rows_only);
      const auto ask = [&](const char* nulls_left_out) {
        return call_planner("audit_snapshot_evidence", arguments({{"project", project},
                                                                  {"snapshotId", json_text(snapshot.snapshot_id)},
                                                                  {"namedUnitsOnly", "true"},
                                                                  {"sideModelRowsOnly", rows_only},
                                                                  {"heldImportFingerprint", "null"},
                                                                  {"rowNullsLeftOut", nulls_left_out}}));
      };
      const auto whole = ask("null");
      const auto written_false = ask("false");
      const auto slim = ask("true");
      ASSERT_TRUE(whole.ok && written_false.ok && slim.ok) << slim.json;
      EXPECT_EQ(written_false.json, whole.json);
      // The expected value is the whole evidence with the nulls taken out here, in its row lists
      // alone. A writer that also dropped a null somewhere else in the evidence would fail.
      auto expected = json::read_strict_json_value(whole.json);
      auto got = json::read_strict_json_value(slim.json);
      ASSERT_TRUE(expected && got);
      // Makes sure there are rows to work on. With none, the two values would be equal without a
      // single null having been left out.
      ASSERT_FALSE(evidence_row_lists(*expected).empty());
      ASSERT_FALSE(evidence_row_lists(*expected).front()->empty());
      for (json::Array* rows : evidence_row_lists(*expected)) {
        for (json::Value& row : *rows) drop_null_members(row);
      }
      EXPECT_EQ(*got, *expected);
      // Shorter means that at least one member was really left out.
      EXPECT_LT(slim.json.size(), whole.json.size());
      for (const json::Array* rows : evidence_row_lists(*got)) {
        // Compact text has no space after the colon, so a member holding null would appear as
        // :null.
        for (const json::Value& row : *rows) EXPECT_EQ(json::to_compact_text(row).value().find(":null"), std::string::npos);
      }
    }
    // Past the held limit, written as it is sent: the held text's bytes.
    EvidenceParts parts;
    parts.row_nulls_left_out = true;
    // A limit of 1 GiB keeps the evidence as held text, and the limit of 0 below makes it a
    // writing. The two are then compared with each other.
    const auto held = snapshot_evidence_answer(snapshot, std::size_t{1} << 30, parts);
    ASSERT_TRUE(held) << held.error();
    ASSERT_EQ(held->written, nullptr);
    EXPECT_TRUE(held->held.vouched());
    auto written = snapshot_evidence_answer(snapshot, 0, parts);
    ASSERT_TRUE(written) << written.error();
    ASSERT_NE(written->written, nullptr);
    EXPECT_EQ(written->written->size(), held->held.text().size());
    platform::PiecePlanFeed plan(300);
    written->written->outline(plan);
    // The writing's plan is made from its outline alone and has to cut where the planner would cut
    // the finished text.
    EXPECT_EQ(plan.plan(), platform::answer_piece_plan(held->held.text(), 300));
    std::string sent;
    while (sent.size() < held->held.text().size()) {
      // Each call has to add something; one that added nothing would otherwise keep this loop
      // running for ever.
      const std::size_t before = sent.size();
      ASSERT_TRUE(written->written->next(sent, 97));
      ASSERT_GT(sent.size(), before);
    }
    EXPECT_EQ(sent, held->held.text());
  }
}

// The evidence text is the text writer's bytes, with a reconciliation and
// without, and is written once into a text of exactly its own length (a text
// grown as it is written would hold spare room, and a copy beside it while
// it grew).
TEST(EvidenceCommands, ASnapshotsEvidenceIsTheTextWritersBytesInATextOfItsOwnLength) {
  const AuditProject p = paired_run();
  ASSERT_EQ(p.finalised_snapshots.size(), 2u);
  // Made from the credit side by removing two optional members, so one snapshot covers both the
  // missing reconciliation and the missing pairId.
  pj::FinalisedSelectionSnapshot unreconciled = p.finalised_snapshots[1];
  unreconciled.trial_balance_reconciliation.reset();
  unreconciled.pair_id.reset();
  const struct {
    const char* name;
    // A reference, so the table copies no snapshot; the project and the changed snapshot both
    // outlive it.
    const pj::FinalisedSelectionSnapshot& snapshot;
    bool reconciled;
  } cases[] = {
      {"the debit side, reconciled", p.finalised_snapshots[0], true},
      {"the credit side, reconciled", p.finalised_snapshots[1], true},
      {"no reconciliation and no pair", unreconciled, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds the fixture to the name of its case. Without it the fixture could lose its
    // reconciliation and the first two cases would go on passing.
    ASSERT_EQ(c.snapshot.trial_balance_reconciliation.has_value(), c.reconciled);
    const auto text = snapshot_evidence_text(c.snapshot);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->text(), evidence_as_the_text_writer_writes_it(c.snapshot));
    EXPECT_EQ(text->text().capacity(), text->text().size());
    // This is what the text says of itself; the strict scan on the next line checks it
    // independently.
    EXPECT_TRUE(text->vouched());
    EXPECT_TRUE(json::scan_strict_json(text->text()));
  }
}

// `frozen` with its first `rows` import rows, its last `scope_rows` rows as a
// signed account scope's complete rows (none when 0) and its first `units`
// population units.
pj::FinalisedSelectionSnapshot snapshot_cut_to(const pj::FinalisedSelectionSnapshot& frozen, std::size_t rows,
                                               std::size_t scope_rows, std::size_t units) {
  // The counts must not go beyond the lists, since the iterators are moved without a check. Only
  // the lists are cut: fingerprints and totals stay those of the frozen snapshot, so the result
  // serves for comparing written bytes.
  const std::vector<sp::ImportedRow>& all = frozen.accepted_import.import.rows.get();
  const std::vector<sp::PopulationUnit>& all_units = frozen.population.units.get();
  pj::FinalisedSelectionSnapshot snapshot = frozen;
  snapshot.accepted_import.import.rows =
      sp::SharedRows(std::vector<sp::ImportedRow>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(rows)));
  if (scope_rows != 0) {
    sp::SignedSourceAccountScope scope;
    // Taken from the end, so that a few complete rows differ from the import's first ones: 3 rows
    // and 2 complete rows out of 25 are rows 0 to 2 and rows 23 and 24. One list written in the
    // other's place would show.
    scope.complete_rows =
        sp::SharedRows(std::vector<sp::ImportedRow>(all.end() - static_cast<std::ptrdiff_t>(scope_rows), all.end()));
    snapshot.accepted_import.import.signed_source_account_scope = std::move(scope);
  }
  snapshot.population.units = sp::SharedUnits(
      std::vector<sp::PopulationUnit>(all_units.begin(), all_units.begin() + static_cast<std::ptrdiff_t>(units)));
  return snapshot;
}

// The import's rows and the population's units go into the evidence text in
// blocks written at once, each into its own place: lists of any length
// (blocks empty, of one element, or cut between elements where a comma must
// fall), a second row list of the import (the complete rows of an account
// scope) and a population without units give the text writer's bytes, in a
// text of exactly their length.
TEST(EvidenceCommands, ListsWrittenInBlocksGiveTheTextWritersBytesForEveryLength) {
  const AuditProject p = paired_run();
  // The credit side is used because the longest cases need 7 units and the ledger has only 5
  // debits.
  const pj::FinalisedSelectionSnapshot& frozen = p.finalised_snapshots.at(1);
  const std::vector<sp::ImportedRow>& all = frozen.accepted_import.import.rows.get();
  const std::vector<sp::PopulationUnit>& units = frozen.population.units.get();
  ASSERT_GE(all.size(), 25u);
  ASSERT_GE(units.size(), 7u);
  // The lengths first climb one at a time, as each moves the cuts between blocks. Then the lists
  // differ from one another, such as 1 row beside 25 complete rows, so a place worked out from the
  // wrong list's length would show.
  const struct {
    std::size_t rows;
    std::size_t scope_rows;  // the complete rows of a signed account scope, when not 0
    std::size_t units;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {5, 0, 5}, {7, 0, 7},
               {25, 0, 0}, {3, 2, 1}, {1, 25, 6}, {25, 6, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.scope_rows) + " complete rows, " +
                 std::to_string(c.units) + " units");
    const pj::FinalisedSelectionSnapshot snapshot = snapshot_cut_to(frozen, c.rows, c.scope_rows, c.units);
    const auto text = snapshot_evidence_text(snapshot);
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(text->text(), evidence_as_the_text_writer_writes_it(snapshot));
    EXPECT_EQ(text->text().capacity(), text->text().size());
    EXPECT_TRUE(text->vouched());
    EXPECT_TRUE(json::scan_strict_json(text->text()));
  }
}

// Past the limit the evidence is written as it is sent: every way of asking
// for its pieces gives the held text's very bytes, at the length it said, and
// its plan is the planner's of that text; within the limit it is the held,
// vouched text. Lists empty, of one element, several, and a second row list.
TEST(EvidenceCommands, EvidenceWrittenAsItIsSentIsTheHeldTextsBytes) {
  const AuditProject p = paired_run();
  const pj::FinalisedSelectionSnapshot& frozen = p.finalised_snapshots.at(1);
  const struct {
    std::size_t rows;
    std::size_t scope_rows;
    std::size_t units;
  } cases[] = {{0, 0, 0}, {1, 0, 1}, {25, 0, 7}, {3, 2, 1}, {25, 6, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows, " + std::to_string(c.scope_rows) + " complete rows, " +
                 std::to_string(c.units) + " units");
    const pj::FinalisedSelectionSnapshot snapshot = snapshot_cut_to(frozen, c.rows, c.scope_rows, c.units);
    const std::string expected = evidence_as_the_text_writer_writes_it(snapshot);

    // The limit equals the length exactly and still counts as within it: evidence of 1000 bytes is
    // held under a limit of 1000 and written as it is sent under 999.
    auto held = snapshot_evidence_answer(snapshot, expected.size());
    ASSERT_TRUE(held) << held.error();
    EXPECT_EQ(held->written, nullptr);
    EXPECT_EQ(held->held.text(), expected);
    EXPECT_TRUE(held->held.vouched());

    // From very fine cuts to large stretches, since two plans could agree at one size and part at
    // another. A new writing is made for each limit, so none depends on what an earlier one did.
    for (const std::size_t limit : {std::size_t{2}, std::size_t{300}, std::size_t{5000}}) {
      auto written = snapshot_evidence_answer(snapshot, 0);
      ASSERT_TRUE(written) << written.error();
      ASSERT_NE(written->written, nullptr);
      EXPECT_EQ(written->written->size(), expected.size());
      platform::PiecePlanFeed plan(limit);
      written->written->outline(plan);
      EXPECT_EQ(plan.plan(), platform::answer_piece_plan(expected, limit)) << limit;
    }
    // Asks for about 1 byte, for 97, and for far more than there is. The loop goes by how much the
    // text has grown and not by the size asked for, as a call may add more or less than that.
    for (const std::size_t about : {std::size_t{1}, std::size_t{97}, std::size_t{1} << 30}) {
      SCOPED_TRACE(about);
      auto written = snapshot_evidence_answer(snapshot, 0);
      ASSERT_TRUE(written) << written.error();
      ASSERT_NE(written->written, nullptr);
      std::string sent;
      while (sent.size() < expected.size()) {
        const std::size_t before = sent.size();
        ASSERT_TRUE(written->written->next(sent, about));
        ASSERT_GT(sent.size(), before);
      }
      EXPECT_EQ(sent, expected);
    }
  }
}

TEST(EvidenceCommands, ImportMovementsAreTheAcceptedRowsAddedUpPerCode) {
  const AuditProject p = pt::accepted({3, 2, {}});
  const auto answer = call_planner("audit_import_movements", arguments({{"project", page_project(p)}}));
  ASSERT_TRUE(answer.ok) << answer.json;
  // The expected text is added up from the rows in memory, the answer from the rows the command
  // got out of the page's project.
  EXPECT_EQ(answer.json, records::to_compact_text_with(sp::trialbalance::section_movements_codec,
                                                       sp::trialbalance::section_movements(
                                                           p.accepted_import->import.rows.get()))
                             .value());
  // Two empty lists would be equal as well, so the result is checked to hold something.
  EXPECT_NE(answer.json, "[]");

  const auto refused =
      call_planner("audit_import_movements", arguments({{"project", page_project(pt::new_project())}}));
  EXPECT_EQ(refused.json,
            command_error_json(coded_error("AUDIT_IMPORT_NOT_ACCEPTED", "This account has no accepted import yet.")));
}

TEST(EvidenceCommands, ImportRowsAreTheAcceptedRowsInStoredOrder) {
  const AuditProject p = pt::accepted({3, 2, {}});
  const auto answer = call_planner("audit_import_rows", arguments({{"project", page_project(p)}}));
  ASSERT_TRUE(answer.ok) << answer.json;
  std::string expected = "[";
  for (const auto& row : p.accepted_import->import.rows.get()) {
    // The text starts as a single bracket, so a length over 1 means that a row is already there
    // and a comma is due.
    if (expected.size() > 1) expected += ',';
    expected += record_json(row);
  }
  EXPECT_EQ(answer.json, expected + "]");

  // No rows is not the same as no import: an accepted import whose list is empty is answered with
  // an empty list, while the new project below is refused.
  AuditProject empty = pt::accepted();
  empty.accepted_import->import.rows = sp::SharedRows{};
  const auto none = call_planner("audit_import_rows", arguments({{"project", page_project(empty)}}));
  EXPECT_TRUE(none.ok) << none.json;
  EXPECT_EQ(none.json, "[]");

  const auto refused = call_planner("audit_import_rows", arguments({{"project", page_project(pt::new_project())}}));
  EXPECT_EQ(refused.json,
            command_error_json(coded_error("AUDIT_IMPORT_NOT_ACCEPTED", "This account has no accepted import yet.")));
}

// ---- Accepting an import ---------------------------------------------------------------

struct AcceptanceFolder {
  // Declared first because path is made from it, and members are initialised in the order they are
  // declared.
  platform::testing::TempFolder folder;
  std::string path = (folder.path() / "ledger.xlsx").string();
  ImportFileRequest request;
  std::string acceptance;

  AcceptanceFolder() {
    const auto bytes = pt::ledger_workbook(6);
    platform::testing::write_text(path, std::string(bytes.begin(), bytes.end()));
    request.path = path;
    // Read from the file just written, so the request names the bytes that are really there until
    // a test changes one of the two.
    request.expected_workbook_fingerprint = sp::workbook::open_source_workbook(path).value().fingerprint;
    request.sheet_name = "GL";
    request.header_row = 1;
    request.mapping = pt::ledger_mapping();
    request.conventions = sp::testing::example_conventions();
    request.requirements = sp::testing::example_requirements();
    // Runs the import the user would have reviewed, straight through the planning function. Its
    // fingerprint is what the acceptance command has to arrive at again from the same workbook and
    // request.
    auto import = sp::import_reviewed_workbook(path, request.expected_workbook_fingerprint, "GL", 1, request.mapping,
                                               request.conventions, request.requirements, request.decisions);
    // A fatal assertion can't be used in a constructor. If the import fails, the fingerprint stays
    // empty and the test's own check for 64 characters stops it.
    EXPECT_TRUE(import.has_value()) << (import ? "" : import.error().message);
    if (import) acceptance = sp::accepted_import_fingerprint(*import).value();
  }

  [[nodiscard]] platform::BridgeAnswer accept(const AuditProject& project, const ImportFileRequest& reviewed,
                                              const std::string& expected, const std::string& actor = "Ana") const {
    return call_planner("accept_audit_import", arguments({{"project", page_project(project)},
                                                          {"request", record_json(reviewed)},
                                                          {"expectedAcceptanceFingerprint", json_text(expected)},
                                                          {"actor", json_text(actor)}}));
  }
};

TEST(AcceptImportCommand, ProvesTheWorkbookAndTheReviewedResultBeforeAccepting) {
  const AcceptanceFolder f;
  ASSERT_EQ(f.acceptance.size(), 64u);
  // This path leads to no file, so an answer about the fingerprint's form shows that the form is
  // checked before the workbook is opened.
  ImportFileRequest missing = f.request;
  missing.path = (f.folder.path() / "gone.xlsx").string();
  ImportFileRequest number_headings = f.request;
  number_headings.path = (f.folder.path() / "numbers.xlsx").string();
  // The request keeps the other workbook's fingerprint, so the load failure expected below also
  // shows that headings the reader cannot take are reported ahead of the changed bytes.
  const auto bytes = pt::ledger_workbook(6, true);
  platform::testing::write_text(number_headings.path, std::string(bytes.begin(), bytes.end()));
  ImportFileRequest resaved = f.request;
  // The file stays as it is and the request's fingerprint is changed instead. Either way the two
  // no longer match, which is what the command looks at.
  resaved.expected_workbook_fingerprint = std::string(64, 'b');
  ImportFileRequest decided = f.request;
  // Excluding a row changes the import's result but not the workbook, so the check of the file
  // passes and the comparison with the reviewed result refuses.
  decided.decisions.user_exclusions.push_back(sp::testing::decision(3));
  std::string upper = f.acceptance;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const CommandError malformed = coded_error("AUDIT_IMPORT_ACCEPTANCE_FINGERPRINT_INVALID",
                                             "Run and review the native import preflight before accepting it.");
  struct Case {
    const char* what;
    ImportFileRequest request;
    std::string expected;
    std::string code;
  };
  // The fingerprint has to be 64 characters in lower case. Cutting one off gives 63, adding a 0
  // gives 65, and capitals keep the length but not the form.
  const Case cases[] = {
      {"63 characters, before the workbook is looked at", missing, f.acceptance.substr(1), malformed.code},
      {"65 characters", missing, f.acceptance + "0", malformed.code},
      {"capital letters", missing, upper, malformed.code},
      {"a workbook that is gone", missing, f.acceptance, "AUDIT_WORKBOOK_UNAVAILABLE"},
      {"bytes other than those scanned", resaved, f.acceptance, "AUDIT_WORKBOOK_CHANGED_SINCE_SCAN"},
      {"a changed row decision", decided, f.acceptance, "AUDIT_IMPORT_PREVIEW_CHANGED"},
      {"headings stored as numbers", number_headings, f.acceptance, "AUDIT_WORKBOOK_LOAD_FAILED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto answer = f.accept(pt::new_project(), c.request, c.expected);
    ASSERT_FALSE(answer.ok);
    EXPECT_EQ(text_at(parsed(answer.json), {"code"}), c.code) << answer.json;
    // Three cases end in this record, and for them the message is compared along with the code.
    if (c.code == malformed.code) {
      EXPECT_EQ(answer.json, command_error_json(malformed));
    }
    // Told apart by its path, as no other case uses that file.
    if (c.request.path == number_headings.path) {
      // The reader's number-parse failure reaches the user as the headings advice.
      EXPECT_EQ(answer.json, command_error_json(coded_error("AUDIT_WORKBOOK_LOAD_FAILED",
                                                           "Cannot inspect workbook: " +
                                                               std::string(sp::heading_advice))));
    }
  }
  // Three things are wrong at once: the project, the workbook's path and a fingerprint of 63
  // characters. The project's own validation must answer first.
  const AuditProject broken = with_broken_fingerprint();
  EXPECT_EQ(f.accept(broken, missing, f.acceptance.substr(1)).json,
            command_error_json(command_error_from_issues(pj::validate_project_document(broken))));
  // The workbook and the fingerprint are right here, so the blank actor is what is left to refuse.
  const auto blank = f.accept(pt::new_project(), f.request, f.acceptance, " ");
  EXPECT_EQ(text_at(parsed(blank.json), {"message"}), "A nonblank import acceptance actor is required.");

  // The unchanged request is accepted, so the refusals above come from what each case altered and
  // not from the fixture.
  const auto answer = f.accept(pt::new_project(), f.request, f.acceptance);
  ASSERT_TRUE(answer.ok) << answer.json;
  const json::Value reply = parsed(answer.json);
  EXPECT_EQ(text_at(reply, {"project", "status"}), "in_progress");
  // A new project already has one event, at index 0, so the acceptance is event 1 and the
  // replacement below event 2.
  EXPECT_EQ(text_at(reply, {"project", "history", "1", "kind"}), "import_accepted");
  EXPECT_FALSE(member(reply, {"project", "acceptedImport"}).is_null());
  // Sealed as its own text is: handed back, the accepted project passes the
  // next acceptance's validation and takes a replacement.
  const std::string accepted = json::to_compact_text(member(reply, {"project"})).value();
  const auto again = call_planner("accept_audit_import", arguments({{"project", accepted},
                                                                    {"request", record_json(f.request)},
                                                                    {"expectedAcceptanceFingerprint", json_text(f.acceptance)},
                                                                    {"actor", json_text("Ben")}}));
  ASSERT_TRUE(again.ok) << again.json;
  // The same file is accepted again, yet the event is a replacement: its kind goes by whether the
  // project already had an import and not by whether the workbook differs.
  EXPECT_EQ(text_at(parsed(again.json), {"project", "history", "2", "kind"}), "import_replaced");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
