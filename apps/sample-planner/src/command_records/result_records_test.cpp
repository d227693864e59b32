/*
 * Compares the JSON that the planner's replies are written as with fixed text, byte for byte, so a
 * moved member or a dropped null shows as a failure. A project reply can be made in two ways: by a
 * JSON value whose evidence lists go to a cache and leave counts behind, or by writing the text
 * straight from the project. The middle tests run both ways on the same project and hold them to
 * the same bytes, the same cache size and the same error message. They also check when the
 * straight way must refuse and which refusal it reports. The last tests cover the smaller writers
 * for import views, questions, snapshot members and layout suggestions.
 */
#include "command_records/result_records.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "ledvik/core/records/instant.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace sp = sample_planning;

// Holds no quote, backslash or control character, so the tests can join it into expected JSON
// without escaping. Keep it so when the wording changes.
const std::string notice =
    "Ledvik records the GL-to-TB population completeness conclusion separately from testing results. Agreement does "
    "not establish that the underlying financial statement assertions are satisfied.";

json::Value parsed(std::string_view text) {
  auto value = json::read_strict_json_value(text);
  // An ASSERT macro returns from the function without a value, so it can't be used in a function
  // that returns one. This records the failure and lets the test go on with a default value.
  EXPECT_TRUE(value) << value.error();
  return value ? *value : json::Value();
}

TEST(ResultRecords, ProjectCommandResultWritesTheProjectIssuesAndNotice) {
  struct Case {
    std::vector<ValidationIssue> issues;
    std::string validation_issues;  // the written member
  };
  const Case cases[] = {
      // A sound project: the member is there, an empty array.
      {{}, "[]"},
      // An issue without a field is written with null, never left out; order kept.
      {{{"AUDIT_POPULATION_MISSING", "Build the population first.", std::nullopt},
        {"AUDIT_RISK_STALE", "Configure risk again.", std::string("riskConfig")}},
       R"([{"code":"AUDIT_POPULATION_MISSING","message":"Build the population first.","field":null},)"
       R"({"code":"AUDIT_RISK_STALE","message":"Configure risk again.","field":"riskConfig"}])"},
  };
  for (const Case& c : cases) {
    // Names the case by its expected text, so a failure inside the loop tells which entry broke.
    SCOPED_TRACE(c.validation_issues);
    // The project value as the evidence detaching left it: lists replaced by counts.
    ProjectCommandResult reply{parsed(R"({"status":"draft","acceptedImport":{"import":{"rowCount":3}}})"), c.issues,
                               notice};
    auto text = write_project_command_result_json(reply);
    ASSERT_TRUE(text) << text.error();
    // Two orders meet here. Inside the project the members come out by name, so acceptedImport
    // precedes status although the input has them the other way round. The outer members keep the
    // reply's own order of project, validationIssues, notice, which is not alphabetical.
    EXPECT_EQ(*text, R"({"project":{"acceptedImport":{"import":{"rowCount":3}},"status":"draft"},"validationIssues":)" +
                         c.validation_issues + R"(,"notice":")" + notice + "\"}");
  }
  // A text that is not well-formed UTF-8 fails the reply rather than sending part of it.
  ProjectCommandResult broken{parsed("{}"), {{"C", std::string("bad \xff text"), std::nullopt}}, notice};
  // The byte 0xff occurs nowhere in well-formed UTF-8. The space after it in the literal also ends
  // the hex escape; a following letter from a to f would be read as part of the number.
  EXPECT_FALSE(write_project_command_result_json(broken));
}

