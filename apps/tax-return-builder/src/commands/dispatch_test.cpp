/*
 * Tests the six tax commands by sending calls through the window's gate and the dispatcher, then
 * comparing the replies with the bytes left in a scratch roaming folder. The fixture names that
 * folder through APPDATA, builds the requests, adds the current revision to a save that names
 * none, and scripts the dialogs' answers. The tests go from the table and the configuration
 * through create, save and export to recovery, competing saves, list and delete. Where an exact
 * file size or a second process matters, they call the storage functions directly.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "commands/command_table.hpp"
#include "commands/dispatch.hpp"
#include "files/default_document.hpp"
#include "files/workbook_files.hpp"
#include "ledvik/core/files/testing/ended_process.hpp"
#include "ledvik/core/files/testing/file_size_limit.hpp"
#include "ledvik/core/fingerprint/fingerprint.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/core/json/writer.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/program_kit/testing/generated_file.hpp"
#include "ledvik/program_kit/testing/two_process_saves.hpp"
#include "lib/application.hpp"

namespace ledvik::tax_return_builder {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using platform::testing::ScopedVariable;
using platform::testing::TempFolder;
using platform::testing::read_text;
using platform::testing::write_text;

using program_kit::test_support::Answer;

// Used both to build requests and to state expected rejections, since a rejection reaches the page
// as a JSON string, quotes included.
std::string as_json_text(std::string_view text) { return platform::json_quote(text); }

// Unreadable text is recorded as a failed expectation and gives a null value, so the test goes on
// to its other checks without touching an empty result.
json::Value parsed(const std::string& text) {
  auto value = json::read_strict_json_value(text);
  EXPECT_TRUE(value) << text;
  return value ? *value : json::Value();
}

std::string text_of(const json::Value& value, std::string_view member) {
  const json::Value* found = value.find(member);
  return found != nullptr && found->as_text() != nullptr ? *found->as_text() : std::string("<none>");
}

// A reply without its revision member, which names the file's bytes and is not stored in the file.
json::Value stored_part(const json::Value& reply) {
  // Works on a copy, because the callers still compare the reply's revision afterwards.
  json::Value out = reply;
  if (json::Object* members = out.as_object()) members->erase("revision");
  return out;
}

// The names in a folder, not counting the token files the save guard locks.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  // With an error code given, a folder that does not exist lists as empty where the other
  // constructor would throw.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    // Both ends must match: ".x.lock" is left out, while "x.lock" and ".x" are listed.
    if (!(name.starts_with(".") && name.ends_with(".lock"))) out.push_back(name);
  }
  // A directory iterator promises no order, so the names are sorted to compare with literal lists.
  std::sort(out.begin(), out.end());
  return out;
}

// Writes bytes as a JSON list of numbers, the form the export's arguments take: "PK" gives [80,75]
// and no bytes give [].
std::string byte_list(std::string_view bytes) {
  std::string list;
  // The cast keeps bytes above 127 positive where char is signed: \xff is written as 255, not -1,
  // which the list of unsigned bytes would refuse.
  for (char c : bytes) list += (list.empty() ? "" : ",") + std::to_string(static_cast<unsigned char>(c));
  return "[" + list + "]";
}

// Calls go through the real bridge (the window's gate, then the dispatcher)
// with a scratch roaming folder.
class TaxFixture : public ::testing::Test {
 protected:
  // The roaming folder is named here but not created, so a test can show by its absence that a
  // command wrote nothing.
  TaxFixture()
      : appdata_("APPDATA", (temp.path() / "roaming").string()), script_("LEDVIK_DIALOG_SCRIPT", std::nullopt) {}

  // The location is spelled out here and not asked of the program, so a change of where workbooks
  // are stored makes these tests fail.
  [[nodiscard]] fs::path folder() const {
    return temp.path() / "roaming" / "com.ledvik.taxreturnbuilder" / "Workbooks";
  }
  // The id w gives w.taxworkbook.json; the backup and the damaged copy append .bak and .corrupt to
  // that whole name.
  [[nodiscard]] fs::path main(const std::string& id) const { return folder() / (id + ".taxworkbook.json"); }
  [[nodiscard]] fs::path bak(const std::string& id) const { return fs::path(main(id).string() + ".bak"); }
  [[nodiscard]] fs::path corrupt(const std::string& id) const { return fs::path(main(id).string() + ".corrupt"); }

  // Static, because a call finds the scratch folder through APPDATA and not through the fixture: a
  // test that changes the variable changes where its later calls go.
  static Answer call(std::string name, std::string args = "{}") {
    return program_kit::test_support::call_through_window(build_application_config(), dispatch_tax_command,
                                                          std::move(name), std::move(args));
  }

  // The revision a window that opened the workbook as it is now names (none: no file).
  [[nodiscard]] std::string stored_revision(const std::string& id) const {
    // The hash is taken of whatever bytes the file holds, so a damaged file has a revision too. A
    // missing file gives the empty text, which a save accepts only while nothing is stored under
    // that id.
    return fs::exists(main(id)) ? *core::source_sha256_hex(read_text(main(id))) : std::string();
  }
  // A save by a window that opened the workbook's file as it is now (or
  // found none), unless the request names its own revision.
  Answer save(const std::string& request) const {
    std::string sent = request;
    auto value = json::read_strict_json_value(request);
    const json::Value* id = value ? value->find("id") : nullptr;
    // A revision is added only when the request parses, names none and has a text id. Otherwise
    // the request goes out as written, so a malformed one meets the program's own refusal.
    if (value && value->find("revision") == nullptr && id != nullptr && id->as_text() != nullptr) {
      // The id is trimmed as the program trims it: " x " is stored in x.taxworkbook.json, and the
      // revision must come from that file.
      const std::string read = stored_revision(std::string(text::trim_white_space(*id->as_text())));
      // Drops the closing brace and appends a member: {"id":"w","workbook":{}} becomes
      // {"id":"w","workbook":{},"revision":"..."}. The request must therefore end with its brace
      // and hold no blank or line break after it.
      sent = request.substr(0, request.size() - 1) + R"(,"revision":)" + as_json_text(read) + "}";
    }
    return call("save_tax_workbook", R"({"request":)" + sent + "}");
  }
  // A save as sent, naming whatever revision the request names.
  static Answer save_as_sent(const std::string& request) {
    return call("save_tax_workbook", R"({"request":)" + request + "}");
  }
  // The id is quoted as JSON, so a test can send one that holds a NUL or a backslash.
  static Answer load(const std::string& id) { return call("load_tax_workbook", R"({"id":)" + as_json_text(id) + "}"); }
  static Answer remove(const std::string& id) { return call("delete_tax_workbook", R"({"id":)" + as_json_text(id) + "}"); }
  static Answer list() { return call("get_tax_workbooks"); }
  static Answer export_call(std::string_view bytes, std::string_view suggested) {
    return call("export_tax_workbook",
                R"({"bytes":)" + byte_list(bytes) + R"(,"suggestedName":)" + as_json_text(suggested) + "}");
  }

  // A stored file as the program writes it, by hand.
  void store(const std::string& file_id, const std::string& id, const std::string& updated_at,
             const std::string& document = "{}") const {
    // file_id names the file and id is the member inside it, so a test can make the two disagree.
    // The creation time is fixed in 2020, which lets a test tell a kept time from a newly stamped
    // one.
    write_text(main(file_id), R"({"workbook":)" + document + R"(,"updatedAt":")" + updated_at + R"(","id":")" + id +
                                  R"(","entityName":"E )" + id + R"(","yearOfAssessment":"2026-02-28",)" +
                                  R"("schemaVersion":"v0.1.1","createdAt":"2020-01-01T00:00:00Z"})");
  }

  // Scripts the dialogs' answers; gives the log of what they were asked.
  fs::path script(const std::string& answers) {
    // The number gives each script a file and a log of its own, so a log that does not exist shows
    // that no dialog was asked under that script.
    const fs::path file = temp.path() / ("dialogs-" + std::to_string(++scripts_) + ".json");
    write_text(file, answers);
    // emplace destroys the earlier holder before it makes the new one, so whatever the old one
    // does to the variable on its way out happens before the new value is set.
    script_in_use_.emplace("LEDVIK_DIALOG_SCRIPT", file.string());
    return fs::path(file.string() + ".log");
  }

  // Declared before the variables below, so it is made first, when the constructor needs its path
  // for APPDATA, and destroyed last.
  TempFolder temp;

 private:
  ScopedVariable appdata_;
  ScopedVariable script_;
  // The second holder of the same variable. It is declared after script_, so the two are destroyed
  // in the reverse of the order in which they were made.
  std::optional<ScopedVariable> script_in_use_;
  int scripts_ = 0;
};

// ---- The table, the manifest and the window --------------------------------------

TEST(TaxCommandTable, PageCommandTypesMatchTheTable) {
  // Fails when a row of the table was changed and the page's stored module was not generated
  // again.
  program_kit::test_support::expect_generated_file("apps/tax-return-builder/ui/src/generated/commandTable.ts", page_command_table());
}

TEST(TaxCommandTable, SixCommandsInOrderTheirThreadsPermissionsAndTheGate) {
  std::vector<std::string> names;
  std::set<std::string> inline_names;
  for (const program_kit::CommandEntry& e : tax_command_entries()) {
    names.emplace_back(e.name);
    // Gathers the commands that run on the window's thread, to be compared as a set; the order is
    // already covered by the list of names.
    if (e.runs == program_kit::RunsOn::WindowThread) inline_names.insert(std::string(e.name));
  }
  const std::vector<std::string> expected = {"get_tax_workbooks", "create_tax_workbook", "load_tax_workbook",
                                             "save_tax_workbook", "delete_tax_workbook", "export_tax_workbook"};
  EXPECT_EQ(names, expected);
  // The range stops one before the end, so export_tax_workbook is expected to be the one command
  // off the window's thread.
  EXPECT_EQ(inline_names, std::set<std::string>(expected.begin(), expected.end() - 1));
  EXPECT_EQ(tax_app_commands_set, "tax-app-commands");
  EXPECT_EQ(tax_app_commands_permissions(),
            (std::vector<std::string>{"allow-get-tax-workbooks", "allow-create-tax-workbook", "allow-load-tax-workbook",
                                      "allow-save-tax-workbook", "allow-delete-tax-workbook",
                                      "allow-export-tax-workbook"}));

  const platform::AppConfig config = build_application_config();
  // The gate is built from the program's own permissions and capability, so a command that is in
  // the table but not granted to the window would fail here.
  platform::CommandGate gate(config.permissions, config.capability, "main");
  for (const std::string& name : expected) EXPECT_EQ(gate.check(name), platform::GateVerdict::ProgramCommand) << name;
  // Shell commands granted to the page. The gate must tell them from the program's own, because
  // they are not in the tax table.
  for (const char* granted :
       {"plugin:dialog|message", "plugin:dialog|confirm", "plugin:dialog|open", "plugin:dialog|save", "plugin:shell|open"}) {
    EXPECT_EQ(gate.check(granted), platform::GateVerdict::ShellCommand) << granted;
  }
  // Two plug-in commands that are not granted, then near misses of a real name: another case, a
  // trailing blank, the singular and the empty text. None may count as either kind, since names
  // are matched exactly.
  for (const char* refused : {"plugin:shell|execute", "plugin:window|set_title", "Get_tax_workbooks", "get_tax_workbooks ",
                              "get_tax_workbook", ""}) {
    EXPECT_NE(gate.check(refused), platform::GateVerdict::ProgramCommand) << refused;
    EXPECT_NE(gate.check(refused), platform::GateVerdict::ShellCommand) << refused;
  }
  // The same near miss given straight to the dispatcher, past the gate: it must report the name as
  // not handled. The responder drops its answer because only the returned value matters here.
  platform::CommandCall unknown{"get_tax_workbook", "{}", platform::Responder([](platform::BridgeAnswer) {})};
  EXPECT_FALSE(dispatch_tax_command(unknown));
}

TEST(TaxProgramConfig, IdentityWindowPolicyAndPlugins) {
  const platform::AppConfig config = build_application_config();
  EXPECT_EQ(config.product_name, "Ledvik Tax Return Builder");
  EXPECT_EQ(config.version, "1.1.1");
  // The fixture expects the same identifier as a folder name under roaming, so the two have to
  // change together.
  EXPECT_EQ(config.identifier, "com.ledvik.taxreturnbuilder");
  EXPECT_EQ(config.package_name, "tax-return-builder");
  // The table's test builds its gate for the window of this label.
  EXPECT_EQ(config.window.label, "main");
  EXPECT_EQ(config.window.title, "Ledvik Tax Return Builder");
  EXPECT_EQ(config.window.page, "index.html");
  EXPECT_EQ(config.window.width, 1200);
  EXPECT_EQ(config.window.height, 800);
  EXPECT_EQ(config.window.min_width, 900);
  EXPECT_EQ(config.window.min_height, 600);
  // Scripts and connections are limited to the page's own origin; styles may also be inline, and
  // images may be data URLs.
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src 'self'");
  ASSERT_NE(config.assets, nullptr);
  // Both plug-ins are expected to start, in step with the dialog and shell commands that the gate
  // grants to the page.
  const program_kit::ProgramStart start = program_start();
  EXPECT_TRUE(start.dialog_plugin);
  EXPECT_TRUE(start.shell_plugin);
  EXPECT_FALSE(start.refuse_test_sessions);
}

// ---- Create and list -------------------------------------------------------------

TEST_F(TaxFixture, AFirstListFindsNothingAndCreatesNothing) {
  // A folder that does not exist is an empty list and not a failure, and looking for it must not
  // create it.
  const Answer a = list();
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, R"({"workbooks":[],"skippedCount":0,"damaged":[]})");
  EXPECT_FALSE(fs::exists(temp.path() / "roaming"));
  // Extra arguments are ignored.
  EXPECT_EQ(call("get_tax_workbooks", R"({"note":1})").json, R"({"workbooks":[],"skippedCount":0,"damaged":[]})");
}

TEST_F(TaxFixture, CreateStoresTheNativeDefaultForTheTrimmedNameOrDemo) {
  struct Case {
    std::string request;
    std::string entity;
  };
  // The name is trimmed, and an unknown member is ignored. A null, absent or blank name gives
  // Demo. A null workbook counts as absent, so the last case still gets the default document, made
  // for Beta.
  const std::vector<Case> cases = {
      {R"({"entityName":" Acme "})", "Acme"},
      {R"({"entityName":" Acme ","note":"ignored"})", "Acme"},
      {R"({"entityName":null})", "Demo"},
      {R"({})", "Demo"},
      {R"({"entityName":"   "})", "Demo"},
      {R"({"entityName":"Beta","workbook":null})", "Beta"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const Answer a = call("create_tax_workbook", R"({"request":)" + c.request + "}");
    ASSERT_TRUE(a.ok) << a.json;
    const json::Value reply = parsed(a.json);
    const std::string id = text_of(reply, "id");
    // The new id is known only from the reply, so its form is checked here and the file is then
    // found through it.
    EXPECT_TRUE(std::regex_match(id, std::regex("tax-[0-9]+"))) << id;
    EXPECT_EQ(text_of(reply, "entityName"), c.entity);
    EXPECT_EQ(text_of(reply, "yearOfAssessment"), "2026-02-28");
    EXPECT_EQ(text_of(reply, "schemaVersion"), "v0.1.1");
    // A new workbook gets one time for both members, in whole seconds with a Z at the end.
    EXPECT_EQ(text_of(reply, "createdAt"), text_of(reply, "updatedAt"));
    EXPECT_TRUE(std::regex_match(text_of(reply, "createdAt"),
                                 std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z")));
    ASSERT_NE(reply.find("workbook"), nullptr);
    // Compared as text and then as values, so a difference in how a member is written shows as
    // well as one in what it holds.
    EXPECT_EQ(*json::to_compact_text(*reply.find("workbook")), *json::to_compact_text(default_workbook_document(c.entity)));
    EXPECT_EQ(*reply.find("workbook"), default_workbook_document(c.entity));
    // The reply's members in its order, the file's sorted.
    EXPECT_EQ(a.json.rfind(R"({"id":")" + id + R"(","entityName":)", 0), 0u) << a.json;
    EXPECT_NE(a.json.find(R"("yearOfAssessment":"2026-02-28","schemaVersion":"v0.1.1","createdAt":)"), std::string::npos);
    // The file is the reply without its revision, in pretty form. The revision cannot be stored
    // there, because it is the hash of those same bytes.
    EXPECT_EQ(read_text(main(id)), *json::to_pretty_text(stored_part(parsed(a.json))));
    EXPECT_EQ(text_of(parsed(a.json), "revision"), *core::source_sha256_hex(read_text(main(id))));
    // Removed so that the next case starts with no stored workbook.
    fs::remove(main(id));
  }
}

TEST_F(TaxFixture, TheNativeDefaultDocumentHoldsExactlyItsMembers) {
  // Pins the whole compact text with its members sorted by name, so a member added, dropped or
  // renamed, or a 0 that becomes 0.0, fails here.
  EXPECT_EQ(
      *json::to_compact_text(default_workbook_document("Acme")),
      R"({"companyName":"Acme","currentPage":"current","currentTax":{"accountingProfit":0,)"
      R"("assessedLossBroughtForward":0,"assessedLossDeferredTax":{"openingRecognisedAssessedLossAmount":0,)"
      R"("openingRecognisedDta":0,"openingUnrecognisedAssessedLossAmount":0,"openingUnrecognisedDta":0,)"
      R"("preparerNote":"","recognisedAssessedLossAmount":0,"recognisedDta":0,"recognitionOption":"review_required",)"
      R"("reconEffectOfUnrecognisedDta":0,"unrecognisedAssessedLossAmount":0,"unrecognisedDta":0},)"
      R"("capitalDevelopment":{"currentYearAdditions":0,"farmingLimit":{"broughtForwardQualifyingBalance":0,)"
      R"("currentYearLimitedCapitalDevelopmentIncurred":0,"farmingIncome":0,"farmingOperatingExpenses":0,)"
      R"("otherFarmingDeductionsBeforeLimitedCapitalDevelopment":0,"unlimitedCapitalDevelopmentDeductions":0,)"
      R"("useAllowedDeduction":false},"openingBalance":0,"utilisedCurrentYear":0},"cgt":{"accountingLossOnDisposal":0,)"
      R"("accountingProfitOnDisposal":0,"inclusionRate":80,"netCapitalGain":0,"netCapitalLoss":0},)"
      R"("permanentDifferences":[],"taxBalance":{"interest":0,"openingTaxBalance":0,"priorYearBalance":0,)"
      R"("priorYearRefundOrPayment":0,"provisional1":0,"provisional2":0,"withholdingTax":0},)"
      R"("temporaryDifferences":[]},"deferredTax":{"items":[]},"disclaimerAccepted":true,)"
      R"("financialYearEnd":"2026-02-28","responsiblePerson":"","setupComplete":true,"taxRate":27})");
}

TEST_F(TaxFixture, CreateWithADocumentTakesTheSummaryFromTheDocument) {
  struct Case {
    std::string workbook;
    std::string entity;
    std::string year;
  };
  // With a document sent, the entity and the year come from its companyName and financialYearEnd,
  // trimmed. Absent or blank ones become "Demo" and "Not set". The entityName of the request must
  // have no effect.
  const std::vector<Case> cases = {
      {R"({"companyName":" Beta Ltd ","financialYearEnd":" 2027-06-30 "})", "Beta Ltd", "2027-06-30"},
      {R"({})", "Demo", "Not set"},
      {R"({"companyName":"  ","financialYearEnd":"  "})", "Demo", "Not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.workbook);
    const Answer a =
        call("create_tax_workbook", R"({"request":{"entityName":"Ignored","workbook":)" + c.workbook + "}}");
    ASSERT_TRUE(a.ok) << a.json;
    const json::Value reply = parsed(a.json);
    EXPECT_EQ(text_of(reply, "entityName"), c.entity);
    EXPECT_EQ(text_of(reply, "yearOfAssessment"), c.year);
    // Only the summary is trimmed: the stored document keeps " Beta Ltd " with its blanks.
    EXPECT_EQ(*reply.find("workbook"), parsed(c.workbook));
    // The refusals further down expect an empty folder, so each workbook made here has to go.
    fs::remove(main(text_of(reply, "id")));
  }
  // A name or year of another kind is no workbook the page reads: refused, naming it, and nothing is created.
  for (const auto& [sent, named] : std::vector<std::pair<std::string, std::string>>{
           {R"({"companyName":5})", "the companyName of the workbook is a number, not text"},
           {R"({"companyName":["x"]})", "the companyName of the workbook is a list, not text"},
           {R"({"financialYearEnd":null})", "the financialYearEnd of the workbook is null, not text"}}) {
    SCOPED_TRACE(sent);
    const Answer wrong = call("create_tax_workbook", R"({"request":{"entityName":"Ignored","workbook":)" + sent + "}}");
    ASSERT_FALSE(wrong.ok);
    // Searched for inside the answer, since the refusal may have words before the part that names
    // the member.
    EXPECT_NE(wrong.json.find(named), std::string::npos) << wrong.json;
    EXPECT_TRUE(names_in(folder()).empty());
  }
  // A workbook that is not a record is no tax workbook: nothing is created.
  const Answer refused = call("create_tax_workbook", R"({"request":{"entityName":"Ignored","workbook":[1,2]}})");
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(names_in(folder()).empty());
}

// ---- The file's bytes ------------------------------------------------------------

TEST_F(TaxFixture, TheFileIsSortedPrettyJsonWithoutAFinalLineBreak) {
  // Picks values at the edges of the writer: empty containers, 1.0, a negative fraction, an
  // escaped quote, unsorted members at two depths, and 18446744073709551616, which is one more
  // than a 64-bit unsigned integer holds.
  const Answer a = save(R"({"id":"bytes","workbook":{"z":{},"a":[],"f":1.0,"g":-0.5,"big":18446744073709551616,)"
                        R"("n":[1,{"b":2,"a":"x\"y"}],"i":-3}})");
  ASSERT_TRUE(a.ok) << a.json;
  const json::Value reply = parsed(a.json);
  const std::string at = text_of(reply, "updatedAt");
  // The number too large for an integer is written as the double 1.8446744073709552e19, and 1.0
  // keeps its fraction. Members are sorted at each depth, empty containers stay on one line, and
  // the text ends at the last brace.
  EXPECT_EQ(read_text(main("bytes")),
            "{\n  \"createdAt\": \"" + at + "\",\n  \"entityName\": \"Demo\",\n  \"id\": \"bytes\",\n"
            "  \"schemaVersion\": \"v0.1.1\",\n  \"updatedAt\": \"" + at + "\",\n  \"workbook\": {\n"
            "    \"a\": [],\n    \"big\": 1.8446744073709552e19,\n    \"f\": 1.0,\n    \"g\": -0.5,\n    \"i\": -3,\n"
            "    \"n\": [\n      1,\n      {\n        \"a\": \"x\\\"y\",\n        \"b\": 2\n      }\n    ],\n"
            "    \"z\": {}\n  },\n  \"yearOfAssessment\": \"Not set\"\n}");
  // The reply is compact and keeps its own order for the outer members, with the revision last.
  // Inside the workbook the members are sorted, as in the file.
  EXPECT_EQ(a.json, R"({"id":"bytes","entityName":"Demo","yearOfAssessment":"Not set","schemaVersion":"v0.1.1",)"
                    R"("createdAt":")" + at + R"(","updatedAt":")" + at +
                        R"(","workbook":{"a":[],"big":1.8446744073709552e19,"f":1.0,"g":-0.5,"i":-3,)"
                        R"("n":[1,{"a":"x\"y","b":2}],"z":{}},"revision":")" +
                        *core::source_sha256_hex(read_text(main("bytes"))) + R"("})");
  // No temporary file is left beside it.
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"bytes.taxworkbook.json"});
}

// ---- Save ------------------------------------------------------------------------

TEST_F(TaxFixture, SavingTwiceBacksUpTheFirstByteForByteAndKeepsItsCreationTime) {
  // The first version as another writer left it: compact, members unsorted.
  store("twice", "twice", "2021-05-05T10:00:00Z", R"({"companyName":"First","b":1,"a":2})");
  const std::string first = read_text(main("twice"));
  // The fixture adds the hash of the hand-written file, so this counts as a save by a window that
  // had opened it.
  const Answer a = save(R"({"id":"twice","workbook":{"companyName":"Second"}})");
  ASSERT_TRUE(a.ok) << a.json;
  const json::Value reply = parsed(a.json);
  // The time comes from the stored file, not from the clock: store wrote 2020, and a newly stamped
  // time would differ.
  EXPECT_EQ(text_of(reply, "createdAt"), "2020-01-01T00:00:00Z");
  EXPECT_NE(text_of(reply, "updatedAt"), "2021-05-05T10:00:00Z");
  EXPECT_EQ(text_of(reply, "entityName"), "Second");
  // The backup holds the earlier file's own bytes. A version that was parsed and written again
  // would have come out sorted and indented.
  EXPECT_EQ(read_text(bak("twice")), first);
  EXPECT_EQ(read_text(main("twice")), *json::to_pretty_text(stored_part(reply)));
  EXPECT_FALSE(fs::exists(corrupt("twice")));

  // The third save backs up the second.
  const std::string second = read_text(main("twice"));
  // There is one backup: after this save it holds the second version, and the first is no longer
  // kept.
  ASSERT_TRUE(save(R"({"id":"twice","workbook":{"companyName":"Third"}})").ok);
  EXPECT_EQ(read_text(bak("twice")), second);
  // The creation time passes from file to file, so it still reads as the first version's after
  // three versions.
  EXPECT_EQ(text_of(parsed(load("twice").json), "createdAt"), "2020-01-01T00:00:00Z");
}

TEST_F(TaxFixture, IdentifiersAreTrimmedOrRefusedBeforeAnythingIsWritten) {
  struct Case {
    std::string id;
    std::string error;
  };
  // Ids that are blank after trimming have their own message. " a b" loses its leading blank but
  // is refused for the inner one. The strings given with a length hold a NUL, where a C string
  // would end: "x\0" must not pass as x, nor "x\0/../y" reach another folder.
  const std::vector<Case> refused = {
      {"", "Workbook id is required."},
      {"   ", "Workbook id is required."},
      {" a b", "Workbook id contains unsupported characters."},
      {"a.b", "Workbook id contains unsupported characters."},
      {"a/b", "Workbook id contains unsupported characters."},
      {"\xc3\xa9", "Workbook id contains unsupported characters."},
      {"../x", "Workbook id contains unsupported characters."},
      {"..", "Workbook id contains unsupported characters."},
      {"a\\b", "Workbook id contains unsupported characters."},
      {std::string("x\0", 2), "Workbook id contains unsupported characters."},
      {std::string("x\0/../y", 7), "Workbook id contains unsupported characters."},
      {std::string("\0", 1), "Workbook id contains unsupported characters."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.id);
    // Save, load and delete must give the same refusal, so that an id one of them accepts is not
    // unknown to the others.
    EXPECT_EQ(save(R"({"id":)" + as_json_text(c.id) + R"(,"workbook":{}})").json, as_json_text(c.error));
    EXPECT_EQ(load(c.id).json, as_json_text(c.error));
    EXPECT_EQ(remove(c.id).json, as_json_text(c.error));
    // The id is judged before the folder is made, so even a refused save leaves no roaming folder.
    EXPECT_FALSE(fs::exists(temp.path() / "roaming"));
  }
  const Answer a = save(R"({"id":" x ","workbook":{}})");
  ASSERT_TRUE(a.ok) << a.json;
  // The file is named after the trimmed id, while the record inside keeps the id as it was sent.
  // That is why loading x answers with " x ".
  EXPECT_EQ(text_of(parsed(a.json), "id"), " x ");
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"x.taxworkbook.json"});
  EXPECT_EQ(text_of(parsed(load("x").json), "id"), " x ");
  // Letters of both cases, digits, the underscore and the hyphen are all accepted.
  ASSERT_TRUE(save(R"({"id":"x_Y-9","workbook":{}})").ok);
  EXPECT_TRUE(fs::exists(main("x_Y-9")));
}

// A write killed before its rename leaves its temporary file; the next start
// clears those of ended processes and keeps every other file.
TEST_F(TaxFixture, TheStartClearsTemporaryFilesOfKilledWrites) {
  ASSERT_TRUE(save(R"({"id":"x","workbook":{}})").ok);
  const fs::path left = folder() / files::testing::ended_writers_temporary("x.taxworkbook.json");
  // The name carries its writer's process number. This one is the test's own process, which is
  // still running, so the file has to count as a write under way and stay.
  const fs::path live = folder() / ("x.taxworkbook.json." + std::to_string(::getpid()) + "-0.tmp");
  platform::testing::write_text(left, "half");
  platform::testing::write_text(live, "under way");
  remove_abandoned_workbook_temporaries();
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(main("x")));
}

TEST_F(TaxFixture, SaveWithoutAnIdentifierStoresANewWorkbookAndOneThatIsNotARecordIsRefused) {
  // An absent and a null id both ask for a new workbook. The fixture finds no text id in them, so
  // it sends them without a revision.
  for (const std::string& request : {std::string(R"({"workbook":{"companyName":"N"}})"),
                                     std::string(R"({"id":null,"workbook":{"companyName":"N"}})")}) {
    SCOPED_TRACE(request);
    const Answer a = save(request);
    ASSERT_TRUE(a.ok) << a.json;
    const std::string id = text_of(parsed(a.json), "id");
    EXPECT_TRUE(std::regex_match(id, std::regex("tax-[0-9]+"))) << id;
    EXPECT_TRUE(fs::exists(main(id)));
    fs::remove(main(id));
  }
  // A workbook that is not a record is no tax workbook: refused, nothing written.
  for (const char* sent : {"null", "[]", R"([{"companyName":"N"}])", "5"}) {
    SCOPED_TRACE(sent);
    const Answer a = save(std::string(R"({"id":"nothing","workbook":)") + sent + "}");
    ASSERT_FALSE(a.ok);
    // The message must match in full, as it tells the user both the cause and that nothing was
    // changed.
    EXPECT_EQ(a.json, as_json_text("Cannot save workbook: the window sent no tax workbook (it is not a record); "
                                   "nothing was changed."));
    EXPECT_FALSE(fs::exists(main("nothing")));
  }
}

TEST_F(TaxFixture, ArgumentRefusalsAreWrappedAndNothingIsWritten) {
  struct Case {
    std::string name;
    std::string args;
    std::string start;
  };
  // The key in the wrapper names the place of the fault: a value of the wrong type is named
  // itself, as in request.id or bytes[0], while a missing or doubled member of the request is
  // reported at request. 256 is one more than a byte holds.
  const std::vector<Case> cases = {
      {"save_tax_workbook", R"({"request":{"id":"w"}})",
       "invalid args `request` for command `save_tax_workbook`: missing field `workbook`"},
      {"save_tax_workbook", R"({})",
       "invalid args `request` for command `save_tax_workbook`: command save_tax_workbook missing required key request"},
      {"save_tax_workbook", R"({"request":{"id":"w","workbook":1,"workbook":2}})",
       "invalid args `request` for command `save_tax_workbook`: "},
      {"save_tax_workbook", R"({"request":{"id":7,"workbook":1}})",
       "invalid args `request.id` for command `save_tax_workbook`: invalid type: integer `7`"},
      {"create_tax_workbook", R"({"request":{"entityName":["A"]}})",
       "invalid args `request.entityName` for command `create_tax_workbook`: invalid type: sequence"},
      {"create_tax_workbook", R"({"entityName":"A"})",
       "invalid args `request` for command `create_tax_workbook`: command create_tax_workbook missing required key "
       "request"},
      {"load_tax_workbook", R"({})",
       "invalid args `id` for command `load_tax_workbook`: command load_tax_workbook missing required key id"},
      {"load_tax_workbook", R"({"id":5})", "invalid args `id` for command `load_tax_workbook`: invalid type: integer `5`"},
      {"delete_tax_workbook", R"({"id":null})", "invalid args `id` for command `delete_tax_workbook`: "},
      {"export_tax_workbook", R"({"suggestedName":"Tax.xlsx"})",
       "invalid args `bytes` for command `export_tax_workbook`: command export_tax_workbook missing required key bytes"},
      {"export_tax_workbook", R"({"bytes":[256],"suggestedName":"Tax.xlsx"})",
       "invalid args `bytes[0]` for command `export_tax_workbook`: invalid value: integer `256`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args);
    const Answer a = call(c.name, c.args);
    EXPECT_FALSE(a.ok);
    // The answer is decoded first, so the expected texts can be written without JSON escapes.
    auto text = json::read_strict_json_value(a.json);
    ASSERT_TRUE(text && text->as_text() != nullptr) << a.json;
    // Only the start is compared, so further wording at the end of a refusal may change without
    // failing this test.
    EXPECT_EQ(text->as_text()->rfind(c.start, 0), 0u) << *text->as_text();
    EXPECT_FALSE(fs::exists(temp.path() / "roaming"));
  }
}

TEST_F(TaxFixture, TheExportSavesTheBytesWhereTheDialogAnswersInANewFolder) {
  // The length is given because the bytes include a NUL, at which a plain literal would end. \xff
  // checks that bytes above 127 survive the list of numbers.
  const std::string bytes("PK\x03\x04\x00\xff", 6);
  // Neither "new" nor "deeper" exists yet, so the export has to make both folders.
  const fs::path chosen = temp.path() / "new" / "deeper" / "Acme.xlsx";
  const fs::path log = script("[" + as_json_text(chosen.string()) + "]");
  const Answer a = export_call(bytes, "Acme (Pty) Ltd_TaxWorkbook_2026.xlsx");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, as_json_text(chosen.string()));
  EXPECT_EQ(read_text(chosen), bytes);
  // Nothing else may lie beside the saved file, such as a temporary file left from the write.
  EXPECT_EQ(names_in(chosen.parent_path()), std::vector<std::string>{"Acme.xlsx"});
  const std::string asked = read_text(log);
  EXPECT_NE(asked.find(R"("kind":"save")"), std::string::npos) << asked;
  EXPECT_NE(asked.find(R"("title":"Export tax computation to Excel")"), std::string::npos) << asked;
  EXPECT_NE(asked.find(R"("filters":[{"extensions":["xlsx"],"name":"Excel"}])"), std::string::npos) << asked;
  // The name offered unchanged, with no folder before it.
  EXPECT_NE(asked.find(R"("defaultPath":"Acme (Pty) Ltd_TaxWorkbook_2026.xlsx")"), std::string::npos) << asked;

  // A name typed without the extension is saved as typed.
  const fs::path bare = temp.path() / "typed" / "computation";
  script("[" + as_json_text(bare.string()) + "]");
  ASSERT_TRUE(export_call("x", "Tax.xlsx").ok);
  EXPECT_EQ(read_text(bare), "x");
}

// Long names are cut to 150 characters before the extension, so 200 letters n give 150 and .xlsx.
// With 149 letters and " tail", the cut falls just after the blank; that blank is trimmed too,
// which leaves 149.
TEST_F(TaxFixture, TheExportOffersTheCleanedName) {
  struct Case {
    std::string suggested;
    std::string offered;
  };
  // Slashes, colons and control characters become blanks. A name that is blank or only the
  // extension, in either case, gives the default name. "Tax.Xlsx" gets a second ending because its
  // own is not in lower case. The literal "a\tb\x7f" "c" is split because c is a hex digit and
  // would otherwise be read as part of the escape.
  const Case cases[] = {
      {"Acme (Pty) Ltd_TaxWorkbook_2026.xlsx", "Acme (Pty) Ltd_TaxWorkbook_2026.xlsx"},
      {"Acme/Trading:SA_TaxWorkbook_2026.xlsx", "Acme Trading SA_TaxWorkbook_2026.xlsx"},
      {"   ", "Tax Computation.xlsx"},
      {".xlsx", "Tax Computation.xlsx"},
      {" .XLSX ", "Tax Computation.xlsx"},
      {"Tax.Xlsx", "Tax.Xlsx.xlsx"},
      {"a\tb\x7f" "c", "a b c.xlsx"},
      {std::string(149, 'n') + " tail", std::string(149, 'n') + ".xlsx"},
      {std::string(200, 'n'), std::string(150, 'n') + ".xlsx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    // A null answer is a cancelled dialog, so the name offered can be read from the log with no
    // file written.
    const fs::path log = script("[null]");
    const Answer a = export_call("x", c.suggested);
    ASSERT_TRUE(a.ok) << a.json;
    EXPECT_EQ(a.json, "null");
    const std::string asked = read_text(log);
    EXPECT_NE(asked.find(R"("defaultPath":)" + as_json_text(c.offered)), std::string::npos) << asked;
  }
}

TEST_F(TaxFixture, TheExportRefusesEmptyBytesAndARelativeAnswerAndCancelsWithNull) {
  const fs::path never = temp.path() / "never.xlsx";
  // The script holds a usable answer that must not be taken. The log that stays absent shows that
  // empty bytes are refused before the dialog is asked.
  fs::path log = script("[" + as_json_text(never.string()) + "]");
  Answer a = export_call("", "Tax.xlsx");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("Export produced no data."));
  EXPECT_FALSE(fs::exists(log)) << "no dialog was shown";
  EXPECT_FALSE(fs::exists(never));

  // One script serves both of the next calls, and its answers are used in order: the relative path
  // is refused, then null cancels.
  log = script(R"(["relative/computation.xlsx", null])");
  a = export_call("x", "Tax.xlsx");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("Invalid save path."));
  // A relative answer would have landed in the test's working folder, outside the scratch folder.
  EXPECT_FALSE(fs::exists("relative"));
  a = export_call("x", "Tax.xlsx");
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, "null");
  // The export works without the workbook folder, so nothing has created it.
  EXPECT_FALSE(fs::exists(temp.path() / "roaming"));
}

TEST_F(TaxFixture, AFailedExportWriteLeavesTheEarlierFileByteIdentical) {
  const fs::path chosen = temp.path() / "out" / "computation.xlsx";
  // Sixteen bytes: seven of "earlier", a NUL and eight of "workbook".
  const std::string earlier("earlier\0workbook", 16);
  fs::create_directories(chosen.parent_path());
  write_text(chosen, earlier);
  script("[" + as_json_text(chosen.string()) + "]");
  Answer failed;
  {
    files::testing::FileSizeLimit limit(4096);  // room for the dialog log, not the workbook
    // Twice the limit, so the write fails with "File too large". The limit's scope closes before
    // the files are checked.
    failed = export_call(std::string(8192, 'x'), "Tax.xlsx");
  }
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.json, as_json_text("Cannot write file: File too large"));
  EXPECT_EQ(read_text(chosen), earlier);
  EXPECT_EQ(names_in(chosen.parent_path()), std::vector<std::string>{"computation.xlsx"})
      << "no temporary file is left beside it";

  // A folder that cannot be made: a file stands where it would go.
  const fs::path blocked = temp.path() / "earlier-file" / "computation.xlsx";
  write_text(temp.path() / "earlier-file", "a file");
  script("[" + as_json_text(blocked.string()) + "]");
  // The parent folder's name is taken by a plain file, so the export fails at making the folder,
  // before it writes any bytes.
  failed = export_call("x", "Tax.xlsx");
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.json, as_json_text("Cannot create directory: Not a directory"));
}

TEST_F(TaxFixture, AFolderThatCannotBeNamedFailsEveryWorkbookCommand) {
  // Both variables are set to bytes that are not valid UTF-8, so neither can name a folder.
  ScopedVariable unnamed("APPDATA", std::string("\xff\xfe"));
  ScopedVariable local("LOCALAPPDATA", std::string("\xff\xfe"));
  // Leaves out the export, which does not use the folder. The arguments are well formed because
  // they are read before the folder is looked up, and a fault in them would be reported in its
  // place.
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"get_tax_workbooks", "{}"},
      {"create_tax_workbook", R"({"request":{}})"},
      {"load_tax_workbook", R"({"id":"w"})"},
      {"save_tax_workbook", R"({"request":{"workbook":{}}})"},
      {"delete_tax_workbook", R"({"id":"w"})"},
  };
  for (const auto& [name, args] : calls) {
    SCOPED_TRACE(name);
    const Answer a = call(name, args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json.rfind("\"Cannot resolve workbook directory: ", 0), 0u) << a.json;
  }
}

// ---- Load and recovery -----------------------------------------------------------

TEST_F(TaxFixture, ATruncatedMainFileIsRestoredFromItsBackupAndKeptAsCorrupt) {
  // Two saves are needed: the first finds nothing to back up, and the second puts the "Kept"
  // version into the backup.
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Kept"}})").ok);
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Later"}})").ok);
  const std::string backup = read_text(bak("w"));
  const std::string whole = read_text(main("w"));
  const std::string truncated = whole.substr(0, whole.size() / 2);
  write_text(main("w"), truncated);

  ::testing::internal::CaptureStderr();
  const Answer a = load("w");
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(a.ok) << a.json;
  // Recovery goes back one version: the file that was damaged held "Later", the backup "Kept".
  EXPECT_EQ(text_of(*parsed(a.json).find("workbook"), "companyName"), "Kept");
  EXPECT_EQ(read_text(corrupt("w")), truncated);
  EXPECT_EQ(read_text(main("w")), backup);
  // The backup is copied and not moved, so it is still there when the file is damaged a second
  // time below.
  EXPECT_EQ(read_text(bak("w")), backup);
  EXPECT_EQ(said, "Tax workbook 'w' was damaged; restored the last valid backup and preserved the damaged file as '" +
                      corrupt("w").string() + "'.\n");
  ::testing::internal::CaptureStderr();
  // The restored file is whole, so this load gives the same reply, revision included, and has
  // nothing to report.
  EXPECT_EQ(load("w").json, a.json);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // A later damage is kept under the next name: the first copy stays.
  write_text(main("w"), "{\"later");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(load("w").ok);
  // The name .corrupt is taken by the first copy, so the second gets the ending -2.
  const fs::path second = fs::path(main("w").string() + ".corrupt-2");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Tax workbook 'w' was damaged; restored the last valid backup and preserved the damaged file as '" +
                second.string() + "'.\n");
  EXPECT_EQ(read_text(second), "{\"later");
  EXPECT_EQ(read_text(corrupt("w")), truncated);
}

TEST_F(TaxFixture, AMissingMainFileIsRestoredFromItsBackup) {
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Kept"}})").ok);
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Later"}})").ok);
  const std::string backup = read_text(bak("w"));
  // Only the backup is left, which must read as a lost file and not as a deleted workbook.
  fs::remove(main("w"));
  ::testing::internal::CaptureStderr();
  const Answer a = load("w");
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(text_of(*parsed(a.json).find("workbook"), "companyName"), "Kept");
  EXPECT_EQ(read_text(main("w")), backup);
  EXPECT_EQ(said, "Tax workbook 'w' was missing; restored the last valid backup from '" + bak("w").string() + "'.\n");
  // There were no damaged bytes to preserve, so no such copy appears.
  EXPECT_FALSE(fs::exists(corrupt("w")));
  ASSERT_EQ(remove("w").json, "null");
  // A delete takes the restored file and its backup together. If the backup stayed, the next load
  // could bring the workbook back.
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{});
}

TEST_F(TaxFixture, ADamagedFileWithoutABackupFailsIsSkippedAndASaveKeepsItsBytes) {
  // In order: a cut text, a member doubled at the top, one doubled deep inside the workbook, no
  // workbook member, a number where a text belongs, and text after the end of the value.
  const std::vector<std::string> damaged = {
      "{",
      R"({"id":"w","id":"w","entityName":"E","yearOfAssessment":"Y","schemaVersion":"v","createdAt":"c",)"
      R"("updatedAt":"u","workbook":{}})",
      R"({"id":"w","entityName":"E","yearOfAssessment":"Y","schemaVersion":"v","createdAt":"c","updatedAt":"u",)"
      R"("workbook":{"a":{"b":1,"b":2}}})",
      R"({"id":"w","entityName":"E","yearOfAssessment":"Y","schemaVersion":"v","createdAt":"c","updatedAt":"u"})",
      R"({"id":"w","entityName":5,"yearOfAssessment":"Y","schemaVersion":"v","createdAt":"c","updatedAt":"u",)"
      R"("workbook":{}})",
      R"({"id":"w","entityName":"E","yearOfAssessment":"Y","schemaVersion":"v","createdAt":"c","updatedAt":"u",)"
      R"("workbook":{}} x)",
  };
  for (const std::string& bytes : damaged) {
    SCOPED_TRACE(bytes);
    // Clears the new file and the .corrupt copy left by the case before; otherwise the next copy
    // would take another name.
    fs::remove_all(folder());
    write_text(main("w"), bytes);
    const Answer a = load("w");
    EXPECT_FALSE(a.ok);
    const std::string prefix = "Tax workbook 'w' could not be opened and no valid backup is available. Cannot parse "
                               "workbook JSON: ";
    EXPECT_EQ(a.json.rfind("\"" + prefix, 0), 0u) << a.json;
    // A load that cannot recover changes nothing: the damaged file stays under its own name and no
    // copy is made.
    EXPECT_EQ(read_text(main("w")), bytes);
    EXPECT_FALSE(fs::exists(corrupt("w")));

    ::testing::internal::CaptureStderr();
    const Answer listed = list();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(listed.json.rfind(R"({"workbooks":[],"skippedCount":1,"damaged":[{"id":"w","file":)" +
                                    as_json_text(main("w").string()) + R"(,"reason":"Cannot parse workbook JSON: )",
                                0),
              0u)
        << listed.json;
    // The null tells the page that there is no version to offer for this workbook.
    EXPECT_NE(listed.json.find(R"(,"backup":null}]})"), std::string::npos) << listed.json;
    EXPECT_EQ(said.rfind("Skipping unreadable tax workbook '" + main("w").string() + "': Cannot parse workbook JSON: ", 0),
              0u)
        << said;

    // The save writes the new document and keeps the unreadable bytes, not a backup.
    const Answer saved = save(R"({"id":"w","workbook":{"companyName":"New"}})");
    // The save is accepted because it names the hash of the damaged bytes, which are what the file
    // holds at that moment.
    ASSERT_TRUE(saved.ok) << saved.json;
    EXPECT_EQ(text_of(parsed(saved.json), "entityName"), "New");
    EXPECT_EQ(read_text(corrupt("w")), bytes);
    // Bytes that do not read as a workbook are no earlier version to return to, so they do not
    // become a backup.
    EXPECT_FALSE(fs::exists(bak("w")));
    EXPECT_EQ(text_of(parsed(load("w").json), "entityName"), "New");
  }
}

// Files that are not a tax workbook of this program: each is named in the
// list with why and, where its backup reads, the backup's entity; opening it
// restores the backup and keeps the damaged file byte for byte.
TEST_F(TaxFixture, AFileOfTheWrongShapeIsNamedInTheListWithItsReadableBackupAndOpeningKeepsIt) {
  // Saved twice so that both the file and its backup exist, to serve as the source of the damaged
  // variants below.
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Acme"}})").ok);
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Acme"}})").ok);
  const std::string whole = read_text(main("w"));
  const std::string backup = read_text(bak("w"));
  auto renamed = [&](std::string_view from, std::string_view to) {
    std::string text = whole;
    // replace throws when the text looked for is absent, so a change in the file's layout stops
    // the test here and does not let an undamaged file through as a case.
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The stored file with one member of its workbook set to the JSON given.
  auto with_member = [&](const std::string& key, const std::string& value) {
    json::Value file = parsed(whole);
    json::Value* workbook = file.as_object() != nullptr ? &file.as_object()->at("workbook") : nullptr;
    // Replaces the whole member, so a case for currentTax leaves only the faulty list in it.
    if (workbook != nullptr && workbook->as_object() != nullptr) workbook->as_object()->insert_or_assign(key, parsed(value));
    return json::to_pretty_text(file).value_or(std::string());
  };
  // The stored file with its workbook member changed.
  auto with_workbook = [&](bool wrapped) {
    json::Value file = parsed(whole);
    json::Object* members = file.as_object();
    const json::Value* member = file.find("workbook");
    // Starts as null and stays so unless the workbook is to be wrapped; this is how the case of
    // the null workbook is made.
    json::Value changed;
    if (wrapped && member != nullptr) changed = json::Value(json::Array{*member});
    if (members != nullptr) members->insert_or_assign("workbook", changed);
    return json::to_pretty_text(file).value_or(std::string());
  };
  struct Case {
    const char* name;
    std::string bytes;  // empty: a sparse file of a gigabyte
    // Only the start of the expected reason. It is the common lead alone where the parser's own
    // words follow.
    const char* reason;
  };
  // Files that fail to parse as a record are matched by the common lead. For the last ones, which
  // parse but hold a wrong document, the reason names the member, what it is and what it should
  // be. Rows are counted from 1, so the first difference is "row 1".
  const std::vector<Case> cases = {
      {"a member renamed", renamed("\"entityName\"", "\"entity\""), "Cannot parse workbook JSON: "},
      {"the workbook member renamed", renamed("\"workbook\"", "\"document\""), "Cannot parse workbook JSON: "},
      {"a text given a number", renamed("\"schemaVersion\": \"v0.1.1\"", "\"schemaVersion\": 1"), "Cannot parse workbook JSON: "},
      {"the workbook wrapped in a list", with_workbook(true),
       "Cannot parse workbook JSON: the file holds no tax workbook (its workbook member is not a record)"},
      {"the workbook null", with_workbook(false),
       "Cannot parse workbook JSON: the file holds no tax workbook (its workbook member is not a record)"},
      {"the file wrapped in a list", "[" + whole + "]", "Cannot parse workbook JSON: "},
      {"null", "null", "Cannot parse workbook JSON: "},
      {"an empty list", "[]", "Cannot parse workbook JSON: "},
      {"another program's file", R"({"activeClientId":null,"clients":[],"updatedAt":"2026-01-01T00:00:00.000Z","version":2})",
       "Cannot parse workbook JSON: "},
      {"cut", whole.substr(0, whole.size() / 3), "Cannot parse workbook JSON: "},
      {"a gigabyte", "", "Cannot read workbook: "},
      {"a year end as a number", with_member("financialYearEnd", "20260228"),
       "Cannot parse workbook JSON: the file holds no tax workbook as this program reads it (the financialYearEnd of "
       "the workbook is a number, not text)"},
      {"an object where the differences list is", with_member("currentTax", R"({"permanentDifferences":{"d":{}}})"),
       "Cannot parse workbook JSON: the file holds no tax workbook as this program reads it (the permanentDifferences "
       "of the workbook's currentTax is a record, not a list of records)"},
      {"a row's amount as a record",
       with_member("currentTax", R"({"temporaryDifferences":[{"amount":{"value":5},"id":"r1"}]})"),
       "Cannot parse workbook JSON: the file holds no tax workbook as this program reads it (the amount of row 1 of "
       "the temporaryDifferences of the workbook's currentTax is a record, not an amount or empty)"},
      {"the disclaimer as text", with_member("disclaimerAccepted", R"("yes")"),
       "Cannot parse workbook JSON: the file holds no tax workbook as this program reads it (the disclaimerAccepted of "
       "the workbook is text, not yes or no (true or false))"},
  };
  // A backup that reads but holds a wrong type deep inside reads no better than no backup.
  const std::string wrong_shape_backup = [&] {
    json::Value file = parsed(backup);
    json::Value* workbook = file.as_object() != nullptr ? &file.as_object()->at("workbook") : nullptr;
    if (workbook != nullptr && workbook->as_object() != nullptr) {
      // The rate becomes {"rate":27}, a record where a number belongs, while the rest of the
      // backup stays readable.
      workbook->as_object()->insert_or_assign("taxRate", json::Value(json::Object{{"rate", json::Value(27)}}));
    }
    return json::to_pretty_text(file).value_or(std::string());
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each damaged file is tried in three surroundings, and only a backup of the right shape may
    // lead to a recovery.
    for (const char* beside : {"with its backup", "without a backup", "beside a backup of the wrong shape"}) {
      SCOPED_TRACE(beside);
      const bool with_backup = std::string_view(beside) == "with its backup";
      const bool wrong_backup = std::string_view(beside) == "beside a backup of the wrong shape";
      fs::remove_all(folder());
      fs::create_directories(folder());
      if (with_backup) write_text(bak("w"), backup);
      if (wrong_backup) write_text(bak("w"), wrong_shape_backup);
      if (c.bytes.empty()) {
        std::ofstream out(main("w"), std::ios::binary | std::ios::trunc);
        // Seeking to 2^30 and writing one byte gives a file of 1,073,741,825 bytes without writing
        // those before it. That is far above the 64 MiB the program reads, so the reason is a
        // failed read and not a failed parse.
        out.seekp(static_cast<std::streamoff>(std::uint64_t{1} << 30));
        out << "]";
      } else {
        write_text(main("w"), c.bytes);
      }
      auto fingerprint = [&](const fs::path& file) {
        // In the gigabyte case the files are compared by size, which avoids loading them into
        // memory.
        return c.bytes.empty() ? std::to_string(fs::file_size(file)) : read_text(file);
      };
      const std::string damaged = fingerprint(main("w"));

      ::testing::internal::CaptureStderr();
      const Answer listed = list();
      ::testing::internal::GetCapturedStderr();
      ASSERT_TRUE(listed.ok) << listed.json;
      const json::Value reply = parsed(listed.json);
      const json::Value* damaged_member = reply.find("damaged");
      const json::Value* workbooks_member = reply.find("workbooks");
      ASSERT_TRUE(damaged_member != nullptr && workbooks_member != nullptr);
      const json::Array* named = damaged_member->as_array();
      ASSERT_NE(named, nullptr);
      // Exactly one entry: the backup beside the file is not reported as a workbook of its own.
      ASSERT_EQ(named->size(), 1u);
      EXPECT_EQ(text_of((*named)[0], "file"), main("w").string());
      EXPECT_EQ(text_of((*named)[0], "reason").rfind(c.reason, 0), 0u) << text_of((*named)[0], "reason");
      // Even with a readable backup the workbook is not among the good ones; it is offered through
      // the damaged entry until it is opened.
      EXPECT_EQ(*workbooks_member, json::Value(json::Array{}));
      const json::Value* kept = (*named)[0].find("backup");
      ASSERT_NE(kept, nullptr);
      if (!with_backup) {
        // A backup of the wrong shape is reported just like an absent one, so the page is not
        // offered something that cannot be opened.
        EXPECT_TRUE(kept->is_null());
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(load("w").ok);
        ::testing::internal::GetCapturedStderr();
        // The failed load leaves the damaged file and what stood beside it as they were, and makes
        // no copy.
        EXPECT_EQ(fingerprint(main("w")), damaged);
        EXPECT_FALSE(fs::exists(corrupt("w")));
        if (wrong_backup) {
          EXPECT_EQ(read_text(bak("w")), wrong_shape_backup);
        } else {
          EXPECT_FALSE(fs::exists(bak("w")));
        }
        continue;
      }
      EXPECT_EQ(text_of(*kept, "entityName"), "Acme");
      ::testing::internal::CaptureStderr();
      const Answer opened = load("w");
      ::testing::internal::GetCapturedStderr();
      ASSERT_TRUE(opened.ok) << opened.json;
      EXPECT_EQ(text_of(*parsed(opened.json).find("workbook"), "companyName"), "Acme");
      // The damaged bytes moved aside under the new name, while the backup that replaced them is
      // unchanged.
      EXPECT_EQ(fingerprint(corrupt("w")), damaged);
      EXPECT_EQ(read_text(bak("w")), backup);
      // A save after the recovery backs up the restored workbook and not the damaged one, and
      // leaves the preserved copy alone.
      ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Acme","responsiblePerson":"B"}})").ok);
      EXPECT_NE(read_text(bak("w")).find("\"Acme\""), std::string::npos);
      EXPECT_EQ(fingerprint(corrupt("w")), damaged);
    }
  }
}

// Two windows open one workbook and each saves its own change, in both
// orders: the later save names the revision it opened and is refused in
// words, the earlier window's change stays in the file, and once the later
// window opens the file again its save keeps both.
TEST_F(TaxFixture, TwoWindowsSavingInBothOrdersLoseNothingAndTheLaterOneIsTold) {
  // Each of these texts stops after "revision": so that a save below can append its own quoted
  // revision and the closing brace.
  const std::string responsible = R"({"id":"w","workbook":{"companyName":"Acme","responsiblePerson":"A"},"revision":)";
  const std::string rate = R"({"id":"w","workbook":{"companyName":"Acme","taxRate":28},"revision":)";
  const std::string both = R"({"id":"w","workbook":{"companyName":"Acme","responsiblePerson":"A","taxRate":28},"revision":)";
  for (const bool responsible_first : {true, false}) {
    SCOPED_TRACE(responsible_first ? "the person first" : "the rate first");
    fs::remove_all(folder());
    ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Acme"}})").ok);
    const std::string read_a = text_of(parsed(load("w").json), "revision");
    // Nothing is saved between the two loads, so both windows hold the same revision.
    const std::string read_b = text_of(parsed(load("w").json), "revision");
    EXPECT_EQ(read_a, *core::source_sha256_hex(read_text(main("w"))));
    // The request names its own revision, so the fixture's save sends it unchanged.
    const Answer first = save((responsible_first ? responsible : rate) + as_json_text(read_a) + "}");
    ASSERT_TRUE(first.ok) << first.json;
    const std::string after_first = read_text(main("w"));
    // The reply already carries the new file's revision, so a window that has just saved can save
    // again without opening the file anew.
    EXPECT_EQ(text_of(parsed(first.json), "revision"), *core::source_sha256_hex(after_first));

    // This revision is the hash of bytes that the first save has replaced, so it no longer matches
    // the file.
    const Answer stale = save((responsible_first ? rate : responsible) + as_json_text(read_b) + "}");
    ASSERT_FALSE(stale.ok);
    EXPECT_EQ(stale.json, as_json_text(stale_save_text()));
    // The refusal must leave the first window's change in place, byte for byte.
    EXPECT_EQ(read_text(main("w")), after_first);

    // Opening the file again gives the current revision, and with it the save of the merged
    // document goes through.
    const std::string reread = text_of(parsed(load("w").json), "revision");
    ASSERT_TRUE(save(both + as_json_text(reread) + "}").ok);
    const json::Value stored = *parsed(read_text(main("w"))).find("workbook");
    EXPECT_EQ(text_of(stored, "responsiblePerson"), "A");
    // The rate is kept as a whole number and not turned into a fraction.
    EXPECT_EQ(*stored.find("taxRate"), json::Value(std::uint64_t{28}));
  }
}

// Every save of a stored workbook names the revision its window opened.
// One left out, null, empty, stale or of another type is refused in words
// and the file and its backup stay byte for byte; left out, it holds only
// while there is no file (a first save).
TEST_F(TaxFixture, ASaveWhoseRevisionIsMissingStaleOrOfAnotherTypeIsRefusedOverAStoredFile) {
  // Two saves, so that there is both a file and a backup for the refused saves to leave alone.
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Acme"}})").ok);
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Acme"}})").ok);
  const std::string before = read_text(main("w"));
  const std::string backup_before = read_text(bak("w"));
  struct Case {
    const char* name;
    std::string revision_member;
    std::string refusal;
  };
  // The first four are refused by comparison with the stored file; 64 letters a have the length of
  // a SHA-256 in hex but are not this file's. A number or a list is refused earlier, while the
  // arguments are read.
  const std::vector<Case> cases = {
      {"absent", "", stale_save_text()},
      {"null", R"(,"revision":null)", stale_save_text()},
      {"empty", R"(,"revision":"")", stale_save_text()},
      {"stale", R"(,"revision":")" + std::string(64, 'a') + "\"", stale_save_text()},
      {"a number", R"(,"revision":7)", "invalid args `request.revision` for command `save_tax_workbook`"},
      {"a list", R"(,"revision":["r"])", "invalid args `request.revision` for command `save_tax_workbook`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sent as it stands, because the fixture's save would fill in the missing revision and hide
    // the first case.
    const Answer a = save_as_sent(R"({"id":"w","workbook":{"companyName":"Other"})" + c.revision_member + "}");
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.json.rfind("\"" + c.refusal, 0), 0u) << a.json;
    EXPECT_EQ(read_text(main("w")), before);
    EXPECT_EQ(read_text(bak("w")), backup_before);
  }
  // No file is stored under this id, so a save without a revision is in order.
  const Answer first = save_as_sent(R"({"id":"fresh","workbook":{"companyName":"New"}})");
  ASSERT_TRUE(first.ok) << first.json;
  EXPECT_EQ(text_of(parsed(first.json), "revision"), *core::source_sha256_hex(read_text(main("fresh"))));
}

// Two windows (two processes) that opened the same 8 MiB workbook save at
// once or a little apart, in both orders: exactly one is told it saved, a
// third window opens what it saved, and the backup is the file both opened.
TEST_F(TaxFixture, TwoProcessesSavingTheSameOpenedWorkbookAreOneSavedOneRefused) {
  // 8,388,608 bytes of notes make each write longer, which gives the two saves more room to
  // overlap.
  const std::string padding(std::size_t{8} << 20, 'x');
  auto large = [&](const std::string& name) {
    return parsed(R"({"companyName":")" + name + R"(","notes":")" + padding + R"("})");
  };
  const json::Value alpha = large("Alpha");
  const json::Value beta = large("Beta");
  // With gaps from none to 300 ms, the second save may start while the first is under way or after
  // it has ended. The outcome must be the same: one saved and one refused.
  for (const int delay : {0, 5, 20, 60, 300}) {
    for (const bool alpha_first : {true, false}) {
      SCOPED_TRACE(std::to_string(delay) + " ms apart, " + (alpha_first ? "Alpha" : "Beta") + " first");
      fs::remove_all(folder());
      // The folder has just been emptied, so the first save names no revision.
      ASSERT_TRUE(save_workbook(folder(), "w", large("Base"), std::nullopt).has_value());
      // Read once, before the two saves start, so both processes name the same opened file.
      const std::string read = stored_revision("w");
      const std::string base_text = read_text(main("w"));
      auto saves = [&](const json::Value& document) {
        // Each save holds its own copy of its document and shares the revision; success is all it
        // reports.
        return [&, document] { return save_workbook(folder(), "w", document, read).has_value(); };
      };
      const auto outcome = program_kit::testing::save_in_two_processes(
          saves(alpha_first ? alpha : beta), saves(alpha_first ? beta : alpha), std::chrono::milliseconds(delay));
      ASSERT_TRUE(outcome.reported);
      // The sum rules out both bad ends: two would mean that one save silently replaced the other,
      // none that both were refused.
      ASSERT_EQ(outcome.first_saved + outcome.second_saved, 1);
      // Alpha won if the first save won and Alpha went first, or the second won and Beta went
      // first. With first_saved 0 and alpha_first false, both sides are false and the result is
      // true.
      const bool alpha_saved = (outcome.first_saved == 1) == alpha_first;
      auto third = load_workbook(folder(), "w");
      ASSERT_TRUE(third.has_value()) << third.error();
      EXPECT_EQ(third->entity_name, alpha_saved ? "Alpha" : "Beta");
      EXPECT_TRUE(third->workbook == (alpha_saved ? alpha : beta));
      // The refused save must not have put the winner's file into the backup, which still holds
      // what both windows opened.
      EXPECT_EQ(read_text(bak("w")), base_text);
      EXPECT_FALSE(fs::exists(corrupt("w")));
    }
  }
}

TEST_F(TaxFixture, ADamagedFileAndADamagedBackupFailTogetherAndChangeNothing) {
  write_text(main("w"), "{");
  write_text(bak("w"), "[1,");
  const Answer a = load("w");
  EXPECT_FALSE(a.ok);
  auto text = json::read_strict_json_value(a.json);
  ASSERT_TRUE(text && text->as_text() != nullptr);
  const std::string& said = *text->as_text();
  const std::string start = "Tax workbook 'w' could not be opened and its backup is also unreadable. Active error: "
                            "Cannot parse workbook JSON: ";
  // Both faults are reported, the file's first and the backup's after it, because either could be
  // the one the user is able to repair.
  EXPECT_EQ(said.rfind(start, 0), 0u) << said;
  EXPECT_NE(said.find(" Backup error: Cannot parse workbook JSON: "), std::string::npos) << said;
  EXPECT_EQ(read_text(main("w")), "{");
  EXPECT_EQ(read_text(bak("w")), "[1,");
  EXPECT_FALSE(fs::exists(corrupt("w")));
  // A save writes over the damage, keeps it as .corrupt and leaves the backup.
  ASSERT_TRUE(save(R"({"id":"w","workbook":{}})").ok);
  // The damaged file goes to .corrupt and not over the backup, although that backup does not read
  // either.
  EXPECT_EQ(read_text(corrupt("w")), "{");
  EXPECT_EQ(read_text(bak("w")), "[1,");
}

TEST_F(TaxFixture, ABackupOnlyDamagedReportsItsOwnError) {
  // With no main file, the answer is the backup's own parse error without the usual lead, and no
  // file is made from it.
  write_text(bak("w"), "[1,");
  const Answer a = load("w");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json.rfind("\"Cannot parse workbook JSON: ", 0), 0u) << a.json;
  EXPECT_FALSE(fs::exists(main("w")));
  // With neither a file nor a backup, the workbook is simply not found.
  EXPECT_EQ(load("none").json, as_json_text("Tax workbook 'none' was not found."));
}

TEST_F(TaxFixture, AFailedWriteLeavesTheFilesAsTheyWere) {
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"One"}})").ok);
  const std::string one = read_text(main("w"));
  // The backup cannot be put in place: the main file is not written.
  fs::create_directories(bak("w") / "inside");
  // A folder that is not empty stands at the backup's name, and a file cannot be renamed over it.
  // The backup is put in place before the main file is written, so the save stops while the main
  // file is still whole.
  const Answer a = save(R"({"id":"w","workbook":{"companyName":"Two"}})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json.rfind("\"Cannot preserve the prior valid workbook backup: Cannot replace file: ", 0), 0u) << a.json;
  EXPECT_EQ(read_text(main("w")), one);
  // The .bak listed here is that folder; no temporary file is left from the failed save.
  EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"w.taxworkbook.json", "w.taxworkbook.json.bak"}));

  // Something else in the way of the damaged copy's name is passed over:
  // the damaged bytes are kept under the next name before the save starts
  // the file afresh, and what was in the way stays.
  write_text(main("d"), "{");
  fs::create_directories(corrupt("d") / "inside");
  // The damaged bytes have to be preserved before they are replaced, so a taken name leads to the
  // next one and not to a lost copy.
  const Answer b = save(R"({"id":"d","workbook":{}})");
  ASSERT_TRUE(b.ok) << b.json;
  EXPECT_EQ(read_text(fs::path(main("d").string() + ".corrupt-2")), "{");
  EXPECT_TRUE(fs::is_directory(corrupt("d") / "inside"));
}

// A workbook whose file would be larger than a stored one is read is not
// saved: the file and its backup stay byte for byte and the file keeps opening.
TEST_F(TaxFixture, AWorkbookLargerThanIsReadIsNotSavedAndTheFilesKept) {
  // Two saves give the refused write both a file and a backup that it must not touch.
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"One"}})").ok);
  ASSERT_TRUE(save(R"({"id":"w","workbook":{"companyName":"Two"}})").ok);
  const std::string before = read_text(main("w"));
  const std::string backup_before = read_text(bak("w"));
  // The record of "w" whose file is exactly `size` bytes.
  TaxWorkbookFile record = build_workbook_record("w", "2020-01-01T00:00:00Z", parsed(R"({"t":""})"));
  // The size of the file while t is still empty. Each x added to t takes one byte and needs no
  // escape, so size minus frame letters give a file of exactly the wanted size.
  const std::size_t frame = json::to_pretty_text(records::record_to_value(record))->size();
  auto of_size = [&](std::uint64_t size) {
    TaxWorkbookFile sized = record;
    // The size asked for must be at least the frame's, or the unsigned subtraction would wrap to a
    // huge length.
    sized.workbook = parsed(R"({"t":")" + std::string(static_cast<std::size_t>(size) - frame, 'x') + R"("})");
    return sized;
  };
  // Written through the storage function with a finished record, since a save by command builds
  // the record itself and the exact size could not be set. This one is a single byte too large.
  auto saved = write_workbook_with_backup(folder(), of_size(stored_workbook_limit + 1), stored_revision("w"));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(),
            "Cannot serialise workbook: the workbook file would be larger than 64 MiB, the largest workbook file the "
            "program reads; nothing was changed.");
  EXPECT_EQ(read_text(main("w")), before);
  EXPECT_EQ(read_text(bak("w")), backup_before);
  // The refusal leaves no temporary file either.
  EXPECT_EQ(names_in(folder()), (std::vector<std::string>{"w.taxworkbook.json", "w.taxworkbook.json.bak"}));
  EXPECT_EQ(text_of(parsed(load("w").json), "entityName"), "Two");

  // One of exactly the limit is saved and opens again as it was.
  const TaxWorkbookFile largest = of_size(stored_workbook_limit);
  auto kept = write_workbook_with_backup(folder(), largest, stored_revision("w"));
  ASSERT_TRUE(kept.has_value()) << kept.error();
  // The limit itself is allowed, for writing as well as for the load below. If the two disagreed,
  // a workbook could be saved that would not open again.
  EXPECT_EQ(fs::file_size(main("w")), stored_workbook_limit);
  auto back = load_workbook(folder(), "w");
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_TRUE(back->workbook == largest.workbook);
  EXPECT_EQ(back->updated_at, largest.updated_at);
}

// ---- List and delete -------------------------------------------------------------

TEST_F(TaxFixture, TheListReadsOnlyWorkbookFilesNewestFirst) {
  store("old", "old", "2024-01-01T00:00:00Z");
  store("new", "new", "2026-01-01T00:00:00Z");
  // The file's name and the id inside it differ; the list below shows the id from inside.
  store("stored-elsewhere", "other-id", "2025-01-01T00:00:00Z");
  // Each of these holds a lone brace and would be reported as damaged if it were read. The count
  // of one skipped file below shows that other endings, longer ones and upper case are passed
  // over.
  for (const char* name : {"a.taxworkbook.json.bak", "a.taxworkbook.json.corrupt", "a.taxworkbook.json.123-0.tmp",
                           "A.TAXWORKBOOK.JSON", "notes.json", "b.taxworkbook.jsonx"}) {
    write_text(folder() / name, "{");
  }
  fs::create_directories(folder() / "x.taxworkbook.json");
  ::testing::internal::CaptureStderr();
  const Answer a = list();
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(a.ok) << a.json;
  // A row of the list has the record's members without the workbook itself.
  const auto summary = [](const std::string& id, const std::string& at) {
    return R"({"id":")" + id + R"(","entityName":"E )" + id +
           R"(","yearOfAssessment":"2026-02-28","schemaVersion":"v0.1.1","createdAt":"2020-01-01T00:00:00Z",)"
           R"("updatedAt":")" + at + R"("})";
  };
  // The rows go by updatedAt, newest first: 2026, 2025, 2024, although the files were stored in
  // another order. The one skipped entry is the folder that bears a workbook file's name, which
  // cannot be read as a file.
  EXPECT_EQ(a.json.rfind(R"({"workbooks":[)" + summary("new", "2026-01-01T00:00:00Z") + "," +
                             summary("other-id", "2025-01-01T00:00:00Z") + "," + summary("old", "2024-01-01T00:00:00Z") +
                             R"(],"skippedCount":1,"damaged":[{"id":"x","file":)" +
                             as_json_text((folder() / "x.taxworkbook.json").string()) +
                             R"(,"reason":"Cannot read workbook: )",
                         0),
            0u)
      << a.json;
  EXPECT_EQ(said.rfind("Skipping unreadable tax workbook '" + (folder() / "x.taxworkbook.json").string() +
                           "': Cannot read workbook: ",
                       0),
            0u)
      << said;
  // Loading the stored id looks for the file named after it.
  EXPECT_EQ(load("other-id").json, as_json_text("Tax workbook 'other-id' was not found."));
}

TEST_F(TaxFixture, EqualTimesKeepTheFolderOrder) {
  // All five have the same time, so the sort has to leave them in the order in which it read them.
  for (const char* id : {"b1", "a2", "c3", "d4", "e5"}) store(id, id, "2025-06-01T00:00:00Z");
  std::vector<std::string> folder_order;
  // The expected order is read from the folder itself, since it depends on the file system and not
  // on the names.
  for (const auto& entry : fs::directory_iterator(folder())) {
    const std::string name = entry.path().filename().string();
    // Cuts off the common ending, so b1.taxworkbook.json gives b1. store writes the files
    // directly, so no lock files of the save guard lie among them to be cut wrongly.
    folder_order.push_back(name.substr(0, name.size() - std::string(".taxworkbook.json").size()));
  }
  const json::Value reply = parsed(list().json);
  const json::Value* workbooks = reply.find("workbooks");
  const json::Array* rows = workbooks != nullptr ? workbooks->as_array() : nullptr;
  ASSERT_NE(rows, nullptr);
  std::vector<std::string> listed;
  for (std::size_t i = 0; i < rows->size(); ++i) listed.push_back(text_of((*rows)[i], "id"));
  EXPECT_EQ(listed, folder_order);
}

TEST_F(TaxFixture, DeleteRemovesTheFileAndItsBackupOrSaysNotFound) {
  ASSERT_TRUE(save(R"({"id":"w","workbook":{}})").ok);
  ASSERT_TRUE(save(R"({"id":"w","workbook":{}})").ok);
  write_text(corrupt("w"), "kept");
  // The id is trimmed for a delete too. The preserved damaged copy stays, as it may be the only
  // trace of lost work.
  EXPECT_EQ(remove(" w ").json, "null");
  EXPECT_EQ(names_in(folder()), std::vector<std::string>{"w.taxworkbook.json.corrupt"});

  // Only a backup lies here, and its text is no workbook. The delete answers that nothing was
  // found and leaves it in place.
  write_text(bak("gone"), read_text(corrupt("w")));
  const Answer a = remove("gone");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, as_json_text("Tax workbook 'gone' was not found."));
  EXPECT_TRUE(fs::exists(bak("gone")));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::tax_return_builder
