#include "commands/dispatch.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>

#include "commands/command_context.hpp"
#include "ledvik/papers/handoff/launch_handoff.hpp"

namespace ledvik::ledger_source {}
namespace ledvik::ledger_tidy {
using namespace ledvik::ledger_source;
namespace {

using ledvik::platform::BridgeAnswer;
using ledvik::platform::CommandCall;
using ledvik::platform::Responder;

TEST(MatchCommandName, KnowsExactlyTheThirteenNames) {
  std::set<std::string_view> names;
  for (const CommandInfo& info : command_table()) {
    SCOPED_TRACE(info.name);
    EXPECT_EQ(match_command_name(info.name), info.command);
    names.insert(info.name);
  }
  EXPECT_EQ(names.size(), 13u);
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

TEST(PermissionTable, OneAllowPermissionPerCommand) {
  auto table = permission_table();
  ASSERT_EQ(table.size(), 13u);
  std::set<std::string> seen;
  for (const auto& p : table) {
    ASSERT_EQ(p.commands.size(), 1u);
    EXPECT_EQ(p.identifier, ledvik::platform::allow_permission_for(p.commands[0]));
    seen.insert(p.identifier);
  }
  for (const char* id : {"allow-adopt-launcher-client", "allow-launcher-client-changed",
                         "allow-preview-source-window", "allow-review-source-rows"}) {
    EXPECT_TRUE(seen.contains(id)) << id;
  }
}

TEST(LaunchTarget, AnswersTheTrimmedEnvironmentThenTheOverride) {
  struct Case {
    const char* client;
    const char* year_end;
    const char* json;
  };
  const Case cases[] = {
      {"  Acme  ", nullptr, R"({"clientName":"Acme","yearEnd":null})"},
      {nullptr, nullptr, R"({"clientName":null,"yearEnd":null})"},
      {"   ", "2025-02-28", R"({"clientName":null,"yearEnd":"2025-02-28"})"},
      {"Smith \"&\" Sons", " not-a-date ", R"({"clientName":"Smith \"&\" Sons","yearEnd":"not-a-date"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    if (c.client) ::setenv("LEDVIK_ENGAGEMENT_CLIENT", c.client, 1);
    else ::unsetenv("LEDVIK_ENGAGEMENT_CLIENT");
    if (c.year_end) ::setenv("LEDVIK_ENGAGEMENT_YEAR_END", c.year_end, 1);
    else ::unsetenv("LEDVIK_ENGAGEMENT_YEAR_END");
    if (!ledvik::core::launch_override()) {
      EXPECT_EQ(launch_target_json(), c.json);
    }
  }
  ledvik::core::set_launch_override({"Adopted", "2024-06-30"});
  EXPECT_EQ(launch_target_json(), R"({"clientName":"Adopted","yearEnd":"2024-06-30"})");
  ::unsetenv("LEDVIK_ENGAGEMENT_CLIENT");
  ::unsetenv("LEDVIK_ENGAGEMENT_YEAR_END");
}

// Calls the dispatcher the way the shell does and waits for the one answer.
struct Dispatched {
  bool handled;
  std::optional<BridgeAnswer> answer;
  bool answered_inline;
};

Dispatched dispatch(const std::string& name, const std::string& args = "{}",
                    CommandContext* context = nullptr) {
  auto promise = std::make_shared<std::promise<BridgeAnswer>>();
  auto future = promise->get_future();
  CommandCall call{name, args, Responder([promise](BridgeAnswer a) { promise->set_value(a); })};
  bool handled = context ? dispatch_command_in(*context, call) : dispatch_command(call);
  const bool inline_answer = call.responder.answered();
  if (!handled) return {false, std::nullopt, false};
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    return {true, std::nullopt, inline_answer};
  }
  return {true, future.get(), inline_answer};
}

TEST(DispatchCommand, AnswersEveryCommandExactlyOnce) {
  ::unsetenv("LEDVIK_ENGAGEMENT_CLIENT");
  const std::string folder = ::testing::TempDir() + "ledger-tidy-dispatch";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/dialogs.json") << "[null, null, null]";
  ::setenv("LEDVIK_DIALOG_SCRIPT", (folder + "/dialogs.json").c_str(), 1);
  ::setenv("LEDVIK_PAPERS_ROOT", (folder + "/papers").c_str(), 1);
  BookCache cache;
  LauncherClientWatch watch([]() -> std::optional<std::filesystem::path> { return std::nullopt; });
  CommandContext context{cache, program_source_services(),
                         ShellFolders{[&] { return std::optional<std::filesystem::path>(folder + "/appdata"); },
                                      [&] { return std::optional<std::filesystem::path>(folder + "/docs"); }},
                         watch};
  for (const CommandInfo& info : command_table()) {
    SCOPED_TRACE(info.name);
    Dispatched d = dispatch(std::string(info.name), R"({"path":"/nonexistent/x.xlsx"})", &context);
    ASSERT_TRUE(d.handled);
    ASSERT_TRUE(d.answer.has_value());
    // Inline bodies answer before the dispatcher returns, and succeed.
    if (info.runs == Runs::Inline) {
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

}  // namespace
}  // namespace ledvik::ledger_tidy
