/*
 * Drives the engagement commands with JSON payloads built as text and compares their answers, in
 * many cases to the byte, with expected error records or with the engagement read back. Helpers
 * build up an engagement by feeding each answer into the next call, as a page would, and
 * SavedEngagement puts one on disk for the removal and opening tests. The reply tests also call
 * the shared bodies directly, to compare the text written straight with the text made from the
 * whole value. Expected errors include the order of the findings, so a reordered check in the
 * library fails here.
 */
#include "commands/engagement_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/engagement_bodies.hpp"
#include "commands/engagement_test_support.hpp"
#include "ledvik/sample_planning/engagement/account_rules.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/project/audit_project.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/kept_digests.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/testing/section_projects.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace sp = sample_planning;
namespace fixture = sp::testing::section_projects;
using namespace engagement_testing;
using platform::testing::read_text;
using platform::testing::write_text;

// Given as compact text because the payloads are put together by joining strings.
std::string project_json(const sp::project::AuditProject& project) {
  return compact(sp::project::write_audit_project_json(project));
}

// The engagement with `account` upserted; the call must succeed.
json::Value with_account(const json::Value& engagement, const std::string& account) {
  // The account's text is spliced in as it stands, so it must be a complete JSON object. A failed
  // call is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value;
  // the test then goes on with whatever value came back.
  const Answer upserted =
      send("upsert_audit_engagement_account", R"({"engagement":)" + compact(engagement) + R"(,"account":)" + account + "}");
  EXPECT_TRUE(upserted.ok) << upserted.json;
  return upserted.value;
}

// The order matters to the tests: Revenue is at index 0 and Trade receivables at index 1, so a
// further new account is reported as accounts[2].
json::Value two_account_engagement() {
  json::Value engagement = with_account(created_engagement(), account_json("acc-1", "Revenue"));
  return with_account(engagement, account_json("acc-2", "Trade receivables"));
}

// The answer's engagement, read back and checked against its own fingerprint.
sp::engagement::Engagement read_back(const json::Value& value) {
  // Reading and checking are one step here, so each test that uses this helper also proves that
  // the command sealed its answer. If the value cannot be read, an empty engagement is returned
  // and the failure is already recorded. A fingerprint that cannot be computed becomes an empty
  // text, which shows up as a mismatch instead of ending the run.
  auto engagement = sp::engagement::read_engagement_argument(value);
  EXPECT_TRUE(engagement.has_value()) << (engagement ? "" : engagement.error());
  if (!engagement) return {};
  EXPECT_EQ(sp::engagement::compute_engagement_fingerprint(*engagement).value_or(""), engagement->fingerprint);
  return std::move(engagement).value();
}

// One table serves both commands, because creating and updating must apply the same checks to the
// details, in the same order.
TEST(EngagementDetails, EveryFindingIsReportedInCheckOrderByCreateAndUpdate) {
  struct Case {
    const char* name;
    std::string id;
    // The values are JSON text, quotes included, which lets a case give null as easily as a
    // string. The doubled backslash before t reaches the parser as an escaped tab.
    std::map<std::string, std::string> details;
    std::vector<Issue> issues;  // the create's; the update's lack the id's
  };
  const std::string missing = "ENGAGEMENT_REQUIRED_VALUE_MISSING";
  const std::string not_positive = "ENGAGEMENT_MATERIALITY_NOT_POSITIVE";
  // A limit is compared with another only when that other is itself usable. With 100/150/200 both
  // comparisons fail, and the threshold's finding (200 over 150) comes before performance's (150
  // over 100). With overall at 0 a performance of 100 gives no second finding, nor does a
  // threshold of 50 when performance is 0. Equal amounts are within the limit, and a threshold of
  // 0 is allowed although the two materialities must be above zero.
  const Case cases[] = {
      {"blank id and entity", "  ", {{"entityName", "\" \""}},
       {{missing, "A nonblank engagement id is required.", "engagementId"},
        {missing, "A nonblank entity name is required.", "details.entityName"}}},
      {"blank reference and preparer", "eng-1", {{"engagementReference", "\"\""}, {"preparer", "\"\\t\""}},
       {{missing, "A nonblank engagement reference is required.", "details.engagementReference"},
        {missing, "A nonblank preparer is required.", "details.preparer"}}},
      {"blank reviewer", "eng-1", {{"reviewer", "\"  \""}},
       {{"ENGAGEMENT_REVIEWER_BLANK", "Leave the reviewer unset rather than blank.", "details.reviewer"}}},
      {"100/150/200", "eng-1",
       {{"overallMateriality", "\"100\""}, {"performanceMateriality", "\"150\""}, {"clearlyTrivial", "\"200\""}},
       {{"ENGAGEMENT_CLEARLY_TRIVIAL_ABOVE_PERFORMANCE",
         "The clearly-trivial threshold cannot exceed performance materiality.", "details.clearlyTrivial"},
        {"ENGAGEMENT_PERFORMANCE_ABOVE_OVERALL", "Performance materiality cannot exceed overall materiality.",
         "details.performanceMateriality"}}},
      {"threshold -1 only negative", "eng-1", {{"clearlyTrivial", "\"-1\""}},
       {{"ENGAGEMENT_CLEARLY_TRIVIAL_NEGATIVE", "The clearly-trivial threshold cannot be negative.",
         "details.clearlyTrivial"}}},
      {"overall 0 needs no performance check", "eng-1",
       {{"overallMateriality", "\"0\""}, {"performanceMateriality", "\"100\""}, {"clearlyTrivial", ""}},
       {{not_positive, "The overall materiality must be greater than zero.", "details.overallMateriality"}}},
      {"performance 0 needs no threshold check", "eng-1",
       {{"overallMateriality", "\"100\""}, {"performanceMateriality", "\"0\""}, {"clearlyTrivial", "\"50\""}},
       {{not_positive, "The performance materiality must be greater than zero.", "details.performanceMateriality"}}},
      {"equal values pass", "eng-1",
       {{"overallMateriality", "\"600\""}, {"clearlyTrivial", "\"600\""}, {"reviewer", "null"}}, {}},
      {"a zero threshold passes", "eng-1", {{"clearlyTrivial", "\"0\""}}, {}},
  };
  // Made once and sent as text in each case, so no case sees another's change.
  const json::Value existing = created_engagement();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string details = details_json(c.details);
    const Answer created =
        send("create_audit_engagement", R"({"engagementId":")" + c.id + R"(","details":)" + details + "}");
    const Answer updated =
        send("update_audit_engagement_details", R"({"engagement":)" + compact(existing) + R"(,"details":)" + details + "}");
    // An update takes its id from the engagement and not from the payload, so a finding on the id
    // cannot arise there. The first case thus expects two issues from the create and one from the
    // update.
    std::vector<Issue> update_issues;
    for (const Issue& issue : c.issues) {
      if (issue.field != "engagementId") update_issues.push_back(issue);
    }
    // Pointers let both answers run through the same check without copying them. Where issues are
    // expected the whole record is compared, so an extra or reordered finding fails too.
    for (const auto& [answer, issues] : {std::pair<const Answer*, const std::vector<Issue>*>{&created, &c.issues},
                                         std::pair<const Answer*, const std::vector<Issue>*>{&updated, &update_issues}}) {
      if (issues->empty()) {
        EXPECT_TRUE(answer->ok) << answer->json;
      } else {
        EXPECT_EQ(answer->json, issues_record(*issues));
      }
    }
  }
}

