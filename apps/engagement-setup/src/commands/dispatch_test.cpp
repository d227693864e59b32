// The set-up program's 39 commands through the window's gate and the real
// dispatcher: exact names, the kit's argument texts, the bytes-payload
// refusal, and the page's generated types.

#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "launch/tool_launch.hpp"
#include "ledvik/platform/files/regular_file.hpp"
#include "testing/setup_fixtures.hpp"

namespace ledvik::engagement_setup {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;
using testing::Answer;
using testing::ScopedVariable;
using testing::SetupFixture;

// The smallest arguments each command reads without refusal.
std::string complete_arguments(std::string_view name) {
  // Launch arguments are optional, so an empty object is enough for any launch command; the other
  // names here take no arguments.
  if (name.starts_with("launch_") || name == "papers_home_status" || name == "audit_tool_availability" ||
      name == "pick_papers_folder")
    return "{}";
  if (name == "load_preparer") return "{}";
  if (name == "set_papers_root") return R"({"path":"/srv/Ledvik"})";
  if (name == "save_preparer") return R"({"preparer":{"initials":"AB","fullName":"Anna Botha"}})";
  if (name == "set_current_client" || name == "preview_engagement_deletion" || name == "delete_engagement")
    return R"({"clientName":"Acme","yearEnd":"2025-02-28"})";
  if (name == "create_engagement")
    return R"({"clientName":"Acme","yearEnd":"2025-02-28","overall":"100","performance":"75","clearlyTrivial":"5",)"
           R"("framework":"ifrs","accountingSystem":"xero"})";
  if (name == "discard_opening_balance_workbook") return R"({"token":"t1"})";
  // Left without its braces so that each command below can add its own keys before closing the
  // object.
  const std::string setup = R"("root":"/srv/Ledvik","clientName":"Acme","yearEnd":"2025-02-28")";
  if (name == "read_opening_balance_workbook") return "{" + setup + R"(,"token":"t1"})";
  if (name == "save_opening_balance_setup") return "{" + setup + R"(,"paper":{}})";
  if (name == "recover_opening_balance_setup") return "{" + setup + R"(,"fromBackup":true})";
  // The bytes 80 and 75 are the letters PK, which begin a zip file, but two bytes are no workbook.
  // The export therefore answers EXPORT_XLSX_INVALID, even though the root is wrong as well.
  if (name == "export_opening_balance_working_paper")
    return "{" + setup + R"(,"frozenRevision":3,"bytes":[80,75],"suggestedName":"OB.xlsx"})";
  // What remains takes SetupArguments only. A new command with other arguments needs its own line
  // above, or it lands here and is sent keys it does not ask for.
  return "{" + setup + "}";
}

TEST_F(SetupFixture, EveryOneOfTheFortyThreeNamesAnswers) {
  std::set<std::string_view> names;
  for (const auto& c : setup_commands()) names.insert(c.entry.name);
  // The set drops duplicates and the table does not, so the two equal counts together prove that
  // no name is declared twice. Adding a command means changing both.
  ASSERT_EQ(names.size(), 43u);
  ASSERT_EQ(setup_commands().size(), 43u);
  // The picker answers from a script; the adopted folder is a scratch one.
  const fs::path script = temp.path() / "dialogs.json";
  // One scripted answer, null, stands for a cancelled dialog, so the pick replies null and no real
  // window opens.
  platform::testing::write_text(script, "[null]");
  ScopedVariable scripted("LEDVIK_DIALOG_SCRIPT", script.string());
  const std::string chosen_folder = R"({"path":")" + (temp.path() / "chosen").string() + "\"}";
  // Each pair holds whether the call succeeds and how its answer begins. Lists and previews go on
  // with content that varies, so only the start is given; the last entry likewise leaves off the
  // position and the closing quote.
  const std::map<std::string, std::pair<bool, std::string>> built_answers = {
      {"papers_home_status", {true, R"({"root":")" + papers.root().string() + "\","}},
      {"pick_papers_folder", {true, "null"}},
      {"set_papers_root", {true, R"({"root":")" + (temp.path() / "chosen").string() + "\","}},
      {"set_current_client", {false, quoted("Choose a client that is still in this Ledvik folder before opening a tool.")}},
      // In table order: none kept yet, then the one saved, which the new engagement copies.
      {"load_preparer", {true, "null"}},
      {"save_preparer", {true, "null"}},
      {"create_engagement", {true, R"({"root":")" + papers.root().string() + "\","}},
      {"preview_engagement_deletion", {true, R"({"clientName":"Acme","yearEnd":"2025-02-28","folder":)"}},
      {"delete_engagement", {true, R"({"root":")" + papers.root().string() + "\","}},
      // The opening-balance commands meet a papers root that is not the current one.
      {"pick_opening_balance_workbook", {false, quoted("SETUP_ROOT_CHANGED")}},
      {"read_opening_balance_workbook", {false, quoted("SETUP_ROOT_CHANGED")}},
      {"discard_opening_balance_workbook", {true, "null"}},
      {"load_opening_balance_setup", {false, quoted("SETUP_ROOT_CHANGED")}},
      {"describe_opening_balance_setup_damage", {false, quoted("SETUP_ROOT_CHANGED")}},
      {"recover_opening_balance_setup", {false, quoted("SETUP_ROOT_CHANGED")}},
      {"export_opening_balance_working_paper", {false, quoted("EXPORT_XLSX_INVALID")}},
      {"save_opening_balance_setup",
       {false, "\"invalid args `paper` for command `save_opening_balance_setup`: missing field `schemaVersion`"}},
  };
  // The order matters, because the calls share one papers folder: the preparer is loaded before
  // one is saved, and Acme must be created before it can be previewed and deleted. Reordering the
  // table can break the expected answers.
  for (const auto& c : setup_commands()) {
    const std::string name(c.entry.name);
    SCOPED_TRACE(name);
    const auto answer = call(name, name == "set_papers_root" ? chosen_folder : complete_arguments(name));
    if (const ToolRow* row = tool_row_or_null(name)) {
      // No program is installed in this test, so each launch fails on the missing file. That text
      // comes even with empty arguments, which shows the program is looked for before the client
      // is checked.
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.json, quoted("Could not find the " + std::string(row->display) + " at '" +
                                    (install.folder() / row->stem).string() + "'. Build it with `" +
                                    std::string(row->hint) + "`."));
    } else if (const auto built = built_answers.find(name); built != built_answers.end()) {
      // Built: in table order the folder is reported, a scripted pick is cancelled, a scratch folder
      // is adopted, an unknown client refused, then Acme is created, previewed and deleted.
      EXPECT_EQ(answer.ok, built->second.first) << answer.json;
      // The prefix check also covers whole answers such as null, and the answer is printed when it
      // fails.
      EXPECT_TRUE(answer.json.starts_with(built->second.second)) << answer.json;
    } else if (name == "audit_tool_availability") {
      EXPECT_TRUE(answer.ok);
      EXPECT_TRUE(answer.json.starts_with("[{\"command\":\"launch_ledger_tidy\",")) << answer.json;
    } else {
      // A command added to the table without an expected answer fails here, so it cannot slip
      // through untested.
      ADD_FAILURE() << "no expected answer for " << name << ": " << answer.json;
    }
  }
  EXPECT_EQ(names.count("launch_ppe_wp"), 1u);
}

