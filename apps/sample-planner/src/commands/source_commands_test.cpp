#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/source_fixtures.hpp"
#include "commands/workers.hpp"
#include "ledvik/sample_planning/errors/coded_errors.hpp"
#include "ledvik/sample_planning/import/run/fingerprints.hpp"
#include "ledvik/sample_planning/project/fingerprints.hpp"
#include "ledvik/sample_planning/project/lifecycle/operations.hpp"
#include "ledvik/sample_planning/project/project_members.hpp"
#include "testing/call_fixtures.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace sp = sample_planning;
using platform::BridgeAnswer;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using testing::json_text;
using testing::send_call;
using testing::import_of;
using testing::imported;
using testing::project_with_import;

std::string error_json(std::string_view code, std::string_view message) {
  return R"({"code":")" + std::string(code) + R"(","message":)" + json_text(message) + R"(,"issues":[])" + "}";
}

BridgeAnswer refused(std::string_view code, std::string_view message) { return BridgeAnswer{false, error_json(code, message)}; }

std::string path_args(const fs::path& path) { return R"({"path":)" + json_text(path.string()) + "}"; }

// A ledger of two accounts over March 2024.
std::vector<testing::Words> march_postings() {
  return {testing::posting("2024-03-01", "J1", "4000", "", "#100.00"),
          testing::posting("2024-03-15", "J2", "4000", "", "#50.00"),
          testing::posting("2024-03-31", "J3", "5000", "#12.50", "")};
}

const std::string filter_warning =
    R"({"code":"filtered_rows_not_exposed","sheetName":null,"message":"The approved workbook reader does not expose row filter state; filtered-out rows cannot be inferred safely."})";