TEST(EngagementDetails, CreationTrimsTheIdAndStoresTheDetailsAsGiven) {
  const Answer created = send("create_audit_engagement",
                              R"({"engagementId":"  eng-7 ","details":)" + details_json({{"entityName", "\" Acme \""}}) + "}");
  ASSERT_TRUE(created.ok) << created.json;
  // Only the id is trimmed, from "  eng-7 " to "eng-7". The entity name keeps its outer spaces,
  // since the check for blanks does not rewrite what it checks.
  EXPECT_EQ(created.text("engagementId"), "eng-7");
  EXPECT_EQ(created.text("details.entityName"), " Acme ");
  // A new engagement starts at revision 1 and without a ledger, so its first accepted change makes
  // it revision 2.
  EXPECT_EQ(*created.at("revision").as_unsigned(), 1u);
  EXPECT_EQ(*created.at("schemaVersion").as_unsigned(), 4u);
  EXPECT_TRUE(created.at("ledger").is_null());
  EXPECT_EQ(created.text("fingerprintVersion"), "audit-engagement-fingerprint-v1");
  EXPECT_EQ(created.text("fingerprint").size(), 64u);
  read_back(created.value);
}

TEST(EngagementDetails, AnUpdateRaisesTheRevisionEvenUnchangedAndKeepsTheAccounts) {
  const json::Value engagement = two_account_engagement();
  const Answer updated = send("update_audit_engagement_details",
                              R"({"engagement":)" + compact(engagement) + R"(,"details":)" + details_json() + "}");
  ASSERT_TRUE(updated.ok) << updated.json;
  // The expected revision is worked out from the engagement sent, so the test does not depend on
  // how many calls built it. The accounts are compared as compact text, where even a reordered key
  // would show.
  EXPECT_EQ(*updated.at("revision").as_unsigned(), *engagement.find("revision")->as_unsigned() + 1);
  EXPECT_NE(updated.text("fingerprint"), *engagement.find("fingerprint")->as_text());
  EXPECT_EQ(compact(updated.at("accounts")), compact(*engagement.find("accounts")));
  read_back(updated.value);
}

// A change at the last revision fails whole instead of wrapping to zero.
TEST(EngagementDetails, AChangeAtTheLastRevisionIsRefused) {
  json::Value engagement = two_account_engagement();
  // 4294967295 is the largest 32-bit unsigned number, so one more would wrap to 0. It is written
  // straight into the JSON value because reaching it through commands would take billions of
  // calls. The fingerprint is not resealed, and the overflow is the expected answer all the same.
  std::get<json::Object>(engagement.data())["revision"] = json::Value(std::uint64_t{4294967295u});
  const std::string overflow = error_record("ENGAGEMENT_REVISION_OVERFLOW", "Engagement revision cannot be incremented.",
                                            {{"ENGAGEMENT_REVISION_OVERFLOW",
                                              "Engagement revision cannot be incremented.", "revision"}});
  // Each rest starts with a comma and ends with the closing brace, because it is joined on behind
  // the engagement in the payload.
  const std::string calls[][2] = {
      {"update_audit_engagement_details", R"(,"details":)" + details_json() + "}"},
      {"upsert_audit_engagement_account", R"(,"account":)" + account_json("acc-3", "Payroll") + "}"},
  };
  for (const auto& [name, rest] : calls) {
    SCOPED_TRACE(name);
    const Answer answer = send(name, R"({"engagement":)" + compact(engagement) + rest);
    EXPECT_EQ(answer.json, overflow);
  }
}

