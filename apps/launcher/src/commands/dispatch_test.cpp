// The launcher's command table and dispatch: exact names, argument texts,
// the page's generated types, the window's grant.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>
#include <sstream>

#include <memory>
#include <mutex>
#include <optional>

#include "backup/backup_test_support.hpp"
#include "backup/suite_backup.hpp"
#include "commands/command_table.hpp"
#include "commands/tool_launch.hpp"
#include "lib/application_config.hpp"
#include "ledvik/program_kit/testing/command_answer.hpp"
#include "update_check/update_check.hpp"

namespace ledvik::launcher {
namespace {
namespace LEDVIK_UNITY_ID {

platform::BridgeAnswer call(const platform::CommandGate& gate, const std::string& name, const std::string& args) {
  platform::BridgeAnswer answer;
  platform::CommandBridge bridge(gate, dispatch_launcher_command, [](platform::CommandCall& c) {
    c.responder.reject_text("dialog reached");
  });
  bridge.invoke(name, args, [&](platform::BridgeAnswer a) { answer = std::move(a); });
  return answer;
}

// The answer of a command that may answer later, from the blocking pool.
platform::BridgeAnswer call_and_wait(const std::string& name, const std::string& args) {
  const platform::AppConfig config = build_application_config();
  platform::CommandGate gate(config.permissions, config.capability, config.window.label);
  auto mutex = std::make_shared<std::mutex>();
  auto answer = std::make_shared<std::optional<platform::BridgeAnswer>>();
  platform::CommandBridge bridge(gate, dispatch_launcher_command, [](platform::CommandCall& c) {
    c.responder.reject_text("dialog reached");
  });
  bridge.invoke(name, args, [mutex, answer](platform::BridgeAnswer a) {
    std::lock_guard lock(*mutex);
    *answer = std::move(a);
  });
  const auto got = [&] {
    std::lock_guard lock(*mutex);
    return *answer;
  };
  EXPECT_TRUE(platform::testing::eventually([&] { return got().has_value(); })) << name;
  return got().value_or(platform::BridgeAnswer{});
}

bool names_a_path(std::string_view key) { return key == "path" || key.ends_with("Path"); }

std::string nul_refusal(std::string_view command, std::string_view key) {
  return platform::json_quote(program_kit::invalid_argument_text(command, key, "a path may not hold a NUL character"));
}

// "<backup>\u0000.x": the file calls would stop at the NUL and open the
// backup itself while the text names another file. The kit's path kind
// refuses it before the body runs, so nothing is read and nothing restored.
TEST(LauncherCommands, APathHoldingANulIsRefusedBeforeAnythingIsRead) {
  testing::Computer computer;
  computer.fill();
  const std::filesystem::path backup = computer.outside("s1.zip");
  ASSERT_TRUE(write_suite_backup(computer.root(), computer.audit(), backup, std::nullopt, "m"));
  const auto plain = call_and_wait("restore_preview", R"({"path":")" + backup.string() + R"("})");
  ASSERT_TRUE(plain.ok) << plain.json;  // the backup itself reads
  ASSERT_NE(plain.json.find("\"tools\""), std::string::npos) << plain.json;

  platform::testing::write_text(computer.tool("com.ledvik.vatdesk") / "vat.json", "changed since the backup");
  const auto before = testing::tree(computer.root());
  const auto audit_before = testing::tree(computer.audit());
  for (const char* tail : {"\\u0000.x", "\\u0000.csv", "\\u0000"}) {
    for (const char* command : {"restore_preview", "restore_apply"}) {
      SCOPED_TRACE(std::string(command) + " " + tail);
      const auto answer = call_and_wait(command, R"({"path":")" + backup.string() + tail + R"("})");
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.json, nul_refusal(command, "path"));
    }
  }
  EXPECT_EQ(testing::tree(computer.root()), before);
  EXPECT_EQ(testing::tree(computer.audit()), audit_before);
  EXPECT_FALSE(std::filesystem::exists(computer.snapshots()));
}

// Every path argument of the table, whatever its command, goes through the
// kit's path kind.
TEST(LauncherCommands, EveryPathArgumentOfTheTableRefusesANul) {
  int paths = 0;
  for (const auto& entry : launcher_commands()) {
    for (const auto& argument : entry.arguments) {
      if (!names_a_path(argument.key)) continue;
      ++paths;
      SCOPED_TRACE(std::string(entry.name) + " " + argument.key);
      const auto answer =
          call_and_wait(std::string(entry.name), "{\"" + argument.key + R"(":"/nowhere/b.zip\u0000.x"})");
      EXPECT_FALSE(answer.ok);
      EXPECT_EQ(answer.json, nul_refusal(entry.name, argument.key));
    }
  }
  EXPECT_GT(paths, 0);
}

// Every row of the table runs its body with arguments it can use, and no
// body answers that it is not built. The launch rows start stand-in programs
// of a scratch folder (each leaves a mark that it ran), never the tools; the
// dialogs are scripted to cancel and the update check asks a closed local port.
TEST(LauncherCommands, EveryRowReachesItsBuiltBody) {
  testing::Computer computer;
  const std::filesystem::path folder = computer.outside("install");
  std::filesystem::create_directories(folder);
  ToolLauncher stand_in([folder]() -> Result<std::filesystem::path, std::string> { return folder / "launcher"; });
  const ScopedToolLauncher lent(stand_in);
  std::vector<LaunchRow> rows(launcher_command_mapping.begin(), launcher_command_mapping.end());
  rows.push_back(audit_suite_row);
  for (const LaunchRow& row : rows) {
    const std::filesystem::path program = folder / std::string(row.stem);
    platform::testing::write_text(program, "#!/bin/sh\necho ran > \"$0.ran\"\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  const std::filesystem::path script = computer.outside("dialogs.json");
  platform::testing::write_text(script, "[null,null,null,null]");
  const platform::testing::ScopedVariable dialogs("LEDVIK_DIALOG_SCRIPT", script.string());
  const platform::testing::ScopedVariable manifest("LEDVIK_UPDATE_MANIFEST_URL", "http://127.0.0.1:1/latest.json");

  const std::string missing = (folder / "missing.zip").string();
  const std::map<std::string, std::string, std::less<>> args = {
      {"open_update_download_page", R"({"url":"http://elsewhere.example/x"})"},
      {"restore_apply", R"({"path":")" + missing + R"("})"},
      {"restore_preview", R"({"path":")" + missing + R"("})"},
  };
  std::size_t rows_run = 0;
  for (const auto& entry : launcher_commands()) {
    SCOPED_TRACE(entry.name);
    const auto given = args.find(entry.name);
    const auto answer = call_and_wait(std::string(entry.name), given != args.end() ? given->second : "{}");
    EXPECT_FALSE(program_kit::test_support::is_not_available(answer.json)) << answer.json;
    if (const LaunchRow* row = launch_row(entry.name)) {
      EXPECT_TRUE(answer.ok) << answer.json;
      EXPECT_EQ(answer.json, "\"launched\"");
      const std::filesystem::path mark = folder / (std::string(row->stem) + ".ran");
      EXPECT_TRUE(platform::testing::eventually([&] { return std::filesystem::exists(mark); })) << mark;
    }
    ++rows_run;
  }
  EXPECT_EQ(rows_run, 17u);
}

TEST(LauncherCommands, GeneratedPageTypesMatchTheTable) {
  const auto path = std::filesystem::path(LEDVIK_SOURCE_DIR) / "apps/launcher/ui/src/generated/commandTable.ts";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), page_command_table()) << "regenerate " << path;
}

TEST(LauncherCommands, TheWindowMayCallExactlyTheSeventeenCommands) {
  const platform::AppConfig config = build_application_config();
  EXPECT_EQ(config.permissions.size(), 17u);
  EXPECT_EQ(config.content_security_policy.size(), 113u);
  platform::CommandGate gate(config.permissions, config.capability, config.window.label);
  struct Case {
    std::string name;
    std::string args;
    bool ok;
    std::string answer;
  };
  const Case cases[] = {
      {"Launch_lease", "{}", false, "\"Command Launch_lease not found\""},
      {"launch_lease ", "{}", false, "\"Command launch_lease  not found\""},
      {"plugin:dialog|message", "{\"message\":\"hi\"}", false, "\"Command plugin:dialog|message not allowed by ACL\""},
      {"open_update_download_page", "{}", false,
       platform::json_quote(program_kit::missing_key_text("open_update_download_page", "url"))},
      {"open_update_download_page", "{\"url\":\"http://ledvik.co.za/x\"}", false,
       "\"Refusing to open a page outside " + std::string(update_site_domain()) + ".\""},
      // Nothing was left to settle when this process started.
      {"interrupted_restore_notice", "{}", true, "null"},
  };
  for (const auto& c : cases) {
    const auto answer = call(gate, c.name, c.args);
    EXPECT_EQ(answer.ok, c.ok) << c.name;
    EXPECT_EQ(answer.json, c.answer) << c.name;
  }
  EXPECT_EQ(gate.check("tool_availability"), platform::GateVerdict::ProgramCommand);
}

}  // namespace LEDVIK_UNITY_ID
}  // namespace
}  // namespace ledvik::launcher
