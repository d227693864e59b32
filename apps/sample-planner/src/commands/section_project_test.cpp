// Project creation, details and purpose, and the engagement-facts sync,
// through the dispatcher.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "commands/section_commands.hpp"
#include "commands/section_test_support.hpp"
#include "errors/audit_error.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

using namespace section_testing;
using sp::project::HistoryEventKind;
using sp::project::ProjectStatus;

// The replies to creation and to the facts sync are compared with this text word for word, so a
// change of wording in the command has to be repeated here.
constexpr std::string_view notice =
    "Ledvik records the GL-to-TB population completeness conclusion separately from testing results. Agreement does "
    "not establish that the underlying financial statement assertions are satisfied.";

// The account's ID, "revenue", is the key that facts_of and the sync look up. Passing altered
// details changes the engagement's facts while the account stays the same.
Engagement revenue_engagement(sp::engagement::EngagementDetails d = details()) {
  return engagement_with({account("revenue", "Revenue")}, std::move(d));
}

std::string facts_json(const Engagement& e) { return records::to_compact_text(facts_of(e, "revenue")).value(); }

// The pieces are spliced in without escaping, so callers must pass text that is already valid
// inside JSON: an actor written " \\t" in C++ arrives as a space and a JSON tab escape. Creation
// takes the derived facts under "input", while the sync further down takes the whole engagement at
// the top level.
std::string create_args(std::string_view id, std::string_view details_json, std::string_view actor = "Ana") {
  return R"({"input":{"projectId":")" + std::string(id) + R"(","details":)" + std::string(details_json) +
         R"(,"engagement":)" + facts_json(revenue_engagement()) + R"(,"actor":")" + std::string(actor) + R"("}})";
}

// The smallest details these tests use that pass without a finding: neither a purpose nor a
// completeness population description is given.
constexpr std::string_view good_details =
    R"({"glSourceDescription":"GL 2025","accountOrCycle":"Revenue","auditObjective":"Occurrence"})";

// Builds the exact text of a refusal. Each issue is a pair of "code|message" and an optional
// field, so {"A|B", "status"} becomes an issue with code A, message B and field status. The result
// is compared as a string, so key order and the lack of spaces matter as much as the values.
std::string error_record(std::string_view code, std::string_view message,
                         std::vector<std::pair<std::string, std::optional<std::string>>> issues) {
  std::string text = R"({"code":")" + std::string(code) + R"(","message":")" + std::string(message) + R"(","issues":[)";
  for (std::size_t i = 0; i < issues.size(); ++i) {
    if (i > 0) text += ",";
    // The split is at the first bar, so a message may hold further bars but a code may not. With
    // no bar at all, find gives npos and npos + 1 wraps to 0, so the whole text would serve as
    // both code and message.
    text += R"({"code":")" + issues[i].first.substr(0, issues[i].first.find('|')) + R"(","message":")" +
            issues[i].first.substr(issues[i].first.find('|') + 1) + "\"";
    // An issue without a field carries an explicit null; the key is never left out.
    text += issues[i].second ? R"(,"field":")" + *issues[i].second + "\"" : std::string(R"(,"field":null)");
    text += "}";
  }
  return text + "]}";
}

// The error of one issue, its code and message heading the record.
std::string one_issue(std::string_view code, std::string_view message, std::optional<std::string> field) {
  return error_record(code, message, {{std::string(code) + "|" + std::string(message), std::move(field)}});
}

// Reduces the history to its event kinds, in order, so a test can check the last kind and the
// number of events without comparing times or notes.
std::vector<HistoryEventKind> kinds(const AuditProject& p) {
  std::vector<HistoryEventKind> out;
  for (const auto& event : p.history) out.push_back(event.kind);
  return out;
}

// ---- Creation --------------------------------------------------------------------------------