TEST(EngagementAccounts, EveryFindingOfAnAccountNamesItsPosition) {
  struct Case {
    const char* name;
    std::string account;
    std::string expected;
  };
  const std::string missing = "ACCOUNT_REQUIRED_VALUE_MISSING";
  const std::string c_twice = "Assertion C is listed more than once.";
  const std::string judged_c = R"({"assertion":"completeness","rmm":"high","assuranceObtained":"none"})";
  const std::string judged_eo = R"({"assertion":"existence_and_occurrence","rmm":"low","assuranceObtained":"low"})";
  // The index is the place the account has or would get: 2 for a new one after two others, 1 for
  // acc-2. In "C, EO, C, C" completeness stands three times and each repeat is a finding of its
  // own, hence two equal issues. An override of 0 with a blank reason breaks two rules and reports
  // both. Ids are compared exactly, so " acc-1" is a new account, while names are compared without
  // outer spaces or case, so " REVENUE " collides with Revenue and is quoted trimmed.
  const Case cases[] = {
      {"a new third account at index 2",
       account_json("acc-3", "  ", {{"auditObjective", "\"\""}}),
       error_record(missing, "A nonblank account name is required.",
                    {{missing, "A nonblank account name is required.", "accounts[2].accountName"},
                     {missing, "A nonblank audit objective is required.", "accounts[2].auditObjective"}})},
      {"a replaced account at its own index",
       account_json("acc-2", "Trade receivables", {{"samplingUnitDescription", "\" \""}}),
       error_record(missing, "A nonblank sampling unit description is required.",
                    {{missing, "A nonblank sampling unit description is required.",
                      "accounts[1].samplingUnitDescription"}})},
      {"C, EO, C, C",
       account_json("acc-3", "Payroll",
                    {{"judgements", "[" + judged_c + "," + judged_eo + "," + judged_c + "," + judged_c + "]"}}),
       error_record("ACCOUNT_ASSERTION_DUPLICATED", c_twice,
                    {{"ACCOUNT_ASSERTION_DUPLICATED", c_twice, "accounts[2].judgements"},
                     {"ACCOUNT_ASSERTION_DUPLICATED", c_twice, "accounts[2].judgements"}})},
      {"override 0 with a blank reason",
       account_json("acc-3", "Payroll", {{"specificMateriality", R"({"source":"override","amount":"0","reason":" "})"}}),
       error_record("ACCOUNT_MATERIALITY_NOT_POSITIVE", "An overriding specific materiality must be greater than zero.",
                    {{"ACCOUNT_MATERIALITY_NOT_POSITIVE", "An overriding specific materiality must be greater than zero.",
                      "accounts[2].specificMateriality.amount"},
                     {"ACCOUNT_MATERIALITY_OVERRIDE_UNEXPLAINED",
                      "Record why this section's materiality differs from performance materiality.",
                      "accounts[2].specificMateriality.reason"}})},
      {"an id differing in spaces is new; its name is taken",
       account_json(" acc-1", " REVENUE "),
       error_record("ACCOUNT_NAME_DUPLICATED", "Another account in this engagement is already called 'REVENUE'.",
                    {{"ACCOUNT_NAME_DUPLICATED", "Another account in this engagement is already called 'REVENUE'.",
                      "accounts[2].accountName"}})},
  };
  // Each case starts from the same two accounts, since a refused upsert hands back no engagement
  // to go on with.
  const json::Value engagement = two_account_engagement();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer =
        send("upsert_audit_engagement_account", R"({"engagement":)" + compact(engagement) + R"(,"account":)" + c.account + "}");
    EXPECT_EQ(answer.json, c.expected);
  }
}

TEST(EngagementAccounts, AnUpsertReplacesInPlaceOrAppendsAndNeverTakesAProjectFromThePage) {
  const json::Value engagement = two_account_engagement();
  // Taken before the calls, to check that an upsert raises the revision by exactly one.
  const std::uint64_t revision = *engagement.find("revision")->as_unsigned();
  // Its own name in capitals: the account being replaced is not compared with itself.
  const Answer renamed = send("upsert_audit_engagement_account",
                              R"({"engagement":)" + compact(engagement) + R"(,"account":)" +
                                  account_json("acc-1", "REVENUE", {{"judgements", "[]"}}) + "}");
  ASSERT_TRUE(renamed.ok) << renamed.json;
  const sp::engagement::Engagement replaced = read_back(renamed.value);
  ASSERT_EQ(replaced.accounts.size(), 2u);
  EXPECT_EQ(replaced.accounts[0].account_name, "REVENUE");
  // The account is replaced whole, not merged: an empty list of judgements in the payload empties
  // the stored one.
  EXPECT_TRUE(replaced.accounts[0].judgements.empty());
  EXPECT_EQ(replaced.revision, revision + 1);

  // This starts from the first engagement again and not from the renamed one, so the new account
  // lands at index 2. The project in its payload is a readable one, which shows that it is left
  // out because of where it came from and not because it was malformed.
  const std::string with_project = account_json(
      "acc-3", "Payroll", {{"project", project_json(fixture::new_project("from-page"))}});
  const Answer appended =
      send("upsert_audit_engagement_account", R"({"engagement":)" + compact(engagement) + R"(,"account":)" + with_project + "}");
  ASSERT_TRUE(appended.ok) << appended.json;
  const sp::engagement::Engagement grown = read_back(appended.value);
  ASSERT_EQ(grown.accounts.size(), 3u);
  EXPECT_EQ(grown.accounts[2].account_id, "acc-3");
  EXPECT_FALSE(grown.accounts[2].project.has_value());
}

