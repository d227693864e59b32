/*
 * Checks the command dispatcher against the command table: names, permissions, generated page
 * types, argument errors and replies. Calls go through dispatch, which wraps a promise in the
 * call's responder and waits for the reply, whichever thread gives it. Environment variables and
 * the launch override belong to the whole process, so a test that needs them sets and unsets them
 * itself or runs in a child process. The running test uses a context of its own with temporary
 * folders, while the argument tests call the dispatcher without one.
 */
#include "commands/dispatch.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>

#include "commands/command_context.hpp"
#include "commands/command_table.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"
#include "ledvik/platform/files/regular_file.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
namespace {
namespace LEDVIK_UNITY_ID {
using namespace ledvik::ledger_source;

using ledvik::platform::BridgeAnswer;
using ledvik::platform::CommandCall;
using ledvik::platform::Responder;

// Walks the table by index, so the name lookup and command_at have to agree entry by entry. The
// set then catches a name listed twice, which would leave fewer than 13 distinct names.
TEST(MatchCommandName, KnowsExactlyTheThirteenNames) {
  std::set<std::string_view> names;
  const auto table = ledger_tidy_commands();
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].name);
    EXPECT_EQ(match_command_name(table[i].name), command_at(i));
    names.insert(table[i].name);
  }
  EXPECT_EQ(names.size(), 13u);
  // Near misses, each off by one thing: letter case, a blank at either end, a character too few or
  // too many, a hyphen for the underscore, or one changed letter at the right length, as in
  // apply_layoux.
  const char* not_commands[] = {
      "Launch_target", "LAUNCH_TARGET", "launch_target ", " launch_target", "launch_targe",
      "launch-target", "load_sessio", "save_sessionX", "preview_layouts", "apply_layoux",
      "",              "plugin:dialog|open",
  };
  for (const char* name : not_commands) {
    SCOPED_TRACE(name);
    EXPECT_EQ(match_command_name(name), std::nullopt);
  }
  // Same length as a command, different bytes.
  EXPECT_EQ(match_command_name(std::string_view("launch_targe\0", 13)), std::nullopt);
}

// The page's command types are generated from the table; this fails when the
// checked-in file and the table differ (LEDVIK_WRITE_GENERATED=1 rewrites it).
TEST(CommandTable, PageCommandTypesMatchTheTable) {
  const std::filesystem::path file =
      std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/ledger-tidy/ui/src/generated/commandTable.ts";
  const std::string expected = page_command_table();
  // Just the exact value "1" rewrites the file. The rewrite comes before the reading, so in that
  // mode the comparison below checks what was written.
  if (const char* write = std::getenv("LEDVIK_WRITE_GENERATED"); write != nullptr && std::string(write) == "1") {
    std::filesystem::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the reading below sees
    // the whole text. Binary mode keeps the line endings as generated.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << expected;
  }
  auto actual = ledvik::platform::read_regular_file(file, 1024 * 1024);
  ASSERT_TRUE(actual) << file;
  EXPECT_EQ(*actual, expected);
}

TEST(PermissionTable, OneAllowPermissionPerCommand) {
  auto table = permission_table();
  ASSERT_EQ(table.size(), 13u);
  std::set<std::string> seen;
  for (const auto& p : table) {
    // Asserted, not merely expected, because the next line reads commands[0].
    ASSERT_EQ(p.commands.size(), 1u);
    EXPECT_EQ(p.identifier, ledvik::platform::allow_permission_for(p.commands[0]));
    seen.insert(p.identifier);
  }
  // Names of several words show that underscores turn into hyphens: adopt_launcher_client gives
  // allow-adopt-launcher-client.
  for (const char* id : {"allow-adopt-launcher-client", "allow-launcher-client-changed",
                         "allow-preview-source-window", "allow-review-source-rows"}) {
    EXPECT_TRUE(seen.contains(id)) << id;
  }
}

// A separate void function, because a failing ASSERT_EQ leaves the function it stands in with a
// plain return. The test can then still reach the exit that reports the failure.
void answers_the_environment_then_the_override();