TEST(ResultRecords, AProjectReplyCarriesTheProjectValueItsIssuesAndTheNotice) {
  sample_planning::project::ProjectResponse response;
  response.project.project_id = "p-1";
  response.validation_issues = {{"AUDIT_POPULATION_MISSING", "Build the population first.", std::nullopt}};
  sample_planning::engagement::ProjectEvidenceCache cache;
  auto reply = project_command_result(response, cache);
  ASSERT_TRUE(reply) << reply.error();
  // Without evidence lists the value is the project's own.
  EXPECT_EQ(reply->project, sample_planning::project::write_audit_project_json(response.project));
  EXPECT_EQ(reply->validation_issues, response.validation_issues);
  EXPECT_EQ(reply->notice, notice);
  // A project without lists must leave the cache untouched, which makes the size of 1 further down
  // the work of the second call alone.
  EXPECT_EQ(cache.size(), 0u);

  // The accepted import's rows leave the reply as their count and wait in the cache.
  response.project.accepted_import.emplace();
  response.project.accepted_import->full_import_fingerprint = "f00d";
  // Three default rows are enough, since the reply shows their number and not their content: 3
  // rows in, rowCount 3 out.
  response.project.accepted_import->import.rows = sample_planning::SharedRows(std::vector<sample_planning::ImportedRow>(3));
  auto with_rows = project_command_result(response, cache);
  ASSERT_TRUE(with_rows) << with_rows.error();
  const json::Value* import = with_rows->project.find("acceptedImport")->find("import");
  // Stops the test here if the import is absent, because the lines below read through the pointer.
  ASSERT_NE(import, nullptr);
  EXPECT_EQ(import->find("rows"), nullptr);
  ASSERT_NE(import->find("rowCount"), nullptr);
  EXPECT_EQ(*import->find("rowCount"), json::Value(std::uint64_t{3}));
  EXPECT_EQ(cache.size(), 1u);
  // The response itself keeps its rows.
  EXPECT_EQ(response.project.accepted_import->import.rows->size(), 3u);
}

// The reply as the project's value gives it: built, its holders' lists
// replaced by counts, then written.
std::string reply_by_value(const sp::project::ProjectResponse& response, sp::engagement::ProjectEvidenceCache& cache) {
  // Fills the caller's cache as a side effect, which the caller later compares with the cache of
  // the straight way.
  auto reply = project_command_result(response, cache);
  EXPECT_TRUE(reply) << reply.error();
  auto text = write_project_command_result_json(*reply);
  EXPECT_TRUE(text) << text.error();
  return text ? *text : std::string();
}