// The section scope's authority goes with a change of the account's codes
// or PPE plan (order included), and stays through any other change.
TEST(EngagementAccounts, ReorderedCodesRevokeTheSectionScopeARenameDoesNot) {
  // The purpose is set before the scope is recorded, because the scope is one for a PPE section.
  sp::project::AuditProject project = fixture::previewed();
  project.details.purpose = "ppe";
  ASSERT_TRUE(sp::project::record_section_scope(project, fixture::ppe_scope({"4000", "4100"}), "Ana", fixture::minute(5)));
  // The digest of the recorded scope is the key under which the registry holds its authority. It
  // is kept here so the test can ask for that key after each change.
  auto digest = sp::section_scope::check_recorded_section_scope(project);
  ASSERT_TRUE(digest.has_value());
  // `held` starts as false and is set inside the callback, so the registry is looked at only under
  // its own access. The outer expectation catches the case where the registry could not be
  // reached, which would otherwise look like a revoked scope.
  const auto registered = [&] {
    bool held = false;
    EXPECT_TRUE(sp::section_scope::native_scope_registry().with([&](auto& digests) { held = digests.contains(*digest); }));
    return held;
  };
  // The authority is entered by hand, so the test needs no native scoping run. Without this entry
  // the last expectation would hold whether or not the upsert revoked anything.
  ASSERT_TRUE(sp::section_scope::native_scope_registry().with([&](auto& digests) { digests.insert(*digest); }));

  const std::string codes = R"({"glAccountCodes":["4000","4100"]})";
  // The account gets the same codes in the same order as the scope, 4000 then 4100, so that the
  // later rename differs from it in the name alone.
  json::Value engagement = with_account(created_engagement(), account_json("ppe", "Plant", {{"glAccountCodes", R"(["4000","4100"])"}}));
  const Answer set = send("set_audit_account_project", R"({"engagement":)" + compact(engagement) +
                                                           R"(,"accountId":"ppe","project":)" + project_json(project) + "}");
  ASSERT_TRUE(set.ok) << set.json;
  // Built on the answer of the previous call, because the upsert can revoke only the scope of a
  // project the engagement already holds.
  engagement = with_account(set.value, account_json("ppe", "Plant and equipment", {{"glAccountCodes", R"(["4000","4100"])"}}));
  EXPECT_TRUE(registered()) << "a rename keeps the scope";
  // The returned engagement is not needed: what is tested is the effect on the registry, which
  // outlives the call.
  with_account(engagement, account_json("ppe", "Plant and equipment", {{"glAccountCodes", R"(["4100","4000"])"}}));
  EXPECT_FALSE(registered()) << "the same codes in another order revoke it";
  (void)codes;
}

TEST(EngagementAccounts, AProjectIsValidatedBeforeItsAccountIsLookedFor) {
  const json::Value engagement = two_account_engagement();
  // A default project breaks the rules on its own. The expected issues come from the validator
  // itself, so this test fixes the order of the two checks and not the wording of the findings.
  const sp::project::AuditProject invalid;  // nothing a valid project holds
  const std::vector<sp::ValidationIssue> issues = sp::project::validate_project_document(invalid);
  ASSERT_FALSE(issues.empty());
  // The same answer for an existing and for a missing account shows that the project is looked at
  // first; otherwise "missing" would give ACCOUNT_NOT_FOUND.
  for (const char* id : {"acc-1", "missing"}) {
    SCOPED_TRACE(id);
    const Answer refused = send("set_audit_account_project", R"({"engagement":)" + compact(engagement) +
                                                                 R"(,"accountId":")" + id + R"(","project":)" +
                                                                 project_json(invalid) + "}");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.text("code"), issues.front().code);
    EXPECT_EQ(refused.at("issues").as_array()->size(), issues.size());
  }
  const std::string valid = project_json(fixture::populated());
  // The project is valid this time, so the lookup is reached. It compares ids with their case, and
  // ACC-1 is not acc-1.
  const Answer unknown = send("set_audit_account_project", R"({"engagement":)" + compact(engagement) +
                                                               R"(,"accountId":"ACC-1","project":)" + valid + "}");
  EXPECT_EQ(unknown.json, error_record("ACCOUNT_NOT_FOUND", "No account 'ACC-1' in this engagement.",
                                       {{"ACCOUNT_NOT_FOUND", "No account 'ACC-1' in this engagement.", "accountId"}}));
  const Answer stored = send("set_audit_account_project", R"({"engagement":)" + compact(engagement) +
                                                              R"(,"accountId":"acc-2","project":)" + valid + "}");
  ASSERT_TRUE(stored.ok) << stored.json;
  const sp::engagement::Engagement changed = read_back(stored.value);
  ASSERT_EQ(changed.accounts.size(), 2u);
  EXPECT_FALSE(changed.accounts[0].project.has_value());
  ASSERT_TRUE(changed.accounts[1].project.has_value());
  EXPECT_EQ(changed.accounts[1].project->project_id, "p1");
  // Counted from the engagement sent: the refused calls before this one left no trace in it.
  EXPECT_EQ(changed.revision, *engagement.find("revision")->as_unsigned() + 1);
}