TEST(SectionProjectCreation, StoresTheTrimmedIdAsADraftWithItsFirstEvent) {
  // Both the ID and the actor are padded with blanks here, and the checks below expect them stored
  // without the padding.
  const BridgeAnswer answer = send("create_audit_project", create_args(" S1 ", good_details, "  Ana "));
  ASSERT_TRUE(answer.ok) << answer.json;
  const json::Value reply = parse(answer.json);
  EXPECT_EQ(compact(at(reply, {"validationIssues"})), "[]");
  EXPECT_EQ(text_at(reply, {"notice"}), notice);
  const AuditProject p = project_of_reply(answer.json);
  EXPECT_EQ(p.project_id, "S1");
  EXPECT_EQ(p.status, ProjectStatus::Draft);
  EXPECT_EQ(p.revision, 1u);
  // The creation time, the last-modified time and the time of the first event must be one and the
  // same.
  EXPECT_EQ(p.created_at, p.last_modified_at);
  ASSERT_EQ(p.history.size(), 1u);
  EXPECT_EQ(p.history[0].sequence, 1u);
  EXPECT_EQ(p.history[0].project_revision, 1u);
  EXPECT_EQ(p.history[0].kind, HistoryEventKind::Created);
  EXPECT_EQ(p.history[0].actor, "Ana");
  EXPECT_EQ(p.history[0].at, p.created_at);
  EXPECT_EQ(p.engagement, facts_of(revenue_engagement(), "revenue"));
  // The change commands refuse a project that fails this check, so a newly created one has to pass
  // it or it could never be edited.
  EXPECT_TRUE(sp::project::validate_project_document(p).empty());
}

// Creation checks the ID and details first and reports their findings together, headed by the
// first one's code and message. The actor is looked at only when those are clean: the second case
// has a blank actor too, yet its record names just the completeness description.
TEST(SectionProjectCreation, RefusesEveryDetailsFindingThenABlankActor) {
  struct Case {
    const char* label;
    std::string args;
    std::string record;
  };
  // In the raw strings \t stays a backslash and a t, which the JSON parser turns into a tab. These
  // cases therefore also show that a tab counts as blank, just as spaces do.
  const Case cases[] = {
      {"blank id and objective", create_args("  ", R"({"glSourceDescription":"GL","accountOrCycle":"Revenue","auditObjective":" "})"),
       error_record("AUDIT_PROJECT_REQUIRED_FIELD", "A nonblank project ID is required.",
                    {{"AUDIT_PROJECT_REQUIRED_FIELD|A nonblank project ID is required.", "projectId"},
                     {"AUDIT_PROJECT_REQUIRED_FIELD|A nonblank audit objective is required.", "details.auditObjective"}})},
      {"a blank completeness description, and a blank actor after it",
       create_args("S1",
                   R"({"glSourceDescription":"GL","accountOrCycle":"Revenue","auditObjective":"O",)"
                   R"("completenessPopulationDescription":"\t"})",
                   " "),
       one_issue("AUDIT_COMPLETENESS_DESCRIPTION_INVALID",
                 "Completeness population description must be omitted or nonblank.",
                 "details.completenessPopulationDescription")},
      {"a blank actor", create_args("S1", good_details, " \\t"),
       one_issue("AUDIT_REQUIRED_VALUE_MISSING", "A nonblank history actor is required.", std::nullopt)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The comparison covers the ok flag and the full error text, so an extra issue or a different
    // order of issues fails the case.
    EXPECT_EQ(send("create_audit_project", c.args), (BridgeAnswer{false, c.record}));
  }
}

// ---- Details and purpose ---------------------------------------------------------------------

// Populated, with risk, plan and preview: in progress.
AuditProject previewed_project() {
  AuditProject p = new_project(facts_of(revenue_engagement(), "revenue"));
  populate(p);
  preview(p);
  return p;
}

// The whole project travels in the arguments and the changed one comes back in the reply. A test
// can therefore compare the project it sent with the one it received, and send the same starting
// project again.
std::string details_args(const AuditProject& p, std::string_view details_json, std::string_view actor = "Ben") {
  return R"({"project":)" + project_json(p) + R"(,"details":)" + std::string(details_json) + R"(,"actor":")" +
         std::string(actor) + R"("})";
}

// The purpose is spliced in unescaped, like the actor, so blanks around it reach the command and
// its trimming can be tested.
std::string purpose_args(const AuditProject& p, std::string_view purpose, std::string_view actor = "Ben") {
  return R"({"project":)" + project_json(p) + R"(,"purpose":")" + std::string(purpose) + R"(","actor":")" +
         std::string(actor) + R"("})";
}

