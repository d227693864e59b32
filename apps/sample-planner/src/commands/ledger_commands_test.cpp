// The engagement-ledger commands through the real dispatcher: reading a
// source, the ledger card and its removal, slicing to a section, and the GL
// template's save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

#include "commands/dialog_start.hpp"
#include "commands/dispatch.hpp"
#include "ledvik/core/interchange/interchange.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/dialogs/dialogs.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger.hpp"
#include "ledvik/sample_planning/engagement/engagement_ledger_file.hpp"
#include "ledvik/sample_planning/engagement/project_evidence.hpp"
#include "ledvik/sample_planning/import/trust/validation.hpp"
#include "ledvik/sample_planning/section_scope/section_preparation.hpp"
#include "ledvik/sample_planning/storage/document_opening.hpp"
#include "ledvik/sample_planning/storage/document_storage.hpp"
#include "ledvik/sample_planning/storage/engagement_changes.hpp"
#include "ledvik/sample_planning/storage/engagement_storage.hpp"
#include "ledvik/sample_planning/storage/trial_balance_freeze.hpp"
#include "ledvik/sample_planning/testing/packets.hpp"
#include "ledvik/sample_planning/testing/projects.hpp"
#include "testing/planner_calls.hpp"
#include "command_records/argument_records.hpp"
#include "command_records/result_records.hpp"
#include "ledvik/sample_planning/import/run/import_run.hpp"
#include "ledvik/sample_planning/project/lifecycle/validation.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/sample_planning/ledger_reading/layout_reading.hpp"
#include "testing/document_arguments.hpp"

namespace ledvik::sample_planner {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
namespace sp = sample_planning;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;

// What a test sees of one call: when ok is true json holds the command's result, otherwise it
// holds the error object with code, message and issues.
struct Answer {
  bool ok = false;
  std::string json;
};

// One call through the dispatcher, waited for.
Answer send(const std::string& name, const std::string& args) {
  // The text that is sent is filled.text, not args as the test wrote it. A test that called the
  // dispatcher directly would skip this step, so calls go through send.
  testing::DocumentArguments filled(args);
  const platform::BridgeAnswer answer = testing::call_planner(name, filled.text);
  return {answer.ok, answer.json};
}

std::string quoted(const std::string& text) { return platform::json_quote(text); }

// The whole error text, byte for byte, for a refusal without issues. Tests compare it with the
// full answer, so a changed word, member order or added issue fails them. Refusals that do carry
// an issue are spelled out where they are expected.
std::string refusal(std::string_view code, std::string_view message) {
  return R"({"code":)" + quoted(std::string(code)) + R"(,"message":)" + quoted(std::string(message)) +
         R"(,"issues":[]})";
}

// Uses EXPECT, not ASSERT, because a function with a return value cannot use ASSERT. A failed call
// therefore returns an empty value, and the test goes on to report what else is missing instead of
// crashing.
json::Value parsed(const Answer& answer) {
  EXPECT_TRUE(answer.ok) << answer.json;
  auto value = json::read_strict_json_value(answer.json);
  EXPECT_TRUE(value) << answer.json;
  return value ? *value : json::Value();
}

// Returns a reference into the given value, so that value must outlive its use: tests keep the
// parsed answer in a named variable before walking it. The fallback is static for the same reason,
// as a local one would be gone on return.
const json::Value& member(const json::Value& value, std::string_view name) {
  static const json::Value none;
  const json::Value* found = value.find(name);
  EXPECT_NE(found, nullptr) << name;
  return found != nullptr ? *found : none;
}

// The array's items; none, with a failed expectation, for anything else.
const json::Array& items(const json::Value& value) {
  static const json::Array none;
  const json::Array* list = value.as_array();
  EXPECT_NE(list, nullptr);
  return list != nullptr ? *list : none;
}

// Zero stands in for anything that is not an unsigned number, with a failed expectation beside it,
// so an expected count of zero cannot pass by way of a missing number.
std::uint64_t number_of(const json::Value& value) {
  const std::uint64_t* n = value.as_unsigned();
  EXPECT_NE(n, nullptr);
  return n != nullptr ? *n : 0;
}

// Raises no failure of its own. The marker text makes a comparison with the expected string fail
// and shows in the message that the value had another type.
std::string text_of(const json::Value& value) { return value.as_text() != nullptr ? *value.as_text() : "<not text>"; }

// Keeps the order of the questions and their duplicates, so a comparison with a vector checks
// order and number as well as the ids.
std::vector<std::string> ids_of(const json::Value& questions) {
  std::vector<std::string> ids;
  for (const json::Value& q : items(questions)) ids.push_back(text_of(member(q, "id")));
  return ids;
}

// Two postings at rows 2 and 3 whose amounts, 10 and -10, cancel out. Import tests rely on there
// being two rows, and the fixture's sheet name, GL, is expected by the path test.
std::string interchange_bytes() {
  namespace fixtures = sp::interchange_import::testing;
  auto file = fixtures::packet(core::interchange::version_plain, {fixtures::posting(2, 10), fixtures::posting(3, -10)});
  auto text = core::interchange::write_interchange_packet(file);
  EXPECT_TRUE(text);
  return text ? *text : std::string();
}

std::string workbook_bytes(const std::vector<sp::ledger_reading::testing::TestSheet>& sheets) {
  auto bytes = sp::ledger_reading::testing::xlsx_workbook(sheets);
  return {bytes.begin(), bytes.end()};
}

// A papers root with the launch client Acme, the dialogs scripted.
class LedgerCommands : public ::testing::Test {
 protected:
  // Declared first because the variables below build their values from its path. Members are
  // initialised in order of declaration and destroyed in reverse, so the folder also outlasts
  // them.
  TempFolder root;
  ScopedVariable test_session{"LEDVIK_TEST_SESSION_ROOT", std::nullopt};
  ScopedVariable profile{"USERPROFILE", std::nullopt};
  ScopedVariable documents{"XDG_DOCUMENTS_DIR", (root.path() / "Documents").string()};
  ScopedVariable papers{"LEDVIK_PAPERS_ROOT", (root.path() / "papers").string()};
  ScopedVariable client{"LEDVIK_ENGAGEMENT_CLIENT", "Acme"};
  ScopedVariable year_end{"LEDVIK_ENGAGEMENT_YEAR_END", "2025-02-28"};
  ScopedVariable script{"LEDVIK_DIALOG_SCRIPT", std::nullopt};
  fs::path work;
  int scripts = 0;

  void SetUp() override {
    // The folder is resolved before work is added to it. Tests compare returned paths as text and
    // expect links to be refused, so a link on the way to the temporary folder itself must not get
    // into them.
    work = fs::canonical(root.path()) / "work";
    fs::create_directories(work);
  }