// A saved engagement with a PPE section holding `project` and a revenue section.
struct SavedEngagement {
  // The file lies under this user's folder, so the user is held for as long as the file is used.
  ScratchUser user;
  fs::path file;
  explicit SavedEngagement(const sp::project::AuditProject& project) {
    file = user.path() / "work" / "audit-engagement.json";
    fs::create_directories(file.parent_path());
    // The PPE section comes third, so that removing it leaves acc-1 and acc-2 in their order. It
    // is created first and given its project by a second call, since an upsert does not take one.
    json::Value engagement = with_account(two_account_engagement(), account_json("ppe", "Plant"));
    const Answer set = send("set_audit_account_project", R"({"engagement":)" + compact(engagement) +
                                                             R"(,"accountId":"ppe","project":)" + project_json(project) + "}");
    // A constructor cannot use ASSERT, so a failed step is only recorded here and the test body
    // runs on.
    EXPECT_TRUE(set.ok) << set.json;
    EXPECT_EQ(set.engagement_replies, 1u);
    // The answer of the set is what gets saved, so the file holds the project and the fingerprint
    // sealed with it.
    const Answer saved = send("save_audit_engagement", R"({"engagement":)" + compact(set.value) + R"(,"currentPath":")" +
                                                           file.string() + R"(","suggestedName":null})");
    EXPECT_TRUE(saved.ok) << saved.json;
  }
  // Sends just the path and the id: the command has to find everything else in the file.
  [[nodiscard]] Answer remove(std::string_view id) const {
    return send("remove_audit_engagement_account",
                R"({"currentPath":")" + file.string() + R"(","accountId":")" + std::string(id) + R"("})");
  }
};

sp::project::AuditProject with_purpose(sp::project::AuditProject project, std::string purpose) {
  project.details.purpose = std::move(purpose);
  // The purpose is part of the project, so its fingerprint has to be made good after the change;
  // otherwise validation would refuse the project before the behaviour under test is reached.
  fixture::reseal(project);
  return project;
}

// The opening of a file its load cache does not know checks each project in
// full; the digests it made of the projects' rows are carried to the next
// command while the opened engagement holds the rows, so that command's
// digest of the same project resumes past them instead of writing them again.
TEST(EngagementFiles, AnOpeningCarriesItsProjectsDigestsPastTheirRowsToTheNextCommand) {
  // Both states are tried because a finalised project carries snapshots beside its working lists.
  for (const sp::project::AuditProject& project : {fixture::populated(), fixture::finalised()}) {
    SCOPED_TRACE(project.status == sp::project::ProjectStatus::Finalised ? "finalised" : "populated");
    const SavedEngagement saved(with_purpose(project, "ppe"));
    // A copy elsewhere: the cache holds only the file the save wrote.
    const fs::path copy = saved.user.path() / "elsewhere" / "audit-engagement.json";
    fs::create_directories(copy.parent_path());
    write_text(copy, read_text(saved.file));
    { const sp::project::KeptDigestScope drop_unheld; }
    // Called directly instead of through `send`, because the test needs the typed engagement that
    // holds the rows. `opened` must stay alive to the end of the round, as the digests are carried
    // only while those rows are held.
    auto opened = engagement_bodies::open_engagement_file(copy);
    ASSERT_TRUE(opened) << opened.error().message;
    const auto& accounts = opened->engagement.accounts;
    // Found by its id so the test does not rest on the account's position. The iterator points
    // into `opened`, so the project digested below is the very one the opening checked.
    const auto ppe = std::find_if(accounts.begin(), accounts.end(), [](const auto& a) { return a.account_id == "ppe"; });
    ASSERT_NE(ppe, accounts.end());
    ASSERT_TRUE(ppe->project.has_value());
    // Stands for the next command's scope. The count is read after it is made, so that anything
    // dropped on entering the scope does not blur the comparison.
    const sp::project::KeptDigestScope next;
    const std::size_t kept = sp::project::kept_digest_count();
    auto again = sp::project::project_state_fingerprint(*ppe->project);
    ASSERT_TRUE(again);
    // Resuming must give the same fingerprint as writing everything out. The unchanged count then
    // shows that the result came from the kept states and not from a fresh pass, which would have
    // left new ones.
    EXPECT_EQ(*again, ppe->project->project_fingerprint);
    EXPECT_EQ(sp::project::kept_digest_count(), kept) << "resumed past every list: no state kept anew";
  }
}

