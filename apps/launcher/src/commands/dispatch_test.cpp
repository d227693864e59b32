// The launcher's command table and dispatch: exact names, argument texts,
// the page's generated types, the window's grant.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands/command_table.hpp"
#include "lib/application_config.hpp"
#include "update_check/update_check.hpp"

namespace ledvik::launcher {
namespace {

platform::BridgeAnswer call(const platform::CommandGate& gate, const std::string& name, const std::string& args) {
  platform::BridgeAnswer answer;
  platform::CommandBridge bridge(gate, dispatch_launcher_command, [](platform::CommandCall& c) {
    c.responder.reject_text("dialog reached");
  });
  bridge.invoke(name, args, [&](platform::BridgeAnswer a) { answer = std::move(a); });
  return answer;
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

}  // namespace
}  // namespace ledvik::launcher
