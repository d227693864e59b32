/*
 * Sends commands by name with JSON argument text through dispatch_command_in and checks the
 * answers: which names are handled, how unusable arguments are refused, and what comes back when a
 * worker throws. The two dispatch helpers carry the calls; one takes a context built by the test,
 * the other keeps a single shared context whose watch has no papers root. Tests whose bodies reach
 * the disk first make a scratch home and point the papers variable at it, so that step has to come
 * before the first dispatch. The first test stands apart and compares the checked-in page types
 * with the command table.
 */
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "commands/command_fixtures.hpp"
#include "commands/command_table.hpp"
#include "ledvik/core/json/reader.hpp"
#include "ledvik/papers/client/current_client.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"

namespace ledvik::records_review {
namespace {
namespace LEDVIK_UNITY_ID {

namespace fs = std::filesystem;

using program_kit::test_support::Answer;
using program_kit::test_support::failure_code;

// The root source yields no path, so a poll of this watch has no papers root to look in and
// answers null.
papers::LauncherClientWatch watch_without_root() {
  return papers::LauncherClientWatch([] { return std::optional<fs::path>(); }, papers::decode_current_client);
}

// The lambda holds the context by reference, so the context and the watch behind it must outlive
// the call.
Answer dispatch(CommandContext& context, const std::string& name, const std::string& args = "{}") {
  return program_kit::test_support::call_and_wait(
      [&context](platform::CommandCall& call) { return dispatch_command_in(context, call); }, name, args);
}

// The watch and context are made on first use and then shared by the tests that call this
// overload. The context is built from the watch, so the watch is declared first and, as statics
// go, destroyed last.
Answer dispatch(const std::string& name, const std::string& args = "{}") {
  static papers::LauncherClientWatch watch = watch_without_root();
  static CommandContext context{watch};
  return dispatch(context, name, args);
}

// Reads bytes without line-end translation, so a difference in line ends counts as a difference. A
// file that cannot be opened gives an empty string, which then shows up as a mismatch in the
// comparison.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr const char* kPaper =
    R"({"reference":"10.70","title":"Records review","auditRisk":"r","assertions":"a","performedOn":"2025-03-01",)"
    R"("system":{"listingStatus":"obtained","posters":[],"discussedWith":"","discussedCapacity":"",)"
    R"("routineTypes":[],"documentedPolicy":false,"narrativeOverride":""},"procedures":[],"revision":0})";

// Carries revision 0, so an answer holding revision 1 shows the number came from the create and
// not from the argument.
constexpr const char* kEngagement =
    R"({"clientName":"Acme","yearEnd":"2025-02-28","framework":"ifrs","accountingSystem":"sage",)"
    R"("materiality":{"overall":"250000.00","performance":"187500","clearlyTrivial":"12500","workingPaperRef":"<10.60>"},)"
    R"("preparer":{"initials":"AB","fullName":"A B"},"preparedOn":"2025-03-01","revision":0})";

// The page's command types are generated from the table; this fails when the
// checked-in file and the table differ (LEDVIK_WRITE_GENERATED=1 rewrites it).
TEST(CommandTable, PageCommandTypesMatchTheTable) {
  const fs::path file = fs::path(LEDVIK_SOURCE_DIR) / "apps/records-review/ui/src/generated/commandTable.ts";
  const std::string expected = page_command_table();
  // Rewriting happens only for the exact value 1. The comparison below still runs afterwards,
  // against the file just written.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    fs::create_directories(file.parent_path());
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before read_text opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  EXPECT_EQ(read_text(file), expected) << file;
}

TEST(DispatchCommand, HandlesExactlyTheTwentyOneNames) {
  // The bodies that need no arguments run: in a home of their own.
  testing::ScratchHome home;
  home.use_papers_variable();
  std::size_t handled = 0;
  // Walking the table covers a newly added row at once, while the fixed count after the loop makes
  // adding or removing a row a deliberate change here too.
  for (const program_kit::CommandEntry& entry : records_review_commands()) {
    SCOPED_TRACE(entry.name);
    // Every command answers, with or without its arguments; every body is
    // built, so none answers that it is not available.
    Answer answer = dispatch(std::string(entry.name));
    EXPECT_TRUE(answer.handled);
    EXPECT_FALSE(program_kit::test_support::is_not_available(answer.json)) << answer.json;
    handled += answer.handled ? 1 : 0;
  }
  EXPECT_EQ(handled, 21u);
  // Near misses in case, spelling and surrounding spaces stay unhandled: names are matched
  // exactly, without trimming or folding.
  for (const char* name : {"Load_paper", "LOAD_PAPER", "load_papes", "save_papers", "save_paper ", " save_paper",
                           "", "plugin:dialog|save"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dispatch(name).handled);
  }
}

// Arguments the body cannot use are the shell's plain texts, not records.
TEST(DispatchCommand, RefusesMissingAndMistypedArgumentsWithPlainTexts) {
  struct Case {
    const char* command;
    std::string args;
    const char* text;  // null: any text
  };
  // Column 90 in the import_journals text is the closing quote of "true": the argument text has 84
  // characters up to the colon after associationConfirmed, and the quoted word adds 6. In the
  // export case 256 is one more than a byte can hold.
  const Case cases[] = {
      {"save_paper", R"({"clientName":"Acme","yearEnd":"2025-02-28"})", "command save_paper missing required key paper"},
      // clientName and yearEnd are read before the paper.
      {"save_paper", R"({"yearEnd":"2025-02-28"})", "command save_paper missing required key clientName"},
      {"import_journals", R"({"path":"/a.json","clientName":"Acme","yearEnd":"2025-02-28","associationConfirmed":"true"})",
       "invalid args `associationConfirmed` for command `import_journals`: invalid type: string \"true\", expected a "
       "boolean at line 1 column 90"},
      {"import_engagement_journal_sample", R"({"clientName":"Acme","yearEnd":"2025-02-28"})",
       "command import_engagement_journal_sample missing required key associationConfirmed"},
      {"open_engagement", "{}", "command open_engagement missing required key path"},
      {"save_preparer", R"({"preparer":{"initials":"AB"}})",
       "invalid args `preparer` for command `save_preparer`: missing field `fullName`"},
      {"create_engagement", R"({"engagement":[1]})", nullptr},
      {"export_records_review_paper", R"({"bytes":[1,256],"suggestedName":"a.xlsx"})", nullptr},
      {"backup_working_paper", R"({"json":"{}"})", "command backup_working_paper missing required key suggestedName"},
      {"adopt_launcher_client", R"({"clientName":"Acme"})", "command adopt_launcher_client missing required key yearEnd"},
      // A repeated argument is refused as the strict reader refuses it.
      {"save_paper", std::string(R"({"clientName":"A","yearEnd":"B","paper":)") + kPaper + R"(,"paper":{}})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    Answer answer = dispatch(c.command, c.args);
    ASSERT_TRUE(answer.handled);
    EXPECT_FALSE(answer.ok);
    // A refusal of arguments is a bare JSON string, whereas a failing body answers with an object
    // holding code and message. Checking for text therefore shows which of the two refused.
    auto value = json::read_strict_json_value(answer.json);
    ASSERT_TRUE(value);
    ASSERT_TRUE(value->is_text()) << answer.json;
    if (c.text != nullptr) {
      EXPECT_EQ(*value->as_text(), c.text);
    }
  }
}

// Every command that takes a path refuses one holding a NUL with the path
// kind's own refusal, before its body runs.
TEST(DispatchCommand, EveryPathOfTheTableRefusesANulWithThePathKindsRefusal) {
  testing::ScratchHome home;
  home.use_papers_variable();
  int paths = 0;
  for (const program_kit::CommandEntry& entry : records_review_commands()) {
    std::string args;
    bool has_path = false;
    // Builds the object from the table's own keys: the first key opens the brace and later ones
    // add a comma, so path then clientName gives {"path":"...","clientName":"Acme". The closing
    // brace is added at the dispatch.
    for (const program_kit::PageArgument& argument : entry.arguments) {
      args += args.empty() ? "{" : ",";
      args += platform::json_quote(argument.key) + ":";
      if (argument.key == "path") {
        has_path = true;
        // In a raw string the escape stays six plain characters, so the NUL comes into being only
        // when the JSON is decoded.
        args += R"("/etc/passwd\u0000.json")";
      } else {
        args += argument.type == "boolean" ? "false" : R"("Acme")";
      }
    }
    if (!has_path) continue;
    SCOPED_TRACE(entry.name);
    ++paths;
    Answer answer = dispatch(std::string(entry.name), args + "}");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.json, testing::nul_path_refusal(entry.name));
  }
  // Without this count the test would pass even if no table row had a path argument.
  EXPECT_EQ(paths, 4);
}

TEST(DispatchCommand, JournalSampleBodiesIgnoreExtraKeysAndAnswerFromTheirWork) {
  testing::ScratchHome home;
  home.use_papers_variable();
  struct Case {
    const char* command;
    std::string args;
    const char* code;
  };
  // Each code comes from the work of a body, so receiving it shows that the extra keys did not
  // stop the call on the way there.
  const Case cases[] = {
      {"adopt_journal_picker_folder", R"({"path":"/nowhere/at/all","anything":"at all"})", "JOURNAL_SAMPLE_MISSING"},
      {"import_engagement_journal_sample",
       R"({"clientName":"A","yearEnd":"B","associationConfirmed":true,"extra":[1,{}]})", "JOURNAL_SAMPLE_MISSING"},
      {"import_journals", R"({"path":"/nowhere/a.json","clientName":"A","yearEnd":"B","associationConfirmed":false,"x":1})",
       "WORKBOOK_READ_FAILED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(failure_code(dispatch(c.command, c.args)), c.code);
  }
}

TEST(DispatchCommand, BuiltBodiesIgnoreExtraKeysToo) {
  testing::ScratchHome home;
  home.use_papers_variable();
  Answer created = dispatch("create_engagement", std::string(R"({"engagement":)") + kEngagement + R"(,"unused":true})");
  ASSERT_TRUE(created.ok) << created.json;
  EXPECT_NE(created.json.find(R"("revision":1)"), std::string::npos) << created.json;
  Answer status = dispatch("papers_root_status", R"({"anything":"at all"})");
  EXPECT_TRUE(status.ok) << status.json;
}

TEST(DispatchCommand, AWorkerThatStopsIsBackgroundWorkerFailedAndNullForTheWatch) {
  // Both sources throw: the watch when it asks for the papers root, the context when it asks for
  // the time. One context can thus show both outcomes named in the test.
  papers::LauncherClientWatch watch([]() -> std::optional<fs::path> { throw std::runtime_error("pool gone"); },
                                    papers::decode_current_client);
  CommandContext context{watch, []() -> std::chrono::system_clock::time_point {
                           throw std::runtime_error("clock stopped");
                         }};
  testing::ScratchHome home;
  home.use_papers_variable();
  // The adoption asks the clock for today's date before anything else.
  Answer adopted = dispatch(context, "adopt_journal_picker_folder", R"({"path":"/nowhere"})");
  EXPECT_EQ(failure_code(adopted), "BACKGROUND_WORKER_FAILED");
  EXPECT_EQ(adopted.json,
            R"({"code":"BACKGROUND_WORKER_FAILED","message":"That step stopped before it finished. Nothing was )"
            R"(changed on disk, so please try it again."})");