TEST(EngagementAccounts, ARemovalWorksOnTheSavedFileAndKeepsHandedOffOrFinalisedSections) {
  const SavedEngagement saved(with_purpose(fixture::populated(), "ppe"));
  // The file's text is kept to show that none of the refusals wrote to it, not even the same
  // engagement with a higher revision.
  const std::string before = read_text(saved.file);
  const std::string linked = "'Plant' cannot be removed. A sample has already been written for its working paper "
                             "(audit-sample.ppe.v1.json). The section stays, and that file is left as it is.";
  struct Case {
    const char* name;
    std::string path;
    std::string id;
    std::string expected;
  };
  // The path in the first case is a space and an escaped tab, which is trimmed to nothing. In the
  // second the file is opened and the id is then looked for in it, so the error comes from the
  // engagement and not from the storage.
  const Case refusals[] = {
      {"a blank path reads nothing", " \\t", "ppe",
       error_record("AUDIT_ENGAGEMENT_PATH_REQUIRED", "Save this engagement before removing a section.")},
      {"an id the file lacks", saved.file.string(), "payroll",
       error_record("ACCOUNT_NOT_FOUND", "No account 'payroll' in this engagement.",
                    {{"ACCOUNT_NOT_FOUND", "No account 'payroll' in this engagement.", "accountId"}})},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.name);
    const Answer answer = send("remove_audit_engagement_account",
                               R"({"currentPath":")" + c.path + R"(","accountId":")" + c.id + R"("})");
    EXPECT_EQ(answer.json, c.expected);
  }
  // The content is deliberately not JSON: the file's presence alone blocks the removal. Its name
  // follows the project's purpose, here "ppe".
  write_text(saved.file.parent_path() / "audit-sample.ppe.v1.json", "not read");
  EXPECT_EQ(saved.remove("ppe").json,
            error_record("ACCOUNT_HAS_LINKED_WORKING_PAPER", linked,
                         {{"ACCOUNT_HAS_LINKED_WORKING_PAPER", linked, "accountId"}}));
  EXPECT_EQ(read_text(saved.file.parent_path() / "audit-sample.ppe.v1.json"), "not read");
  EXPECT_EQ(read_text(saved.file), before);

  // A folder of that name is no sample.
  fs::remove(saved.file.parent_path() / "audit-sample.ppe.v1.json");
  // The name exists again, but as a directory, so the check has to ask for a file and not merely
  // whether the path exists.
  fs::create_directory(saved.file.parent_path() / "audit-sample.ppe.v1.json");
  const Answer removed = saved.remove("ppe");
  ASSERT_TRUE(removed.ok) << removed.json;
  // One reply for the whole command: the opening and the saving inside it must not write replies
  // of their own.
  EXPECT_EQ(removed.engagement_replies, 1u);
  const sp::engagement::Engagement left = read_back(removed.value);
  ASSERT_EQ(left.accounts.size(), 2u);
  EXPECT_EQ(left.accounts[0].account_id, "acc-1");
  EXPECT_EQ(left.accounts[1].account_id, "acc-2");
  // The file is read on its own and not taken from the answer. Equal revisions show that the
  // engagement answered is the one that was saved.
  auto on_disk = sp::engagement::read_engagement_from_text(read_text(saved.file));
  ASSERT_TRUE(on_disk.has_value());
  EXPECT_EQ(on_disk->revision, left.revision);
  EXPECT_EQ(on_disk->accounts.size(), 2u);
}

TEST(EngagementAccounts, FinalisedEvidenceStaysAndAHandedOffSampleIsNamedFirst) {
  // The purpose is "revenue" although the account's id is still ppe, so the sample looked for is
  // audit-sample.v1.json and has no purpose in its name.
  const SavedEngagement saved(with_purpose(fixture::finalised(), "revenue"));
  const std::string before = read_text(saved.file);
  const std::string finalised =
      "'Plant' carries a finalised selection run. Removing it would delete immutable audit evidence.";
  // No sample has been written yet, so the finalised run is the only thing that stands in the way.
  EXPECT_EQ(saved.remove("ppe").json, error_record("ACCOUNT_HAS_FINALISED_EVIDENCE", finalised,
                                                   {{"ACCOUNT_HAS_FINALISED_EVIDENCE", finalised, "accountId"}}));
  // Now both reasons hold, and only the code for the written sample is expected, which fixes the
  // order of the two checks.
  write_text(saved.file.parent_path() / "audit-sample.v1.json", "{}");
  EXPECT_EQ(saved.remove("ppe").text("code"), "ACCOUNT_HAS_LINKED_WORKING_PAPER");
  EXPECT_EQ(read_text(saved.file), before);
}

// The page form's text by way of the engagement's whole value.
std::string reply_by_value(const sp::engagement::Engagement& engagement) {
  // This is the reference the straight text is measured against. A failure gives an empty text, so
  // that a comparison with it fails as well.
  auto value = engagement_bodies::engagement_value(engagement);
  EXPECT_TRUE(value.has_value());
  return value ? compact(*value) : std::string();
}

