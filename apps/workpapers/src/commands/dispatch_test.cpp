/*
 * Checks that the table, the permissions, the generated page module and the dispatcher agree on
 * the commands, and that calls are refused or answered with the exact JSON expected. The helpers
 * turn a call's responder into a future, so a test can wait for an answer that a task gives on
 * another thread. The routing tests set process-wide environment variables and the current
 * statement kind, and put them back to a neutral state at the end. Tests that run command bodies
 * without caring for their data point APPDATA at a scratch folder first.
 */
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <set>

#include "commands/command_table.hpp"
#include "ledvik/platform/runtime/task_runtime.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "ledvik/platform/testing/test_support.hpp"
#include "routing/paper_kinds.hpp"

namespace ledvik::workpapers {
namespace {
namespace LEDVIK_UNITY_ID {

using platform::BridgeAnswer;
using platform::CommandCall;
using platform::Responder;

// Answers are compared as raw JSON text, so key order and spacing in these constants matter.
constexpr std::string_view not_available_json =
    R"({"code":"NOT_AVAILABLE","message":"This step is not available in this version yet. Nothing was changed.","issues":[]})";

// A plain refusal is a JSON string, so the inner quotes belong to the expected answer.
constexpr std::string_view builtin_in_use_json = R"("The built-in checklist is already in use. Nothing was changed.")";
// A file paper opened outside a client.
constexpr std::string_view no_client_json = R"("Open this paper from the Engagement Setup on a client.")";
// This refusal is an object with a code, unlike the plain strings above, and has no issues list.
constexpr std::string_view no_earlier_library_json =
    R"({"code":"PROCEDURE_LIBRARY_REFUSED","message":"There is no earlier library to go back to."})";

// Whether the name was taken and what was answered are kept apart, because a task command is taken
// before its answer exists.
struct Dispatched {
  bool handled = false;
  std::future<BridgeAnswer> answer;
};

Dispatched dispatch(std::string name, std::string args = "{}") {
  // The dispatcher copies the call and its responder, while std::promise can only be moved; a
  // shared pointer lets the copies fulfil the same promise.
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  Dispatched out;
  out.answer = promise->get_future();
  // A second set_value on one promise throws, so a command that answered twice would not pass
  // unnoticed as a changed answer.
  CommandCall call{std::move(name), std::move(args), Responder([promise](BridgeAnswer a) { promise->set_value(a); })};
  out.handled = dispatch_command(call);
  return out;
}

// For commands that must be handled. It waits at most 30 seconds, so a body that does not answer
// becomes a test failure and not a hanging run.
BridgeAnswer answer_of(std::string name, std::string args = "{}") {
  Dispatched d = dispatch(std::move(name), std::move(args));
  EXPECT_TRUE(d.handled);
  if (d.answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    ADD_FAILURE() << "no answer";
    return {};
  }
  return d.answer.get();
}

// The 97 names are the same in the table, the permission manifest, the
// dispatcher and the page's generated command types.
TEST(CommandTable, NinetySevenNamesEverywhere) {
  // The library commands that need no arguments do their work: in a scratch data folder.
  platform::testing::TempFolder data;
  // Set before the first dispatch, as commands without arguments run to their end below. The
  // folder is declared first and so is destroyed after this variable.
  platform::testing::ScopedVariable appdata("APPDATA", data.path().string());
  const auto entries = workpapers_commands();
  ASSERT_EQ(entries.size(), workpapers_command_count);
  std::set<std::string> table_names;
  for (const auto& e : entries) table_names.emplace(e.name);
  // Compares the number of distinct names, so a name listed twice fails here even when the table
  // has the right length.
  EXPECT_EQ(table_names.size(), 97u);

  std::set<std::string> manifest_names;
  for (const auto& p : program_kit::permission_table(entries)) {
    // insert gives false in second for a name already present, which catches a command granted by
    // two permissions.
    for (const auto& c : p.commands) EXPECT_TRUE(manifest_names.insert(c).second) << c << " granted twice";
  }
  // Equality works both ways: a command without a permission fails as much as a permission for an
  // unknown command.
  EXPECT_EQ(manifest_names, table_names);

  const std::string page = page_command_table();
  for (const std::string& name : table_names) {
    SCOPED_TRACE(name);
    // The quotes and line breaks are part of the search, so gl_analyser_account is not found
    // inside gl_analyser_accounts.
    EXPECT_NE(page.find("\n  '" + name + "',\n"), std::string::npos);
    // The dispatcher handles every name; with valid-looking arguments absent
    // the answer is the missing key or a routing answer, never "not handled"
    // and never NOT_AVAILABLE: every body is built.
    Dispatched d = dispatch(name);
    EXPECT_TRUE(d.handled);
    // A hard stop, because get() on an answer that has not come would block the whole run.
    ASSERT_EQ(d.answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const BridgeAnswer a = d.answer.get();
    EXPECT_FALSE(program_kit::test_support::is_not_available(a.json)) << a.json;
    if (!a.ok) {
      // With empty arguments a rejection may only be a missing key of this very command, one of
      // two rollbacks with nothing to undo, or a file paper opened without a client.
      EXPECT_TRUE(a.json.starts_with("\"command " + name + " missing required key ") ||
                  (name == "rollback_procedure_library" && a.json == no_earlier_library_json) ||
                  (name == "disclosure_rollback_library" && a.json == builtin_in_use_json) ||
                  a.json == no_client_json)
          << a.json;
    }
  }
  // Lengths lie from 9 to 30 bytes, and none has 11.
  for (const std::string& name : table_names) {
    // new_paper has the smallest length, 9, and inspect_trial_balance_measures reaches the
    // largest, 30.
    EXPECT_GE(name.size(), 9u) << name;
    EXPECT_LE(name.size(), 30u) << name;
    EXPECT_NE(name.size(), 11u) << name;
  }
}

// Every task command's body is built: run as the task runs it once the
// arguments have read, but with none, each body reads its own arguments
// (and refuses the first missing key) or does its work; none answers that it
// is not available.
TEST(CommandTable, EveryBodyIsBuilt) {
  platform::testing::TempFolder data;
  platform::testing::ScopedVariable appdata("APPDATA", data.path().string());
  std::size_t bodies = 0;
  for (const auto& e : workpapers_commands()) {
    // Window-thread commands are answered in dispatch_command itself and have no branch in
    // run_command_body, so they would come out as not available here.
    if (e.runs == program_kit::RunsOn::WindowThread) continue;
    const std::string name(e.name);
    SCOPED_TRACE(name);
    auto promise = std::make_shared<std::promise<BridgeAnswer>>();
    auto answer = promise->get_future();
    CommandCall call{name, "{}", Responder([promise](BridgeAnswer a) { promise->set_value(a); })};
    // Calls the body directly and so skips check_arguments; a body that trusted the earlier check
    // and did not read for itself would show up here.
    platform::spawn_task([call] { run_command_body(call.name, call); });
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    const BridgeAnswer a = answer.get();
    EXPECT_FALSE(program_kit::test_support::is_not_available(a.json)) << a.json;
    ++bodies;
  }
  // 97 commands less the three that run on the window thread: statement_kind, trade_kind and
  // seeded_procedures.
  EXPECT_EQ(bodies, 94u);
}

// Compares the stored page module with the text made from the table, and can also write it.
TEST(CommandTable, PageCommandTypesMatchTheTable) {
  const std::filesystem::path file =
      std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/workpapers/ui/src/generated/commandTable.ts";
  const std::string expected = page_command_table();
  // Only the value 1 rewrites the file; the comparison below then reads the new text. Without it a
  // stale file fails the test and is left as it is.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    std::filesystem::create_directories(file.parent_path());
    // Binary mode keeps the line ends as generated, and the unnamed stream closes at the end of
    // this statement, before the file is read back.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  auto actual = platform::read_regular_file(file, 1024 * 1024);
  ASSERT_TRUE(actual) << file;
  EXPECT_EQ(*actual, expected);
}

TEST(Dispatch, OnlyExactNamesAreCommands) {
  // Near misses of save_paper in case, spaces, hyphen and one letter too few or too many, then the
  // empty name and names outside the table.
  for (const char* name : {"Save_paper", "save_paper ", " save_paper", "save-paper", "SAVE_PAPER", "save_pape",
                           "save_papers", "", "tool", "plugin:dialog|open", "open_audit_engagement_file",
                           "pick_and_reconcile_trial_balance", "launch_target"}) {
    SCOPED_TRACE(name);
    Dispatched d = dispatch(name);
    // Only the flag is checked, since the dispatcher leaves the responder of an unknown name
    // alone.
    EXPECT_FALSE(d.handled);
  }
}

TEST(Dispatch, ArgumentsAreReadInOrderBeforeAnyBody) {
  platform::testing::TempFolder data;
  platform::testing::ScopedVariable appdata("APPDATA", data.path().string());
  // An empty answer stands for any refusal by the argument reader, whose wording is then checked
  // only by its beginning.
  struct Case {
    std::string name;
    std::string args;
    std::string answer;  // the rejection, as JSON
  };
  // The columns in the messages count characters up to the end of the bad value. In the load_paper
  // case the text {"clientName": takes 14, so the 7 is column 15; in the search case the closing
  // quote of "1" is column 60. The first save_paper case lacks its first key and the second its
  // last, and balance_restore without backupToken is refused before its body can object to the
  // window.
  const Case cases[] = {
      {"save_paper", R"({"yearEnd":"2025-02-28","paper":{}})",
       R"("command save_paper missing required key clientName")"},
      {"save_paper", R"({"clientName":"Acme","yearEnd":"2025-02-28"})",
       R"("command save_paper missing required key paper")"},
      {"gl_analyser_search", R"({"clientName":"Acme","yearEnd":"2025","query":"x","page":"1","pageSize":50})",
       "\"invalid args `page` for command `gl_analyser_search`: invalid type: string \\\"1\\\", expected u32 at line 1 column 60\""},
      {"load_paper", R"({"clientName":7,"yearEnd":"2025"})",
       "\"invalid args `clientName` for command `load_paper`: invalid type: integer `7`, expected a string at line 1 column 15\""},
      {"load_paper", R"({"clientName":"A","clientName":"B","yearEnd":"2025"})", ""},
      {"save_paper", R"({"clientName":"Acme","yearEnd":"2025-02-28","paper":{}})", ""},
      // Read, then answered by the body: this window is no balance paper's.
      {"balance_recovery", R"({"kind":"prepayments","client":"Acme","year":"2025-02-28"})",
       R"("This window belongs to another paper type.")"},
      {"balance_restore", R"({"kind":"prepayments","client":"Acme","year":"2025-02-28","backupToken":"x"})",
       R"("This window belongs to another paper type.")"},
      {"balance_restore", R"({"kind":"prepayments","client":"Acme","year":"2025-02-28","currentToken":"x"})",
       R"("command balance_restore missing required key backupToken")"},
      {"export_revenue_working_paper", R"({"bytes":[1,2,256],"suggestedName":"x"})", ""},
      {"disclosure_rollback_library", "{}", std::string(builtin_in_use_json)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + c.args);
    const BridgeAnswer a = answer_of(c.name, c.args);
    EXPECT_FALSE(a.ok);
    if (c.answer.empty()) {
      // Refused by the reader (repeated key, byte out of range): a plain text.
      EXPECT_TRUE(a.json.starts_with("\"invalid args `") || a.json.starts_with("\"command ")) << a.json;
      // The beginning alone would not tell why the call failed; this adds that it was not the
      // fallback for a missing body.
      EXPECT_NE(a.json, not_available_json);
    } else {
      EXPECT_EQ(a.json, c.answer);
    }
  }
}

// The path leads to a folder that does not exist, so getting the selection message and no file
// error shows that the file was not tried first.
TEST(Dispatch, TrialBalanceImportWithoutSelectionOrYearEndIsRefusedBeforeAnyWork) {
  // Holds the path, the figures and the account codes but neither selection nor year end, so that
  // only those two can be at fault.
  const std::string figures =
      R"("path":"/no/such/folder/tb.xlsx","performanceMateriality":"0","movementPercent":"10","movementOfPmPercent":"10","accountCodes":[])";
  const std::string required =
      R"({"code":"TRIAL_BALANCE_SELECTION_REQUIRED","message":"Choose and confirm the trial-balance measures before importing."})";
  // Three ways to be incomplete: neither part, a selection without a year end, and a null
  // selection with one. Null counts as no selection, and the answer is the same for each.
  for (const std::string& rest : {std::string(), std::string(R"(,"selection":{"sheetName":"TB"})"),
                                  std::string(R"(,"selection":null,"yearEnd":"2025-02-28")")}) {
    SCOPED_TRACE(rest);
    // Each rest is empty or begins with a comma, which keeps the joined text a valid object.
    const BridgeAnswer a = answer_of("import_trial_balance", "{" + figures + rest + "}");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.json, required);
  }
  // A figure that is not text is the decoder's refusal, naming the command and the key.
  const BridgeAnswer typed = answer_of(
      "import_selected_trial_balance",
      R"({"path":"/x/tb.xlsx","performanceMateriality":7,"movementPercent":"10","movementOfPmPercent":"10","accountCodes":[],"selection":{},"yearEnd":"2025-02-28"})");
  EXPECT_FALSE(typed.ok);
  // Only the part up to the colon is fixed here; the reader's description of the wrong type may
  // change.
  EXPECT_TRUE(typed.json.starts_with("\"invalid args `performanceMateriality` for command `import_selected_trial_balance`: "))
      << typed.json;
}

// A raw payload has no keys to read, so the first one the command asks for is refused with a
// message of its own and not as missing.
TEST(Dispatch, ABytesPayloadRefusesTheFirstKey) {
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto answer = promise->get_future();
  // The fourth member marks the call as a bytes call; with the same empty object and no payload
  // the refusal would be the missing clientName.
  CommandCall call{"load_paper", "{}", Responder([promise](BridgeAnswer a) { promise->set_value(a); }),
                   std::make_shared<const std::string>("raw")};
  ASSERT_TRUE(dispatch_command(call));
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(answer.get().json,
            R"("command load_paper expected a value for key clientName but the IPC call used a bytes payload")");
}

// Null removes the variable, so a case can tell unset from blank; the 1 makes setenv replace an
// existing value.
void set_env(const char* name, const char* value) {
  if (value == nullptr) ::unsetenv(name);
  else ::setenv(name, value, 1);
}

// statement_kind answers the first family that applies, else the current kind.
TEST(RoutingCommands, StatementKindPerFamily) {
  struct Case {
    const char* value;
    StatementKind current;
    std::string answer;
  };
  // The cases cover a family named by the variable, which wins over the current kind, a value with
  // spaces around it, an unknown value (wages) and no value, which both fall back to the current
  // kind. other-income comes back as otherIncome, the spelling of the kind and not of the
  // variable.
  const Case cases[] = {
      {"gl-analyser", StatementKind::revenue, R"("gl-analyser")"},
      {"loans-from-group", StatementKind::revenue, R"("loans-from-group")"},
      {" creditors ", StatementKind::revenue, R"("creditors")"},
      {"debtors", StatementKind::revenue, R"("debtors")"},
      {"other-income", StatementKind::other_income, R"("otherIncome")"},
      {"wages", StatementKind::revenue, R"("revenue")"},
      {nullptr, StatementKind::revenue, R"("revenue")"},
      {"ppe", StatementKind::ppe, R"("ppe")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    set_env("LEDVIK_STATEMENT_KIND", c.value);
    // Setting the variable does not change the current kind in this test, so both inputs are set
    // for each case.
    set_current_statement_kind(c.current);
    const BridgeAnswer a = answer_of("statement_kind");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.json, c.answer);
  }
  // The kind and the variable belong to the process and would carry over into later tests in the
  // same run.
  set_current_statement_kind(StatementKind::revenue);
  set_env("LEDVIK_STATEMENT_KIND", nullptr);
}

TEST(RoutingCommands, TradeKindWithAndWithoutALaunchClient) {
  struct Case {
    const char* value;
    const char* client;
    const char* year_end;
    std::string answer;
  };
  // Spaces around the client are cut off and a blank year end becomes null. With revenue the kind
  // is null, but the client is still reported.
  const Case cases[] = {
      {"debtors", " Acme Trading ", "2025-02-28", R"({"kind":"debtors","client":"Acme Trading","yearEnd":"2025-02-28"})"},
      {"creditors", nullptr, nullptr, R"({"kind":"creditors","client":null,"yearEnd":null})"},
      {"revenue", "Acme", "  ", R"({"kind":null,"client":"Acme","yearEnd":null})"},
      {nullptr, nullptr, nullptr, R"({"kind":null,"client":null,"yearEnd":null})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "(unset)" : c.value);
    set_env("LEDVIK_STATEMENT_KIND", c.value);
    set_env("LEDVIK_ENGAGEMENT_CLIENT", c.client);
    set_env("LEDVIK_ENGAGEMENT_YEAR_END", c.year_end);
    const BridgeAnswer a = answer_of("trade_kind");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.json, c.answer);
  }
  // Removes all three, or a test that runs later could pick up a client from here.
  set_env("LEDVIK_STATEMENT_KIND", nullptr);
  set_env("LEDVIK_ENGAGEMENT_CLIENT", nullptr);
  set_env("LEDVIK_ENGAGEMENT_YEAR_END", nullptr);
}

TEST(RoutingCommands, ToolRouteIsTheRouteOrNull) {
  // debtors gives null here although it is a trade kind above: only a tool's own route is
  // answered, and other values count as no route.
  for (const auto& [value, answer] : std::initializer_list<std::pair<const char*, std::string>>{
           {"disclosure-checklist", R"("disclosure-checklist")"},
           {"debtors", "null"},
           {"revenue", "null"},
           {nullptr, "null"}}) {
    SCOPED_TRACE(value == nullptr ? "(unset)" : value);
    set_env("LEDVIK_STATEMENT_KIND", value);
    // tool_route runs as a task, so this goes through the waiting helper although the answer is
    // short.
    const BridgeAnswer a = answer_of("tool_route");
    EXPECT_TRUE(a.ok);
    EXPECT_EQ(a.json, answer);
  }
  set_env("LEDVIK_STATEMENT_KIND", nullptr);
}

// The at-once pair answer before the dispatcher returns; tool_route is
// answered by a task the dispatcher does not wait for.
TEST(RoutingCommands, AtOnceBeforeReturnTaskAfter) {
  for (const char* name : {"statement_kind", "trade_kind"}) {
    SCOPED_TRACE(name);
    Dispatched d = dispatch(name);
    ASSERT_TRUE(d.handled);
    // A wait of zero only looks at the state, so it is ready here only if the answer was given
    // during dispatch.
    EXPECT_EQ(d.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  }
  // The task's answer is held until the dispatcher has returned: had the
  // dispatcher waited for the task, it would never return.
  std::latch dispatched(1);
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto answer = promise->get_future();
  // The responder's callback waits on the latch before it sets the promise, so the answer cannot
  // appear before this test allows it, however fast the task runs.
  CommandCall call{"tool_route", "{}", Responder([promise, &dispatched](BridgeAnswer a) {
                     dispatched.wait();
                     promise->set_value(a);
                   })};
  ASSERT_TRUE(dispatch_command(call));
  // Certain and not a matter of timing: the latch is still closed, so the promise cannot have been
  // set.
  EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  // Must come before the long wait below, or the callback would stay blocked and the wait would
  // run out.
  dispatched.count_down();
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_TRUE(answer.get().ok);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::workpapers