// The launch override is set once per process and never cleared, so the
// checks run in a fresh process of this test binary, where it starts empty
// whichever tests ran before.
TEST(LaunchTarget, AnswersTheTrimmedEnvironmentThenTheOverride) {
  // The fast style forks and would carry over an override already set in this process; threadsafe
  // starts the test binary again for the statement.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Failures recorded in the child do not reach the parent's results, so the child turns them into
  // exit code 1, which the expected code 0 then rejects.
  EXPECT_EXIT(
      {
        answers_the_environment_then_the_override();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

void answers_the_environment_then_the_override() {
  // An override left from elsewhere would hide the environment cases below, so nothing further
  // runs if there is one.
  ASSERT_EQ(ledvik::core::launch_override(), std::nullopt);
  struct Case {
    const char* client;
    const char* year_end;
    const char* json;
  };
  // A null field means the variable is unset. Blanks alone count as no value and give null, while
  // " not-a-date " is trimmed but passed on, so the year end is not checked as a date here. Quotes
  // in a client name come out escaped.
  const Case cases[] = {
      {"  Acme  ", nullptr, R"({"clientName":"Acme","yearEnd":null})"},
      {nullptr, nullptr, R"({"clientName":null,"yearEnd":null})"},
      {"   ", "2025-02-28", R"({"clientName":null,"yearEnd":"2025-02-28"})"},
      {"Smith \"&\" Sons", " not-a-date ", R"({"clientName":"Smith \"&\" Sons","yearEnd":"not-a-date"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Unsetting matters as much as setting: otherwise a value from the case before would show up
    // in one that expects null.
    if (c.client) ::setenv("LEDVIK_ENGAGEMENT_CLIENT", c.client, 1);
    else ::unsetenv("LEDVIK_ENGAGEMENT_CLIENT");
    if (c.year_end) ::setenv("LEDVIK_ENGAGEMENT_YEAR_END", c.year_end, 1);
    else ::unsetenv("LEDVIK_ENGAGEMENT_YEAR_END");
    EXPECT_EQ(launch_target_json(), c.json);
  }
  // The variables of the last case are still set at this point, so the reply shows that the
  // override wins over the environment rather than just filling a gap.
  ledvik::core::set_launch_override({"Adopted", "2024-06-30"});
  EXPECT_EQ(launch_target_json(), R"({"clientName":"Adopted","yearEnd":"2024-06-30"})");
  ::unsetenv("LEDVIK_ENGAGEMENT_CLIENT");
  ::unsetenv("LEDVIK_ENGAGEMENT_YEAR_END");
}

// Calls the dispatcher the way the shell does and waits for the one answer.
struct Dispatched {
  bool handled;
  // Empty when the call was not handled, or when no reply came within the wait.
  std::optional<BridgeAnswer> answer;
  // Whether a reply was there as soon as the dispatcher returned; tested just for commands the
  // table runs on the window thread.
  bool answered_inline;
};

Dispatched dispatch(const std::string& name, const std::string& args = "{}",
                    CommandContext* context = nullptr, std::shared_ptr<const std::string> bytes = nullptr) {
  // Shared with the responder's function, so a reply that comes after the wait has given up still
  // finds a live promise. A second set_value on the same promise would throw std::future_error.
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto future = promise->get_future();
  CommandCall call{name, args, Responder([promise](BridgeAnswer a) { promise->set_value(a); }), std::move(bytes)};
  bool handled = context ? dispatch_command_in(*context, call) : dispatch_command(call);
  // Read before the wait below; read after it, a reply from a task would look like an inline one.
  const bool inline_answer = call.responder.answered();
  // No reply is due for an unknown name, so waiting would only use up the ten seconds.
  if (!handled) return {false, std::nullopt, false};
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    return {true, std::nullopt, inline_answer};
  }
  return {true, future.get(), inline_answer};
}

// Each command gets the same arguments, a path to a file that does not exist. An error reply, for
// a missing key or an unreadable file, counts as an answer; success is asked of the window-thread
// commands alone.
TEST(DispatchCommand, AnswersEveryCommandExactlyOnce) {
  ::unsetenv("LEDVIK_ENGAGEMENT_CLIENT");
  const std::string folder = ::testing::TempDir() + "ledger-tidy-dispatch";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/dialogs.json") << "[null, null, null]";
  ::setenv("LEDVIK_DIALOG_SCRIPT", (folder + "/dialogs.json").c_str(), 1);
  ::setenv("LEDVIK_PAPERS_ROOT", (folder + "/papers").c_str(), 1);
  BookCache cache;
  LauncherClientWatch watch([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
  // The folder functions point into the test's temporary folder, away from the user's own
  // documents. They capture its name by reference, so folder has to outlive the context.
  CommandContext context{cache, program_source_services(),
                         ShellFolders{[&] { return std::optional<std::filesystem::path>(folder + "/appdata"); },
                                      [&] { return std::optional<std::filesystem::path>(folder + "/docs"); }},
                         watch};
  for (const program_kit::CommandEntry& info : ledger_tidy_commands()) {
    SCOPED_TRACE(info.name);
    Dispatched d = dispatch(std::string(info.name), R"({"path":"/nonexistent/x.xlsx"})", &context);
    ASSERT_TRUE(d.handled);
    ASSERT_TRUE(d.answer.has_value());
    // Inline bodies answer before the dispatcher returns, and succeed.
    if (info.runs == program_kit::RunsOn::WindowThread) {
      EXPECT_TRUE(d.answered_inline);
      EXPECT_TRUE(d.answer->ok);
    }
    EXPECT_EQ(d.answer->json.find("NOT_AVAILABLE"), std::string::npos);
  }
  ::unsetenv("LEDVIK_DIALOG_SCRIPT");
  ::unsetenv("LEDVIK_PAPERS_ROOT");
  std::filesystem::remove_all(folder);
}

TEST(DispatchCommand, UnknownNamesAreNotHandledAndNotAnswered) {
  for (const char* name : {"nope", "Launch_target", "launch_target "}) {
    SCOPED_TRACE(name);
    Dispatched d = dispatch(name);
    EXPECT_FALSE(d.handled);
  }
}

// The expected texts are exact, down to the column where the faulty value ends: in {"path":7} the
// 7 is character 9, and in {"session":[]} the closing bracket is character 13. Arguments that are
// not an object, such as [1], count as having no keys.
TEST(CommandTable, ArgumentsAreDecodedInTheTablesOrderWithTheShellsTexts) {
  struct Case {
    const char* command;
    const char* args;
    const char* text;
  };
  const Case cases[] = {
      {"open_source_workbook", "{}", "command open_source_workbook missing required key path"},
      {"open_source_workbook", "[1]", "command open_source_workbook missing required key path"},
      {"open_source_workbook", R"({"path":7})",
       "invalid args `path` for command `open_source_workbook`: invalid type: integer `7`, expected a string at line 1 column 9"},
      {"preview_source_window", R"({"path":"a","sourceDigest":"d","sheetName":"GL"})",
       "command preview_source_window missing required key anchor"},
      {"adopt_launcher_client", R"({"yearEnd":"2025-02-28"})",
       "command adopt_launcher_client missing required key clientName"},
      // The first failing member in the table's order decides, not the document's.
      {"review_source_rows", R"({"offset":"x","path":"a"})",
       "command review_source_rows missing required key mapping"},
      {"save_session", R"({"session":[]})",
       "invalid args `session` for command `save_session`: invalid type: sequence, expected struct CleaningSession at line 1 column 13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    Dispatched d = dispatch(c.command, c.args);
    ASSERT_TRUE(d.answer);
    EXPECT_FALSE(d.answer->ok);
    // The whole error reply is one JSON string, not an object, so this compares every character of
    // it.
    EXPECT_EQ(d.answer->json, ledvik::platform::json_quote(c.text));
  }
}

// A call that carries raw bytes gives a keyed command no value for its first
// key, whether that key is required or optional; the body never runs.
TEST(CommandTable, RawBytesAreRefusedAtTheFirstKey) {
  struct Case {
    const char* command;
    const char* first_key;
  };
  const Case cases[] = {
      {"adopt_launcher_client", "clientName"}, {"apply_layout", "path"},
      {"export_cleaned", "path"},              {"open_source_workbook", "path"},
      {"preview_layout", "path"},              {"preview_source_window", "path"},
      {"review_source_rows", "path"},          {"save_session", "session"},
  };
  // The bytes spell out a valid path argument on purpose: a decoder that took them for the
  // arguments would find its key, and the refusal would not appear.
  auto bytes = std::make_shared<const std::string>(R"({"path":"/nonexistent/x.csv"})");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    Dispatched d = dispatch(c.command, "{}", nullptr, bytes);
    ASSERT_TRUE(d.answer);
    EXPECT_FALSE(d.answer->ok);
    EXPECT_EQ(d.answer->json,
              ledvik::platform::json_quote(ledvik::platform::bytes_payload_text(c.command, c.first_key)));
  }
  // Every command with arguments is in the table above.
  std::size_t keyed = 0;
  // A command that gains arguments in the table without a row in cases makes the two counts
  // differ; there are eight rows now.
  for (const program_kit::CommandEntry& entry : ledger_tidy_commands()) keyed += entry.arguments.empty() ? 0 : 1;
  EXPECT_EQ(keyed, std::size(cases));
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::ledger_tidy