  // Asks the function the commands themselves use, so the tests follow the same root, client and
  // year end set above and do not repeat how the folder's name is made.
  [[nodiscard]] fs::path client_folder() const { return resolve_documents_client_root().value(); }
  // Named after the running count: after the second answer_dialogs call the script is
  // dialogs-2.json and its log dialogs-2.json.log. Each script so has its own log, and a log that
  // does not exist means that no dialog was opened since the latest script was set.
  [[nodiscard]] fs::path dialog_script() const { return root.path() / ("dialogs-" + std::to_string(scripts) + ".json"); }
  [[nodiscard]] fs::path dialog_log() const { return dialog_script().string() + ".log"; }
  // A fresh script for the dialogs that follow (the answers of a script are used once).
  void answer_dialogs(const std::string& answers) {
    // Counted up before the file is written, since dialog_script() builds its name from the count.
    // The file just written and the variable set below then name the same script.
    ++scripts;
    platform::testing::write_text(dialog_script(), answers);
    ::setenv("LEDVIK_DIALOG_SCRIPT", dialog_script().c_str(), 1);
  }
  [[nodiscard]] std::string logged_request() const {
    std::string log = platform::testing::read_text(dialog_log());
    // Takes off one line end and no more. If two dialogs had been logged, the rest would still
    // hold both requests and differ from the single one a test expects.
    if (!log.empty() && log.back() == '\n') log.pop_back();
    return log;
  }
};

// ---- Reading a source ------------------------------------------------------------------

TEST_F(LedgerCommands, TheSourcePathIsCheckedBeforeAnythingIsRead) {
  platform::testing::write_text(work / "GL.JSON", interchange_bytes());
  platform::testing::write_text(work / "gl.xls", "old workbook");
  // A folder with a file's name: its ending passes for an interchange, so the refusal must come
  // from the look at what stands on the disk.
  fs::create_directories(work / "x.json");
  platform::testing::write_text(work / "real.json", interchange_bytes());
  fs::create_symlink(work / "real.json", work / "link.json");
  fs::create_symlink(work / "real.json", work / "link.xlsx");
  const std::string w = work.string();
  struct Case {
    std::string path;
    std::string code;
    std::string message;
  };
  // The ending decides which family of codes is used: the same fault is AUDIT_INTERCHANGE_ for
  // .json and AUDIT_WORKBOOK_ for .xlsx, in capitals or not. The traversal rows name a folder,
  // gone, that does not exist. They are refused for the traversal and not for the missing folder,
  // which shows that the text of the path is judged before the disk is asked.
  const Case cases[] = {
      {w + "/gl.xls", "AUDIT_WORKBOOK_FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported."},
      {"work/GL.JSON", "AUDIT_INTERCHANGE_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local file path."},
      {"work/gl.xlsx", "AUDIT_WORKBOOK_PATH_MUST_BE_ABSOLUTE", "Choose an absolute local file path."},
      {w + "/../gone/GL.JSON", "AUDIT_INTERCHANGE_PATH_TRAVERSAL_REJECTED",
       "Local file paths must not contain traversal components."},
      {w + "/../gone/gl.xlsx", "AUDIT_WORKBOOK_PATH_TRAVERSAL_REJECTED",
       "Local file paths must not contain traversal components."},
      {w + "/x.json", "AUDIT_INTERCHANGE_NOT_REGULAR_FILE", "The selected interchange file is not a regular file."},
      {w + "/link.json", "AUDIT_INTERCHANGE_SYMLINK_REJECTED",
       "The interchange file cannot be accessed through a symbolic link."},
      {w + "/link.xlsx", "AUDIT_WORKBOOK_SYMLINK_REJECTED", "The workbook cannot be accessed through a symbolic link."},
      {w + "/gone/GL.json", "AUDIT_INTERCHANGE_PARENT_UNAVAILABLE",
       "The selected interchange folder is unavailable: No such file or directory"},
      {w + "/missing.json", "AUDIT_INTERCHANGE_UNAVAILABLE",
       "The selected interchange file is unavailable: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The answers object is sent though it is empty. Each path here is refused before a reader
    // could have any use for it.
    const Answer answer = send("read_engagement_ledger_path", R"({"path":)" + quoted(c.path) + R"(,"answers":{}})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, refusal(c.code, c.message));
  }
  // A name in capitals ending in .JSON is an interchange, read without questions.
  const json::Value read =
      parsed(send("read_engagement_ledger_path", R"({"path":)" + quoted(w + "/./GL.JSON") + R"(,"answers":{}})"));
  // The path comes back tidied: "/./GL.JSON" was sent and "/GL.JSON" is returned. A single dot is
  // dropped, whereas the two dots in the cases above are refused.
  EXPECT_EQ(text_of(member(read, "path")), w + "/GL.JSON");
  EXPECT_EQ(text_of(member(read, "fileName")), "GL.JSON");
  EXPECT_EQ(text_of(member(member(read, "read"), "sheetName")), "GL");
  EXPECT_TRUE(ids_of(member(member(read, "read"), "questions")).empty());
}

TEST_F(LedgerCommands, TheReaderAsksAndTheAnswersSteerIt) {
  using Rows = std::vector<std::vector<std::string>>;
  // Both dates read either way, as neither 03/04 nor 05/06 has a part above 12. A single date such
  // as 13/04 would prove the day comes first, and the question expected below would not be asked.
  const Rows ambiguous = {{"Date", "Account code", "Account name", "Description", "Debit", "Credit"},
                          {"03/04/2024", "1000", "Bank", "Rent", "1,250.00", ""},
                          {"05/06/2024", "1000", "Bank", "Rent", "1,250.00", ""}};
  platform::testing::write_text(work / "ambiguous.xlsx", workbook_bytes({{"GL", "", ambiguous, {}}}));
  const std::string path = quoted((work / "ambiguous.xlsx").string());

  const json::Value asked = parsed(send("read_engagement_ledger_path", R"({"path":)" + path + R"(,"answers":{}})"));
  const json::Value& questions = member(member(asked, "read"), "questions");
  // ASSERT, because the lines below take the first question and its two options by index and would
  // read past the end of a shorter list.
  ASSERT_EQ(ids_of(questions), std::vector<std::string>{"date_order"});
  const auto& options = items(member(items(questions).front(), "options"));
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(text_of(member(options[0], "id")), "day_month_year");
  EXPECT_EQ(text_of(member(options[1], "label")), "Month first");

  // The answer is keyed by the question's id and holds an option's id. The extra pair x and y
  // belongs to no question and must not cause a refusal.
  const json::Value answered = parsed(send(
      "read_engagement_ledger_path", R"({"path":)" + path + R"(,"answers":{"date_order":"month_day_year","x":"y"}})"));
  EXPECT_TRUE(ids_of(member(member(answered, "read"), "questions")).empty());
  std::vector<std::string> lines;
  for (const json::Value& line : items(member(member(answered, "read"), "disclosure"))) lines.push_back(text_of(line));
  // Settling the order by an answer must leave a trace: the disclosure says that the auditor chose
  // it. The line is looked for anywhere in the list, since other lines may stand around it.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Date order could not be proven from the sheet and was chosen by the auditor: month first."),
            lines.end());

  // Points the layout proposal leaves open are asked one by one, without options.
  const Rows unsettled = {{"Date", "Account", "Account code", "Description"}, {"2024-04-01", "1", "1000", "Rent"}};
  platform::testing::write_text(work / "unsettled.xlsx", workbook_bytes({{"GL", "", unsettled, {}}}));
  const json::Value open = parsed(send("read_engagement_ledger_path",
                                       R"({"path":)" + quoted((work / "unsettled.xlsx").string()) + R"(,"answers":{}})"));
  const json::Value& points = member(member(open, "read"), "questions");
  // The ids are numbered from zero in the order of the open points. Having no options sets them
  // apart from date_order, which offers a choice.
  EXPECT_EQ(ids_of(points), (std::vector<std::string>{"unresolved_0", "unresolved_1"}));
  for (const json::Value& q : items(points)) EXPECT_TRUE(items(member(q, "options")).empty());
}

TEST_F(LedgerCommands, ThePickReadsTheTidyInterchangeOrAsks) {
  const fs::path folder = client_folder();
  fs::create_directories(folder);
  const fs::path tidy = folder / "cleaned-gl.interchange.json";
  // An empty script has no answer to give. Together with the missing log, checked after each of
  // the next two calls, it shows that the pick went on without a dialog.
  answer_dialogs("[]");

  // A linked interchange in the engagement folder: refused, with no dialog.
  platform::testing::write_text(work / "elsewhere.json", interchange_bytes());
  fs::create_symlink(work / "elsewhere.json", tidy);
  // The link leads to a regular file, so the command takes the tidy branch and lets the path check
  // refuse it. If the command did not follow the link when looking, the dialog would open and the
  // log would exist.
  const Answer linked = send("pick_and_read_engagement_ledger", "{}");
  EXPECT_EQ(linked.json, refusal("AUDIT_INTERCHANGE_SYMLINK_REJECTED",
                                 "The interchange file cannot be accessed through a symbolic link."));
  EXPECT_FALSE(fs::exists(dialog_log()));

  // A regular one is read at once.
  fs::remove(tidy);
  // The link had to be removed first: written with the link in place, the text would have gone
  // through it into elsewhere.json and the name would still be a link.
  platform::testing::write_text(tidy, interchange_bytes());
  const json::Value read = parsed(send("pick_and_read_engagement_ledger", "{}"));
  EXPECT_EQ(text_of(member(read, "path")), tidy.string());
  EXPECT_FALSE(fs::exists(dialog_log()));

  // Without one the dialog opens in the engagement folder; cancelling answers null.
  fs::remove(tidy);
  // One scripted answer, null, which is the user closing the dialog. It also starts a new log, so
  // the request read below is the one this call made.
  answer_dialogs("[null]");
  const Answer cancelled = send("pick_and_read_engagement_ledger", "{}");
  EXPECT_TRUE(cancelled.ok);
  EXPECT_EQ(cancelled.json, "null");
  platform::OpenDialogOptions expected;
  expected.title = "Import the engagement's general ledger";
  expected.filters = {{"Excel workbook", {"xlsx", "xls"}}, {"Ledger Tidy interchange", {"json"}}};
  expected.default_path = folder;
  // The expected request is built from the same options as the command's and compared whole. A
  // changed title, filter or folder in the command has to be changed here too.
  EXPECT_EQ(logged_request(), platform::dialog_request_json(expected));

  // The shared client paper is refused before the path check.
  platform::testing::write_text(folder / "engagement.json", R"({"clientName":"Acme","yearEnd":"2025-02-28"})");
  // The file ends in .json, so by its name alone it could pass for an interchange. The code
  // expected below shows that the test for the shared paper comes first.
  answer_dialogs("[" + quoted((folder / "engagement.json").string()) + "]");
  const Answer paper = send("pick_and_read_engagement_ledger", "{}");
  EXPECT_FALSE(paper.ok);
  EXPECT_NE(paper.json.find(R"("code":"AUDIT_ENGAGEMENT_SHARED_CLIENT_FILE")"), std::string::npos) << paper.json;

  // The dialog's filter lets an .xls file be picked, and the path check that follows refuses it.
  // The user so gets the same message as when the path is given directly.
  answer_dialogs("[" + quoted((folder / "gl.xls").string()) + "]");
  platform::testing::write_text(folder / "gl.xls", "old");
  EXPECT_EQ(send("pick_and_read_engagement_ledger", "{}").json,
            refusal("AUDIT_WORKBOOK_FILE_TYPE_UNSUPPORTED", "Only native .xlsx workbooks are supported."));
}

// ---- The GL template -------------------------------------------------------------------

TEST_F(LedgerCommands, TheTemplateIsSavedWhereTheUserChooses) {
  const std::string refused = refusal("AUDIT_TEMPLATE_BYTES_INVALID", "The template bytes are not a workbook.");
  struct Case {
    std::string bytes;
    bool accepted;
  };
  // The numbers are bytes in decimal, and 80, 75 is the pair the command looks for. The refused
  // rows cover no bytes, one byte, a wrong second byte and the pair reversed. The last row adds 0
  // and 255, which a text-minded write would cut short or change.
  const Case cases[] = {{"[]", false}, {"[80]", false}, {"[80,76]", false}, {"[75,80]", false},
                        {"[80,75]", true}, {"[80,75,3,4,0,255]", true}};
  const fs::path chosen = work / "Ledvik GL Template.xlsx";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // Written anew in each round, because an accepted round replaces it. A refused round can then
    // show that the older content is still there.
    platform::testing::write_text(chosen, "an older file the user chose to replace");
    answer_dialogs("[" + quoted(chosen.string()) + "]");
    const Answer answer = send("save_gl_template", R"({"bytes":)" + c.bytes + "}");
    if (c.accepted) {
      EXPECT_EQ(answer.json, quoted(chosen.string()));
      auto expected = json::read_strict_json_value(c.bytes);
      std::string written;
      // What should be on the disk is worked out from the case's own JSON: each number becomes one
      // character, so [80,75,3,4,0,255] gives six bytes, the zero included.
      for (const json::Value& b : items(*expected)) written += static_cast<char>(b.as_unsigned() != nullptr ? *b.as_unsigned() : 0);
      EXPECT_EQ(platform::testing::read_text(chosen), written);
      platform::SaveDialogOptions asked;
      asked.title = "Save the Ledvik GL template";
      asked.filters = {{"Excel workbook", {"xlsx"}}};
      asked.default_path = client_folder() / "Ledvik GL Template.xlsx";
      EXPECT_EQ(logged_request(), platform::dialog_request_json(asked));
    } else {
      EXPECT_EQ(answer.json, refused);
      // The log belongs to this round's script, as answer_dialogs was called at its start. Dialogs
      // of earlier rounds cannot make this check fail.
      EXPECT_FALSE(fs::exists(dialog_log())) << "no dialog for bytes that are no workbook";
      EXPECT_EQ(platform::testing::read_text(chosen), "an older file the user chose to replace");
    }
  }

  // The bytes are good here, so the dialog is reached, and cancelling it gives a plain null just
  // as in the pick.
  answer_dialogs("[null]");
  EXPECT_EQ(send("save_gl_template", R"({"bytes":[80,75]})").json, "null");

  // A write that fails leaves what is at the chosen place as it was.
  const fs::path taken = work / "taken.xlsx";
  // A folder with something in it stands at the chosen name. A file cannot take its place, so the
  // write has to fail whatever rights the test runs with.
  fs::create_directories(taken);
  platform::testing::write_text(taken / "kept.txt", "kept");
  answer_dialogs("[" + quoted(taken.string()) + "]");
  const Answer failed = send("save_gl_template", R"({"bytes":[80,75]})");
  EXPECT_FALSE(failed.ok);
  // The code alone is compared, since the message is the error text of the write itself.
  EXPECT_NE(failed.json.find(R"("code":"AUDIT_TEMPLATE_WRITE_FAILED")"), std::string::npos) << failed.json;
  EXPECT_EQ(platform::testing::read_text(taken / "kept.txt"), "kept");
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(work)) left.push_back(entry.path().filename());
  // A directory iterator gives no fixed order, so the names are sorted before they are compared.
  // The full list is checked, so a temporary file left beside the target would show up in it.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{"Ledvik GL Template.xlsx", "taken.xlsx"})) << "no half-written file";
}