// A details update does not compare old with new: sending the stored details back still clears the
// risk, plan and preview and adds an event. The purpose command and the facts sync differ here,
// since both return an equal value's project unchanged.
TEST(SectionProjectDetails, EqualDetailsStillDropRiskPlanAndPreview) {
  const AuditProject p = previewed_project();
  // All three must be present beforehand, or the checks that they are gone would pass without
  // proving anything.
  ASSERT_TRUE(p.risk_config && p.sampling_plan && p.current_preview);
  const std::string same = records::to_compact_text(p.details).value();
  const BridgeAnswer answer = send("update_audit_project_details", details_args(p, same, " Ben "));
  ASSERT_TRUE(answer.ok) << answer.json;
  const AuditProject changed = project_of_reply(answer.json);
  EXPECT_FALSE(changed.risk_config);
  EXPECT_FALSE(changed.sampling_plan);
  EXPECT_FALSE(changed.current_preview);
  // The import, the population and the reconciliation do not depend on the details, so the user
  // has to configure the sampling again but not load or reconcile the data again.
  EXPECT_EQ(changed.accepted_import, p.accepted_import);
  EXPECT_EQ(changed.population, p.population);
  EXPECT_EQ(changed.trial_balance_reconciliation, p.trial_balance_reconciliation);
  // The revision stays put although the history grows by one, so it cannot be used to count
  // changes or to detect an edit.
  EXPECT_EQ(changed.revision, p.revision);
  EXPECT_EQ(changed.status, ProjectStatus::InProgress);
  ASSERT_EQ(changed.history.size(), p.history.size() + 1);
  EXPECT_EQ(changed.history.back().kind, HistoryEventKind::DetailsUpdated);
  EXPECT_EQ(changed.history.back().actor, "Ben");
  EXPECT_EQ(changed.history.back().note, "Project details changed; risk, plan, and preview must be configured again.");
  EXPECT_EQ(compact(at(parse(answer.json), {"validationIssues"})), "[]");
}

// A purpose can also change through the details command, and that route behaves differently. It
// records only DetailsUpdated, not PurposeChosen, and it leaves the section scope in place, where
// set_audit_project_purpose would drop it.
TEST(SectionProjectDetails, ADifferentPurposeIsStoredWithoutItsEventAndKeepsTheScope) {
  AuditProject p = previewed_project();
  record_ppe_scope(p);
  ASSERT_TRUE(p.section_scope);
  const BridgeAnswer answer = send(
      "update_audit_project_details",
      details_args(p, R"({"glSourceDescription":" GL ","accountOrCycle":"Revenue","auditObjective":"Occurrence",)"
                      R"("purpose":"revenue"})"));
  ASSERT_TRUE(answer.ok) << answer.json;
  const AuditProject changed = project_of_reply(answer.json);
  EXPECT_EQ(changed.details.purpose, "revenue");
  EXPECT_EQ(changed.details.gl_source_description, " GL ") << "details are stored as given";
  EXPECT_EQ(changed.section_scope, p.section_scope);
  EXPECT_EQ(kinds(changed).back(), HistoryEventKind::DetailsUpdated);
  // One event more in total, so no separate purpose event was slipped in before the last one.
  EXPECT_EQ(kinds(changed).size(), kinds(p).size() + 1);
}

// Either command moves a draft to in progress, but a reopened project stays reopened, so the fact
// that it was once finalised is not lost from its status. Both commands start from the same
// untouched project, not from each other's result.
TEST(SectionProjectDetails, KeepsEachStatusButDraft) {
  AuditProject draft = new_project(facts_of(revenue_engagement(), "revenue"));
  AuditProject reopened = previewed_project();
  // The reopened status is reached by the real route, finalising and then reopening, so the
  // document stays consistent and passes the commands' validation.
  finalise(reopened);
  ASSERT_TRUE(sp::project::reopen_project(reopened, "Ana", "New evidence", minute(6)));
  const std::pair<const AuditProject*, ProjectStatus> cases[] = {
      {&draft, ProjectStatus::InProgress}, {&reopened, ProjectStatus::Reopened}};
  for (const auto& [project, after] : cases) {
    SCOPED_TRACE(static_cast<int>(project->status));
    const BridgeAnswer details = send("update_audit_project_details", details_args(*project, good_details));
    ASSERT_TRUE(details.ok) << details.json;
    EXPECT_EQ(project_of_reply(details.json).status, after);
    const BridgeAnswer purpose = send("set_audit_project_purpose", purpose_args(*project, "cost-of-sales"));
    ASSERT_TRUE(purpose.ok) << purpose.json;
    EXPECT_EQ(project_of_reply(purpose.json).status, after);
  }
}