  // A paper's worker that stops part-way (here at the clock that names a
  // damaged paper set aside) answers the same.
  testing::write_text(home.folder("A-B") / "paper.json", "{damaged");
  // The plain .corrupt name is already taken, so setting the damaged paper aside needs a further
  // name, and that is where the clock is asked and throws.
  testing::write_text(home.folder("A-B") / "paper.json.corrupt", "{older");
  EXPECT_EQ(failure_code(dispatch(context, "load_paper", R"({"clientName":"A","yearEnd":"B"})")),
            "BACKGROUND_WORKER_FAILED");
  // The throw came before the rename, so the damaged paper is still under its own name.
  EXPECT_EQ(testing::read_text(home.folder("A-B") / "paper.json"), "{damaged");
  // Here the exception from the root source does not become a failure: the poll succeeds and
  // reports no change.
  Answer polled = dispatch(context, "launcher_client_changed");
  EXPECT_TRUE(polled.ok);
  EXPECT_EQ(polled.json, "null");
}

TEST(DispatchCommand, TheWatchWithoutAPapersRootReportsNoChange) {
  Answer polled = dispatch("launcher_client_changed", R"({"ignored":1})");
  EXPECT_TRUE(polled.ok);
  EXPECT_EQ(polled.json, "null");
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::records_review