// ---- The ledger card, its removal and the section cut ------------------------------------

namespace fixture = sp::project::lifecycle_fixture;

// A ledger read by the import engine: per account, `good` postings and then
// `blocked` rows whose credit cannot be read as an amount.
struct AccountRows {
  std::string code;
  std::uint32_t good = 0;
  std::uint32_t blocked = 0;
};

sp::ImportResult imported_ledger(const std::vector<AccountRows>& accounts) {
  namespace t = sp::testing;
  // Sheet rows count from 1 and the headings take the first, so postings begin at row 2. Later
  // expectations about row numbers rest on this.
  std::vector<t::SheetRow> rows{t::row(1, {"Date", "Journal", "Details", "Account", "Name", "Debit", "Credit"})};
  std::uint32_t n = 2;
  for (const AccountRows& a : accounts) {
    // The row number runs on across accounts while i starts again for each. With three postings on
    // 4000 and two on 4200, the first account has rows 2 to 4 and the second rows 5 and 6.
    for (std::uint32_t i = 0; i < a.good + a.blocked; ++i, ++n) {
      // Good rows come first, with credits of 100.25, 101.25 and so on, so no two in one account
      // are alike. The words that follow cannot be read as an amount, which is what blocks the
      // rest.
      const std::string credit = i < a.good ? std::to_string(100 + i) + ".25" : "twelve rand";
      rows.push_back(t::row(n, {"2024-03-05", "J" + std::to_string(n), "Sale " + std::to_string(n), a.code, "Sales",
                                "", credit}));
    }
  }
  t::ExampleLedger example;
  example.rows = std::move(rows);
  // Called once the rows are in place. Replacing the rows after it would leave the example as it
  // was worked out for the earlier ones.
  example.refresh();
  // Seven is the number of headings above and must change with them. The example's mapping also
  // names columns for a running balance and custom risks, which this sheet does not have, so both
  // are cleared before the import.
  example.input.sheet_width = 7;
  example.input.mapping.running_balance.reset();
  example.input.mapping.custom_risk_columns.clear();
  auto import = sp::run_ledger_import(example.input);
  EXPECT_TRUE(import) << (import ? "" : import.error().display());
  // A failed import has already been reported by the expectation. The empty result lets the caller
  // carry on to its own checks.
  return import ? *import : sp::ImportResult{};
}