TEST(SourceWorkbookScan, ReportsSheetsCapabilitiesAndWarningsInOrder) {
  TempFolder folder;
  const fs::path book = folder / "ledger.xlsx";
  testing::write_workbook(book, {testing::ledger_sheet(march_postings()), {"Notes", {{"Prepared by Ana"}}, "hidden"}});
  const BridgeAnswer answer = send_call("scan_audit_workbook_path", path_args(book));
  ASSERT_TRUE(answer.ok) << answer.json;
  const std::string canonical = (fs::canonical(folder.path()) / "ledger.xlsx").string();
  EXPECT_TRUE(answer.json.starts_with(R"({"path":)" + json_text(canonical) +
                                      R"(,"scan":{"fileName":"ledger.xlsx","fileFingerprint":")" +
                                      testing::file_sha256(book) + R"(","sheets":[{"name":"GL","visibility":"visible",)"))
      << answer.json;
  EXPECT_NE(answer.json.find(R"(],"capabilities":{"sheetVisibility":true,"mergedCells":false,"filteredRows":false},"warnings":[)" +
                             filter_warning + R"(,{"code":"hidden_sheet","sheetName":"Notes","message":"Sheet 'Notes' is Hidden."}]}})"),
            std::string::npos)
      << answer.json;
  EXPECT_NE(answer.json.find(R"({"name":"Notes","visibility":"hidden","rowCount":1,"columnCount":1,"likelyHeaders":[],)"),
            std::string::npos)
      << answer.json;
  // The heading row is the best candidate and the preview starts at row 1.
  EXPECT_NE(answer.json.find(R"("likelyHeaders":[{"rowNumber":1,)"), std::string::npos) << answer.json;
  EXPECT_NE(answer.json.find(R"("preview":[{"originalRowNumber":1,"values":["Date","Journal",)"), std::string::npos);
}

TEST(SourceWorkbookScan, ChecksThePathBeforeReadingAnything) {
  TempFolder folder;
  const fs::path book = folder / "TB.XLSX";
  testing::write_workbook(book, {testing::ledger_sheet(march_postings())});
  testing::write_workbook(folder / "tb.xls", {testing::ledger_sheet(march_postings())});
  fs::create_directory(folder / "folder.xlsx");
  fs::create_symlink(book, folder / "linked.xlsx");
  fs::create_directory(folder / "real");
  testing::write_workbook(folder / "real" / "inside.xlsx", {testing::ledger_sheet(march_postings())});
  fs::create_directory_symlink(folder / "real", folder / "through");
  platform::testing::write_text(folder / "empty.xlsx", testing::workbook_bytes({}));
  struct Case {
    std::string path;
    std::string code;     // empty: the scan proceeds
    std::string message;  // or, for a scan, the path it answers with
  };
  const fs::path real = fs::canonical(folder.path());
  const std::vector<Case> cases = {
      {"ledger.xlsx", "AUDIT_WORKBOOK_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local file path."},
      {"/a/../b.xlsx", "AUDIT_WORKBOOK_PATH_TRAVERSAL_REJECTED", "Local file paths must not contain traversal components."},
      {(folder / "tb.xls").string(), "AUDIT_WORKBOOK_FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported."},
      {(folder / "folder.xlsx").string(), "AUDIT_WORKBOOK_NOT_REGULAR_FILE", "The selected workbook is not a regular file."},
      {(folder / "linked.xlsx").string(), "AUDIT_WORKBOOK_SYMLINK_REJECTED",
       "The workbook cannot be accessed through a symbolic link."},
      // The reader refuses a package without sheets before the scan sees it.
      {(folder / "empty.xlsx").string(), "AUDIT_WORKBOOK_SCAN_FAILED",
       "Cannot inspect workbook: This workbook format is not supported. Export a native .xlsx or OLE .xls workbook."},
      {book.string(), "", (real / "TB.XLSX").string()},
      {(folder / "through" / "inside.xlsx").string(), "", (real / "real" / "inside.xlsx").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const BridgeAnswer answer = send_call("scan_audit_workbook_path", R"({"path":)" + json_text(c.path) + "}");
    if (c.code.empty()) {
      ASSERT_TRUE(answer.ok) << answer.json;
      EXPECT_EQ(testing::member_text(answer.json, "path"), json_text(c.message));
    } else {
      EXPECT_EQ(answer, refused(c.code, c.message));
    }
  }
}

TEST(SourceWorkbookScan, PicksTheWorkbookInTheDialogThenScansIt) {
  TempFolder folder;
  const fs::path book = folder / "ledger.xlsx";
  testing::write_workbook(book, {testing::ledger_sheet(march_postings())});
  const fs::path script = folder / "dialogs.json";
  platform::testing::write_text(script, "[null, 42, " + json_text(book.string()) + "]");
  ScopedVariable scripted("LEDVIK_DIALOG_SCRIPT", script.string());
  EXPECT_EQ(send_call("pick_and_scan_audit_workbook"), (BridgeAnswer{true, "null"}));
  EXPECT_EQ(send_call("pick_and_scan_audit_workbook"),
            refused("AUDIT_WORKBOOK_PATH_INVALID", "The selected workbook path is invalid."));
  const BridgeAnswer picked = send_call("pick_and_scan_audit_workbook");
  ASSERT_TRUE(picked.ok) << picked.json;
  EXPECT_EQ(picked, send_call("scan_audit_workbook_path", path_args(book)));
  const std::string log = platform::testing::read_text(script.string() + ".log");
  EXPECT_NE(log.find(R"("filters":[{"extensions":["xlsx"],"name":"Excel workbook"}])"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("title":"Choose Sample Planner source workbook")"), std::string::npos) << log;
  EXPECT_NE(log.find(R"("defaultPath":null)"), std::string::npos) << log;
}

// A racer flips the answered name between the chosen workbook and a link to
// another: every reader of the chosen path scans the chosen workbook or
// refuses, and never reads the link's target.
TEST(SourceWorkbookScan, ANameFlippedToALinkNeverYieldsTheLinksTarget) {
  TempFolder folder;
  const fs::path secret = folder / "secret.xlsx";
  testing::write_workbook(secret, {testing::ledger_sheet(march_postings(), "SECRET")});
  const std::string secret_print = testing::file_sha256(secret);
  const fs::path staged = folder / "staged.xlsx";
  testing::write_workbook(staged, {testing::ledger_sheet(march_postings())});
  const std::string chosen_bytes = platform::testing::read_text(staged);
  const fs::path book = folder / "ledger.xlsx";
  const fs::path script = folder / "race-dialogs.json";
  std::string answers = "[";
  // One answer for each racing pick and one for the pick after the race.
  for (int i = 0; i < 1001; ++i) answers += (i == 0 ? "" : ",") + json_text(book.string());
  platform::testing::write_text(script, answers + "]");
  ScopedVariable scripted("LEDVIK_DIALOG_SCRIPT", script.string());
  const std::pair<const char*, std::string> readers[] = {
      {"scan_audit_workbook_path", path_args(book)},
      {"pick_and_scan_audit_workbook", "{}"},
      {"inspect_trial_balance_measures", path_args(book)},
  };
  for (const auto& [command, args] : readers) {
    SCOPED_TRACE(command);
    {
      platform::testing::NameFlipper flipper(book, chosen_bytes, secret);
      for (int i = 0; i < 1000; ++i) {
        const BridgeAnswer answer = send_call(command, args);
        ASSERT_EQ(answer.json.find(secret_print), std::string::npos) << answer.json;
        ASSERT_EQ(answer.json.find("SECRET"), std::string::npos) << answer.json;
      }
      EXPECT_GT(flipper.flips(), 0);
    }
    // Racing reads that find the file depend on the scheduler; once the
    // name settles on the chosen book, the same call reads it.
    const BridgeAnswer settled = send_call(command, args);
    EXPECT_TRUE(settled.ok) << settled.json;
  }
}

TEST(SourceLayoutProposal, ProposesFromTheExactSheetOrSaysWhatIsUnresolved) {
  TempFolder folder;
  const fs::path book = folder / "ledger.xlsx";
  testing::write_workbook(book, {testing::ledger_sheet(march_postings()), {"Figures", {{"#1", "#2"}, {"#3", "#4"}}, ""}});
  const auto propose = [&](const fs::path& path, std::string_view sheet) {
    return send_call("propose_audit_layout", R"({"path":)" + json_text(path.string()) + R"(,"sheetName":)" + json_text(sheet) + "}");
  };
  const BridgeAnswer proposal = propose(book, "GL");
  ASSERT_TRUE(proposal.ok) << proposal.json;
  EXPECT_TRUE(proposal.json.starts_with(R"({"sheetName":"GL","headerRow":1,"accountAssignment":{"mode":"columns")"))
      << proposal.json;
  const BridgeAnswer bare = propose(book, "Figures");
  ASSERT_TRUE(bare.ok) << bare.json;
  EXPECT_TRUE(bare.json.starts_with(R"({"sheetName":"Figures","headerRow":null,)")) << bare.json;
  EXPECT_NE(testing::member_text(bare.json, "unresolved")
                .find(R"("Choose the header row: none of the scanned rows carry recognisable column names.")"),
            std::string::npos)
      << bare.json;
  EXPECT_EQ(propose(book, "gl"), refused("AUDIT_WORKBOOK_LOAD_FAILED", "Workbook has no sheet named 'gl'."));
  // A loader sentence that mentions parsefloat reads as the heading advice.
  EXPECT_EQ(propose(book, "ParseFloat"), refused("AUDIT_WORKBOOK_LOAD_FAILED", sp::heading_advice));
  testing::write_workbook(folder / "ledger.xls", {testing::ledger_sheet(march_postings())});
  EXPECT_EQ(propose(folder / "ledger.xls", "GL"),
            refused("AUDIT_WORKBOOK_FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported."));
  EXPECT_EQ(propose("ledger.xlsx", "GL"),
            refused("AUDIT_WORKBOOK_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local file path."));
}

TEST(SourceImportRun, ImportsExactlyTheScannedBytes) {
  TempFolder folder;
  const fs::path book = folder / "ledger.xlsx";
  testing::write_workbook(book, {testing::ledger_sheet(march_postings())});
  const std::string scanned = testing::file_sha256(book);
  const BridgeAnswer run = send_call("run_audit_import_from_file", testing::request_json(testing::ledger_request(book, scanned)));
  ASSERT_TRUE(run.ok) << run.json;
  ASSERT_TRUE(run.json.starts_with(R"({"import":{)")) << run.json.substr(0, 80);
  const sp::ImportResult import = import_of(run);
  EXPECT_EQ(import.workbook_fingerprint, scanned);
  EXPECT_EQ(import.rows->size(), 3u);
  // The fingerprint is the import's sibling and is what acceptance recomputes.
  const std::string fingerprint = sp::accepted_import_fingerprint(import).value();
  EXPECT_TRUE(run.json.ends_with(R"(},"acceptanceFingerprint":")" + fingerprint + "\"}")) << run.json.substr(run.json.size() - 100);
  EXPECT_EQ(testing::member_text(testing::member_text(run.json, "import"), "acceptanceFingerprint"), "");

  std::string upper = scanned;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const BridgeAnswer changed =
      refused("AUDIT_WORKBOOK_CHANGED_SINCE_SCAN",
              "The source workbook changed after its structure was reviewed. Scan it again before importing.");
  EXPECT_EQ(send_call("run_audit_import_from_file", testing::request_json(testing::ledger_request(book, upper))), changed);

  // One amount changed on disk: the scanned digest no longer holds; a new scan's does.
  auto edited = march_postings();
  edited[0][6] = "#100.01";
  testing::write_workbook(book, {testing::ledger_sheet(edited)});
  EXPECT_EQ(send_call("run_audit_import_from_file", testing::request_json(testing::ledger_request(book, scanned))), changed);
  const BridgeAnswer rescanned = send_call("scan_audit_workbook_path", path_args(book));
  ASSERT_TRUE(rescanned.ok);
  const std::string again = testing::member_text(testing::member_text(rescanned.json, "scan"), "fileFingerprint");
  const BridgeAnswer rerun =
      send_call("run_audit_import_from_file",
                testing::request_json(testing::ledger_request(book, std::string(again.substr(1, again.size() - 2)))));
  ASSERT_TRUE(rerun.ok) << rerun.json;
  EXPECT_NE(import_of(rerun).workbook_fingerprint, scanned);
}

TEST(SourceImportRun, RefusesWithTheEngineAndLoaderSentences) {
  TempFolder folder;
  const fs::path book = folder / "ledger.xlsx";
  testing::write_workbook(book, {testing::ledger_sheet(march_postings())});
  const std::string digest = testing::file_sha256(book);
  struct Case {
    const char* name;
    void (*change)(ImportFileRequest&);
    BridgeAnswer answer;
  };
  const Case cases[] = {
      {"a header row below the sheet", [](ImportFileRequest& r) { r.header_row = 99; },
       refused("AUDIT_IMPORT_FAILED", "The selected header row does not exist in the selected worksheet.")},
      {"a sheet named in other letter case", [](ImportFileRequest& r) { r.sheet_name = "gl"; },
       refused("AUDIT_WORKBOOK_LOAD_FAILED", "Workbook has no sheet named 'gl'.")},
      {"a relative path", [](ImportFileRequest& r) { r.path = "ledger.xlsx"; },
       refused("AUDIT_WORKBOOK_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local file path.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImportFileRequest request = testing::ledger_request(book, digest);
    c.change(request);
    EXPECT_EQ(send_call("run_audit_import_from_file", testing::request_json(request)), c.answer);
  }
}

TEST(SourceAccountSummary, ListsBlockedAccountsAndLeavesOutExcludedOnes) {
  TempFolder folder;
  const fs::path book = folder / "ledger.xlsx";
  // 6000's only row has no date (blocked); 7000's only row is excluded by the user.
  testing::write_workbook(book, {testing::ledger_sheet({testing::posting("2024-03-01", "J1", "4000", "", "#100.00"),
                                                        testing::posting("2024-03-02", "J2", "4000", "", "#50.00"),
                                                        testing::posting("", "J3", "6000", "#9.00", ""),
                                                        testing::posting("2024-03-04", "J4", "7000", "#5.00", "")})});
  ImportFileRequest request = testing::ledger_request(book, testing::file_sha256(book));
  request.decisions.user_exclusions = {{5, "not a posting", "Ana", "2025-03-01T09:00:00Z"}};
  const BridgeAnswer run = send_call("run_audit_import_from_file", testing::request_json(request));
  ASSERT_TRUE(run.ok) << run.json;
  const sp::ImportResult import = import_of(run);
  ASSERT_EQ(import.rows->size(), 4u);
  ASSERT_EQ(import.rows.get()[2].classification, sp::RowClassification::Blocked);
  ASSERT_EQ(import.rows.get()[3].classification, sp::RowClassification::UserExcluded);
  const BridgeAnswer summary =
      send_call("summarise_audit_import_accounts", R"({"project":)" + project_with_import(import) + "}");
  EXPECT_EQ(summary,
            (BridgeAnswer{true,
                          R"([{"accountCode":"4000","accountName":"Sales","rowCount":2,"debitTotal":"0","creditTotal":"150","netMovement":"-150","absoluteMonetaryValue":"150"},)"
                          R"({"accountCode":"6000","accountName":"Account 6000","rowCount":1,"debitTotal":"9","creditTotal":"0","netMovement":"9","absoluteMonetaryValue":"9"}])"}));
  EXPECT_EQ(send_call("summarise_audit_import_accounts", R"({"project":{}})"),
            refused("AUDIT_IMPORT_NOT_ACCEPTED", "Accept an import before scoping the population to its accounts."));
}

BridgeAnswer confirm(const std::vector<std::string>& sources, std::string_view mode) {
  std::string list = "[";
  for (const auto& s : sources) list += (list.size() > 1 ? "," : "") + s;
  return send_call("confirm_audit_ledger", R"({"sources":)" + list + R"(],"appendMode":)" + json_text(mode) + "}");
}

TEST(SourceLedgerConfirmation, OrdersPeriodsAndRefusesOverlaps) {
  TempFolder folder;
  const std::string march = imported(folder, "march.xlsx", march_postings());
  const auto april_from = [&](const std::string& first) {
    return imported(folder, "april.xlsx", {testing::posting(first, "J9", "4000", "", "#10.00"),
                                           testing::posting("2024-04-30", "J10", "4000", "", "#5.00")});
  };
  struct Case {
    const char* first_april_date;
    const char* mode;
    std::string warnings;  // or the refusal's message
    bool refused;
  };
  const Case cases[] = {
      {"2024-04-01", "consecutive_periods", "[]", false},
      {"2024-04-02", "consecutive_periods", R"([{"warning":"gap","after":"2024-03-31","before":"2024-04-02"}])", false},
      {"2024-03-31", "consecutive_periods",
       "'march.xlsx' and 'april.xlsx' both cover 2024-03-31 to 2024-03-31; appending them would count those "
       "transactions twice.",
       true},
      {"2024-03-31", "continuation_sheets", "[]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first_april_date) + " " + c.mode);
    // The later period first: the order of the periods is the assembly's.
    const BridgeAnswer answer = confirm({april_from(c.first_april_date), march}, c.mode);
    if (c.refused) {
      EXPECT_EQ(answer, refused("AUDIT_LEDGER_ASSEMBLY_FAILED", c.warnings));
      continue;
    }
    ASSERT_TRUE(answer.ok) << answer.json;
    EXPECT_NE(answer.json.find(R"(],"periodWarnings":)" + c.warnings + R"(,"sources":[)"), std::string::npos)
        << answer.json.substr(0, 1200);
  }
  EXPECT_EQ(confirm({}, "consecutive_periods"), refused("AUDIT_LEDGER_ASSEMBLY_FAILED", "No imported sources were supplied."));
  const BridgeAnswer wrong_case = confirm({march}, "Continuation_sheets");
  EXPECT_FALSE(wrong_case.ok);
  EXPECT_TRUE(wrong_case.json.starts_with(R"("invalid args `appendMode` for command `confirm_audit_ledger`: unknown variant `Continuation_sheets`)"))
      << wrong_case.json;
}

TEST(SourceLedgerConfirmation, WritesTheLedgerWithItsSummaryAndRecords) {
  TempFolder folder;
  // 4000 states its balance on both rows (agreed once); 5000 on its one row only.
  const std::string ledger = imported(folder, "gl.xlsx",
                                      {testing::posting("2024-03-01", "J1", "4000", "", "#100.00", "#-100.00"),
                                       testing::posting("2024-03-02", "J2", "4000", "", "#50.00", "#-150.00"),
                                       testing::posting("2024-03-03", "J3", "5000", "#12.50", "", "#12.50")},
                                      true);
  const BridgeAnswer answer = confirm({ledger}, "continuation_sheets");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_TRUE(answer.json.starts_with(
      R"({"summary":{"interchangeVersion":"ledvik-gl-interchange-v1","accounts":2,"transactions":3,"periodFrom":"2024-03-01","periodTo":"2024-03-03",)"))
      << answer.json.substr(0, 300);
  EXPECT_NE(answer.json.find(R"("accountsReconciled":1,"accountsDiverged":0,"accountsWithoutRunningBalance":1,"reconciliationComplete":false,"discarded":{},"discardedTotal":0,"blocked":0,"synthesisedAccountCodes":0},"reconciliation":)"
                             R"([{"accountKey":"4000","outcome":{"outcome":"reconciled","agreedRows":1,"polarity":"debit_positive","opening":"0","closing":"-150"}},)"
                             R"({"accountKey":"5000","outcome":{"outcome":"reconciled","agreedRows":0,"polarity":"debit_positive","opening":"0.0","closing":"12.5"}}],"periodWarnings":[],)"),
            std::string::npos)
      << answer.json.substr(0, 1200);
  EXPECT_NE(answer.json.find(R"(,"sources":[{"fileName":"gl.xlsx","sheetName":"GL","workbookFingerprint":")" +
                             testing::file_sha256(folder / "gl.xlsx") +
                             R"(","rows":3,"periodFrom":"2024-03-01","periodTo":"2024-03-03"}],"records":[{"accountCode":"4000","accountName":"Sales","accountCodeSynthesised":false,"date":"2024-03-01",)"),
            std::string::npos)
      << answer.json;
}

TEST(SourceLedgerConfirmation, AStoppedWorkerIsNamedByItsStep) {
  auto stopped = run_worker([] { throw std::runtime_error("out of memory"); });
  ASSERT_FALSE(stopped);
  EXPECT_EQ(worker_stopped_answer(planner_command("confirm_audit_ledger").worker, stopped.error()).error(),
            CommandError("AUDIT_LEDGER_WORKER_FAILED",
                         "Ledger confirmation worker failed: task panicked with message \"out of memory\""));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