TEST(EngagementReply, TheTextWrittenStraightIsThePageFormsByteForByte) {
  const sp::engagement::Engagement plain = read_back(two_account_engagement());
  // Takes (account index, project) pairs and works on a copy of `plain`, so the cases stay
  // independent. The seal is needed because the fingerprint covers the projects and read_back
  // checks it again.
  const auto holding = [&plain](std::vector<std::pair<std::size_t, sp::project::AuditProject>> projects) {
    sp::engagement::Engagement engagement = plain;
    for (auto& [at, project] : projects) engagement.accounts[at].project = std::move(project);
    EXPECT_TRUE(sp::engagement::seal_engagement_fingerprint(engagement));
    return engagement;
  };
  sp::engagement::Engagement named_as_a_slot = holding({{1, fixture::finalised()}});
  // The engagement has one project, so slot 0 is that project's place. With an account named the
  // same the text occurs twice, and the writer cannot tell which one to replace with the project.
  named_as_a_slot.accounts[0].account_name = "ledvik:project-slot:0";
  sp::engagement::Engagement no_accounts = plain;
  no_accounts.accounts.clear();
  // Both were changed after their last seal, and read_back at the end of each case would report
  // the old fingerprint.
  for (auto* e : {&named_as_a_slot, &no_accounts}) EXPECT_TRUE(sp::engagement::seal_engagement_fingerprint(*e));
  using Refusal = engagement_bodies::EngagementTextRefusal;
  const Refusal not_laid_out = engagement_bodies::EngagementTextNotLaidOut();
  const struct {
    const char* name;
    sp::engagement::Engagement engagement;
    std::optional<Refusal> fell_back;  // none: written without the engagement's value
  } cases[] = {
      {"no accounts", no_accounts, std::nullopt},
      {"accounts without projects", plain, std::nullopt},
      {"a populated project", holding({{0, fixture::populated()}}), std::nullopt},
      {"a finalised project", holding({{1, fixture::finalised()}}), std::nullopt},
      {"a finalised and a populated project", holding({{0, fixture::populated()}, {1, fixture::finalised()}}),
       std::nullopt},
      {"a text the same as a project's place", named_as_a_slot, not_laid_out},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Worked out for the fallback case too: its bytes must be the same, only the way to them
    // differs.
    const std::string expected = reply_by_value(c.engagement);
    auto straight = engagement_bodies::engagement_reply_text(c.engagement);
    // An empty optional stands for success, so that one comparison covers both whether the text
    // was refused and why.
    EXPECT_EQ(straight ? std::nullopt : std::optional(straight.error()), c.fell_back);
    // Made after the direct call above and just before the reply, so that it counts this one
    // reply. The fallback case must give one reply and one reason, not two replies.
    const engagement_bodies::EngagementReplyWatch watch;
    auto reply = engagement_bodies::engagement_reply(c.engagement);
    EXPECT_EQ(watch.replies(), 1u);
    EXPECT_EQ(watch.fell_back(), c.fell_back ? std::vector{*c.fell_back} : std::vector<Refusal>());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->text(), expected);
    // Read back as the page sends it, the lists come back from the cache.
    auto value = json::read_strict_json_value(reply->text());
    ASSERT_TRUE(value.has_value());
    const sp::engagement::Engagement back = read_back(*value);
    // Full equality includes the projects' lists, which the reply's text leaves to the evidence
    // cache.
    EXPECT_EQ(back, c.engagement);
  }
}

// A project's text that cannot be written (not UTF-8) is why its engagement's
// reply was not written straight; the value's way refuses it as well.
TEST(EngagementReply, AProjectsTextRefusedIsWhyTheReplyFellBackAndTheValuesWayRefusesItToo) {
  sp::engagement::Engagement engagement = read_back(two_account_engagement());
  sp::project::AuditProject project = fixture::populated();
  // The byte 0xFF cannot occur in UTF-8, so neither way can write this objective as JSON text.
  project.details.audit_objective = "bad \xff text";
  engagement.accounts[1].project = std::move(project);
  const engagement_bodies::EngagementTextRefusal refused = sp::engagement::StraightTextRefusal::TextRefused;
  auto straight = engagement_bodies::engagement_reply_text(engagement);
  ASSERT_FALSE(straight.has_value());
  EXPECT_EQ(straight.error(), refused);
  const engagement_bodies::EngagementReplyWatch watch;
  auto reply = engagement_bodies::engagement_reply(engagement);
  EXPECT_FALSE(reply.has_value());
  // A reply that ends in an error is noted as well, together with the reason it was not written
  // straight.
  EXPECT_EQ(watch.replies(), 1u);
  EXPECT_EQ(watch.fell_back(), std::vector{refused});
}