TEST(ResultRecords, AProjectReplyWrittenStraightIsTheTextItsValueGives) {
  namespace fixture = sp::project::lifecycle_fixture;
  struct Case {
    const char* name;
    sp::project::AuditProject project;
    // The number of evidence lists that detaching takes out of this project, one entry for each
    // place that holds a list.
    std::size_t holders;
  };
  const Case cases[] = {
      {"created", fixture::new_project(), 0},
      {"populated", fixture::populated({.credits = 6, .debits = 3, .decisions = {}}), 2},
      {"previewed", fixture::previewed(), 2},
      {"finalised", fixture::finalised(), 4},
      {"revised twice", fixture::revised_twice(), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sp::project::ProjectResponse response{c.project,
                                          {{"AUDIT_RISK_STALE", "Configure \"risk\" again.", std::string("riskConfig")}},
                                          notice};
    // Each way gets a cache of its own. With a shared one, lists stored by the first way would
    // hide that the second stored none.
    sp::engagement::ProjectEvidenceCache value_cache;
    const std::string expected = reply_by_value(response, value_cache);
    sp::engagement::ProjectEvidenceCache cache;
    // Starts as a refusal on purpose. The check below expects the empty value, so it passes only
    // if the call itself resets this, not if the call leaves it alone.
    ProjectTextFallBack fell_back = sp::engagement::StraightTextRefusal::TextRefused;
    auto reply = write_project_reply(sp::project::ProjectResponse(response), cache, &fell_back);
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(*reply, expected);
    // Written straight, not by way of the value.
    EXPECT_EQ(fell_back, ProjectTextFallBack());
    // The lists wait in the cache as the value's way leaves them.
    EXPECT_EQ(cache.size(), value_cache.size());
    // Ties the cache to the holder count only as to being empty: the created project has 0 holders
    // and an empty cache, the populated one 2 holders and a cache with something in it. The exact
    // size is compared with the value's way above.
    EXPECT_EQ(cache.size() == 0, c.holders == 0);

    // The project member alone, as the bare reply sends it.
    sp::engagement::ProjectEvidenceCache bare_cache;
    // Issues and notice stay empty because only the project member of this result is used for the
    // comparison.
    auto by_value = project_command_result(sp::project::ProjectResponse{c.project, {}, {}}, bare_cache);
    ASSERT_TRUE(by_value) << by_value.error();
    // Set to a refusal again, since the first reply has cleared it.
    fell_back = sp::engagement::StraightTextRefusal::TextRefused;
    auto bare = write_bare_project_reply(c.project, bare_cache, &fell_back);
    ASSERT_TRUE(bare) << bare.error().message;
    EXPECT_EQ(fell_back, ProjectTextFallBack());
    // The bare reply is the project's object itself, with no outer object, issues or notice around
    // it.
    EXPECT_EQ(*bare, json::to_compact_text(by_value->project).value());

    // Written straight, not by way of the value: the writer itself gives it.
    sp::project::AuditProject detached_project = c.project;
    const auto detached = sp::engagement::detach_project_evidence(detached_project, cache);
    ASSERT_EQ(detached.size(), c.holders);
    // Takes the detached project together with its entries, because the counts to write come from
    // the entries.
    auto straight = sp::engagement::project_text_with_counts(detached_project, detached);
    ASSERT_TRUE(straight.has_value());
    EXPECT_EQ(*straight, *bare);
  }
}

TEST(ResultRecords, AProjectWhoseEvidenceDoesNotLineUpIsNotWrittenStraight) {
  sp::project::AuditProject project = sp::project::lifecycle_fixture::finalised();
  sp::engagement::ProjectEvidenceCache cache;
  const auto detached = sp::engagement::detach_project_evidence(project, cache);
  // Guards the fixed indexes used below, which reach up to d[3].
  ASSERT_EQ(detached.size(), 4u);
  using Detached = std::vector<sp::engagement::DetachedEvidence>;
  // Copies the sound entries before changing them, so a case differs from the set that fits in one
  // respect and the cases don't affect one another.
  const auto changed = [&](auto change) {
    Detached out = detached;
    change(out);
    return out;
  };
  // The project stays the same and the entries are spoiled in turn: one fingerprint gets an extra
  // character, the list shrinks from 4 to 3, it grows to 5 with the first repeated, or the first
  // two trade kinds. Number, fingerprint and kind must therefore all match.
  const std::pair<const char*, Detached> cases[] = {
      {"a fingerprint changed", changed([](Detached& d) { d[2].fingerprint += "0"; })},
      {"an entry missing", changed([](Detached& d) { d.pop_back(); })},
      {"an entry too many", changed([](Detached& d) { d.push_back(d.front()); })},
      {"kinds swapped", changed([](Detached& d) { std::swap(d[0].kind, d[1].kind); })},
  };
  for (const auto& [name, entries] : cases) {
    SCOPED_TRACE(name);
    auto straight = sp::engagement::project_text_with_counts(project, entries);
    ASSERT_FALSE(straight.has_value());
    EXPECT_EQ(straight.error(), sp::engagement::StraightTextRefusal::EvidenceNotLinedUp);
    // The value's way refuses each as well.
    json::Value value = sp::project::write_audit_project_json(project);
    EXPECT_FALSE(sp::engagement::check_embedded_project_identities(value, entries));
  }
  // Each count written is its entry's.
  Detached recounted = changed([](Detached& d) { d[3].count = 987654321; });
  auto text = sp::engagement::project_text_with_counts(project, recounted);
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find(R"("unitCount":987654321)"), std::string::npos);
}

