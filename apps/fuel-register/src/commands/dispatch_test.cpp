/*
 * Checks the command table and the dispatcher from the page's side. The table tests hold one
 * ordered list of names against the table, the manifest, the gate and the generated page types,
 * while the fixture tests send real calls as JSON text and compare the answers. The fixture points
 * the application-data variables at a scratch folder, so commands that write do so there, and
 * snapshots of that folder show whether a refused call changed anything. Expected messages are
 * spelled out word for word, so rewording an answer in the program means changing it here too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "lib/application.hpp"

namespace ledvik::fuel_register {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::write_text;
using program_kit::test_support::Answer;

// The order counts as much as the names: the table and the manifest are compared with this list as
// whole vectors. The ten commands that run on the window thread come first, so a new inline
// command belongs among them, not at the end.
const std::vector<std::string> all_names = {
    "load_diesel_workspace",           "save_diesel_workspace",
    "load_diesel_document",            "save_diesel_document",
    "save_diesel_document_changes",
    "delete_diesel_entity",            "delete_diesel_entity_without_backup",
    "get_diesel_data_dir",             "list_ldg_registers",
    "read_ldg_register",               "save_sheet_print_html",
    "open_sheet_print_html",           "render_sheet_pdf",
    "export_diesel_json_backup",       "export_diesel_evidence_workbook",
    "read_returned_weekly_sheet_pdf",  "store_returned_weekly_sheet_pdf",
    "read_returned_weekly_sheet_image", "store_returned_weekly_sheet_image",
    "list_diesel_retention_files",     "read_diesel_retention_file",
    "delete_diesel_entity_stored_evidence"};

// A workspace of one client company, as the page sends it.
std::string workspace_json(int schema = 2, const std::string& active = "ent-1") {
  // The revision is fixed at 3 and the one company is ent-1. Passing another schema number or
  // active id gives a workspace with exactly one thing wrong: with "ent-9" the active company is
  // not in the list. The id goes in unescaped, so it must be plain text.
  return R"({"schemaVersion":)" + std::to_string(schema) + R"(,"revision":3,"activeEntityId":")" + active +
         R"(","entities":[{"id":"ent-1","name":"Farm","createdAt":"2027-01-01T00:00:00.000Z",)"
         R"("updatedAt":"2027-01-01T00:00:00.000Z"}],"demoSession":null})";
}

// Calls go through the real dispatcher with scratch application-data folders.
class FuelDispatch : public ::testing::Test {
 protected:
  // Both variables name folders that are not created here, which lets the first-run test start
  // without a data folder.
  FuelDispatch()
      : local_("LOCALAPPDATA", (temp.path() / "local").string()),
        roaming_("APPDATA", (temp.path() / "roaming").string()) {}

  // The last part is the application identifier that WindowAndPolicy expects in the configuration;
  // the two must change together.
  [[nodiscard]] fs::path data_dir() const { return temp.path() / "roaming" / "com.ledvik.fuelregister"; }

  static Answer call(const std::string& name, const std::string& args = "{}") {
    // Waits for the answer, so commands that run as tasks are tested the same way as inline ones.
    // Use this for real command names only: an unhandled name fails the test here.
    Answer answer = program_kit::test_support::call_and_wait(dispatch_fuel_command, name, args);
    EXPECT_TRUE(answer.handled) << name;
    return answer;
  }
  static std::string text_of(const Answer& answer) {
    // Refusals and plain results both arrive as JSON text values. Anything else comes back with a
    // prefix that no expected message has, so the comparison fails and prints the raw answer.
    auto value = json::read_strict_json_value(answer.json);
    if (!value || value->as_text() == nullptr) return "not a text: " + answer.json;
    return *value->as_text();
  }
  // Every file under the scratch folders with its bytes.
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> files() const {
    // Folders are listed too, with empty bytes, so a command that merely makes a folder also
    // changes the snapshot.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& entry : fs::recursive_directory_iterator(temp.path())) {
      std::string bytes;
      if (entry.is_regular_file()) bytes = platform::testing::read_text(entry.path());
      out.emplace_back(entry.path().string(), bytes);
    }
    return out;
  }

  // Must stay declared before the two variables: members are initialised in declaration order, and
  // both take their value from this path.
  TempFolder temp;

 private:
  ScopedVariable local_;
  ScopedVariable roaming_;
};

TEST(FuelCommandTable, PageCommandTypesMatchTheTable) {
  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/fuel-register/ui/src/generated/commandTable.ts";
  const std::string expected = page_command_table();
  // With LEDVIK_WRITE_GENERATED set to 1 the test first rewrites the page's file from the table,
  // then compares as usual. Without it a changed table fails here until the file is regenerated.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    fs::create_directories(file.parent_path());
    // Binary mode on both sides keeps line ends byte for byte. The unnamed stream closes at the
    // end of this statement, so the text is on disk before it is read back below.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  // A missing file reads as empty text and so fails the comparison.
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), expected) << file;
}

// The 22 names in order: the table, the manifest, the capability, the page's
// types and the dispatcher agree; nine run inline.
TEST(FuelCommandTable, TwentyTwoNamesEverywhere) {
  std::vector<std::string> table;
  std::size_t inline_count = 0;
  for (const program_kit::CommandEntry& e : fuel_commands()) {
    table.emplace_back(e.name);
    if (e.runs == program_kit::RunsOn::WindowThread) {
      ++inline_count;
      // The name is already added, so the size is its position counted from one: read_ldg_register
      // is tenth and passes, an inline command in eleventh place would not. With the count of ten
      // below, this pins the inline commands to the first ten places.
      EXPECT_LT(table.size(), 11u) << e.name << " runs inline after the task commands";
    }
  }
  EXPECT_EQ(table, all_names);
  EXPECT_EQ(inline_count, 10u);

  const platform::AppConfig config = build_application_config();
  std::vector<std::string> manifest;
  for (const platform::Permission& p : config.permissions) {
    // Stops the test rather than going on, because front() on an empty list is undefined.
    ASSERT_EQ(p.commands.size(), 1u) << p.identifier;
    EXPECT_EQ(p.identifier, platform::allow_permission_for(p.commands.front()));
    manifest.push_back(p.commands.front());
  }
  EXPECT_EQ(manifest, all_names);
  const std::vector<std::string> set = diesel_app_commands_permissions();
  EXPECT_EQ(set.size(), 22u);
  // A sample of the naming rule: "allow-" and then the command name with hyphens for underscores.
  EXPECT_TRUE(std::find(set.begin(), set.end(), "allow-delete-diesel-entity-stored-evidence") != set.end());

  const std::string page = page_command_table();
  // Built from the program's own permissions and capability, so a command left out of either shows
  // up as a wrong verdict. "main" is the window label that WindowAndPolicy checks.
  platform::CommandGate gate(config.permissions, config.capability, "main");
  for (const std::string& name : all_names) {
    EXPECT_EQ(gate.check(name), platform::GateVerdict::ProgramCommand) << name;
    // The leading spaces and the ": {" make this match a whole key. Without them
    // save_diesel_document would be found inside save_diesel_document_changes.
    EXPECT_NE(page.find("  " + name + ": {"), std::string::npos) << name;
  }
  for (const char* granted :
       {"plugin:dialog|message", "plugin:dialog|open", "plugin:dialog|save", "plugin:shell|open"}) {
    EXPECT_EQ(gate.check(granted), platform::GateVerdict::ShellCommand) << granted;
  }
  // The last name differs from a command by its capital alone, so the gate has to compare case
  // exactly.
  for (const char* refused : {"plugin:window|set_title", "plugin:shell|execute", "Load_diesel_document"}) {
    EXPECT_NE(gate.check(refused), platform::GateVerdict::ProgramCommand) << refused;
  }
}

TEST(FuelCommandTable, WindowAndPolicy) {
  const platform::AppConfig config = build_application_config();
  EXPECT_EQ(config.window.title, "Ledvik Fuel Register");
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.width, 1200);
  EXPECT_EQ(config.window.height, 800);
  EXPECT_EQ(config.window.min_width, 900);
  EXPECT_EQ(config.window.min_height, 600);
  EXPECT_EQ(config.product_name, "Ledvik Fuel Register");
  EXPECT_EQ(config.identifier, "com.ledvik.fuelregister");
  // Compared as one text, so even a reordered directive fails. Connections are limited to the
  // page's own origin, and 'wasm-unsafe-eval' admits WebAssembly without allowing eval of script
  // text.
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; worker-src 'self' blob:; style-src 'self' "
            "'unsafe-inline'; font-src 'self' data:; img-src 'self' data:; connect-src 'self'");
}

// Names one byte off a command of their length, and a capital first letter,
// never reach a body.
TEST_F(FuelDispatch, NearNamesAreNotHandled) {
  // The data_di name drops its last letter and the final one adds a space, so a match on a shared
  // prefix would be caught in either direction. These go round call(), which expects its name to
  // be handled.
  for (const char* name : {"load_diesel_documenT", "save_diesel_workspacf", "list_ldg_registerz", "read_ldg_registe_",
                           "Load_diesel_document", "get_diesel_data_di", "render_sheet_pdf "}) {
    EXPECT_FALSE(program_kit::test_support::call_and_wait(dispatch_fuel_command, name, "{}").handled) << name;
  }
}

// Argument refusals in the one wrapped form; every other argument decodes and
// reaches the body, which this build may not have yet.
TEST_F(FuelDispatch, ArgumentsAreDecodedBeforeAnyBody) {
  struct Case {
    std::string name, args, expected;
  };
  const std::string not_available = "This step is not available in this version yet. Nothing was changed.";
  const std::string ws = workspace_json();
  // Each expectation is either a finished sentence or the start of a message whose reason follows.
  // The revision 18446744073709551615 is the largest unsigned 64-bit value: it decodes, and the
  // body answers with the stale-workspace text, while -1, 1.5 and "3" are refused at decoding. In
  // [1,256] the second item is one above the byte range, hence `bytes[1]`. The documents [1,2] and
  // 7 decode as well and fail later, because this fixture has no workspace file to read.
  const std::vector<Case> cases = {
      {"save_diesel_workspace", R"({"expectedRevision":1.5,"workspace":)" + ws + "}",
       "invalid args `expectedRevision` for command `save_diesel_workspace`: "},
      {"save_diesel_workspace", R"({"expectedRevision":-1,"workspace":)" + ws + "}",
       "invalid args `expectedRevision` for command `save_diesel_workspace`: "},
      {"save_diesel_workspace", R"({"expectedRevision":"3","workspace":)" + ws + "}",
       "invalid args `expectedRevision` for command `save_diesel_workspace`: "},
      {"save_diesel_workspace", R"({"workspace":)" + ws + "}",
       "invalid args `expectedRevision` for command `save_diesel_workspace`: "},
      {"save_diesel_workspace", R"({"expectedRevision":18446744073709551615,"workspace":)" + ws + "}",
       "The Diesel workspace changed in another open Ledvik window. No stale data was saved. Reload Ledvik before "
       "continuing."},
      {"save_diesel_workspace", R"({"expectedRevision":3,"workspace":{"schemaVersion":2}})",
       "invalid args `workspace` for command `save_diesel_workspace`: "},
      {"save_diesel_workspace",
       R"({"expectedRevision":3,"workspace":{"schemaVersion":2,"activeEntityId":"a","entities":[{"id":"a","name":"",)"
       R"("createdAt":"x","updatedAt":"x","kind":"other"}]}})",
       "invalid args `workspace.entities[0].kind` for command `save_diesel_workspace`: "},
      {"save_diesel_document",
       R"({"entityId":"ent-1","expectedWorkspaceRevision":3,"allowUnregisteredEntity":false,"document":[1,2],)"
       R"("expectedDocumentRevision":""})",
       "Cannot verify the workspace before saving the company document: Failed to read Fuel Register state '"},
      {"save_diesel_document",
       R"({"entityId":"ent-1","expectedWorkspaceRevision":3,"allowUnregisteredEntity":false,"document":7,)"
       R"("expectedDocumentRevision":""})",
       "Cannot verify the workspace before saving the company document: Failed to read Fuel Register state '"},
      {"save_diesel_document", R"({"entityId":"ent-1","expectedWorkspaceRevision":3,"document":{}})",
       "invalid args `allowUnregisteredEntity` for command `save_diesel_document`: "},
      {"save_diesel_document",
       R"({"entityId":"ent-1","expectedWorkspaceRevision":3,"allowUnregisteredEntity":false,"document":{}})",
       "invalid args `expectedDocumentRevision` for command `save_diesel_document`: "},
      {"load_diesel_document", R"({"entityId":5})", "invalid args `entityId` for command `load_diesel_document`: "},
      {"read_ldg_register", "{}", "invalid args `path` for command `read_ldg_register`: "},
      {"export_diesel_json_backup", R"({"bytes":[1,256],"suggestedName":"b"})",
       "invalid args `bytes[1]` for command `export_diesel_json_backup`: "},
      {"export_diesel_json_backup", R"({"bytes":[],"suggestedName":"b"})", "Export produced no data."},
      {"export_diesel_evidence_workbook", R"({"bytes":[80,75,3],"suggestedName":"b"})",
       "Workbook export is not a valid XLSX package."},
      {"render_sheet_pdf", R"({"html":" \n\t","suggestedName":"w"})", "Print HTML was empty."},
      {"read_diesel_retention_file", R"({"entityId":"ent-1"})",
       "invalid args `relativePath` for command `read_diesel_retention_file`: "},
      {"delete_diesel_entity",
       R"({"entityId":"ent-1","backupPath":"/b.xlsx","expectedBackupBytes":1,"expectedBackupSha256":"00","nextWorkspace":)" +
           ws + "}",
       "The saved company backup SHA-256 is invalid."},
  };
  for (const Case& c : cases) {
    const Answer answer = call(c.name, c.args);
    EXPECT_FALSE(answer.ok) << c.name << " " << c.args;
    const std::string text = text_of(answer);
    if (c.expected == not_available) {
      EXPECT_EQ(text, not_available) << c.name << " " << c.args;
    } else {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(text.rfind(c.expected, 0), 0u) << c.name << " " << c.args << " -> " << text;
      // An expectation without a final full stop ends where the reason begins, so the answer has
      // to be longer than it.
      if (c.expected.back() != '.') {
        EXPECT_GT(text.size(), c.expected.size()) << "no reason given: " << text;
      }
    }
  }
  // None of the refused saves above may have left a workspace behind.
  EXPECT_FALSE(fs::exists(data_dir() / "workspace.json"));
}

TEST_F(FuelDispatch, DataFolderIsMadeOnFirstRun) {
  ASSERT_FALSE(fs::exists(data_dir()));
  const Answer answer = call("get_diesel_data_dir");
  ASSERT_TRUE(answer.ok) << answer.json;
  EXPECT_EQ(text_of(answer), data_dir().string());
  EXPECT_TRUE(fs::is_directory(data_dir()));
  // The second call finds the folder already there and has to give the same answer.
  EXPECT_EQ(text_of(call("get_diesel_data_dir")), data_dir().string());
}

TEST_F(FuelDispatch, DataFolderTakenByAFileIsRefused) {
  // A regular file takes the folder's own path, so the folder cannot be made.
  write_text(data_dir(), "not a folder");
  const Answer answer = call("get_diesel_data_dir");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(text_of(answer).rfind("Cannot create app data directory: ", 0), 0u) << answer.json;
}

// The removal without a backup checks the company id before anything, then
// the next workspace; neither failure touches a file or makes a folder.
TEST_F(FuelDispatch, RemovalWithoutBackupChecksFirst) {
  write_text(data_dir() / "workspace.json", workspace_json());
  write_text(data_dir() / "entities" / "ent-1" / "document.json", "{}");
  // Taken after the company's files are written, so a removal that went ahead would show as
  // missing entries.
  const auto before = files();
  struct Case {
    std::string entity, workspace, expected;
  };
  // Each row has one fault: the first two pair a bad id with a good workspace, the rest a good id
  // with a bad workspace. Schema 1 and schema 3 lie on either side of the current 2 and get
  // different sentences.
  const std::vector<Case> cases = {
      {"a/b", workspace_json(), "Invalid company id."},
      {"  ", workspace_json(), "Company id is required."},
      {"ent-1", workspace_json(1), "The next workspace must use the current schema."},
      {"ent-1", workspace_json(3), "Unsupported Diesel workspace schema version 3."},
      {"ent-1", workspace_json(2, "ent-9"), "workspace.json active company is missing."},
  };
  for (const Case& c : cases) {
    const Answer answer =
        call("delete_diesel_entity_without_backup", R"({"entityId":")" + c.entity + R"(","nextWorkspace":)" +
                                                       c.workspace + "}");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(text_of(answer), c.expected) << c.entity;
    EXPECT_EQ(files(), before) << c.entity;
  }
}

// Every argument that names a company or one of its files rather than giving
// a checked path, over hostile names: a NUL (where the system would end the
// name), separators and "..". Each command refuses them and nothing on disk
// changes; the program answers afterwards.
TEST_F(FuelDispatch, EveryNameArgumentRefusesNulSeparatorsAndDotDot) {
  write_text(data_dir() / "workspace.json", workspace_json());
  write_text(data_dir() / "entities" / "ent-1" / "document.json", "{}");
  write_text(data_dir() / "entities" / "ent-1" / "evidence" / "kept.pdf", "%PDF-1.7\n");
  const fs::path chosen = temp.path() / "chosen";
  // The chosen files begin with the right bytes, a PDF header and the eight-byte PNG signature, so
  // a refusal cannot be put down to the file's type.
  write_text(chosen / "week.pdf", "%PDF-1.7\n");
  write_text(chosen / "week.png", std::string("\x89PNG\r\n\x1A\n", 8));
  // Shows that ent-1 is accepted with this setup, and runs before the snapshot so that anything a
  // first listing creates is already counted.
  ASSERT_TRUE(call("list_diesel_retention_files", R"({"entityId":"ent-1"})").ok);
  const auto before = files();
  const std::string digest = "\"" + std::string(64, 'a') + "\"";
  // Paths need JSON quoting, since a Windows path holds backslashes.
  const auto quoted = [](const fs::path& path) { return platform::json_quote(path.string()); };
  const std::vector<std::string> hostile_ids = {R"(ent-1\u0000)", R"(ent-1\u0000/../x)", R"(\u0000)", "../ent-1",
                                                "ent-1/evidence", R"(ent-1\\x)", "..", "."};
  for (const std::string& id : hostile_ids) {
    SCOPED_TRACE(id);
    const std::string entity = R"("entityId":")" + id + "\"";
    // The other arguments are well formed, and the two saves allow an unregistered company, so
    // that the id is the reason for the refusal. A new command that takes a company id needs a row
    // here.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"load_diesel_document", "{" + entity + "}"},
        {"save_diesel_document",
         "{" + entity + R"(,"expectedWorkspaceRevision":3,"allowUnregisteredEntity":true,"document":{},)"
                     R"("expectedDocumentRevision":""})"},
        {"save_diesel_document_changes",
         "{" + entity + R"(,"expectedWorkspaceRevision":3,"allowUnregisteredEntity":true,"changes":[],)"
                     R"("expectedDocumentRevision":""})"},
        {"delete_diesel_entity_without_backup", "{" + entity + R"(,"nextWorkspace":)" + workspace_json() + "}"},
        {"store_returned_weekly_sheet_pdf",
         "{" + entity + R"(,"sourcePath":)" + quoted(chosen / "week.pdf") + R"(,"expectedSha256":)" + digest + "}"},
        {"store_returned_weekly_sheet_image",
         "{" + entity + R"(,"sourcePath":)" + quoted(chosen / "week.png") + R"(,"expectedSha256":)" + digest + "}"},
        {"list_diesel_retention_files", "{" + entity + "}"},
        {"read_diesel_retention_file", "{" + entity + R"(,"relativePath":"evidence/kept.pdf"})"},
        {"delete_diesel_entity_stored_evidence", "{" + entity + "}"},
    };
    for (const auto& [name, args] : calls) {
      const Answer answer = call(name, args);
      EXPECT_FALSE(answer.ok) << name;
      EXPECT_EQ(text_of(answer), "Invalid company id.") << name;
    }
  }
  // The company id is good here and the path alone is bad. Some of these would lead to real files:
  // "../ent-1/evidence/kept.pdf" comes back to the kept file itself. The refusal therefore rests
  // on how the path is written, not on where it ends.
  for (const std::string& relative : {std::string(R"(evidence/kept.pdf\u0000x)"), std::string(R"(evidence\u0000/kept.pdf)"),
                                      std::string(R"(evidence\\kept.pdf)"), std::string("evidence/../document.json"),
                                      std::string("../ent-1/evidence/kept.pdf"), std::string("..")}) {
    SCOPED_TRACE(relative);
    const Answer answer =
        call("read_diesel_retention_file", R"({"entityId":"ent-1","relativePath":")" + relative + R"("})");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(text_of(answer), "The retained company-file path is invalid.");
  }
  // One comparison covers both loops, so a change made by any of the calls above fails here.
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(call("list_diesel_retention_files", R"({"entityId":"ent-1"})").ok);
}

// The id is refused before any folder is resolved: with no folder to name.
TEST_F(FuelDispatch, BadCompanyIdBeforeTheFolder) {
  // Unsets the fixture's two folders as well as the XDG and home variables used on other systems.
  // If the folder were looked up first, the answer would be about the folder instead of the id.
  ScopedVariable no_roaming("APPDATA", std::nullopt);
  ScopedVariable no_local("LOCALAPPDATA", std::nullopt);
  ScopedVariable no_xdg("XDG_DATA_HOME", std::nullopt);
  ScopedVariable no_home("HOME", std::nullopt);
  const Answer answer =
      call("delete_diesel_entity_without_backup", R"({"entityId":"a/b","nextWorkspace":)" + workspace_json() + "}");
  EXPECT_EQ(text_of(answer), "Invalid company id.");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::fuel_register