// The finalised section's project set again, as the page does after each
// stage, then saved: the same answer as by the value's way, and the saved
// file that engagement; a project whose snapshot changed between the calls is
// refused as the validation words it.
TEST(EngagementReply, AFinalisedProjectSetAgainAnswersTheSameAndAChangedSnapshotIsRefused) {
  const ScratchUser user;
  const fs::path file = user.path() / "work" / "audit-engagement.json";
  fs::create_directories(file.parent_path());
  const sp::project::AuditProject finalised = with_purpose(fixture::finalised(), "revenue");
  // Written once, so both rounds send exactly the same project text.
  const std::string project = project_json(finalised);
  json::Value engagement = two_account_engagement();
  // The first round puts the project into an account without one, the second over the same
  // project. The answers must hold in both, whatever the first round left in the caches.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const Answer set = send("set_audit_account_project", R"({"engagement":)" + compact(engagement) +
                                                             R"(,"accountId":"acc-1","project":)" + project + "}");
    ASSERT_TRUE(set.ok) << set.json;
    const sp::engagement::Engagement typed = read_back(set.value);
    // `typed` was read from this answer, so writing it by way of the value must give back the same
    // bytes.
    EXPECT_EQ(set.json, reply_by_value(typed));
    ASSERT_TRUE(typed.accounts[0].project.has_value());
    EXPECT_EQ(*typed.accounts[0].project, finalised);
    // The answer's own text is sent on unchanged, the way a page would pass it.
    const Answer saved = send("save_audit_engagement", R"({"engagement":)" + set.json + R"(,"currentPath":")" +
                                                           file.string() + R"(","suggestedName":null})");
    ASSERT_TRUE(saved.ok) << saved.json;
    auto on_disk = engagement_bodies::open_engagement_file(file);
    ASSERT_TRUE(on_disk.has_value()) << on_disk.error().message;
    // Compares the whole engagement, so the lists brought back from the file must match those of
    // the page's copy.
    EXPECT_EQ(on_disk->engagement, typed);
    // The next round starts from an engagement that already holds the project.
    engagement = set.value;
  }

  sp::project::AuditProject changed = finalised;
  ASSERT_FALSE(changed.finalised_snapshots.empty());
  // Only a text inside the snapshot is touched. With the outer fingerprint resealed below, the
  // snapshot's own fingerprint is the one check left to notice it.
  changed.finalised_snapshots.front().project_details.account_or_cycle += " (changed)";
  fixture::reseal(changed);  // the project's own fingerprint made good: the snapshot's refuses it
  const std::vector<sp::ValidationIssue> issues = sp::project::validate_project_document(changed);
  ASSERT_FALSE(issues.empty());
  // Makes sure the project is refused for the reason meant here, before the command's answer is
  // compared with the validator's.
  EXPECT_EQ(issues.front().code, "AUDIT_SNAPSHOT_FINGERPRINT_MISMATCH");
  const Answer refused = send("set_audit_account_project", R"({"engagement":)" + compact(engagement) +
                                                               R"(,"accountId":"acc-1","project":)" +
                                                               project_json(changed) + "}");
  EXPECT_FALSE(refused.ok);
  // The answer leads with the first issue's code and message and lists as many issues as the
  // validator found.
  EXPECT_EQ(refused.text("code"), issues.front().code);
  EXPECT_EQ(refused.text("message"), issues.front().message);
  EXPECT_EQ(refused.at("issues").as_array()->size(), issues.size());
}

// A project set as the page sets it answers, byte for byte, what placing it,
// sealing the engagement and then writing the reply one after another gives:
// the projects' texts written while the fingerprint is sealed change neither.
TEST(EngagementReply, ASetProjectAnswersWhatSealingThenWritingGives) {
  const sp::engagement::Engagement plain = read_back(two_account_engagement());
  // acc-2 holds the other project here, so the reply has to put two project texts in their places
  // after acc-1 is set.
  sp::engagement::Engagement beside_finalised = plain;
  beside_finalised.accounts[1].project = with_purpose(fixture::finalised(), "revenue");
  ASSERT_TRUE(sp::engagement::seal_engagement_fingerprint(beside_finalised));
  sp::engagement::Engagement replacing = plain;
  // acc-1 itself is filled, so the new project must replace the old one and its text.
  replacing.accounts[0].project = fixture::populated();
  ASSERT_TRUE(sp::engagement::seal_engagement_fingerprint(replacing));
  const struct {
    const char* name;
    // A reference is enough, since the three engagements are locals that outlive the table.
    const sp::engagement::Engagement& engagement;
    sp::project::AuditProject project;
  } cases[] = {
      {"a populated project, no other", plain, fixture::populated()},
      {"a finalised project, no other", plain, with_purpose(fixture::finalised(), "revenue")},
      {"a populated project beside a finalised one", beside_finalised, fixture::populated()},
      {"a finalised project over a populated one", replacing, with_purpose(fixture::finalised(), "revenue")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sp::engagement::Engagement expected = c.engagement;
    // Places and seals in one call on a copy, one step after the other, where the command writes
    // the projects' texts beside the seal. Both must end in the same engagement.
    ASSERT_TRUE(sp::engagement::set_account_project(expected, "acc-1", c.project, engagement_bodies::project_validator()));
    auto expected_reply = engagement_bodies::engagement_reply(expected);
    ASSERT_TRUE(expected_reply.has_value());
    // The command gets the engagement in its page form as it was before the change, so it has to
    // do the placing itself.
    auto page = engagement_bodies::engagement_value(c.engagement);
    ASSERT_TRUE(page.has_value());
    const Answer set = send("set_audit_account_project", R"({"engagement":)" + compact(*page) +
                                                             R"(,"accountId":"acc-1","project":)" +
                                                             project_json(c.project) + "}");
    ASSERT_TRUE(set.ok) << set.json;
    EXPECT_EQ(set.engagement_replies, 1u);
    // Equal bytes show that texts written before the seal was done carry nothing that the seal
    // changes.
    EXPECT_EQ(set.json, expected_reply->text());
    EXPECT_EQ(read_back(set.value), expected);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