TEST(ResultRecords, AProjectReplyWithATextNotUtf8FailsAsItsValueDoes) {
  sp::project::ProjectResponse response{sp::project::lifecycle_fixture::finalised(), {}, notice};
  response.project.details.audit_objective = "bad \xff text";
  sp::engagement::ProjectEvidenceCache cache;
  auto by_value = project_command_result(response, cache);
  // Building the value succeeds with the bad text in it; the failure comes only when the value is
  // written.
  ASSERT_TRUE(by_value) << by_value.error();
  auto expected = write_project_command_result_json(*by_value);
  ASSERT_FALSE(expected);
  // Starts empty here, so the refusal expected below must have been set by the call.
  ProjectTextFallBack fell_back;
  auto reply = write_project_reply(sp::project::ProjectResponse(response), cache, &fell_back);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error().step, ProjectReplyFailure::Step::Text);
  EXPECT_EQ(reply.error().message, expected.error());
  // The straight way refused first and the reply fell back on the value's way, which failed as
  // well. That is why the error message above is the value's.
  EXPECT_EQ(fell_back, ProjectTextFallBack(sp::engagement::StraightTextRefusal::TextRefused));
  // A notice that is not UTF-8 fails the same way.
  response.project.details.audit_objective = "sound";
  // The objective was made sound just before, so the notice alone can cause this failure.
  response.notice = "bad \xfe notice";
  auto notice_reply = write_project_reply(sp::project::ProjectResponse(response), cache);
  ASSERT_FALSE(notice_reply);
  EXPECT_EQ(notice_reply.error().step, ProjectReplyFailure::Step::Text);
  EXPECT_EQ(notice_reply.error().message, write_project_command_result_json(*project_command_result(response, cache)).error());
}