TEST(SectionProjectPurpose, StoresTheTrimmedPurposeOnceAndDropsTheScopeOnAChange) {
  const AuditProject draft = new_project(facts_of(revenue_engagement(), "revenue"));
  const BridgeAnswer chosen = send("set_audit_project_purpose", purpose_args(draft, " ppe "));
  ASSERT_TRUE(chosen.ok) << chosen.json;
  const AuditProject ppe = project_of_reply(chosen.json);
  EXPECT_EQ(ppe.details.purpose, "ppe");
  EXPECT_EQ(ppe.status, ProjectStatus::InProgress);
  // The draft brings its creation event, and choosing the purpose adds the second.
  ASSERT_EQ(ppe.history.size(), 2u);
  EXPECT_EQ(ppe.history.back().kind, HistoryEventKind::PurposeChosen);
  EXPECT_EQ(ppe.history.back().note, "Sample purpose set to ppe.");
  EXPECT_EQ(ppe.history.back().actor, "Ben");

  // The same purpose again: nothing changes, no event.
  const BridgeAnswer again = send("set_audit_project_purpose", purpose_args(ppe, "ppe"));
  ASSERT_TRUE(again.ok) << again.json;
  EXPECT_EQ(project_of_reply(again.json), ppe);

  // The same rule on a project with a section scope: its purpose is already ppe, so choosing ppe
  // again must not cost it the scope.
  AuditProject scoped = previewed_project();
  record_ppe_scope(scoped);
  ASSERT_TRUE(scoped.section_scope);
  const BridgeAnswer kept = send("set_audit_project_purpose", purpose_args(scoped, "ppe"));
  ASSERT_TRUE(kept.ok) << kept.json;
  EXPECT_EQ(project_of_reply(kept.json), scoped);

  // A real change drops the scope, which was prepared for the old purpose. The preview survives,
  // whereas a details update would have cleared it.
  const BridgeAnswer moved = send("set_audit_project_purpose", purpose_args(scoped, "cash-and-bank"));
  ASSERT_TRUE(moved.ok) << moved.json;
  const AuditProject cash = project_of_reply(moved.json);
  EXPECT_FALSE(cash.section_scope);
  EXPECT_EQ(cash.details.purpose, "cash-and-bank");
  EXPECT_EQ(cash.history.back().note, "Sample purpose set to cash-and-bank.");
  EXPECT_EQ(cash.current_preview, scoped.current_preview) << "only the scope belongs to the working paper";
}