sp::engagement::EngagementDetails engagement_details() { return fixture::facts().details; }

// An engagement saved at work/audit-engagement.json by this process, with the
// ledger sealed beside it and attached.
struct StoredEngagement {
  fs::path path;
  sp::engagement::Engagement engagement;
  sp::engagement::EngagementLedgerRef reference;
  std::string sidecar_bytes;
};

// The check that saves in these tests run on projects: validation of the whole project document.
// It is passed in, because the storage functions take the validator from their caller.
sp::engagement::ProjectValidator validator() {
  return [](const sp::project::AuditProject& p) { return sp::project::validate_project_document(p); };
}

// Builds the state in the order the program would reach it: the engagement is saved without a
// ledger, the ledger is accepted, sealed and stored beside it, and the engagement is saved again
// with the reference attached. The engagement returned is the one after the second save, and tests
// count revisions from there.
StoredEngagement stored_engagement(const fs::path& folder, const sp::ImportResult& import) {
  StoredEngagement stored;
  stored.path = folder / "audit-engagement.json";
  auto created = sp::storage::new_engagement("eng-1", engagement_details());
  EXPECT_TRUE(created);
  stored.engagement = created ? *created : sp::engagement::Engagement{};
  // The first save puts the engagement on the disk before a ledger is attached, so the second save
  // below finds an earlier state to follow.
  auto first = sp::storage::freeze_trial_balance_reference(stored.path, stored.engagement, validator());
  EXPECT_TRUE(first) << (first ? "" : first.error().message);

  auto accepted = sp::accept_import_record(import, "Ana", fixture::minute(30));
  EXPECT_TRUE(accepted);
  sp::engagement::EngagementLedger ledger;
  // The id takes the first 16 characters of the workbook fingerprint, so the same source gives the
  // same id in each test.
  ledger.ledger_id = "ledger-" + import.workbook_fingerprint.substr(0, 16);
  ledger.engagement_id = "eng-1";
  ledger.read_disclosure = {"Rows were read from sheet GL."};
  ledger.accepted = accepted ? *accepted : sp::AcceptedImport{};
  // Computed after the other members are filled in. A member changed below this line would no
  // longer agree with the fingerprint the ledger carries.
  ledger.fingerprint = sp::engagement::engagement_ledger_fingerprint(ledger).value_or("");
  // The name joins the engagement file's stem, the fingerprint of the full import and
  // ".ledger.json". The reference below records both the name and that fingerprint, and opening
  // the ledger depends on the two agreeing.
  const std::string sidecar = "audit-engagement." + ledger.accepted.full_import_fingerprint + ".ledger.json";
  EXPECT_TRUE(sp::storage::store_engagement_ledger(folder / sidecar, ledger));
  // Read back from the disk and not written out a second time, so later comparisons are with the
  // very bytes that were stored.
  stored.sidecar_bytes = platform::testing::read_text(folder / sidecar);

  auto& r = stored.reference;
  r.ledger_id = ledger.ledger_id;
  r.ledger_fingerprint = ledger.accepted.full_import_fingerprint;
  r.workbook_fingerprint = import.workbook_fingerprint;
  r.source_file_name = import.file_name;
  r.sidecar_file_name = sidecar;
  r.imported_at = ledger.accepted.accepted_at;
  r.imported_by = "Ana";
  r.row_count = static_cast<std::uint32_t>(import.summary.source_rows);
  r.account_count = 1;
  // The callback is handed projects whose section scope a new ledger affects. No section has been
  // added to this engagement yet, so it has nothing to do.
  EXPECT_TRUE(sp::storage::attach_ledger_to_engagement(stored.engagement, r, [](auto&) {}));
  auto second = sp::storage::freeze_trial_balance_reference(stored.path, stored.engagement, validator());
  EXPECT_TRUE(second) << (second ? "" : second.error().message);
  return stored;
}

// A document argument as the page sends it back: lists as counts.
std::string engagement_argument(const sp::engagement::Engagement& engagement) {
  auto value = sp::engagement::engagement_result_to_value(engagement);
  EXPECT_TRUE(value);
  return value ? json::to_compact_text(*value).value_or("") : std::string();
}

// Goes through project_command_result, which makes the project part of a command's reply. The
// argument therefore has the form a page would have been given and would send back.
std::string project_argument(const sp::project::AuditProject& project) {
  auto reply = project_command_result(sp::project::project_response(project));
  EXPECT_TRUE(reply);
  return reply ? json::to_compact_text(reply->project).value_or("") : std::string();
}

std::string reference_argument(const sp::engagement::EngagementLedgerRef& reference) {
  return records::to_compact_text(reference).value_or("");
}

TEST_F(LedgerCommands, TheLedgerCardListsTheFirstFiftyBlockedRows) {
  // Five good rows and 120 blocked ones fill rows 2 to 6 and 7 to 126, well over the fifty that
  // the card lists.
  const StoredEngagement stored = stored_engagement(work, imported_ledger({{"4000", 5, 120}}));
  const std::string path = quoted(stored.path.string());
  const json::Value view = parsed(send("get_engagement_ledger_view", R"({"engagementPath":)" + path +
                                                                        R"(,"ledger":)" +
                                                                        reference_argument(stored.reference) + "}"));
  // The reference comes back exactly as given (the reader keeps members by name).
  EXPECT_EQ(json::to_compact_text(member(view, "ledger")).value_or(""),
            json::to_compact_text(parsed({true, reference_argument(stored.reference)})).value_or("-"));
  EXPECT_EQ(number_of(member(view, "readyRows")), 5u);
  EXPECT_EQ(number_of(member(view, "blockedRows")), 120u);
  const json::Array& blocked = items(member(view, "blocked"));
  // The list stops at fifty while blockedRows above still gives all 120. ASSERT guards the front
  // and back taken next.
  ASSERT_EQ(blocked.size(), 50u);
  const auto row_number = [](const json::Value& row) { return number_of(member(row, "rowNumber")); };
  EXPECT_EQ(row_number(blocked.front()), 7u) << "rows 2 to 6 are read; row 7 is the first blocked";
  // Fifty rows from row 7 on end at 7 + 50 - 1 = 56, so the list is the first fifty in sheet order
  // and without gaps.
  EXPECT_EQ(row_number(blocked.back()), 56u);
  EXPECT_FALSE(text_of(member(blocked.front(), "message")).empty());
  EXPECT_EQ(text_of(items(member(view, "disclosure")).front()), "Rows were read from sheet GL.");

  sp::engagement::EngagementLedgerRef other = stored.reference;
  // The file name in the reference is left as it was, so the sidecar is found. What differs is the
  // recorded fingerprint, and that alone must be enough to refuse the file.
  other.ledger_fingerprint = std::string(64, 'f');
  EXPECT_EQ(send("get_engagement_ledger_view",
                 R"({"engagementPath":)" + path + R"(,"ledger":)" + reference_argument(other) + "}")
                .json,
            refusal("AUDIT_LEDGER_SIDECAR_MISMATCH",
                    "The ledger file next to this engagement is not the one the engagement recorded. Re-import the GL."));
}

