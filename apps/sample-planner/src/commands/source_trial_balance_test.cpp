/*
 * Sends commands through the bridge against workbooks written to temporary folders and compares
 * the answers as exact JSON, by prefix or by parsed member. Section supplies an imported ledger
 * with a workbook beside it, Call and reconcile build the request, and the TB-only tests add an
 * engagement whose sealed ledger lies in the same folder. Several tests carry a result on into
 * recording, slicing or the measure check. Bindings and prepared scopes live in process-wide
 * registries there, so the order of calls within a test decides what is still accepted.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "commands/source_fixtures.hpp"
#include "ledvik/sample_planning/engagement/engagement_document.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/native_trial_balance/acceptance.hpp"
#include "ledvik/sample_planning/native_trial_balance/preview.hpp"
#include "ledvik/sample_planning/native_trial_balance/recording.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/sample_planning/section_scope/scope_verification.hpp"
#include "ledvik/sample_planning/section_scope/section_preparation.hpp"
#include "ledvik/sample_planning/trialbalance/saved_checks.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"
#include "testing/call_fixtures.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace sp = sample_planning;
namespace ntb = sample_planning::native_trial_balance;
using platform::BridgeAnswer;
using platform::testing::TempFolder;
using testing::json_text;
using testing::send_call;

// The record of a code and message alone, or (with `field`, "null" for none)
// of one issue.
std::string error_json(std::string_view code, std::string_view message, std::string_view field = {}) {
  // An empty field leaves the issues array empty, the shape of a refusal that concerns no single
  // field.
  std::string issues = "[]";
  if (!field.empty()) {
    // The text null is a marker here: it writes a JSON null, while other names are written as
    // quoted strings. The issue repeats the record's code and message.
    issues = R"([{"code":")" + std::string(code) + R"(","message":)" + json_text(message) + R"(,"field":)" +
             (field == "null" ? std::string("null") : json_text(field)) + "}]";
  }
  return R"({"code":")" + std::string(code) + R"(","message":)" + json_text(message) + R"(,"issues":)" + issues + "}";
}
// Comparing with this checks the failure flag and the whole JSON text, member order included.
BridgeAnswer refused(std::string_view code, std::string_view message, std::string_view field = {}) {
  return BridgeAnswer{false, error_json(code, message, field)};
}
BridgeAnswer scope_stale(std::string_view message) { return refused("AUDIT_SECTION_SCOPE_STALE", message, "sectionScope"); }

// A section: its ledger (4000 sales of 150, 5000 fees of 12.50) imported from
// a workbook, and a trial balance beside it.
struct Section {
  // Declared first because the initialiser of tb uses it, and destroyed last, so the folder
  // outlives the other members.
  TempFolder folder;
  sp::ImportResult import;
  fs::path tb = folder / "tb.xlsx";

  // The default lines agree with the ledger below: 4000 is credited 100 and 50, which gives -150,
  // and 5000 is debited 12.50. A test that wants a difference passes its own lines.
  explicit Section(std::vector<testing::Words> tb_lines = {{"4000", "Sales", "#-150"}, {"5000", "Bank charges", "#12.50"}},
                   bool with_prior = false) {
    const std::string text =
        testing::imported(folder, "gl.xlsx",
                          {testing::posting("2024-03-01", "J1", "4000", "", "#100.00"),
                           testing::posting("2024-03-02", "J2", "4000", "", "#50.00"),
                           testing::posting("2024-03-03", "J3", "5000", "#12.50", "")});
    import = records::read_record_from_text<sp::ImportResult>(text).value();
    // with_prior has to match the lines: with it they carry a fourth word, the opening balance.
    testing::write_workbook(tb, {testing::trial_balance_sheet(std::move(tb_lines), with_prior)});
  }
};

// The project is JSON text already and is inserted as it stands, while the path is quoted and the
// selection is serialised by reconcile.
struct Call {
  std::string project;
  std::optional<std::string> path;
  std::optional<core::Selection> selection;
  std::string extra;  // further members, each starting with a comma
};

BridgeAnswer reconcile(const Call& c) {
  std::string args = R"({"project":)" + c.project;
  // An unset path or selection is left out of the request altogether, not sent as null.
  if (c.path) args += R"(,"path":)" + json_text(*c.path);
  if (c.selection) args += R"(,"selection":)" + records::to_compact_text(*c.selection).value();
  args += c.extra + "}";
  return send_call("pick_and_reconcile_trial_balance", args);
}

TEST(SourceTrialBalanceReconciliation, AsksForTheWorkbookAndMeasuresThenChecksThePath) {
  Section s;
  // A selection confirmed on the real workbook, so the path cases below can fail only because of
  // their path.
  const core::Selection selection = testing::confirmed_selection(s.tb);
  // Both names end in .xlsx, so they get past the file type check and reach the checks for a
  // regular file and for a link.
  fs::create_directory(s.folder / "folder.xlsx");
  // The link points to a good workbook: it is refused for being a link, not for its content.
  fs::create_symlink(s.tb, s.folder / "linked.xlsx");
  const BridgeAnswer required = refused("AUDIT_TRIAL_BALANCE_SELECTION_REQUIRED",
                                        "Choose a workbook and confirm its accounting measures before reconciling.");
  struct Case {
    std::optional<std::string> path;
    bool with_selection;
    BridgeAnswer answer;
  };
  const std::vector<Case> cases = {
      {std::nullopt, true, required},
      // Nothing is checked before the selection: not even a legacy path.
      {(s.folder / "tb.xls").string(), false, required},
      {(s.folder / "tb.xls").string(), true,
       refused("AUDIT_WORKBOOK_FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported.")},
      {(s.folder / "folder.xlsx").string(), true,
       refused("AUDIT_WORKBOOK_NOT_REGULAR_FILE", "The selected workbook is not a regular file.")},
      {(s.folder / "linked.xlsx").string(), true,
       refused("AUDIT_WORKBOOK_SYMLINK_REJECTED", "The workbook cannot be accessed through a symbolic link.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.value_or("no path"));
    // An empty project object is enough, since these answers are given before the command takes
    // the project from its arguments.
    Call call{R"({})", c.path, std::nullopt, ""};
    if (c.with_selection) call.selection = selection;
    EXPECT_EQ(reconcile(call), c.answer);
  }
  // An engagement path without the engagement is no TB-only review.
  EXPECT_EQ(reconcile({testing::project_with_import(s.import), s.tb.string(), selection,
                       R"(,"tbOnlyEngagementPath":)" + json_text((s.folder / "audit-engagement.json").string())}),
            scope_stale("A TB-only review needs its native engagement context."));
}

TEST(SourceTrialBalanceReconciliation, BindsTheComparisonAndASecondReconciliationReplacesIt) {
  Section s;
  const core::Selection selection = testing::confirmed_selection(s.tb);
  const std::string project = testing::project_with_import(s.import);
  const BridgeAnswer first = reconcile({project, s.tb.string(), selection, ""});
  ASSERT_TRUE(first.ok) << first.json;
  // The token stands first in the answer: 64 hex digits issued by the binding route.
  EXPECT_TRUE(std::regex_search(first.json, std::regex(R"(^\{"acceptanceToken":"[0-9a-f]{64}","measureEvidence":\{)")))
      << first.json.substr(0, 200);
  // Without an engagement the member is absent, not an empty list.
  EXPECT_EQ(first.json.find("tbOnlyAccounts"), std::string::npos);
  // The answer states the resolved path, which can differ from the one sent when the temporary
  // folder itself is reached through a link.
  const std::string canonical = (fs::canonical(s.folder.path()) / "tb.xlsx").string();
  EXPECT_NE(first.json.find(R"(,"path":)" + json_text(canonical) + R"(,"sheetName":"TB","skippedRows":[],"report":{)"),
            std::string::npos)
      << first.json;
  // Kept as a record because it is offered to the recording further down, after later calls have
  // replaced its binding.
  auto first_result = ntb::read_trial_balance_result(json::read_strict_json_value(first.json).value()).value();
  EXPECT_TRUE(first_result.report.reconciles);
  ASSERT_EQ(first_result.report.accounts.size(), 2u);

  // Absent, null and empty codes compare every ledger account; a list, exactly its codes.
  for (const char* codes : {R"(,"accountCodes":null)", R"(,"accountCodes":[])"}) {
    SCOPED_TRACE(codes);
    const BridgeAnswer again = reconcile({project, s.tb.string(), selection, codes});
    ASSERT_TRUE(again.ok) << again.json;
    // Only the report is compared, as that is the part which the account codes decide.
    EXPECT_EQ(testing::member_text(again.json, "report"), testing::member_text(first.json, "report"));
  }
  const BridgeAnswer chosen = reconcile({project, s.tb.string(), selection, R"(,"accountCodes":["5000"])"});
  ASSERT_TRUE(chosen.ok) << chosen.json;
  auto chosen_result = ntb::read_trial_balance_result(json::read_strict_json_value(chosen.json).value()).value();
  // One code was listed, so the report holds 5000 alone and leaves out 4000, although the ledger
  // posts to both.
  ASSERT_EQ(chosen_result.report.accounts.size(), 1u);

  // Only the latest binding of the section is known to the recording.
  auto decoded = sp::project::read_audit_project_from_text(project);
  ASSERT_TRUE(decoded) << decoded.error();
  const auto validate = [](const sp::project::AuditProject& p) { return sp::project::validate_project_document(p); };
  const auto now = *records::parse_rfc3339("2025-03-10T10:00:00Z");
  // Four reconciliations of the same section have run by now. The first result is well formed and
  // reconciles, and is refused only because the later ones replaced its binding.
  auto stale = ntb::record_reconciliation(*decoded, first_result, "Ana", now, validate);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message, "This preview is obsolete or was not read in this native session.");
  // The result of the last call, for 5000 alone, is still bound and can be recorded.
  auto recorded = ntb::record_reconciliation(*decoded, chosen_result, "Ana", now, validate);
  EXPECT_TRUE(recorded) << (recorded ? "" : recorded.error().message);
}

// The page records what the reconcile command bound, through the recording
// command: only the section's latest binding.
TEST(SourceTrialBalanceReconciliation, TheRecordingCommandTakesOnlyTheLatestBinding) {
  Section s;
  const core::Selection selection = testing::confirmed_selection(s.tb);
  const std::string project = testing::project_with_import(s.import);
  const BridgeAnswer first = reconcile({project, s.tb.string(), selection, ""});
  ASSERT_TRUE(first.ok) << first.json;
  // The narrower code list makes this answer differ from the first and replaces its binding.
  const BridgeAnswer latest = reconcile({project, s.tb.string(), selection, R"(,"accountCodes":["4000"])"});
  ASSERT_TRUE(latest.ok) << latest.json;
  // The reconcile answer is passed back unchanged as the result argument, the way a caller would
  // return it. The spaces around the actor are there to be trimmed.
  const auto record = [&](const std::string& result) {
    return send_call("record_trial_balance_reconciliation",
                     R"({"project":)" + project + R"(,"result":)" + result + R"(,"actor":" Ana "})");
  };

  // The stale result is tried first on purpose of order: the success below then also shows that a
  // refusal leaves the latest binding usable.
  const BridgeAnswer stale = record(first.json);
  ASSERT_FALSE(stale.ok);
  EXPECT_NE(stale.json.find(R"("message":"This preview is obsolete or was not read in this native session.")"),
            std::string::npos)
      << stale.json;

  const BridgeAnswer recorded = record(latest.json);
  ASSERT_TRUE(recorded.ok) << recorded.json.substr(0, 300);
  auto reply = json::read_strict_json_value(recorded.json);
  ASSERT_TRUE(reply) << reply.error();
  // The reply is the changed project itself.
  const json::Value* changed = &*reply;
  // The pointers from here on refer into reply, so reply must stay alive and unchanged while they
  // are used.
  const json::Value* reconciliation = changed->find("trialBalanceReconciliation");
  ASSERT_NE(reconciliation, nullptr);
  ASSERT_TRUE(reconciliation->is_object()) << recorded.json.substr(0, 300);
  const json::Value* reading = reconciliation->find("readingReference");
  ASSERT_NE(reading, nullptr);
  ASSERT_TRUE(reading->is_object());
  // Guards against a missing member before as_text is called; either a missing ID or one that is
  // not text ends at the null check below.
  const std::string* reading_id = reading->find("readingId") ? reading->find("readingId")->as_text() : nullptr;
  ASSERT_NE(reading_id, nullptr);
  // The same form that the retry command demands of its reading ID: 64 lowercase hex digits.
  EXPECT_TRUE(std::regex_match(*reading_id, std::regex("[0-9a-f]{64}"))) << *reading_id;
  // The history's last event names the trimmed actor.
  const json::Array* history = changed->find("history") ? changed->find("history")->as_array() : nullptr;
  ASSERT_NE(history, nullptr);
  ASSERT_FALSE(history->empty());
  const json::Value* actor = history->back().find("actor");
  ASSERT_NE(actor, nullptr);
  EXPECT_EQ(actor->as_text() ? *actor->as_text() : std::string(), "Ana");
}

TEST(SourceTrialBalanceReconciliation, RefusesAnUnreadableOrChangedWorkbook) {
  Section s;
  // Taken before the workbook is rewritten. The selection carries the fingerprint of the source,
  // so it stays tied to the old bytes.
  const core::Selection selection = testing::confirmed_selection(s.tb);
  const std::string project = testing::project_with_import(s.import);
  // The measures were confirmed on other bytes.
  testing::write_workbook(s.tb, {testing::trial_balance_sheet({{"4000", "Sales", "#-151"}, {"5000", "Bank charges", "#12.50"}})});
  // Moving 4000 from -150 to -151 is enough to change the bytes. The refusal concerns the
  // measures, and no comparison with a difference is returned.
  const BridgeAnswer changed = reconcile({project, s.tb.string(), selection, ""});
  EXPECT_FALSE(changed.ok);
  EXPECT_TRUE(changed.json.starts_with(R"({"code":"AUDIT_TRIAL_BALANCE_MEASURE_INVALID","message":")")) << changed.json;
  // The name still ends in .xlsx and the file is a regular one, so the path check passes and the
  // failure comes from loading the content.
  platform::testing::write_text(s.tb, "not a workbook");
  const BridgeAnswer unreadable = reconcile({project, s.tb.string(), selection, ""});
  EXPECT_EQ(unreadable,
            refused("AUDIT_TRIAL_BALANCE_LOAD_FAILED",
                    "Cannot inspect workbook: This workbook format is not supported. Export a native .xlsx or OLE .xls workbook.",
                    "null"));
}

// An engagement whose ledger, sealed from `import`, lies beside its saved path.
struct EngagementWithLedger {
  // Names where the engagement would be saved. The helper below writes only the ledger there, not
  // this document.
  fs::path path;
  std::string json;
};

// The two IDs are separate parameters so that a test can make the engagement disagree with the
// project, or the stored ledger disagree with the engagement.
EngagementWithLedger engagement_with_ledger(const fs::path& folder, const sp::ImportResult& import,
                                            std::string engagement_id = "eng-1",
                                            std::string ledger_engagement_id = "eng-1") {
  sp::engagement::EngagementLedger ledger;
  // Derived from the workbook alone, so two engagements over the same import get the same ledger
  // ID and the same sidecar name. In one folder the later call writes to the file of the earlier
  // one.
  ledger.ledger_id = "ledger-" + import.workbook_fingerprint.substr(0, 16);
  ledger.engagement_id = std::move(ledger_engagement_id);
  ledger.accepted.accepted_at = *records::parse_rfc3339("2025-03-01T09:01:00Z");
  ledger.accepted.accepted_by = "Ana";
  ledger.accepted.full_import_fingerprint = sp::accepted_import_fingerprint(import).value();
  ledger.accepted.import = import;
  // Computed once the other members are set. A member changed after this line would no longer
  // match the seal, and the command verifies it.
  ledger.fingerprint = sp::engagement::engagement_ledger_fingerprint(ledger).value();
  sp::engagement::EngagementLedgerRef ref;
  ref.ledger_id = ledger.ledger_id;
  // The reference carries the fingerprint of the full import, not the seal computed above for the
  // ledger as a whole.
  ref.ledger_fingerprint = ledger.accepted.full_import_fingerprint;
  ref.workbook_fingerprint = import.workbook_fingerprint;
  ref.source_file_name = import.file_name;
  // The sidecar name has no folder; the file is stored beside the engagement path returned below.
  ref.sidecar_file_name = ledger.ledger_id + ".json";
  ref.imported_at = ledger.accepted.accepted_at;
  ref.imported_by = "Ana";
  EXPECT_TRUE(sp::storage::store_engagement_ledger(folder / ref.sidecar_file_name, ledger));
  sp::engagement::Engagement engagement;
  engagement.engagement_id = std::move(engagement_id);
  engagement.ledger = ref;
  // The engagement goes back as JSON for the request, and its path lets the command find the
  // sidecar in the same folder.
  return {folder / "audit-engagement.json", json::to_compact_text(sp::engagement::engagement_to_value(engagement)).value()};
}

// Leaving the path out stands for an engagement that has not been saved yet.
std::string tb_only(const EngagementWithLedger& e, bool with_path = true) {
  std::string extra = R"(,"tbOnlyEngagement":)" + e.json;
  if (with_path) extra += R"(,"tbOnlyEngagementPath":)" + json_text(e.path.string());
  return extra;
}

TEST(SourceTrialBalanceReconciliation, ListsTheTrialBalanceAccountsTheLedgerNeverPosts) {
  // 1000 to 1200 have no postings: no opening and nil, 100 to 100, 100 to 90.
  Section s({{"4000", "Sales", "#-150", "#-150"},
             {"5000", "Bank charges", "#12.50", "#12.50"},
             {"1000", "Plant", "#0", ""},
             {"1100", "Vehicles", "#100", "#100"},
             {"1200", "Furniture", "#90", "#100"}},
            true);
  // The second argument goes with the opening column written above; the confirmed selection then
  // covers both balances.
  const core::Selection selection = testing::confirmed_selection(s.tb, true);
  const auto e = engagement_with_ledger(s.folder.path(), s.import);
  // The review is taken on the ppe route; the same request for cash-and-bank is refused in a later
  // test.
  const BridgeAnswer review = reconcile({testing::project_with_import(s.import, "ppe"), s.tb.string(), selection, tb_only(e)});
  ASSERT_TRUE(review.ok) << review.json;
  // The order is that of the workbook, without the posted accounts 4000 and 5000. An empty opening
  // cell becomes null, and with a closing of 0 it counts as no movement, as does 100 against 100;
  // 100 against 90 does not. The answer has no acceptance token between the list and the measure
  // evidence.
  EXPECT_TRUE(review.json.starts_with(
      R"({"tbOnlyAccounts":[{"accountCode":"1000","accountName":"Plant","closingBalance":"0","openingBalance":null,"noMovement":true},)"
      R"({"accountCode":"1100","accountName":"Vehicles","closingBalance":"100","openingBalance":"100","noMovement":true},)"
      R"({"accountCode":"1200","accountName":"Furniture","closingBalance":"90","openingBalance":"100","noMovement":false}],"measureEvidence":{)"))
      << review.json.substr(0, 600);

  // Every trial-balance account posted: the list is there, and empty.
  Section posted({{"4000", "Sales", "#-150", "#0"}, {"5000", "Bank charges", "#12.50", "#0"}}, true);
  // A second Section has its own temporary folder, so its ledger does not overwrite the first one.
  const auto e2 = engagement_with_ledger(posted.folder.path(), posted.import);
  const BridgeAnswer none = reconcile({testing::project_with_import(posted.import, "ppe"), posted.tb.string(),
                                       testing::confirmed_selection(posted.tb, true), tb_only(e2)});
  ASSERT_TRUE(none.ok) << none.json;
  // The list appears even though it is empty, which tells a finished review from an ordinary
  // comparison.
  EXPECT_TRUE(none.json.starts_with(R"({"tbOnlyAccounts":[],"measureEvidence":{)")) << none.json.substr(0, 200);
}

TEST(SourceTrialBalanceReconciliation, RefusesATrialBalanceOnlyReviewOutsideItsSection) {
  Section s({{"4000", "Sales", "#-150", "#0"}, {"5000", "Bank charges", "#12.50", "#0"}}, true);
  const core::Selection selection = testing::confirmed_selection(s.tb, true);
  // Project, engagement and ledger all say eng-1 here, so each case below can break one condition
  // at a time.
  const auto ours = engagement_with_ledger(s.folder.path(), s.import);
  const std::string ppe = testing::project_with_import(s.import, "ppe");
  fs::create_directory(s.folder / "other");
  // Needs its own folder: the sidecar is named after the import, so in the shared folder it would
  // replace the ledger that ours relies on.
  const auto foreign = engagement_with_ledger(s.folder / "other", s.import, "eng-1", "eng-2");
  struct Case {
    const char* name;
    std::string project;
    std::string extra;
    BridgeAnswer answer;
  };
  // The eng-2 engagement rewrites the shared sidecar, but with a ledger that still belongs to
  // eng-1, so ours remains usable in the cases after it.
  const std::vector<Case> cases = {
      // Before its path is looked at: there is none.
      {"another engagement", ppe, tb_only(engagement_with_ledger(s.folder.path(), s.import, "eng-2"), false),
       scope_stale("The TB-only review belongs to another engagement.")},
      {"an unsaved engagement", ppe, tb_only(ours, false),
       scope_stale("Save the engagement before reviewing TB-only accounts.")},
      {"a ledger of another engagement", ppe, tb_only(foreign),
       scope_stale("The TB-only source belongs to another engagement.")},
      {"the cash-and-bank route", testing::project_with_import(s.import, "cash-and-bank"), tb_only(ours),
       scope_stale("TB-only section accounts are supported on the PPE route.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One workbook and one selection serve the whole table, so the answers differ only through the
    // project and the engagement members.
    EXPECT_EQ(reconcile({c.project, s.tb.string(), selection, c.extra}), c.answer);
  }
  // The ID matches and a path is sent, so the identity and path checks pass and only the absent
  // ledger reference is left to refuse.
  sp::engagement::Engagement no_ledger;
  no_ledger.engagement_id = "eng-1";
  EXPECT_EQ(reconcile({ppe, s.tb.string(), selection,
                       R"(,"tbOnlyEngagement":)" + json::to_compact_text(sp::engagement::engagement_to_value(no_ledger)).value() +
                           R"(,"tbOnlyEngagementPath":)" + json_text(ours.path.string())}),
            scope_stale("Import the engagement GL first."));

  // The same unreadable or changed workbook as the ordinary mode, under the scope's code.
  testing::write_workbook(s.tb, {testing::trial_balance_sheet({{"4000", "Sales", "#-151", "#0"}}, true)});
  const BridgeAnswer changed = reconcile({ppe, s.tb.string(), selection, tb_only(ours)});
  // Only the start is compared. The code is the scope's, where the ordinary route reports the same
  // kind of change as an invalid measure.
  EXPECT_TRUE(changed.json.starts_with(R"({"code":"AUDIT_SECTION_SCOPE_STALE","message":")")) << changed.json;
  EXPECT_FALSE(changed.ok);
  platform::testing::write_text(s.tb, "not a workbook");
  // The loader's message comes through word for word; its code and its null field are replaced by
  // those of the scope.
  EXPECT_EQ(reconcile({ppe, s.tb.string(), selection, tb_only(ours)}),
            scope_stale("Cannot inspect workbook: This workbook format is not supported. Export a native .xlsx or OLE .xls workbook."));
}

// A PPE section over 4000 whose trial balance also states 1020 and 1030, which
// the ledger never posts; the engagement's account approves all three.
struct TbOnlySection {
  // The selection and the engagement below are initialised from this member, so it has to stay
  // first. 5000 is posted but lies outside the section's codes, and 1030 has no opening balance.
  Section s{{{"4000", "Sales", "#-150", "#-150"},
             {"5000", "Bank charges", "#12.50", "#12.50"},
             {"1020", "Plant", "#100", "#90"},
             {"1030", "Vehicles", "#0", ""}},
            true};
  core::Selection selection = testing::confirmed_selection(s.tb, true);
  EngagementWithLedger e = engagement_with_ledger(s.folder.path(), s.import);
  // One posted code followed by the two that are only in the trial balance, in the workbook's
  // order.
  std::vector<std::string> codes{"4000", "1020", "1030"};
  sp::engagement::Engagement engagement;
  std::string engagement_json;

  // Reads the plain engagement back from its JSON, adds the approved account and serialises the
  // result. From then on engagement and engagement_json agree, while e.json still lacks the
  // account.
  TbOnlySection() {
    auto read = sp::engagement::read_engagement_from_text(e.json);
    EXPECT_TRUE(read) << (read ? "" : read.error());
    // A constructor cannot end the test, so a failed read is reported above and leaves a default
    // engagement instead of dereferencing an error.
    if (read) engagement = *read;
    sp::engagement::EngagementAccount account;
    account.account_id = "acc-revenue";
    account.account_name = "Property, plant and equipment";
    account.gl_account_codes = codes;
    sp::PpeSamplingPlan plan;
    plan.treatment = "include-accumulated-depreciation";
    // The plan names the same codes as the account does, one entry for each of the three.
    for (const auto& code : codes) plan.accounts.push_back({code, "Plant " + code, "100", "cost", "cost", true});
    account.ppe_plan = plan;
    engagement.accounts.push_back(account);
    engagement_json = json::to_compact_text(sp::engagement::engagement_to_value(engagement)).value();
  }

  // The reviewed codes are a JSON array inserted as given, so a test can send a wrong order, a
  // repeat or a stray space without their being tidied first.
  [[nodiscard]] std::string review(std::string_view reviewed) const {
    return R"({"path":)" + json_text(s.tb.string()) + R"(,"selection":)" + records::to_compact_text(selection).value() +
           R"(,"accountCodes":)" + std::string(reviewed) + R"(,"sourceScope":"full_general_ledger"})";
  }

  // The slicing command for `project`, with a new review of `reviewed` or none.
  [[nodiscard]] BridgeAnswer slice(const std::string& project, std::optional<std::string_view> reviewed) const {
    // The requested section codes stay fixed; only the review varies. Without one the member is
    // left out, which asks the command to rely on a review already in the project. The actor is
    // padded to show trimming.
    return send_call("slice_engagement_ledger_to_section",
                     R"({"engagement":)" + engagement_json + R"(,"engagementPath":)" + json_text(e.path.string()) +
                         R"(,"project":)" + project + R"(,"codes":["4000","1020","1030"],"actor":"  Ana ")" +
                         (reviewed ? R"(,"tbOnlyReview":)" + review(*reviewed) : std::string()) + "}");
  }
};

// A PPE section reviewed with the trial-balance accounts its ledger never
// posts: the review keeps the source's identities in the source's order, and
// its time is written with an explicit UTC offset.
TEST(SourceTrialBalanceReconciliation, ATrialBalanceOnlyReviewKeepsTheSourceIdentities) {
  const TbOnlySection t;
  const std::string project = testing::project_with_import(t.s.import, "ppe");
  // Given when the codes are known but not stated as the source states them: order, spacing or
  // repeats.
  const BridgeAnswer exact = scope_stale("Keep the TB-only account identities exactly as the selected source states them.");
  // Given when a code is not among the source's unposted accounts, or when no code was chosen.
  const BridgeAnswer unknown = scope_stale("Choose TB-only accounts from the confirmed source; an unknown code is not accepted.");
  struct Case {
    const char* name;
    const char* reviewed;
    BridgeAnswer answer;
  };
  const std::vector<Case> cases = {
      {"out of the source's order", R"(["1030","1020"])", exact},
      {"a trailing space", R"(["1020 ","1030"])", exact},
      {"a code repeated", R"(["1020","1030","1030"])", exact},
      {"a code the source does not hold", R"(["1020","1099"])", unknown},
      {"a code the ledger posts", R"(["4000"])", unknown},
      {"none", R"([])", unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same project is sent for each case, so a refused slice does not influence the next one.
    EXPECT_EQ(t.slice(project, c.reviewed), c.answer);
  }

  const BridgeAnswer kept = t.slice(project, R"(["1020","1030"])");
  ASSERT_TRUE(kept.ok) << kept.json;
  // The folder and the clock vary between runs, so the path is matched by its ending and the time
  // by its shape: fractions of a second are optional, while the +00:00 offset is required and Z
  // would fail.
  const std::regex recorded(
      R"re("tbOnlyReview":\{"actor":"Ana","review":\{"accountCodes":\["1020","1030"\],"path":"[^"]*tb\.xlsx","selection":\{[^}]*\},"sourceScope":"full_general_ledger"\},"reviewedAt":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?\+00:00"\})re");
  EXPECT_TRUE(std::regex_search(kept.json, recorded)) << kept.json.substr(kept.json.find("tbOnlyReview"), 900);
}

// A restart forgets which scopes this process prepared. Preparing the section
// again without a new review keeps the retained one only while a saved
// reading of the reviewed source backs it, and registers the scope again.
TEST(SourceTrialBalanceReconciliation, AfterARestartTheRetainedReviewRegistersAgain) {
  const TbOnlySection t;
  const auto validate = [](const sp::project::AuditProject& p) { return sp::project::validate_project_document(p); };
  auto decoded = sp::project::read_audit_project_from_text(testing::project_with_import(t.s.import, "ppe"));
  ASSERT_TRUE(decoded) << decoded.error();
  // A copy, because slicing writes the section scope into the project it is given.
  sp::project::AuditProject reviewed = *decoded;
  const auto review = records::read_record_from_text<sp::section_scope::TbOnlyScopeReview>(t.review(R"(["1020","1030"])"));
  ASSERT_TRUE(review) << review.error();
  // Holds a pointer to review, which therefore has to outlive the slicing call. The fixed time
  // makes the retained review comparable later.
  const sp::section_scope::SectionRequest request{t.engagement, t.e.path, t.codes, "Ana", &*review,
                                                  *records::parse_rfc3339("2025-03-10T09:00:00Z")};
  // Called directly rather than through the bridge, so that the test keeps the project record and
  // chooses the review time itself.
  auto sliced = sp::section_scope::slice_engagement_ledger_to_section(reviewed, request);
  ASSERT_TRUE(sliced) << sliced.error().message;
  ASSERT_TRUE(reviewed.section_scope && reviewed.section_scope->tb_only_review);

  // The reading of the reviewed source, recorded as the section's reconciliation.
  auto bound = ntb::bind_trial_balance_preview(reviewed, t.s.tb.string(), t.selection, t.codes, validate);
  ASSERT_TRUE(bound) << bound.error().message;
  auto saved = ntb::record_reconciliation(reviewed, *bound, "Ana", *records::parse_rfc3339("2025-03-10T09:05:00Z"), validate);
  ASSERT_TRUE(saved) << saved.error().message;
  // From here on reviewed and reconciled differ by the saved reconciliation; the two halves below
  // depend on that difference.
  const sp::project::AuditProject reconciled = *saved;
  ASSERT_TRUE(reconciled.trial_balance_reconciliation && reconciled.trial_balance_reconciliation->measure_evidence);

  // Imitates a new process by emptying the three registries for prepared scopes, acceptances and
  // previews. The projects are untouched, as saved documents would be. A failed assertion in here
  // leaves only this lambda, not the test.
  const auto restart = [] {
    ASSERT_TRUE(sp::section_scope::native_scope_registry().with([](auto& digests) { digests.clear(); }));
    ASSERT_TRUE(ntb::native_acceptance_registry().with([](auto& entries) { entries.clear(); }));
    ASSERT_TRUE(ntb::native_preview_store().with([](auto& previews) { previews.clear(); }));
  };
  const auto full_json = [](const sp::project::AuditProject& p) {
    return json::to_compact_text(sp::project::write_audit_project_json(p)).value();
  };

  // Without the saved reading the retained review is not enough.
  restart();
  // The project still holds its review, but no reading backs it, so slicing without a new review
  // is refused.
  EXPECT_EQ(t.slice(full_json(reviewed), std::nullopt),
            scope_stale("Review the TB-only source again before reconciling this unfinished scope."));
  // The refusal must not have registered the scope as a side effect.
  EXPECT_FALSE(sp::trialbalance::require_native_section_scope(reviewed));

  // Starts the second half from empty registries, so nothing left by the first half can account
  // for its success.
  restart();
  // Even the reconciled project is not accepted until its section has been prepared again; the
  // saved reading does not register the scope by itself.
  EXPECT_FALSE(sp::trialbalance::require_native_section_scope(reconciled)) << "a restart forgets the scope";
  // No review is sent, so the only one available is the one retained in the project.
  const BridgeAnswer again = t.slice(full_json(reconciled), std::nullopt);
  ASSERT_TRUE(again.ok) << again.json.substr(0, 400);
  auto reply = json::read_strict_json_value(again.json);
  ASSERT_TRUE(reply) << reply.error();
  const json::Value* scope = reply->find("project") ? reply->find("project")->find("sectionScope") : nullptr;
  ASSERT_NE(scope, nullptr);
  ASSERT_NE(scope->find("tbOnlyReview"), nullptr);
  const auto kept = records::read_record_from_value<sp::section_scope::ReviewedTbOnlyScope>(*scope->find("tbOnlyReview"));
  ASSERT_TRUE(kept) << kept.error();
  // Compares the whole record, including the review time set to 09:00 above. A review made afresh
  // by the command would carry the current time.
  EXPECT_EQ(*kept, *reconciled.section_scope->tb_only_review) << "the retained review, its time unchanged";
  // Checked on the project from before the call: the command registered a scope that this earlier
  // record still matches.
  EXPECT_TRUE(sp::trialbalance::require_native_section_scope(reconciled)) << "the same scope is registered again";
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

// The measure chooser offers a reading only when the reading's own measure
// check accepts it: over trial balances headed in the ways users' exports
// are, every choice the chooser can make (each measure, read as closing
// balances and as movement) gets the same verdict from the check the screen
// asks and from the reconciliation that then reads the file.
TEST(MeasureReadiness, TheChoosersCheckAndTheReadingGiveOneVerdictOnEveryFixture) {
  // The account lines are added in the loop, so a fixture states only the headings that the
  // measure check has to interpret.
  struct Fixture {
    const char* what;
    std::vector<testing::Words> heading_rows;  // above the lines
  };
  const std::vector<Fixture> fixtures = {
      {"dated closing heading", {{"Trial balance as at 28 February 2025"}, {"Code", "Account name", "Closing 28 Feb 2025"}}},
      {"undated closing heading under a dated title",
       {{"Trial balance as at 28 February 2025"}, {"Code", "Account name", "Closing balance"}}},
      {"undated balance heading", {{"Code", "Account name", "Balance"}}},
      {"year heading", {{"Code", "Account name", "2025"}}},
      {"prior-year heading", {{"Code", "Account name", "Prior year"}}},
      {"movement for the year", {{"Code", "Account name", "Movement 1 Mar 2024 to 28 Feb 2025"}}},
      {"closing and comparative", {{"Code", "Account name", "Closing 28 Feb 2025", "Closing 29 Feb 2024"}}},
  };
  const std::string contradicts = "The selected source role or date contradicts the current measure requested.";
  // Counted so that the test cannot pass with one kind of verdict only, in which case half of the
  // comparison would go untested.
  std::size_t accepted_count = 0;
  std::size_t refused_count = 0;
  for (const Fixture& f : fixtures) {
    SCOPED_TRACE(f.what);
    Section s;
    std::vector<testing::Words> rows = f.heading_rows;
    // Four headings mean two balance columns, so the lines need a fourth word as well. Only the
    // last fixture has them; the last heading row is used because a title row above it has a
    // single word.
    const bool comparative = f.heading_rows.back().size() > 3;
    rows.push_back(comparative ? testing::Words{"4000", "Sales", "#-150", "#-90"} : testing::Words{"4000", "Sales", "#-150"});
    rows.push_back(comparative ? testing::Words{"5000", "Bank charges", "#12.50", "#10"}
                               : testing::Words{"5000", "Bank charges", "#12.50"});
    // Replaces the workbook that Section wrote but keeps its imported ledger, so the postings are
    // the same for all the fixtures.
    testing::write_workbook(s.tb, {testing::SheetSpec{"TB", rows, ""}});
    const std::string project = testing::project_with_import(s.import);
    const auto inspected = testing::call_planner(
        "inspect_trial_balance_measures",
        testing::arguments({{"path", json_text(s.tb.string())}, {"yearEnd", json_text("2025-02-28")}}));
    ASSERT_TRUE(inspected.ok) << inspected.json;
    const json::Value inspection = testing::parsed(inspected.json);
    const std::size_t count = testing::size_at(inspection, {"sheets", "0", "measures"});
    // With no measures the loop below would run zero times and the fixture would pass without
    // checking anything.
    ASSERT_GT(count, 0u);
    for (std::size_t i = 0; i < count; ++i) {
      const std::string index = std::to_string(i);
      const std::string id = testing::text_at(inspection, {"sheets", "0", "measures", index, "id"});
      // Each measure is tried with both meanings, including those its heading contradicts, since
      // such pairs are where the two checks could drift apart.
      for (const char* meaning : {"closing", "movement"}) {
        SCOPED_TRACE(id + " read as " + meaning);
        core::Selection selection;
        // Taken from the inspection of this very file, so a refusal cannot come from changed bytes
        // and must concern the measure.
        selection.source_fingerprint = core::Sha256Fingerprint{testing::text_at(inspection, {"sourceFingerprint"})};
        selection.sheet_name = "TB";
        selection.current_measure_id = id;
        selection.current_role = meaning;
        selection.current_date = "2025-02-28";
        // Only a movement has a period to state. It runs from 1 March 2024 to the year end of 28
        // February 2025, the same span as the movement heading in the table.
        if (std::string(meaning) == "movement") selection.period_start = "2024-03-01";
        selection.scope_confirmed = true;
        const std::string selection_json = records::to_compact_text(selection).value();
        const BridgeAnswer check = testing::call_planner(
            "check_trial_balance_measures", testing::arguments({{"path", json_text(s.tb.string())},
                                                                {"selection", selection_json},
                                                                {"yearEnd", json_text("2025-02-28")}}));
        // A refused measure is still a successful call here: the verdict is in the accepted
        // member, while the reconcile command reports the same refusal as a failure.
        ASSERT_TRUE(check.ok) << check.json;
        const json::Value verdict = testing::parsed(check.json);
        const BridgeAnswer reading = reconcile({project, s.tb.string(), selection, ""});
        if (testing::bool_at(verdict, {"accepted"}) == true) {
          ++accepted_count;
          EXPECT_TRUE(testing::member(verdict, {"message"}).is_null());
          EXPECT_TRUE(reading.ok) << reading.json;
        } else {
          ++refused_count;
          const std::string message = testing::text_at(verdict, {"message"});
          EXPECT_FALSE(message.empty());
          ASSERT_FALSE(reading.ok);
          const json::Value error = testing::parsed(reading.json);
          EXPECT_EQ(testing::text_at(error, {"code"}), "AUDIT_TRIAL_BALANCE_MEASURE_INVALID");
          // The texts must be equal, not merely both refusals, so the chooser shows the reason
          // that the reading would give.
          EXPECT_EQ(testing::text_at(error, {"message"}), message);
        }
      }
    }
  }
  // The table holds both verdicts, and the two cases users meet first.
  EXPECT_GT(accepted_count, 0u);
  EXPECT_GT(refused_count, 0u);
  // Builds a fresh workbook under the given headings and returns the check's verdict for a closing
  // balance. The selection is confirmed after the rewrite, so that it belongs to the bytes being
  // checked.
  auto closing_verdict = [&](const std::vector<testing::Words>& heading_rows) {
    Section s;
    std::vector<testing::Words> rows = heading_rows;
    rows.push_back({"4000", "Sales", "#-150"});
    testing::write_workbook(s.tb, {testing::SheetSpec{"TB", rows, ""}});
    core::Selection selection = testing::confirmed_selection(s.tb);
    const BridgeAnswer check = testing::call_planner(
        "check_trial_balance_measures",
        testing::arguments({{"path", json_text(s.tb.string())},
                            {"selection", records::to_compact_text(selection).value()},
                            {"yearEnd", json_text("2025-02-28")}}));
    // Not fatal, because the lambda returns a value and a fatal assertion needs a function
    // returning void.
    EXPECT_TRUE(check.ok) << check.json;
    return testing::parsed(check.json);
  };
  // The indexes rely on the order of the fixtures: the first entry has the date in the column
  // heading itself.
  EXPECT_EQ(testing::bool_at(closing_verdict(fixtures[0].heading_rows), {"accepted"}), true);
  // The second entry has its date only in the title row. That does not date the column, so the
  // closing balance is refused with the message above.
  const json::Value undated = closing_verdict(fixtures[1].heading_rows);
  EXPECT_EQ(testing::bool_at(undated, {"accepted"}), false);
  EXPECT_EQ(testing::text_at(undated, {"message"}), contradicts);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