// The change commands check in a different order from creation: the actor comes before the details
// or purpose, and only the first details finding is reported. A finalised project is refused even
// when the request would change nothing.
TEST(SectionProjectChanges, RefuseInTheirOrder) {
  AuditProject finalised = previewed_project();
  finalise(finalised);
  const AuditProject draft = new_project(facts_of(revenue_engagement(), "revenue"));
  AuditProject tampered = draft;
  // Editing the field directly leaves the rest of the document as it was built, so the project no
  // longer agrees with itself and validation reports it.
  tampered.details.audit_objective = "Changed behind the fingerprint";
  // The expected record is built from the validator's own findings. The test thus pins that the
  // command passes them on as they are, without fixing their wording here.
  const std::string tampered_record = command_error_json(command_error_from_issues(
      sp::project::validate_project_document(tampered)));
  // Guards the expectation itself: if validation found nothing in the altered project, the two
  // cases that use this record would no longer test a refusal.
  ASSERT_NE(tampered_record.find("\"code\":\"AUDIT_PROJECT"), std::string::npos) << tampered_record;

  const std::string finalised_record = one_issue(
      "AUDIT_PROJECT_FINALISED_IMMUTABLE",
      "Reopen the project before changing current working state; prior snapshots remain immutable.", "status");
  const std::string unchanged_details = records::to_compact_text(finalised.details).value();
  // The GL source description and the audit objective are both blank, yet the case using this with
  // a valid actor expects only the first to be reported. With a blank actor, neither is.
  constexpr std::string_view blank_details =
      R"({"glSourceDescription":" ","accountOrCycle":"Revenue","auditObjective":""})";
  struct Case {
    const char* label;
    const char* command;
    std::string args;
    std::string record;
  };
  const Case cases[] = {
      {"finalised, details unchanged", "update_audit_project_details", details_args(finalised, unchanged_details),
       finalised_record},
      {"finalised, purpose unchanged", "set_audit_project_purpose", purpose_args(finalised, "revenue"),
       finalised_record},
      {"a blank actor before the details", "update_audit_project_details", details_args(draft, blank_details, "  "),
       one_issue("AUDIT_REQUIRED_VALUE_MISSING", "A nonblank change actor is required.", std::nullopt)},
      {"a blank actor before the purpose", "set_audit_project_purpose", purpose_args(draft, " ", ""),
       one_issue("AUDIT_REQUIRED_VALUE_MISSING", "A nonblank change actor is required.", std::nullopt)},
      {"only the first details finding", "update_audit_project_details", details_args(draft, blank_details),
       one_issue("AUDIT_PROJECT_REQUIRED_FIELD", "A nonblank GL source description is required.",
                 "details.glSourceDescription")},
      {"a blank purpose", "set_audit_project_purpose", purpose_args(draft, "\\t "),
       one_issue("AUDIT_REQUIRED_VALUE_MISSING", "A nonblank sample purpose is required.", std::nullopt)},
      {"a project that breaks its document rules", "update_audit_project_details", details_args(tampered, good_details),
       tampered_record},
      {"the same for the purpose", "set_audit_project_purpose", purpose_args(tampered, "ppe"), tampered_record},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(send(c.command, c.args), (BridgeAnswer{false, c.record}));
  }
}

// An exception thrown inside a worker must come back as an ordinary error answer. The three
// commands share one code, and only the step named in the message tells them apart.
TEST(SectionProjectChanges, AStoppedWorkerIsNamedByItsStep) {
  const AuditProject draft = new_project(facts_of(revenue_engagement(), "revenue"));
  const Engagement e = revenue_engagement();
  // The probe stays in force until it is replaced, so this one setting stops all three commands
  // below.
  set_section_worker_probe([](std::string_view) { throw std::runtime_error("out of memory"); });
  const BridgeAnswer details = send("update_audit_project_details", details_args(draft, good_details));
  const BridgeAnswer purpose = send("set_audit_project_purpose", purpose_args(draft, "ppe"));
  const BridgeAnswer sync = send("sync_audit_engagement_facts",
                                 R"({"project":)" + project_json(draft) + R"(,"engagement":)" + engagement_json(e) +
                                     R"(,"actor":"Ana"})");
  // Without this reset, later tests in the same process would have their workers stopped as well.
  set_section_worker_probe({});
  // The exception's text appears in quotes inside the message, so those quotes are escaped in the
  // JSON. The issue list is empty because no input was at fault.
  EXPECT_EQ(details, (BridgeAnswer{false, R"({"code":"AUDIT_PROJECT_WORKER_FAILED","message":"Project-details update )"
                                          R"(worker failed: task panicked with message \"out of memory\"","issues":[]})"}));
  EXPECT_EQ(purpose, (BridgeAnswer{false, R"({"code":"AUDIT_PROJECT_WORKER_FAILED","message":"Sample purpose )"
                                          R"(worker failed: task panicked with message \"out of memory\"","issues":[]})"}));
  EXPECT_EQ(sync, (BridgeAnswer{false, R"({"code":"AUDIT_PROJECT_WORKER_FAILED","message":"Engagement-facts sync )"
                                       R"(worker failed: task panicked with message \"out of memory\"","issues":[]})"}));
}

// ---- Engagement-facts sync ---------------------------------------------------------------------

std::string sync_args(const AuditProject& p, const Engagement& e, std::string_view actor = "Ana") {
  return R"({"project":)" + project_json(p) + R"(,"engagement":)" + engagement_json(e) + R"(,"actor":")" +
         std::string(actor) + R"("})";
}

// This note is also the opening of a longer one: when the clearly-trivial threshold moves, a
// sentence about it is appended.
constexpr std::string_view nothing_moved = "Engagement facts refreshed; no fact the sampling plan depends on changed.";
constexpr std::string_view plan_moved =
    "Engagement facts refreshed; the assertion grid or a materiality moved, so risk, plan and preview must be "
    "configured again.";