TEST_F(LedgerCommands, RemovingTheLedgerKeepsItsEvidence) {
  const StoredEngagement stored = stored_engagement(work, imported_ledger({{"4000", 3, 0}}));
  const std::string path = quoted(stored.path.string());
  const json::Value removed = parsed(send("remove_engagement_ledger", R"({"engagement":)" +
                                                                         engagement_argument(stored.engagement) +
                                                                         R"(,"engagementPath":)" + path + "}"));
  // Either form will do for an engagement without a ledger: the member left out, or present and
  // null.
  const json::Value* ledger = removed.find("ledger");
  EXPECT_TRUE(ledger == nullptr || ledger->is_null());
  // One removal is one save, so the revision goes up by one. The fingerprint has to change with
  // it, since the engagement's content did.
  EXPECT_EQ(number_of(member(removed, "revision")), stored.engagement.revision + 1u);
  EXPECT_NE(text_of(member(removed, "fingerprint")), stored.engagement.fingerprint);
  // Removal detaches the reference and leaves the sealed file alone, byte for byte. The call with
  // the old reference further down depends on this.
  EXPECT_EQ(platform::testing::read_text(work / stored.reference.sidecar_file_name), stored.sidecar_bytes);
  auto saved = json::read_strict_json_value(platform::testing::read_text(stored.path));
  ASSERT_TRUE(saved);
  // The reply and the file must carry the same fingerprint. If they differed, the page would hold
  // an engagement that its next save could not match with the disk.
  EXPECT_EQ(text_of(member(*saved, "fingerprint")), text_of(member(removed, "fingerprint")));
  // The old reference still opens its sealed ledger.
  EXPECT_TRUE(send("get_engagement_ledger_view", R"({"engagementPath":)" + path + R"(,"ledger":)" +
                                                     reference_argument(stored.reference) + "}")
                  .ok);

  // Retained finalised runs pin the ledger: nothing is written.
  sp::engagement::Engagement pinned = stored.engagement;
  // Two sections and not one, so that the message has to join their names, and in the order of the
  // accounts: "Revenue, PPE".
  for (const auto& [id, name] : {std::pair{"acc-revenue", "Revenue"}, std::pair{"acc-ppe", "PPE"}}) {
    sp::engagement::EngagementAccount account;
    account.account_id = id;
    account.account_name = name;
    // Each project gets its own id, p-acc-revenue and p-acc-ppe, so the two sections do not hold
    // the same project.
    account.project = fixture::finalised({}, std::string("p-") + id);
    pinned.accounts.push_back(std::move(account));
  }
  const std::string before = platform::testing::read_text(stored.path);
  const Answer refused = send("remove_engagement_ledger",
                              R"({"engagement":)" + engagement_argument(pinned) + R"(,"engagementPath":)" + path + "}");
  const std::string message =
      "Retained finalised runs on Revenue, PPE require this GL source, so it cannot be removed. Reopening does not "
      "release that evidence. Keep the current ledger and review the retained sections; Replace GL can reread only "
      "the same unchanged source required by those runs.";
  // This refusal carries an issue that repeats its code and message and names the field ledger.
  // The refusal helper writes an empty list, so the text is put together here.
  EXPECT_EQ(refused.json, R"({"code":"ENGAGEMENT_LEDGER_PINNED_BY_EVIDENCE","message":)" + quoted(message) +
                              R"(,"issues":[{"code":"ENGAGEMENT_LEDGER_PINNED_BY_EVIDENCE","message":)" +
                              quoted(message) + R"(,"field":"ledger"}]})");
  // The file is compared with its bytes from just before the call: a refused removal must stop
  // ahead of the save.
  EXPECT_EQ(platform::testing::read_text(stored.path), before);
}

TEST_F(LedgerCommands, ASectionTakesItsCodesFromTheEngagementLedger) {
  // The ledger has rows 2 to 4 on account 4000 and rows 5 and 6 on 4200: five in all, which the
  // counts below are taken from.
  const StoredEngagement stored = stored_engagement(work, imported_ledger({{"4000", 3, 0}, {"4200", 2, 0}}));
  // Left open on purpose, without its closing brace: each call adds its own codes, and a review
  // where there is one, and then closes the object.
  const std::string common = R"({"engagement":)" + engagement_argument(stored.engagement) + R"(,"engagementPath":)" +
                             quoted(stored.path.string()) + R"(,"project":)" +
                             project_argument(fixture::new_project()) + R"(,"actor":"Ana")";
  const auto source_rows = [](const json::Value& reply) {
    return number_of(member(
        member(member(member(member(reply, "project"), "acceptedImport"), "import"), "summary"), "sourceRows"));
  };
  struct Case {
    std::string codes;
    std::optional<std::uint64_t> rows;  // none: refused with `refused`
    std::string refused;
  };
  // One unknown code refuses the whole cut, even beside a known one. Codes are not trimmed: "
  // 4000" is unknown, and its space shows as a second one in the message. An empty list takes the
  // full ledger, five rows, and a code given twice counts once, giving the two rows of 4200.
  const Case cases[] = {
      {R"(["4000","4100"])", std::nullopt,
       refusal("AUDIT_SECTION_SLICE_FAILED", "The imported ledger carries no account code 4100.")},
      {R"([" 4000"])", std::nullopt,
       refusal("AUDIT_SECTION_SLICE_FAILED", "The imported ledger carries no account code  4000.")},
      {R"([])", 5u, ""},
      {R"(["4200","4200"])", 2u, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes);
    const Answer answer = send("slice_engagement_ledger_to_section", common + R"(,"codes":)" + c.codes + "}");
    if (c.rows) {
      const json::Value reply = parsed(answer);
      EXPECT_EQ(source_rows(reply), *c.rows);
      // A cut that succeeds must also leave a valid project, so the reply's list of issues has to
      // be there and be empty.
      EXPECT_TRUE(items(member(reply, "validationIssues")).empty());
    } else {
      EXPECT_EQ(answer.json, c.refused);
    }
  }

  const std::string review =
      R"({"path":"/tb.xlsx","selection":{"sourceFingerprint":"","sheetName":"TB","currentMeasureId":"m","currentRole":"closing","currentDate":"2025-02-28","periodStart":null,"priorMeasureId":null,"priorDate":null,"scopeConfirmed":true},"accountCodes":["1100"],"sourceScope":"full_general_ledger"})";
  // The codes are good ones, so without the review this call would succeed. The project is not a
  // PPE section, and the review is refused for that and not quietly ignored.
  const Answer routed = send("slice_engagement_ledger_to_section",
                             common + R"(,"codes":["4000"],"tbOnlyReview":)" + review + "}");
  EXPECT_EQ(routed.json,
            R"({"code":"AUDIT_SECTION_SCOPE_STALE","message":"The explicit TB-only route is for PPE section scope.","issues":[{"code":"AUDIT_SECTION_SCOPE_STALE","message":"The explicit TB-only route is for PPE section scope.","field":"sectionScope"}]})");

  const std::string finalised = R"({"engagement":)" + engagement_argument(stored.engagement) +
                                R"(,"engagementPath":)" + quoted(stored.path.string()) + R"(,"project":)" +
                                project_argument(fixture::finalised()) + R"(,"actor":"Ana","codes":["4000"]})";
  // The project is finalised and everything else is in order, so the refusal comes from the
  // project's state. The rest of the message is not compared.
  const Answer immutable = send("slice_engagement_ledger_to_section", finalised);
  EXPECT_FALSE(immutable.ok);
  EXPECT_NE(immutable.json.find(R"("code":"AUDIT_PROJECT_FINALISED_IMMUTABLE")"), std::string::npos) << immutable.json;

  sp::engagement::Engagement without = stored.engagement;
  without.ledger.reset();
  // The engagement's path leads nowhere. Getting the answer about the missing ledger, and not one
  // about the file, shows that the reference is looked for before the disk is touched.
  const Answer none = send("slice_engagement_ledger_to_section",
                           R"({"engagement":)" + engagement_argument(without) + R"(,"engagementPath":"/nowhere/a.json","project":)" +
                               project_argument(fixture::new_project()) + R"(,"actor":"Ana","codes":["4000"]})");
  EXPECT_EQ(none.json, refusal("AUDIT_LEDGER_NOT_IMPORTED",
                               "Import the engagement's general ledger before scoping a section to it."));
}