// The straight way's writer refuses an object written out of name order (a
// codec writing members in an order of its own, or a name twice); the value's
// way puts them in order, so the reply falls back on it and gives the same
// bytes. That fall-back is said apart from a text refused, which the value's
// way refuses as well.
TEST(ResultRecords, AStraightTextRefusedForItsNameOrderIsToldApartFromATextRefused) {
  struct Case {
    const char* name;
    // A case is a series of writer calls, run later on a fresh writer.
    std::function<void(records::NameOrderWriter&)> write;
    std::optional<sp::engagement::StraightTextRefusal> refusal;  // none: written
  };
  using enum sp::engagement::StraightTextRefusal;
  const Case cases[] = {
      {"members in name order",
       [](records::NameOrderWriter& w) {
         w.begin_object();
         w.key("a");
         w.text("x");
         w.key("b");
         w.begin_object();
         w.key("c");
         w.null();
         w.end_object();
         w.end_object();
       },
       std::nullopt},
      {"members out of name order",
       [](records::NameOrderWriter& w) {
         // The name b followed by a is enough for a refusal, though both texts are sound.
         w.begin_object();
         w.key("b");
         w.text("x");
         w.key("a");
         w.text("y");
         w.end_object();
       },
       NamesOutOfOrder},
      {"a nested object out of name order",
       [](records::NameOrderWriter& w) {
         // The outer object has one member and can't be out of order. The inner z before y still
         // refuses the whole text.
         w.begin_object();
         w.key("a");
         w.begin_object();
         w.key("z");
         w.null();
         w.key("y");
         w.null();
         w.end_object();
         w.end_object();
       },
       NamesOutOfOrder},
      {"a name written twice",
       [](records::NameOrderWriter& w) {
         // An equal name counts as out of order too: names must rise strictly within an object.
         w.begin_object();
         w.key("a");
         w.null();
         w.key("a");
         w.null();
         w.end_object();
       },
       NamesOutOfOrder},
      {"a text not UTF-8",
       [](records::NameOrderWriter& w) {
         w.begin_object();
         w.key("a");
         w.text("bad \xff text");
         w.end_object();
       },
       TextRefused},
      {"a name not UTF-8",
       [](records::NameOrderWriter& w) {
         w.begin_object();
         // Names are checked for UTF-8 as well as texts, and this is reported as a refused text
         // and not as a matter of order.
         w.key("\xfe");
         w.null();
         w.end_object();
       },
       TextRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    records::NameOrderWriter out(json::TextStyle::Compact);
    c.write(out);
    // The write calls hand back nothing to check here; an error met along the way comes out when
    // the writer is finished.
    auto text = std::move(out).finish();
    const std::optional<sp::engagement::StraightTextRefusal> refusal =
        text ? std::nullopt : std::optional(sp::engagement::straight_text_refusal(text.error()));
    EXPECT_EQ(refusal, c.refusal);
  }
}

TEST(ResultRecords, LedgerImportViewWritesEveryMemberInOrder) {
  LedgerImportView view;
  // Filled by position, so neighbouring strings have different values and a swap would show in the
  // text. The last two numbers are accountCount 2 and rowCount 5.
  view.ledger = {"L1", "f00d", "beef", "GL 2025.xlsx", "audit-engagement.f00d.ledger.json",
                 *records::parse_rfc3339("2025-03-01T08:00:00Z"), "AB", 2, 5};
  view.disclosure = {"Read sheet GL.", "Two rows are blocked."};
  // The four row counts add up to the ledger's rowCount: 2 + 1 + 0 + 2 = 5.
  view.ready_rows = 2;
  view.review_rows = 1;
  view.set_aside_rows = 0;
  view.blocked_rows = 2;
  view.blocked = {{9, "The amount is not a number."}, {12, "The date is missing."}};
  // The amounts are texts, so 150.50 keeps its last zero. The net is debit less credit, 0 - 150.50
  // = -150.50, and the missing account name must come out as null.
  view.accounts = {{"4000", std::nullopt, 3, "0", "150.50", "-150.50", "150.50"}};
  auto text = write_ledger_import_view_json(view);
  ASSERT_TRUE(text) << text.error();
  EXPECT_EQ(*text,
            R"({"ledger":{"ledgerId":"L1","ledgerFingerprint":"f00d","workbookFingerprint":"beef",)"
            R"("sourceFileName":"GL 2025.xlsx","sidecarFileName":"audit-engagement.f00d.ledger.json",)"
            R"("importedAt":"2025-03-01T08:00:00Z","importedBy":"AB","accountCount":2,"rowCount":5},)"
            R"("disclosure":["Read sheet GL.","Two rows are blocked."],"readyRows":2,"reviewRows":1,"setAsideRows":0,)"
            R"("blockedRows":2,"blocked":[{"rowNumber":9,"message":"The amount is not a number."},)"
            R"({"rowNumber":12,"message":"The date is missing."}],)"
            R"("accounts":[{"accountCode":"4000","accountName":null,"rowCount":3,"debitTotal":"0",)"
            R"("creditTotal":"150.50","netMovement":"-150.50","absoluteMonetaryValue":"150.50"}]})");
}

TEST(ResultRecords, SkippedSidesAndLayoutQuestions) {
  // A failed write becomes "?", which matches none of the expected texts, so it shows as a plain
  // mismatch.
  EXPECT_EQ(write_skipped_sides_json({}).value_or("?"), "[]");
  EXPECT_EQ(write_skipped_sides_json({{"debit", "The debit population is empty."}}).value_or("?"),
            R"([{"side":"debit","reason":"The debit population is empty."}])");
  // The second question has no options, to show that its member is written as an empty array and
  // not left out.
  const std::vector<LayoutQuestion> questions{
      {"date_order", "Are dates day first?", {{"day_first", "Day first"}, {"month_first", "Month first"}}},
      {"no_header", "Describe the layout.", {}}};
  EXPECT_EQ(write_layout_questions_json(questions).value_or("?"),
            R"([{"id":"date_order","prompt":"Are dates day first?","options":[{"id":"day_first","label":"Day first"},)"
            R"({"id":"month_first","label":"Month first"}]},{"id":"no_header","prompt":"Describe the layout.","options":[]}])");
}

TEST(ResultRecords, SnapshotEvidenceMembersAreNullWhenAbsent) {
  // The function under test adds members to an object that is already open, so the caller begins
  // and ends it. Writing snapshotId first also shows that the comma between old and new members is
  // right. The plain TextWriter takes this order, in which sectionScope comes last; a name-order
  // writer would refuse it.
  const auto write = [](const SnapshotEvidenceMembers& members) {
    json::TextWriter out(json::TextStyle::Compact);
    out.begin_object();
    out.key("snapshotId");
    out.text("S1");
    write_snapshot_evidence_members(out, members);
    out.end_object();
    return std::move(out).finish().value_or("?");
  };
  EXPECT_EQ(write({}), R"({"snapshotId":"S1","trialBalanceReconciliation":null,"sectionScope":null})");

  SnapshotEvidenceMembers present;
  present.trial_balance_reconciliation.emplace();
  present.trial_balance_reconciliation->source_file = "TB.xlsx";
  present.section_scope.emplace();
  present.section_scope->reconciliation_account_codes = {"1000"};
  // The expected parts come from the records' own writer, so this test pins where they are placed
  // and not their full content.
  const std::string recon = records::to_compact_text(*present.trial_balance_reconciliation).value_or("?");
  const std::string scope = records::to_compact_text(*present.section_scope).value_or("?");
  // Fails if the record could not be written and became "?", and shows that the set field really
  // reaches the text.
  EXPECT_NE(recon.find("\"sourceFile\":\"TB.xlsx\""), std::string::npos);
  EXPECT_EQ(write(present),
            R"({"snapshotId":"S1","trialBalanceReconciliation":)" + recon + R"(,"sectionScope":)" + scope + "}");
}

TEST(ResultRecords, LayoutSuggestionWrittenForm) {
  struct Case {
    const char* what;
    LayoutSuggestion suggestion;
    std::string json;
  };
  // Mode, row join and confidence are left at their defaults, which the first case expects as
  // columns, one_row_per_transaction and low. The columns are given out of order and are expected
  // by name.
  LayoutSuggestion bare;
  bare.sheet_name = "GL";
  bare.columns = {{"description", 2}, {"accountCode", 0}, {"transactionDate", 1}};
  bare.observations = {"No heading row was found."};
  bare.unresolved = {"Choose the header row."};

  // Starts from the bare suggestion, so sheet name, columns and observations stay the same in both
  // cases.
  LayoutSuggestion full = bare;
  full.header_row = 3;
  // The type chosen here decides the written mode, and its fields follow the mode:
  // ContinuationRows{4} below gives continuation_rows with continuationColumn 4.
  full.account_assignment = sp::AccountSectionHeaders{};
  full.row_join = sp::ContinuationRows{4};
  full.amount = sp::DebitCreditAmounts{5, 6, sp::PositiveSide::DebitPositive};
  // Empty boundaries are left out of the text altogether, as the bare case shows, while a missing
  // header row or amount is written as null.
  full.account_boundaries = {10, 25};
  full.confidence = sp::ProposalConfidence::High;
  // Unlike the boundaries, an empty unresolved list is still written, as [].
  full.unresolved.clear();

  const Case cases[] = {
      {"no header, amount or boundaries", bare,
       R"({"sheetName":"GL","headerRow":null,"accountAssignment":{"mode":"columns"},)"
       R"("rowJoin":{"mode":"one_row_per_transaction"},"amount":null,)"
       R"("columns":{"accountCode":0,"description":2,"transactionDate":1},"confidence":"low",)"
       R"("observations":["No heading row was found."],"unresolved":["Choose the header row."]})"},
      {"everything found", full,
       R"({"sheetName":"GL","headerRow":3,"accountAssignment":{"mode":"section_headers"},)"
       R"("rowJoin":{"mode":"continuation_rows","continuationColumn":4},)"
       R"("amount":{"mode":"debit_credit","debitColumn":5,"creditColumn":6,"sign":"debit_positive"},)"
       R"("columns":{"accountCode":0,"description":2,"transactionDate":1},"accountBoundaries":[10,25],)"
       R"("confidence":"high","observations":["No heading row was found."],"unresolved":[]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(write_layout_suggestion_json(c.suggestion).value_or("?"), c.json);
  }
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