// Equal facts leave the project as it was, without an event, so a sync can be repeated without
// filling the history or losing the preview.
TEST(SectionFactsSync, EqualFactsComeBackUnchanged) {
  const Engagement e = revenue_engagement();
  const AuditProject p = previewed_project();
  const BridgeAnswer answer = send("sync_audit_engagement_facts", sync_args(p, e));
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(project_of_reply(answer.json), p);
  const json::Value reply = parse(answer.json);
  EXPECT_EQ(compact(at(reply, {"validationIssues"})), "[]");
  EXPECT_EQ(text_at(reply, {"notice"}), notice);
}

// What is cleared depends on which fact moved. A new revision or entity name clears nothing, a
// materiality clears risk, plan and preview, and the clearly-trivial threshold clears the preview
// alone. Every one of these changes still stores the new facts and adds one event.
TEST(SectionFactsSync, ClearsWhatDependsOnTheFactsThatMoved) {
  const AuditProject p = previewed_project();
  Engagement revised = revenue_engagement();
  // Adding an unrelated account changes the engagement but none of the revenue account's own facts
  // beyond the revision.
  ASSERT_TRUE(sp::engagement::upsert_engagement_account(revised, account("wages", "Wages", {"5100"}), forget_nothing));
  Engagement renamed = revenue_engagement();
  renamed.details.entity_name = "Acme Holdings (Pty) Ltd";
  Engagement raised = revenue_engagement();
  raised.details.performance_materiality = amount("650");
  Engagement trivial = revenue_engagement();
  // Given as 500.00 but expected in the note as 500, so the note prints the amount without its
  // trailing zeros.
  trivial.details.clearly_trivial = amount("500.00");
  struct Case {
    const char* label;
    const Engagement* engagement;
    std::string note;
    bool plan_cleared;
    bool preview_cleared;
  };
  const Case cases[] = {
      {"the revision alone", &revised, std::string(nothing_moved), false, false},
      {"the entity name", &renamed, std::string(nothing_moved), false, false},
      {"a raised performance materiality", &raised, std::string(plan_moved), true, true},
      {"a threshold where none was recorded", &trivial,
       std::string(nothing_moved) +
           " Clearly-trivial threshold changed from not recorded to 500; any documented reconciliation exception must "
           "be reviewed again.",
       false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const BridgeAnswer answer = send("sync_audit_engagement_facts", sync_args(p, *c.engagement, " Ben "));
    ASSERT_TRUE(answer.ok) << answer.json;
    const AuditProject synced = project_of_reply(answer.json);
    // The new facts are stored even when nothing is cleared; otherwise the next sync would find
    // the same difference and add another event.
    EXPECT_EQ(synced.engagement, facts_of(*c.engagement, "revenue"));
    ASSERT_EQ(synced.history.size(), p.history.size() + 1);
    EXPECT_EQ(synced.history.back().kind, HistoryEventKind::DetailsUpdated);
    EXPECT_EQ(synced.history.back().note, c.note);
    EXPECT_EQ(synced.history.back().actor, "Ben");
    EXPECT_EQ(!synced.risk_config && !synced.sampling_plan, c.plan_cleared);
    // Checked apart from the plan because the threshold case clears the preview while risk and
    // plan remain.
    EXPECT_EQ(!synced.current_preview, c.preview_cleared);
    // The reconciliation survives all four changes. A moved threshold only asks, through the note,
    // for a documented exception to be reviewed again.
    EXPECT_EQ(synced.trial_balance_reconciliation, p.trial_balance_reconciliation);
    EXPECT_EQ(synced.population, p.population);
  }
}

// A new year end means a different reporting period, so the scope, reconciliation and preview go.
// Risk and plan stay, the reverse of a materiality change, which clears those two and keeps the
// reconciliation.
TEST(SectionFactsSync, AMovedYearEndClearsTheScopeAndReconciliation) {
  AuditProject p = previewed_project();
  record_ppe_scope(p);
  ASSERT_TRUE(p.section_scope && p.trial_balance_reconciliation);
  // This has to succeed before the sync, or the refusal at the end would not show that the sync
  // caused it.
  ASSERT_TRUE(sp::trialbalance::require_native_section_scope(p)) << "the scope was prepared natively";
  sp::engagement::EngagementDetails moved = details();
  moved.financial_year_end = *Date::from_ymd(2025, 6, 30);
  const BridgeAnswer answer = send("sync_audit_engagement_facts", sync_args(p, revenue_engagement(moved)));
  ASSERT_TRUE(answer.ok) << answer.json;
  AuditProject synced = project_of_reply(answer.json);
  EXPECT_FALSE(synced.section_scope);
  EXPECT_FALSE(synced.trial_balance_reconciliation);
  EXPECT_FALSE(synced.current_preview);
  EXPECT_TRUE(synced.risk_config && synced.sampling_plan);
  EXPECT_EQ(synced.history.back().note,
            "Engagement financial year end changed; reconcile the trial balance for the new reporting period before "
            "sampling.");
  // The next section steps refuse it until the section is prepared and reconciled again.
  EXPECT_FALSE(sp::project::create_current_preview(synced, "Ana", minute(9)));
  // The check is made on p, the project as it was before the sync, which still holds its scope. It
  // is refused all the same, so the authority is kept outside the document, and an old copy of the
  // project cannot bring it back.
  auto revoked = sp::trialbalance::require_native_section_scope(p);
  ASSERT_FALSE(revoked) << "the old scope's native authority was withdrawn";
  EXPECT_EQ(revoked.error().code, "AUDIT_SECTION_SCOPE_STALE");
}

// The order is the account, then the finalised status, then the actor. The first request breaks
// two rules at once, a finalised project and a missing account, and must be answered with the
// account error.
TEST(SectionFactsSync, RefusesInItsOrder) {
  const Engagement e = revenue_engagement();
  AuditProject finalised = previewed_project();
  finalise(finalised);
  // Taken as a copy so that the finalised and the reopened state of the same project are both at
  // hand.
  AuditProject reopened = finalised;
  ASSERT_TRUE(sp::project::reopen_project(reopened, "Ana", "New evidence", minute(6)));
  Engagement raised = revenue_engagement();
  raised.details.performance_materiality = amount("650");
  Engagement removed = engagement_with({account("wages", "Wages", {"5100"})});

  std::atomic<int> workers{0};
  // The probe only counts here and lets the work go on. It holds a reference to the local counter,
  // so it must be removed before the test returns; the counter is atomic so that it holds up when
  // the probe runs on another thread.
  set_section_worker_probe([&](std::string_view) { ++workers; });
  EXPECT_EQ(send("sync_audit_engagement_facts", sync_args(finalised, removed)),
            (BridgeAnswer{false, one_issue("ACCOUNT_NOT_FOUND", "No account 'revenue' in this engagement.", "accountId")}));
  EXPECT_EQ(workers.load(), 0) << "the account is resolved before any worker starts";
  EXPECT_EQ(send("sync_audit_engagement_facts", sync_args(finalised, raised)),
            (BridgeAnswer{false, one_issue("AUDIT_PROJECT_FINALISED_IMMUTABLE",
                                           "Reopen the project before changing current working state; prior "
                                           "snapshots remain immutable.",
                                           "status")}));
  EXPECT_EQ(send("sync_audit_engagement_facts", sync_args(previewed_project(), raised, "   ")),
            (BridgeAnswer{false, one_issue("AUDIT_REQUIRED_VALUE_MISSING",
                                           "A nonblank engagement sync actor is required.", std::nullopt)}));
  const BridgeAnswer after_reopening = send("sync_audit_engagement_facts", sync_args(reopened, raised));
  // Cleared before the ASSERT below, which can leave the test early and would otherwise leave the
  // probe pointing at a counter that no longer exists.
  set_section_worker_probe({});
  // Four requests were sent and three reached a worker: the finalised, the blank-actor and the
  // reopened one. The status and actor checks therefore run after the worker has started, unlike
  // the account lookup.
  EXPECT_EQ(workers.load(), 3);
  ASSERT_TRUE(after_reopening.ok) << after_reopening.json;
  const AuditProject synced = project_of_reply(after_reopening.json);
  EXPECT_EQ(synced.status, ProjectStatus::Reopened);
  EXPECT_EQ(synced.history.back().note, plan_moved);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