TEST_F(LedgerCommands, APpeSectionRecordsItsScopeFromTheEngagementLedger) {
  const StoredEngagement stored = stored_engagement(work, imported_ledger({{"4000", 3, 0}, {"4200", 2, 0}}));
  // Adds one section to a copy of the stored engagement and lets a case vary its codes, its plan
  // and its id. The plan covers both accounts whatever codes are passed, so the two can be varied
  // apart.
  const auto engagement_with = [&](std::vector<std::string> codes, bool plan, std::string account_id) {
    sp::engagement::Engagement e = stored.engagement;
    sp::engagement::EngagementAccount account;
    account.account_id = std::move(account_id);
    account.account_name = "PPE";
    account.gl_account_codes = std::move(codes);
    if (plan) account.ppe_plan = fixture::ppe_scope({"4000", "4200"}).ppe_plan;
    e.accounts.push_back(std::move(account));
    return e;
  };
  sp::project::AuditProject project = fixture::new_project();
  // A project is tied to its section by account_id, which must equal the id given to
  // engagement_with. These members are changed after the fixture was sealed, so it is sealed again
  // before it is sent.
  project.details.purpose = "ppe";
  project.engagement.account_id = "acc-ppe";
  fixture::reseal(project);
  const auto call = [&](const sp::engagement::Engagement& e, const sp::project::AuditProject& p, std::string codes) {
    return send("slice_engagement_ledger_to_section", R"({"engagement":)" + engagement_argument(e) +
                                                          R"(,"engagementPath":)" + quoted(stored.path.string()) +
                                                          R"(,"project":)" + project_argument(p) + R"(,"codes":)" +
                                                          codes + R"(,"actor":"Ana"})");
  };
  // Builds the full text of a scope refusal. Its issue repeats the code and message under the
  // field sectionScope, so the plain refusal helper does not fit.
  const auto stale = [](std::string_view message) {
    const std::string m = quoted(std::string(message));
    return R"({"code":"AUDIT_SECTION_SCOPE_STALE","message":)" + m +
           R"(,"issues":[{"code":"AUDIT_SECTION_SCOPE_STALE","message":)" + m + R"(,"field":"sectionScope"}]})";
  };

  // The codes are sent in the opposite order to the one saved on the section. That must be
  // accepted, since the set of codes is the same, and the scope below must keep the order as sent.
  const json::Value prepared = parsed(call(engagement_with({"4000", "4200"}, true, "acc-ppe"), project, R"(["4200","4000"])"));
  const json::Value& scope = member(member(prepared, "project"), "sectionScope");
  EXPECT_EQ(number_of(member(scope, "version")), 2u);
  std::vector<std::string> reconciled;
  for (const json::Value& code : items(member(scope, "reconciliationAccountCodes"))) reconciled.push_back(text_of(code));
  EXPECT_EQ(reconciled, (std::vector<std::string>{"4200", "4000"})) << "kept as given";
  EXPECT_EQ(items(member(scope, "samplingAccountCodes")).size(), 2u);
  EXPECT_EQ(number_of(member(member(member(member(member(prepared, "project"), "acceptedImport"), "import"), "summary"),
                             "sourceRows")),
            5u);

  struct Case {
    std::string name;
    sp::engagement::Engagement engagement;
    std::string codes;
    std::string refused;
  };
  // The copy keeps the ledger reference of eng-1 while calling itself eng-2, so the sidecar still
  // opens and the mismatch lies between the engagement and the section.
  sp::engagement::Engagement other = engagement_with({"4000", "4200"}, true, "acc-ppe");
  other.engagement_id = "eng-2";
  // Each row breaks one condition of the call that succeeded above and leaves the others as they
  // were, so its message can be put down to that one fault. A row that broke two would depend on
  // the order of the checks.
  const Case cases[] = {
      {"another engagement", other, R"(["4000","4200"])", stale("The section and GL belong to different engagements.")},
      {"the section removed", engagement_with({"4000", "4200"}, true, "acc-other"), R"(["4000","4200"])",
       stale("The originating section was removed.")},
      {"a saved code left out", engagement_with({"4000", "4200"}, true, "acc-ppe"), R"(["4000"])",
       stale("Save the full approved section account scope before preparing it.")},
      {"no PPE plan", engagement_with({"4000", "4200"}, false, "acc-ppe"), R"(["4000","4200"])",
       stale("Confirm the PPE sampling plan first.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(call(c.engagement, project, c.codes).json, c.refused);
  }
}

// The sidecar's open: answered from the loader's slot only for the bytes it
// was left under, else read and decoded, and left in the slot under the digest
// of the bytes decoded.
TEST_F(LedgerCommands, TheSidecarOpensFromTheSlotOnlyForTheBytesItHolds) {
  const StoredEngagement stored = stored_engagement(work, imported_ledger({{"4000", 3, 0}, {"4200", 2, 0}}));
  const fs::path sidecar = work / stored.reference.sidecar_file_name;
  // The slot is keyed by file and by the digest of the file's bytes. This is the digest the
  // sidecar should be found under.
  const std::string digest = core::source_sha256_hex(stored.sidecar_bytes).value_or("");
  // What a decoding of the file gives (under another name, so the slot cannot answer).
  platform::testing::write_text(work / "decoded.ledger.json", stored.sidecar_bytes);
  // Gives an independent decoding to compare with. ASSERT is needed because the ledger inside is
  // copied on the next line.
  auto decoded = sp::engagement::load_engagement_ledger_file(work / "decoded.ledger.json");
  ASSERT_TRUE(decoded) << decoded.error();
  // Differs from the file's ledger in its disclosure and in nothing else, which is enough for the
  // comparison below to notice if it were handed out.
  sp::engagement::EngagementLedger older = decoded->ledger;
  older.read_disclosure = {"An older reading."};

  struct Case {
    std::string name;
    std::function<void()> kept;
    bool from_slot;
  };
  // The order of these rows matters. The second does nothing to the slot and counts on the first
  // having opened the sidecar and left its ledger there. The other rows each get one half of the
  // key wrong: the right digest under another name, or the right name under a digest of zeros.
  const Case cases[] = {
      {"nothing kept for the file",
       [&] { sp::engagement::remember_engagement_ledger(work / "other.ledger.json", digest, decoded->ledger); }, false},
      {"the file's ledger kept", [] {}, true},
      {"an older ledger kept for the file",
       [&] { sp::engagement::remember_engagement_ledger(sidecar, std::string(64, '0'), older); }, false},
      {"an older ledger kept under the file's digest by another name",
       [&] { sp::engagement::remember_engagement_ledger(work / "./other.ledger.json", digest, older); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.kept();
    // Read after the slot was prepared, so the difference below counts the decoding done by the
    // open and nothing done in setting up.
    const auto before = sp::engagement::testing::engagement_ledger_decodes();
    auto opened = sp::storage::load_active_ledger(stored.path, stored.reference);
    ASSERT_TRUE(opened) << opened.error().message;
    // An answer from the slot adds no decoding, and each other case adds exactly one. This is how
    // a correct ledger from the slot is told from a correct one read anew.
    EXPECT_EQ(sp::engagement::testing::engagement_ledger_decodes(), before + (c.from_slot ? 0 : 1));
    EXPECT_TRUE(opened->document == decoded->ledger);
    // Whatever the slot held before, after the open it must hold the file's own ledger under the
    // file's own digest. The case that relies on the slot is prepared in this way.
    auto kept = sp::engagement::find_cached_engagement_ledger(sidecar, digest);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(*kept == decoded->ledger);
  }
  EXPECT_EQ(platform::testing::read_text(sidecar), stored.sidecar_bytes);
}

// The cut may be begun from the ledger this process decoded last; the section
// still takes the ledger the file holds, whatever the process kept.
TEST_F(LedgerCommands, ASectionIsCutFromTheLedgerTheFileHolds) {
  const StoredEngagement stored = stored_engagement(work, imported_ledger({{"4000", 3, 0}, {"4200", 2, 0}}));
  const fs::path sidecar = work / stored.reference.sidecar_file_name;
  auto file = sp::engagement::load_engagement_ledger_file(sidecar);
  ASSERT_TRUE(file) << file.error();
  // An older ledger under the same name: its first 4000 posting gone.
  sp::engagement::EngagementLedger older = file->ledger;
  std::vector<sp::ImportedRow> rows = std::move(older.accepted.import.rows).take();
  // Makes sure that the row about to be erased belongs to the account the cut asks for. Were it a
  // row of 4200, the older ledger would give the same cut and the test would prove nothing.
  ASSERT_EQ(rows.front().normalized.account_code.value_or(""), "4000");
  // Without this row a cut from the older ledger would give rows 3 and 4, where the file gives 2,
  // 3 and 4.
  rows.erase(rows.begin());
  older.accepted.import.rows = sp::SharedRows(std::move(rows));
  // Another, with the same rows but one description changed.
  sp::engagement::EngagementLedger edited = file->ledger;
  std::vector<sp::ImportedRow> edited_rows = edited.accepted.import.rows.get();
  // The row numbers stay the same, so the comparison of numbers cannot see this change. The
  // comparison of whole projects at the end is what catches it.
  edited_rows.front().normalized.description = "Changed";
  edited.accepted.import.rows = sp::SharedRows(std::move(edited_rows));

  const std::vector<std::string> codes{"4000"};
  // Calls the library directly and with a fixed time. The command takes the time from the clock,
  // and two of its projects would then differ even when cut from the same ledger.
  const auto sliced = [&] {
    sp::project::AuditProject project = fixture::new_project();
    const sp::section_scope::SectionRequest request{stored.engagement, stored.path, codes, "Ana", nullptr,
                                                    fixture::minute(40)};
    auto done = sp::section_scope::slice_engagement_ledger_to_section(project, request);
    EXPECT_TRUE(done) << (done ? "" : done.error().message);
    return project;
  };
  // Puts another file's entry in the slot, so that the expected project comes from reading the
  // sidecar and not from a ledger already decoded for it.
  sp::engagement::remember_engagement_ledger(work / "other.ledger.json", "0", file->ledger);
  const auto row_numbers = [](const sp::project::AuditProject& project) {
    std::vector<std::uint32_t> numbers;
    if (!project.accepted_import) return numbers;
    for (const sp::ImportedRow& row : project.accepted_import->import.rows.get()) {
      numbers.push_back(row.identity.original_row_number);
    }
    return numbers;
  };
  const sp::project::AuditProject expected = sliced();
  // Pins the expected cut to known rows first. The cases compare with it, so a wrong one would
  // otherwise make them agree on a wrong result.
  EXPECT_EQ(row_numbers(expected), (std::vector<std::uint32_t>{2, 3, 4}));

  struct Case {
    std::string name;
    std::function<void()> kept;
  };
  // From a slot of no use to one that misleads: an entry for another file, the right ledger, one
  // with a row missing, and one with the same rows but a changed description. The last two stand
  // under the sidecar's own name with a digest that is not the file's.
  const Case cases[] = {
      {"nothing kept for the file",
       [&] { sp::engagement::remember_engagement_ledger(work / "other.ledger.json", "0", file->ledger); }},
      {"the file's ledger kept", [&] { ASSERT_TRUE(sp::engagement::load_engagement_ledger_file(sidecar)); }},
      {"an older ledger kept for the file",
       [&] { sp::engagement::remember_engagement_ledger(sidecar, std::string(64, '0'), older); }},
      {"an edited ledger with the same rows kept for the file",
       [&] { sp::engagement::remember_engagement_ledger(sidecar, std::string(64, '0'), edited); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.kept();
    const sp::project::AuditProject project = sliced();
    EXPECT_EQ(row_numbers(project), row_numbers(expected));
    // Compares whole projects, descriptions included. The line above it is there to show which
    // rows differ when this one fails.
    EXPECT_TRUE(project == expected);
  }
}

// ---- Importing the engagement ledger --------------------------------------------------------

// An engagement without a ledger, saved by this process.
sp::engagement::Engagement saved_engagement(const fs::path& path) {
  // The save is given a copy and the engagement is returned as it was created. An import accepts
  // it as the current state, as this first save leaves the two in step; after a further save it
  // would be out of date.
  auto created = sp::storage::new_engagement("eng-1", engagement_details());
  EXPECT_TRUE(created);
  auto saved = sp::storage::freeze_trial_balance_reference(path, created.value_or(sp::engagement::Engagement{}),
                                                           validator());
  EXPECT_TRUE(saved) << (saved ? "" : saved.error().message);
  return created.value_or(sp::engagement::Engagement{});
}

// Gives bare names, without the folder, so they can be compared with the name in a reference. The
// order is the iterator's own, which does no harm while the tests expect one sidecar at most.
std::vector<fs::path> sidecars_in(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".ledger.json")) found.push_back(entry.path().filename());
  }
  return found;
}

TEST_F(LedgerCommands, AnInterchangeBecomesTheSealedEngagementLedger) {
  const fs::path engagement_path = work / "audit-engagement.json";
  const sp::engagement::Engagement engagement = saved_engagement(engagement_path);
  platform::testing::write_text(work / "cleaned-gl.interchange.json", interchange_bytes());
  // The engagement is a parameter because the same source is imported from several states of it:
  // as created, as reopened after an import, and out of date.
  const auto import_call = [&](const sp::engagement::Engagement& e) {
    return send("import_engagement_ledger", R"({"engagement":)" + engagement_argument(e) + R"(,"engagementPath":)" +
                                                quoted(engagement_path.string()) + R"(,"path":)" +
                                                quoted((work / "cleaned-gl.interchange.json").string()) +
                                                R"(,"actor":"Ana","answers":{}})");
  };
  const json::Value first = parsed(import_call(engagement));
  const std::vector<fs::path> sidecars = sidecars_in(work);
  ASSERT_EQ(sidecars.size(), 1u);
  const std::string name = sidecars.front().string();
  // The length is the sum of its parts: "audit-engagement." has 17 characters, the fingerprint 64
  // and ".ledger.json" 12, so 93 in all.
  EXPECT_TRUE(name.starts_with("audit-engagement.") && name.size() == 17 + 64 + 12) << name;
  const json::Value& reference = member(member(first, "engagement"), "ledger");
  EXPECT_EQ(text_of(member(reference, "sidecarFileName")), name);
  EXPECT_EQ(text_of(member(reference, "sourceFileName")), "cleaned-gl.interchange.json");
  EXPECT_EQ(text_of(member(reference, "importedBy")), "Ana");
  EXPECT_EQ(number_of(member(reference, "rowCount")), 2u);
  EXPECT_EQ(number_of(member(reference, "accountCount")), 1u);
  EXPECT_EQ(name, "audit-engagement." + text_of(member(reference, "ledgerFingerprint")) + ".ledger.json");
  const json::Value& view = member(first, "view");
  EXPECT_EQ(json::to_compact_text(member(view, "ledger")).value_or(""), json::to_compact_text(reference).value_or("-"));
  // Whether a posting is ready or needs review is left open here. What counts is that the two
  // groups together hold both postings, and that none is blocked.
  EXPECT_EQ(number_of(member(view, "readyRows")) + number_of(member(view, "reviewRows")), 2u);
  EXPECT_EQ(number_of(member(view, "blockedRows")), 0u);
  EXPECT_EQ(items(member(view, "accounts")).size(), 1u);
  EXPECT_FALSE(items(member(view, "disclosure")).empty());
  EXPECT_EQ(number_of(member(member(first, "engagement"), "revision")), engagement.revision + 1u);

  // A second import of the same source reuses the sidecar as it is.
  const std::string sealed = platform::testing::read_text(work / name);
  // Goes on from the engagement in the reply, which carries the new revision. Sending the first
  // one again would be refused as a conflict, as the later call shows.
  auto reopened = sp::engagement::read_engagement_argument(member(first, "engagement"));
  ASSERT_TRUE(reopened) << reopened.error();
  const json::Value second = parsed(import_call(*reopened));
  EXPECT_EQ(sidecars_in(work), sidecars);
  // The same source gives the same fingerprint and so the same file name. The sealed file must
  // keep its bytes, and no second sidecar may appear beside it.
  EXPECT_EQ(platform::testing::read_text(work / name), sealed);
  EXPECT_EQ(text_of(member(member(member(second, "engagement"), "ledger"), "sidecarFileName")), name);

  // Another window saved the engagement meanwhile: refused, nothing written.
  const std::string on_disk = platform::testing::read_text(engagement_path);
  // The engagement from before the first import stands in for the other window's outdated copy:
  // the file has been saved since, so its state no longer matches.
  const Answer stale = import_call(engagement);
  EXPECT_EQ(stale.json, refusal("AUDIT_ENGAGEMENT_SAVE_CONFLICT",
                                "This engagement changed after it was opened. Reopen it before importing the ledger; "
                                "saved evidence was not replaced."));
  EXPECT_EQ(platform::testing::read_text(engagement_path), on_disk);

  // Another sealed ledger under that name is never replaced.
  auto current = sp::engagement::read_engagement_argument(member(second, "engagement"));
  ASSERT_TRUE(current);
  // Built in the root folder, not in work, so that its engagement file and sidecar do not
  // overwrite the ones under test. Its bytes are a properly sealed ledger, just a different one.
  const std::string other = stored_engagement(root.path(), imported_ledger({{"4000", 2, 0}})).sidecar_bytes;
  platform::testing::write_text(work / name, other);
  // The engagement sent is the current one, so the conflict found can be the sidecar's and not the
  // engagement's.
  const Answer conflict = import_call(*current);
  EXPECT_EQ(conflict.json, refusal("AUDIT_LEDGER_SIDECAR_CONFLICT",
                                   "A different sealed ledger already uses this immutable sidecar name. Existing "
                                   "evidence was preserved."));
  EXPECT_EQ(platform::testing::read_text(work / name), other);
}

TEST_F(LedgerCommands, TheImportRefusesInItsOrder) {
  using Rows = std::vector<std::vector<std::string>>;
  const fs::path engagement_path = work / "audit-engagement.json";
  const sp::engagement::Engagement engagement = saved_engagement(engagement_path);
  // 13/04 and 14/04 can only be day first, as there is no month 13. This workbook therefore leaves
  // no question open, whereas 03/04 in the ambiguous one does.
  const Rows rows = {{"Date", "Account code", "Account name", "Description", "Debit", "Credit"},
                     {"13/04/2024", "1000", "Bank", "Rent", "1,250.00", ""},
                     {"14/04/2024", "1000", "Bank", "Rent", "", "1,250.00"}};
  const Rows ambiguous = {{"Date", "Account code", "Account name", "Description", "Debit", "Credit"},
                          {"03/04/2024", "1000", "Bank", "Rent", "1,250.00", ""}};
  platform::testing::write_text(work / "gl.xlsx", workbook_bytes({{"GL", "", rows, {}}}));
  platform::testing::write_text(work / "ambiguous.xlsx", workbook_bytes({{"GL", "", ambiguous, {}}}));
  platform::testing::write_text(work / "broken.json", "{not an interchange");

  // The adjust panel's request for gl.xlsx as it was scanned.
  auto reading = sp::ledger_reading::read_engagement_ledger_source(work / "gl.xlsx", {});
  // The mapping is dereferenced in the manual request below, so a reading without one has to end
  // the test here.
  ASSERT_TRUE(reading && reading->read.mapping);
  const std::string bytes = platform::testing::read_text(work / "gl.xlsx");
  // Taken over the bytes as they are on the disk now, which is what the import compares with when
  // it reads the workbook again.
  const std::string fingerprint =
      core::source_sha256_hex({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}).value_or("");
  // Repeats what the scan found and varies the expected fingerprint alone, so a refusal of such a
  // request can be traced to it.
  const auto manual = [&](std::string expected) {
    ImportFileRequest request{(work / "gl.xlsx").string(), std::move(expected), reading->read.sheet_name,
                              reading->read.header_row, *reading->read.mapping, reading->read.conventions,
                              reading->read.requirements, {}};
    return records::to_compact_text(request).value_or("");
  };
  // The same digits in capitals. Fingerprints are compared as text, so this one counts as a
  // changed workbook.
  std::string upper = fingerprint;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  const std::string unresolved = "The reader still has an open question; answer it (or use the adjust panel) before importing.";
  struct Case {
    std::string name;
    std::string engagement_path;
    std::string path;
    // Pasted straight after the answers object, so it must begin with a comma or be empty.
    std::string extra;  // more arguments
    std::string refused;
  };
  const std::string w = work.string();
  const std::string no_adjust =
      "A Ledger Tidy interchange has no layout to adjust. Import its original JSON with a compatible Planner. A "
      "template copy cannot preserve a qualified source amount basis.";
  // The rows fix the order of the checks by giving some calls two faults. In the first both paths
  // are bad and the source is named; in the second the source is good and the missing engagement
  // is named. broken.json with a manual request is refused for the request, and without one for
  // its content, so the request is judged before the content.
  const Case cases[] = {
      {"source path first", w + "/never-saved.json", w + "/../gl.xlsx", "",
       refusal("AUDIT_WORKBOOK_PATH_TRAVERSAL_REJECTED", "Local file paths must not contain traversal components.")},
      {"no engagement file", w + "/never-saved.json", w + "/gl.xlsx", "",
       refusal("AUDIT_ENGAGEMENT_PATH_MISSING",
               "Save the engagement before importing its ledger, so the ledger has somewhere to live.")},
      {"manual with an interchange", engagement_path.string(), w + "/broken.json", R"(,"manual":)" + manual(fingerprint),
       refusal("AUDIT_INTERCHANGE_NO_ADJUST", no_adjust)},
      {"an unreadable interchange", engagement_path.string(), w + "/broken.json", "",
       refusal("AUDIT_INTERCHANGE_INVALID", "That file is not JSON.")},
      {"fingerprint case differs", engagement_path.string(), w + "/gl.xlsx", R"(,"manual":)" + manual(upper),
       refusal("AUDIT_WORKBOOK_CHANGED_SINCE_SCAN",
               "The source workbook changed after its structure was reviewed. Read it again before importing.")},
      {"an unanswered date order", engagement_path.string(), w + "/ambiguous.xlsx", "",
       refusal("AUDIT_LEDGER_READ_UNRESOLVED", unresolved)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = send("import_engagement_ledger",
                               R"({"engagement":)" + engagement_argument(engagement) + R"(,"engagementPath":)" +
                                   quoted(c.engagement_path) + R"(,"path":)" + quoted(c.path) +
                                   R"(,"actor":"Ana","answers":{})" + c.extra + "}");
    EXPECT_EQ(answer.json, c.refused);
  }
  // None of the refusals above may leave a sealed ledger behind, however far the import had got.
  EXPECT_TRUE(sidecars_in(work).empty());

  // One byte of the workbook changed after the scan.
  platform::testing::write_text(work / "gl.xlsx", workbook_bytes({{"GL", "", {rows[0], rows[1]}, {}}}));
  // The workbook now has one posting fewer, so its bytes no longer give the scanned fingerprint.
  // The request is otherwise the one the scan led to, and it must not be applied to a file the
  // user has not seen.
  const Answer after = send("import_engagement_ledger", R"({"engagement":)" + engagement_argument(engagement) +
                                                            R"(,"engagementPath":)" + quoted(engagement_path.string()) +
                                                            R"(,"path":)" + quoted(w + "/gl.xlsx") +
                                                            R"(,"actor":"Ana","answers":{},"manual":)" +
                                                            manual(fingerprint) + "}");
  EXPECT_EQ(after.json, refusal("AUDIT_WORKBOOK_CHANGED_SINCE_SCAN",
                                "The source workbook changed after its structure was reviewed. Read it again before "
                                "importing."));

  // Answered, the same workbook imports.
  const json::Value imported = parsed(send("import_engagement_ledger",
                                           R"({"engagement":)" + engagement_argument(engagement) +
                                               R"(,"engagementPath":)" + quoted(engagement_path.string()) +
                                               R"(,"path":)" + quoted(w + "/ambiguous.xlsx") +
                                               R"(,"actor":"Ana","answers":{"date_order":"day_month_year"}})"));
  // The same file was refused above for its open date order. The engagement sent is still the
  // first one, which is accepted because no refused call had saved anything.
  EXPECT_EQ(text_of(member(member(member(imported, "engagement"), "ledger"), "sourceFileName")), "ambiguous.xlsx");
  // One sidecar after all these calls: the single import that went through made it.
  EXPECT_EQ(sidecars_in(work).size(), 1u);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::sample_planner