TEST_F(SetupFixture, NamesAreMatchedExactlyAndTheAllowListIsCheckedFirst) {
  // Near misses of a real name: other case, hyphens, a trailing space, a shortened name and an
  // empty one. The two plugin names show that the grant for dialogs does not cover every plug-in
  // command.
  const char* refused[] = {"Launch_ppe_wp", "launch-ppe-wp", "launch_ppe_wp ", "launch_ppe", "LAUNCH_PPE_WP",
                           "launch_tool", "", "plugin:dialog|ask", "plugin:window|close"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    const auto answer = call(name);
    EXPECT_FALSE(answer.ok);
    // The refusal comes from the gate in front of the dispatcher, so the text speaks of the ACL
    // and not of a command that was not found.
    EXPECT_EQ(answer.json, quoted("Command " + std::string(name) + " not allowed by ACL"));
  }
  // The dialog plug-in's default set is granted (the shell serves it).
  for (const char* name : {"plugin:dialog|open", "plugin:dialog|save", "plugin:dialog|message"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(call(name).json, quoted("dialog reached"));
  }
  // The dispatcher itself knows no other name.
  platform::Responder responder([](platform::BridgeAnswer) {});
  // Goes round the gate and hands the name straight to the handler. The empty responder is enough,
  // because an unknown name starts no task and so nothing is answered.
  platform::CommandCall stray{"Launch_ppe_wp", "{}", responder};
  EXPECT_FALSE(make_command_handler(current_exe_dir)(stray));
}

TEST_F(SetupFixture, ArgumentsAreRefusedWithTheKitsTextsBeforeTheBody) {
  // With the program and the engagement both in place, a launch that wrongly got past its
  // arguments could really start. That gives the check for no runs at the end its meaning.
  install.add_stub("ledvik_workpapers");
  papers.add_engagement("Acme-2025-02-28", "Acme", "2025-02-28");
  struct Case {
    const char* command;
    const char* args;
    const char* rejection;
  };
  const Case cases[] = {
      {"set_current_client", R"({"clientName":"Acme"})", "command set_current_client missing required key yearEnd"},
      {"launch_capital_and_reserves", R"({"clientName":5,"yearEnd":"2025-02-28"})",
       "invalid args `clientName` for command `launch_capital_and_reserves`: invalid type: integer `5`, expected a "
       "string at line 1 column 15"},
      {"launch_cash_and_bank", R"({"clientName":"Acme","yearEnd":true})",
       "invalid args `yearEnd` for command `launch_cash_and_bank`: invalid type: boolean `true`, expected a string at "
       "line 1 column 35"},
      {"create_engagement",
       R"({"clientName":"A","yearEnd":"2025-02-28","overall":"1","performance":"1","clearlyTrivial":"1",)"
       R"("framework":"ifrs","accountingSystem":"xero","yearEndConfirmed":"yes"})",
       "invalid args `yearEndConfirmed` for command `create_engagement`: invalid type: string \"yes\", expected a "
       "boolean at line 1 column 163"},
      {"export_opening_balance_working_paper",
       R"({"root":"/r","clientName":"A","yearEnd":"2025-02-28","frozenRevision":-1,"bytes":[],"suggestedName":"x"})",
       "invalid args `frozenRevision` for command `export_opening_balance_working_paper`: invalid value: integer "
       "`-1`, expected u64 at line 1 column 72"},
      {"save_opening_balance_setup", R"({"root":"/r","clientName":"A","yearEnd":"2025-02-28","paper":[]})",
       "invalid args `paper` for command `save_opening_balance_setup`: invalid type: sequence, expected struct "
       "SetupPaper at line 1 column 63"},
      {"set_papers_root", R"({"path":"/srv/Ledvik\u0000/x"})",
       "invalid args `path` for command `set_papers_root`: a path may not hold a NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const auto answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, quoted(c.rejection));
  }
  // Nothing changed: no current client recorded, nothing started.
  EXPECT_FALSE(fs::exists(papers.root() / "current-client.json"));
  // Both launch cases were refused while their arguments were read, so the stub must have recorded
  // no run.
  EXPECT_TRUE(install.runs().empty());
}

TEST_F(SetupFixture, ABytesCallIsRefusedAtTheFirstKey) {
  // One shared, unchanging payload serves all the calls. It is passed beside the "{}" text and
  // makes each of them a bytes call.
  auto bytes = std::make_shared<const std::string>("PK\x03\x04");
  for (const auto& c : setup_commands()) {
    const std::string name(c.entry.name);
    SCOPED_TRACE(name);
    const auto answer = call(name, "{}", bytes);
    // Arguments are read one by one in table order, so a command with none never touches the
    // payload, and any other is refused at its first key. An optional first key, as the launch
    // commands have, is refused too.
    if (c.entry.arguments.empty()) {
      // A command without arguments reads none: it answers as it does a JSON call.
      EXPECT_EQ(answer.json, call(name).json);
      continue;
    }
    EXPECT_FALSE(answer.ok);
    // The key is taken from the table rather than written out, so the test follows a change in the
    // order of a command's arguments.
    EXPECT_EQ(answer.json, quoted("command " + name + " expected a value for key " + c.entry.arguments.front().key +
                                  " but the IPC call used a bytes payload"));
  }
}

TEST_F(SetupFixture, AnEmptyLaunchReachesTheClientCheck) {
  // The stub must be there: without it the launch would stop at the missing program and never come
  // to the client check.
  install.add_stub("ledvik_workpapers");
  const auto answer = call("launch_cash_and_bank", "{}");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, quoted("Choose a client that is still in this Ledvik folder before opening a tool."));
  // The refusal must come before the program starts, not after.
  EXPECT_TRUE(install.runs().empty());
}

TEST_F(SetupFixture, TwoQuickLaunchesEachGetTheirOwnAnswer) {
  install.add_stub("ledvik_workpapers");
  papers.add_engagement("Acme-2025-02-28", "Acme", "2025-02-28");
  const std::string args = R"({"clientName":"Acme","yearEnd":"2025-02-28"})";
  Answer first;
  Answer second;
  // Each thread writes its own Answer, and neither is read until the join below, so the two calls
  // can overlap without a data race in the test.
  std::thread other([&] { second = call("launch_ppe_wp", args); });
  first = call("launch_ppe_wp", args);
  other.join();
  // Each launch either started its copy or, overlapping the other, was refused with the lock text.
  const std::string being_saved =
      quoted("This engagement is being saved in another window. Wait for it to finish and try again.");
  // Timing decides whether one or both launches succeed, so the test counts the successes and does
  // not expect a fixed number.
  std::size_t launched = 0;
  for (const Answer* a : {&first, &second}) {
    if (a->ok) {
      EXPECT_EQ(a->json, "\"launched\"");
      ++launched;
    } else {
      EXPECT_EQ(a->json, being_saved);
    }
  }
  // Being refused takes another launch that holds the lock, so at least one of the two must get
  // through. It is an ASSERT because the wait below needs a real number of runs.
  ASSERT_GE(launched, 1u);
  // Compares with the count of "launched" answers: with one success and one refusal, exactly one
  // run must appear, so a refused launch may not have started a copy.
  EXPECT_EQ(install.wait_for_runs(launched).size(), launched);
}

TEST(SetupCommandTable, GeneratedPageTypesMatchTheTable) {
  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/engagement-setup/ui/src/generated/commandTable.ts";
  // Built from the table in memory, so a changed command or argument shows up here until the
  // generated file is written again.
  const std::string expected = page_command_table();
  // Set to exactly "1", the variable makes the test write the file before comparing, which is how
  // the page's module is brought up to date. Any other value, or none, only compares.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    // Binary mode keeps the line ends as they are, so the comparison is byte for byte on every
    // platform. The stream is a temporary that closes at the end of this statement, before the
    // file is read back.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  // Reads at most 1 MiB (1024 * 1024 = 1048576 bytes). A missing file stops the test at the next
  // line, before the result is opened.
  auto actual = platform::read_regular_file(file, 1024 * 1024);
  ASSERT_TRUE(actual) << file;
  EXPECT_EQ(*actual, expected);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::engagement_setup
